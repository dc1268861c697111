/*
 * Builds a window-modal dialog around a release panel and a notice, and shows the notice while the
 * panel's store is hidden. The store's changed signal drives render(), which is also called once
 * at the end of construction to set the first state. Callers normally come through open(), which
 * settles the app, the state and the parent window before creating the sheet. The sheet deletes
 * itself on closing, so nobody else has to own it.
 */
#include "Changes/ReleaseSheet.h"

#include "Changes/ReleasePanel.h"
#include "Changes/ReleasePanelStore.h"
#include "Kit/ErrorToastCenter.h"
#include "Kit/Fonts.h"
#include "Kit/HButton.h"
#include "Kit/PageScroll.h"
#include "Kit/Theme.h"
#include "Kit/ThemedLabel.h"
#include "Kit/ToastHost.h"
#include "State/AppState.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QMainWindow>
#include <QPointer>
#include <QShortcut>
#include <QVBoxLayout>

namespace Orvane {

ReleaseSheet::ReleaseSheet(AppState *state, std::int64_t appID, const QString &appName, QWidget *parent)
    : QDialog(parent)
{
    const ThemeMetrics &metrics = Theme::metrics();
    setObjectName(QStringLiteral("releaseSheet"));
    setWindowTitle(QStringLiteral("Release · ") + appName);
    setWindowModality(Qt::WindowModal);
    // Done, Return and the Integrations button all end in accept(), which with this attribute also
    // deletes the sheet. A pointer obtained from open() is therefore dead after closing; hold it
    // in a QPointer if it is kept.
    setAttribute(Qt::WA_DeleteOnClose);
    setMinimumSize(sheetMinimumWidth, sheetMinimumHeight);
    resize(sheetIdealWidth, sheetIdealHeight);
    auto *layout = new QVBoxLayout(this);
    const int pad = metrics.spacing.xxxl;
    layout->setContentsMargins(pad, pad, pad, pad);
    layout->setSpacing(metrics.spacing.xl);

    auto *header = new QHBoxLayout;
    header->addWidget(new ThemedLabel(QStringLiteral("Release requirements"),
                                      Fonts::system(metrics.font.subheadline, QFont::DemiBold), Theme::foreground,
                                      this));
    header->addStretch(1);
    auto *done = new HButton(QStringLiteral("Done"), HButton::Kind::Primary, this);
    done->setObjectName(QStringLiteral("sheetDone"));
    connect(done, &HButton::clicked, this, &QDialog::accept);
    auto *returnKey = new QShortcut(QKeySequence(Qt::Key_Return), this);
    connect(returnKey, &QShortcut::activated, this, &QDialog::accept);
    header->addWidget(done);
    layout->addLayout(header);

    auto *scroll = new PageScroll(metrics.spacing.xl, PageScroll::Backdrop::Page, this);
    // The panel creates the store that the connection and render() below use, so it has to be made
    // before them.
    m_release = new ReleasePanel(state, appID, scroll->body());
    scroll->column()->addWidget(m_release);

    // Without App Store Connect there is no release to prepare: say so, and where to connect.
    m_notConnected = new QWidget(scroll->body());
    m_notConnected->setObjectName(QStringLiteral("releaseNotConnected"));
    auto *notice = new QVBoxLayout(m_notConnected);
    notice->setContentsMargins(0, 0, 0, 0);
    notice->setSpacing(metrics.spacing.m);
    notice->addWidget(new ThemedLabel(QStringLiteral("App Store Connect isn't connected"),
                                      Fonts::system(metrics.font.body, QFont::DemiBold), Theme::foreground,
                                      m_notConnected));
    auto *why = new ThemedLabel(QStringLiteral("Releases are read from and created in App Store Connect. Connect your "
                                               "App Store Connect key in Integrations; the release shows here once "
                                               "it's connected."),
                                Fonts::system(metrics.font.footnote), Theme::secondary, m_notConnected);
    why->setWordWrap(true);
    notice->addWidget(why);
    m_connect = new HButton(QStringLiteral("Open Integrations"), HButton::Kind::Secondary, m_notConnected);
    m_connect->setObjectName(QStringLiteral("openIntegrations"));
    // A guarded pointer, because the state could be destroyed while the sheet is still open; the
    // click then just closes the sheet.
    QPointer<AppState> kept(state);
    connect(m_connect, &HButton::clicked, this, [this, kept] {
        // The route is changed before accept(), so the Integrations page is already chosen when
        // the sheet goes away.
        if (kept)
            kept->navigation().setRoute(Route::Integrations);
        accept();
    });
    notice->addWidget(m_connect, 0, Qt::AlignLeft);
    scroll->column()->addWidget(m_notConnected);
    // The stretch takes up the spare height and keeps the panel or the notice at the top of the
    // page.
    scroll->column()->addStretch(1);
    layout->addWidget(scroll, 1);

    connect(m_release->store(), &ReleasePanelStore::changed, this, &ReleaseSheet::render);
    toastHost(this, ErrorToastCenter::shared());
    // The signal reports later changes only; without this call the notice would keep its default
    // visibility until the store first notified.
    render();
}

void ReleaseSheet::render()
{
    m_notConnected->setVisible(m_release->store()->hidden());
}

ReleaseSheet *ReleaseSheet::open(AppState &state, QWidget *window)
{
    const std::optional<SavedApp> app = state.selectedApp();
    if (!app) {
        ErrorToastCenter::shared().show(QStringLiteral("Add one of your apps first, then open its release."),
                                        {}, ToastKind::Info);
        return nullptr;
    }
    // The root state leads to the app's own context, where there is one; a state that has none is
    // used itself.
    AppState *context = state.appContext() ? state.appContext() : &state;
    if (!window) {
        window = QApplication::activeWindow();
        // With no active window, for example when another program has the focus, a main window is
        // searched for. If there are several, the last in the list wins; if there is none, the
        // sheet opens without a parent.
        if (!window)
            for (QWidget *top : QApplication::topLevelWidgets())
                if (auto *main = qobject_cast<QMainWindow *>(top))
                    window = main;
    }
    auto *sheet = new ReleaseSheet(context, app->id, app->name, window);
    sheet->show();
    return sheet;
}

} // namespace Orvane
