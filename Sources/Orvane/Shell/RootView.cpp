/*
 * Fills the detail column from the root state and keeps the toolbar and three dialogs in step with
 * it. Signals from the root, its navigation and the opened app's sync service all lead to one
 * refresh, which works out a small description of the wanted screen and rebuilds only when that
 * description differs from the shown one. The dialogs follow navigation fields: a set field opens
 * one, and a closed dialog clears its field, which sets off another refresh. Pointers are
 * therefore cleared before fields, so the nested refresh finds nothing left to do.
 */
#include "Shell/RootView.h"

#include "Errors/UserFacingError.h"
#include "Kit/HButton.h"
#include "Kit/MenuEntries.h"
#include "AppWidgets/ToolbarStorefrontPicker.h"
#include "Kit/Theme.h"
#include "Kit/TourTargets.h"
#include "Shell/AppFeatureContent.h"
#include "Shell/ChatControlsSheet.h"
#include "Shell/CommandPalette.h"
#include "Shell/Sidebar.h"
#include "State/AppState.h"
#include "Support/BuildInfo.h"
#include "Support/Completion.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QSplitter>
#include <QUrl>
#include <QVBoxLayout>

namespace Orvane {

// Both links are built during static initialisation, so a static initialiser in another source
// file may still find them empty.
const QString RootView::supportProfileLink = QString::fromUtf8(BuildInfo::supportProfileURL);
const QString RootView::supportMailLink =
    QStringLiteral("mailto:") + QString::fromUtf8(BuildInfo::supportEmail);

namespace {

// The detail column on the window chrome.
class ChromeColumn final : public QWidget {
public:
    // The colour is looked up at each paint, so a repaint is all the column needs when the theme
    // changes.
    explicit ChromeColumn(QWidget *parent) : QWidget(parent) { Theme::repaintOnChange(this); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Theme::shared().color(Theme::chrome));
    }
};

// Screens that work without an opened app.
bool worksWithoutApp(std::optional<Route> route)
{
    // No route counts as one of these screens because the caller puts Overview in its place.
    if (!route)
        return true;
    switch (Route::Value(*route)) {
    case Route::Overview:
    case Route::Research:
    case Route::Opportunities:
    case Route::Integrations:
    case Route::Settings:
        return true;
    // A new route lands here and asks for an app until it is listed above.
    default:
        return false;
    }
}

} // namespace

// The result is compared field by field with the shown one, so a field added to the type also
// becomes a reason to rebuild the screen.
DetailContent DetailContent::of(AppState &root)
{
    DetailContent detail;
    detail.state = &root;
    if (root.upgradeProblem()) {
        detail.kind = Kind::UpgradeProblem;
    } else if (root.engineProblem()) {
        detail.kind = Kind::EngineMissing;
    } else if (AppState *app = root.appContext()) {
        detail.kind = Kind::Feature;
        // The route is read from the root's navigation even when an app is open; only the state
        // handed to the screen is the app's.
        detail.route = root.navigation().route().value_or(Route::Overview);
        detail.state = app;
        // A context without a workspace leaves the id empty. The id matters beside the state
        // pointer, since a later object can get the address of a destroyed one.
        if (app->workspace())
            detail.appID = app->workspace()->appID();
    } else if (worksWithoutApp(root.navigation().route())) {
        // With no app open and the route at Settings, the screen is built on the root state and
        // the id stays empty.
        detail.kind = Kind::Feature;
        detail.route = root.navigation().route().value_or(Route::Overview);
    } else {
        // Reached only by a route that needs an app: with two apps listed it gives SelectApp, with
        // none AddApp.
        detail.kind = root.myApps().isEmpty() ? Kind::AddApp : Kind::SelectApp;
    }
    return detail;
}

QString DetailContent::title() const
{
    // No default branch, so a compiler that checks enum switches can point here when a kind is
    // added.
    switch (kind) {
    case Kind::UpgradeProblem: return QStringLiteral("Update needs attention");
    case Kind::EngineMissing: return QStringLiteral("Orvane needs to be reinstalled");
    case Kind::SelectApp: return QStringLiteral("Select your app");
    case Kind::AddApp: return QStringLiteral("Add your app to get started");
    case Kind::Feature: return route.title();
    }
    return {};
}

QString DetailContent::message(const AppState &root) const
{
    switch (kind) {
    case Kind::UpgradeProblem:
        // The stored problem is raw text; it goes through the error type to get the wording shown
        // to the user.
        return UserFacingError::fromRaw(root.upgradeProblem().value_or(QString())).message();
    case Kind::EngineMissing:
        return QStringLiteral("Some files needed to run Orvane are missing. Reinstall the app. If "
                              "this keeps happening, contact support.");
    case Kind::SelectApp: return QStringLiteral("Choose an app in the sidebar, or add another app.");
    case Kind::AddApp: return QStringLiteral("Add an app to open this workspace.");
    // A feature screen brings its own texts, and showDetail never asks for a message in this case.
    case Kind::Feature: return {};
    }
    return {};
}

bool RootView::openSupportLink(const QString &text)
{
    // Strict parsing refuses malformed text instead of repairing it. A bare word such as "support"
    // still parses as a valid relative URL, so the scheme check below is what turns it away.
    const QUrl url(text, QUrl::StrictMode);
    if (text.isEmpty() || !url.isValid() || url.scheme().isEmpty())
        return false;
    return QDesktopServices::openUrl(url);
}

// The widgets come first, then the connections, then one refresh by hand: refresh uses the sync
// button and the column layout, so it can't run before they exist.
RootView::RootView(AppState &root, std::shared_ptr<UserDefaults> standard, QWidget *parent)
    : QWidget(parent), m_root(&root), m_standard(std::move(standard))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_split = new QSplitter(Qt::Horizontal, this);
    m_split->setChildrenCollapsible(false);
    m_split->setHandleWidth(1);
    layout->addWidget(m_split);

    m_sidebar = new Sidebar(root, m_standard, m_split);
    m_split->addWidget(m_sidebar);

    m_column = new ChromeColumn(m_split);
    m_column->setObjectName(QStringLiteral("detail"));
    tourTarget(m_column, QStringLiteral("detail"));
    m_columnLayout = new QVBoxLayout(m_column);
    m_columnLayout->setContentsMargins(0, 0, 0, 0);
    m_columnLayout->setSpacing(0);

    auto *toolbar = new QHBoxLayout;
    toolbar->setContentsMargins(Theme::metrics().spacing.l, Theme::metrics().spacing.m,
                                Theme::metrics().spacing.l, Theme::metrics().spacing.m);
    toolbar->setSpacing(Theme::metrics().spacing.m);
    toolbar->addStretch(1);
    m_storefront = new ToolbarStorefrontPicker(root.navigation().storefront(), m_column);
    m_storefront->bind(root.navigation());
    toolbar->addWidget(m_storefront);
    m_sync = new HButton(QStringLiteral("Sync"), HButton::Kind::Secondary, m_column);
    m_sync->setSymbol(Icon::ArrowClockwise);
    m_sync->setControlSize(ControlSize::Small);
    m_sync->setToolTip(QStringLiteral("Refresh tracked keywords and competitors (Ctrl+R)"));
    // The root is held by a guarded pointer and tested at the click, since it may be gone while
    // the button still exists.
    connect(m_sync, &QAbstractButton::clicked, this, [this] {
        if (m_root)
            m_root->sync().syncNow();
    });
    toolbar->addWidget(m_sync);
    m_support = new HButton(QStringLiteral("Support"), HButton::Kind::Secondary, m_column);
    m_support->setSymbol(Icon::QuestionmarkCircle);
    m_support->setControlSize(ControlSize::Small);
    m_support->setToolTip(QStringLiteral("Contact support"));
    m_supportMenu = new QMenu(m_support);
    connect(addSymbolAction(*m_supportMenu, Icon::BubbleLeft, QStringLiteral("Message on X")), &QAction::triggered,
            this, [] { openSupportLink(supportProfileLink); });
    connect(addSymbolAction(*m_supportMenu, Icon::Envelope, QStringLiteral("Email support")), &QAction::triggered,
            this, [] { openSupportLink(supportMailLink); });
    connect(m_support, &QAbstractButton::clicked, this, [this] {
        // The point is the button's lower left corner: for a height of 24 it is (0, 24) in the
        // button, then turned into screen coordinates. The call returns without waiting for a
        // choice.
        m_supportMenu->popup(m_support->mapToGlobal(QPoint(0, m_support->height())));
    });
    toolbar->addWidget(m_support);
    // The toolbar enters the layout before any screen, so what showDetail appends sits below it.
    m_columnLayout->addLayout(toolbar);

    m_split->addWidget(m_column);
    // Extra window width goes to the detail column, and the sidebar keeps the width it has.
    m_split->setStretchFactor(0, 0);
    m_split->setStretchFactor(1, 1);
    m_split->setSizes({Sidebar::idealWidth, 1000});

    connect(&root, &AppState::appsChanged, this, &RootView::refresh);
    connect(&root, &AppState::problemsChanged, this, &RootView::refresh);
    connect(&root.navigation(), &AppNavigation::changed, this, &RootView::refresh);
    refresh();
}

// Moves the one sync connection to the app now open, so that signals of an app left behind no
// longer refresh this view.
void RootView::followApp()
{
    AppState *app = m_root ? m_root->appContext() : nullptr;
    // The guarded pointer turns null when the followed app is destroyed, so a later app is never
    // mistaken for it even at the same address.
    if (m_followed == app)
        return;
    disconnect(m_appConnection);
    m_followed = app;
    // The sync button follows the opened app's own state.
    if (app)
        m_appConnection = connect(&app->sync(), &SyncService::statusChanged, this, &RootView::refresh);
}

void RootView::refresh()
{
    if (!m_root)
        return;
    AppState &root = *m_root;
    followApp();
    if (root.credentialWarning())
        m_credentialBanner.post(*root.credentialWarning());

    const DetailContent detail = DetailContent::of(root);
    // A rebuild throws away the screen's widgets with their scroll position and input. A sync that
    // starts or ends also comes through here, and with an equal description it touches only the
    // button.
    if (!m_hasDetail || !(detail == m_detail))
        showDetail(detail);

    AppState *app = root.appContext();
    m_sync->setLoading(app && app->sync().syncing());
    // While a sync runs the button shows loading and takes no second click; it also stays off
    // without an opened app or an engine.
    m_sync->setEnabled(app && !app->sync().syncing() && app->requests().hasEngine());
    refreshSheets();
}

// Skips the comparison that refresh makes, as an unchanged description must still give a new
// screen.
void RootView::reloadDetail()
{
    if (m_root)
        showDetail(DetailContent::of(*m_root));
}

// Callers make sure the root is alive, since the messages below are read from it.
void RootView::showDetail(const DetailContent &detail)
{
    // Recorded before the new screen is built, so a refresh set off during building compares with
    // the new description and does not build it twice.
    m_detail = detail;
    m_hasDetail = true;
    if (m_content) {
        m_columnLayout->removeWidget(m_content);
        // The old screen may hold the very button whose click led here, such as "Add an app", so
        // it is deleted only after control returns to the event loop.
        m_content->deleteLater();
    }
    using Kind = DetailContent::Kind;
    switch (detail.kind) {
    case Kind::UpgradeProblem:
    case Kind::EngineMissing:
        m_content = AppFeatureContent::emptyState(Icon::ExclamationmarkTriangle, detail.title(),
                                                  detail.message(*m_root), {}, {}, m_column);
        break;
    case Kind::SelectApp:
    case Kind::AddApp:
        m_content = AppFeatureContent::emptyState(
            Icon::App, detail.title(), detail.message(*m_root), QStringLiteral("Add an app"),
            [root = m_root] {
                if (root)
                    root->beginAddingApp();
            },
            m_column);
        break;
    case Kind::Feature:
        m_content = AppFeatureContent::make(detail.route, *detail.state, m_column);
        break;
    }
    m_columnLayout->addWidget(m_content, 1);
}

// Called from refresh once the root is known to be alive.
void RootView::refreshSheets()
{
    AppState &root = *m_root;
    AppState &target = root.appContext() ? *root.appContext() : root;

    if (root.navigation().paletteVisible() && !m_palette) {
        m_palette = new CommandPalette(target, window());
        m_palette->setAttribute(Qt::WA_DeleteOnClose);
        // The pointer is cleared first: clearing the flag can refresh this view again, and neither
        // palette branch acts without a palette.
        connect(m_palette, &QDialog::finished, this, [this] {
            m_palette.clear();
            if (m_root)
                m_root->navigation().setPaletteVisible(false);
        });
        m_palette->open();
    } else if (!root.navigation().paletteVisible() && m_palette && m_palette->isVisible()) {
        // Rejecting emits finished, so this path runs the same clean-up as the user closing the
        // palette.
        m_palette->reject();
    }

    // The chat controls follow the selected app: a new selection builds the sheet anew.
    const auto closeQuietly = [](QPointer<QDialog> &sheet) {
        if (!sheet)
            return;
        QDialog *old = sheet;
        sheet = nullptr;
        // Cutting the signals before the close keeps the finished handler from running, which
        // would clear the navigation field that has just asked for the next sheet.
        old->disconnect();
        old->close();
        old->deleteLater();
    };
    if (root.navigation().chatControls()) {
        // With the sheet open for app 7, selecting app 9 changes the key and replaces the sheet; a
        // refresh with the same key leaves it and its input alone.
        const std::pair key{root.navigation().chatControls()->rawValue(), root.selectedAppID()};
        if (!m_chatControls || m_chatControlsKey != key) {
            closeQuietly(m_chatControls);
            m_chatControlsKey = key;
            m_chatControls = new ChatControlsSheet(*root.navigation().chatControls(), target, window());
            connect(m_chatControls, &QDialog::finished, this, [this] {
                // This dialog has no delete-on-close attribute, so the handler must delete it.
                if (m_chatControls)
                    m_chatControls->deleteLater();
                m_chatControls.clear();
                m_chatControlsKey.reset();
                if (m_root && m_root->appContext())
                    m_root->appContext()->navigation().setChatControls(std::nullopt);
                if (m_root)
                    m_root->navigation().setChatControls(std::nullopt);
            });
            m_chatControls->open();
        }
    } else {
        // The field was cleared elsewhere, so the sheet goes without its handler, and the
        // forgotten key lets the same request open it again.
        closeQuietly(m_chatControls);
        m_chatControlsKey.reset();
    }

    if (root.navigation().detailAppID()) {
        // An id going from 7 to 9 swaps the sheet; the same id keeps it open.
        if (!m_appDetail || m_appDetailID != root.navigation().detailAppID()) {
            closeQuietly(m_appDetail);
            m_appDetailID = root.navigation().detailAppID();
            m_appDetail = AppFeatureContent::appDetailSheet(*root.navigation().detailAppID(),
                                                            target, window());
            connect(m_appDetail, &QDialog::finished, this, [this] {
                if (m_appDetail)
                    m_appDetail->deleteLater();
                m_appDetail.clear();
                m_appDetailID.reset();
                // The app's state keeps its own copy of the field it passed up: clearing only
                // the root would leave it set there, and asking for the same app again would
                // change nothing and open nothing.
                if (m_root && m_root->appContext())
                    m_root->appContext()->navigation().setDetailAppID(std::nullopt);
                if (m_root)
                    m_root->navigation().setDetailAppID(std::nullopt);
            });
            m_appDetail->open();
        }
    } else {
        closeQuietly(m_appDetail);
        m_appDetailID.reset();
    }
}

} // namespace Orvane
