#include "Opportunities/AppDetailSheet.h"

#include "AppWidgets/PageTabs.h"
#include "AppWidgets/ScreenText.h"
#include "AppWidgets/SectionPage.h"
#include "AppWidgets/ViewParts.h"
#include "AppWidgets/VolumeCell.h"
#include "Competitors/CompetitorChangesView.h"
#include "Kit/AppIcon.h"
#include "Kit/ArtworkImage.h"
#include "Kit/AsyncButton.h"
#include "Kit/BotView.h"
#include "Kit/EmptyState.h"
#include "Kit/HDropdown.h"
#include "Kit/HField.h"
#include "Kit/HSegmented.h"
#include "Kit/LoadFailed.h"
#include "Kit/NoticeBanner.h"
#include "Kit/PageScroll.h"
#include "Kit/Panel.h"
#include "Kit/SettingDivider.h"
#include "Kit/Skeleton.h"
#include "Kit/SymbolButton.h"
#include "Kit/TextLabel.h"
#include "Kit/ToastHost.h"
#include "Opportunities/AppDetailStore.h"
#include "Opportunities/OpportunityParts.h"
#include "Rules/OpportunityCopy.h"
#include "State/AppState.h"
#include "Support/CheckedInteger.h"
#include "Support/Format.h"
#include "Support/Storefronts.h"

#include <QDesktopServices>
#include <QGridLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QShortcut>
#include <QShowEvent>
#include <QUrl>

namespace Orvane {

using namespace ScreenText;

using namespace ViewParts;
using namespace OpportunityParts;

AppDetailSheet::AppDetailSheet(AppState &state, std::int64_t appID, QWidget *parent)
    : QDialog(parent),
      m_state(&state),
      m_store(new AppDetailStore(state, appID, this)),
      m_toasts(&ErrorToastCenter::shared())
{
    setObjectName(QStringLiteral("appDetailSheet"));
    setWindowTitle(QStringLiteral("App details"));
    setWindowModality(Qt::WindowModal);
    setMinimumSize(760, 560);
    resize(860, 720);
    Theme::repaintOnChange(this);
    build();
    toastHost(this);
    connect(m_store, &AppDetailStore::changed, this, &AppDetailSheet::render);
    connect(m_store, &AppDetailStore::toast, this, [this](const QString &message, bool failed) {
        m_toasts->show(message, {}, failed ? ToastKind::Error : ToastKind::Success);
    });
    render();
}

void AppDetailSheet::build()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *header = new QHBoxLayout;
    header->setContentsMargins(metrics().spacing.l, metrics().spacing.l, metrics().spacing.l, metrics().spacing.l);
    header->addWidget(
        textLabel(QStringLiteral("App details"), TextRole::subheadline, Theme::foreground, this, QFont::DemiBold));
    header->addStretch(1);
    auto *done = new HButton(QStringLiteral("Done"), HButton::Kind::Secondary, this);
    done->setObjectName(QStringLiteral("done"));
    // Return closes the sheet, as its default action.
    new QShortcut(QKeySequence(Qt::Key_Return), this, this, &QDialog::accept);
    connect(done, &QAbstractButton::clicked, this, &QDialog::accept);
    header->addWidget(done);
    outer->addLayout(header);
    outer->addWidget(new SettingDivider(this));
    auto *scroll = new PageScroll(metrics().spacing.xxxl, PageScroll::Backdrop::Page, this);
    scroll->column()->setContentsMargins(metrics().spacing.xxxl, metrics().spacing.xxxl, metrics().spacing.xxxl,
                                         metrics().spacing.xxxl);
    m_column = scroll->body();
    m_skeleton = new AppDetailSkeleton(m_column);
    scroll->column()->addWidget(m_skeleton);
    scroll->column()->addStretch(1);
    outer->addWidget(scroll, 1);
}

void AppDetailSheet::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_started) {
        m_started = true;
        m_store->load();
    }
}

void AppDetailSheet::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), Theme::shared().color(Theme::background));
}

void AppDetailSheet::render()
{
    const std::optional<ScreenError> error = m_store->error();
    if (error)
        m_banner.post(error->text, error->occurrence, [store = QPointer(m_store)] {
            if (store)
                store->load();
        });
    auto *column = static_cast<QVBoxLayout *>(m_column->layout());
    const bool found = m_store->listing() && m_store->listing()->found;
    if (found && !m_content) {
        m_content = box(m_column, false, metrics().spacing.xxxl);
        m_content->setObjectName(QStringLiteral("detailContent"));
        const ResearchAPI::Listing &app = *m_store->listing();
        QWidget *top = box(m_content, true, metrics().spacing.l);
        boxLayout(top)->addWidget(new AppIcon(app.icon, app.name.value_or(QString()), 88, top), 0, Qt::AlignTop);
        QWidget *names = box(top, false, metrics().spacing.xs);
        boxLayout(names)->addWidget(
            textLabel(app.name.value_or(QString()), TextRole::title, Theme::foreground, names, QFont::DemiBold));
        if (app.subtitle)
            boxLayout(names)->addWidget(textLabel(*app.subtitle, TextRole::body, Theme::secondary, names));
        boxLayout(names)->addWidget(
            textLabel(app.developer.value_or(QString()), TextRole::footnote, Theme::muted, names));
        boxLayout(names)->addStretch(1);
        boxLayout(top)->addWidget(names, 1);
        QWidget *actions = box(top, false, metrics().spacing.s);
        QWidget *buttons = box(actions, true, metrics().spacing.s);
        QPointer<AppDetailStore> store = m_store;
        boxLayout(buttons)->addWidget(new AsyncButton(
            QStringLiteral("Track as Competitor"), [store]() -> QCoro::Task<> { return store ? store->trackCompetitor() : awaited(Orvane::finished()); },
            HButton::Kind::Secondary, buttons));
        boxLayout(buttons)->addWidget(new AsyncButton(
            QStringLiteral("Add as My App"), [store]() -> QCoro::Task<> { return store ? store->addMyApp() : awaited(Orvane::finished()); },
            HButton::Kind::Secondary, buttons));
        boxLayout(actions)->addWidget(buttons);
        if (const std::optional<QUrl> url = m_store->storeURL()) {
            auto *open = new HButton(QStringLiteral("Open in App Store"), HButton::Kind::Ghost, actions);
            open->setObjectName(QStringLiteral("openInAppStore"));
            open->setSymbol(Icon::ArrowUpRightSquare);
            connect(open, &QAbstractButton::clicked, open, [url = *url] { QDesktopServices::openUrl(url); });
            boxLayout(actions)->addWidget(open, 0, Qt::AlignRight);
        }
        boxLayout(actions)->addStretch(1);
        boxLayout(top)->addWidget(actions, 0, Qt::AlignTop);
        boxLayout(m_content)->addWidget(top);

        auto *factsBox = new QWidget;
        auto *grid = new QGridLayout(factsBox);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setVerticalSpacing(metrics().spacing.xl);
        grid->setHorizontalSpacing(metrics().spacing.l);
        int index = 0;
        for (const AppDetailStore::Fact &fact : m_store->facts()) {
            QWidget *cell = box(factsBox, false, metrics().spacing.xxs);
            boxLayout(cell)->addWidget(textLabel(fact.label, TextRole::caption, Theme::muted, cell));
            ThemedLabel *value = textLabel(fact.value, TextRole::body, Theme::foreground, cell);
            value->setMaximumLines(1);
            value->setObjectName(fact.label);
            boxLayout(cell)->addWidget(value);
            grid->addWidget(cell, index / 4, index % 4);
            ++index;
        }
        for (int c = 0; c < 4; ++c)
            grid->setColumnStretch(c, 1);
        boxLayout(m_content)->addWidget(panelOf(factsBox, m_content));
        if (m_state)
            boxLayout(m_content)->addWidget(new CompetitorChangesView(*m_state, m_store->appID(), m_content));

        if (!app.screenshots.isEmpty()) {
            auto *strip = new QScrollArea;
            strip->setFrameShape(QFrame::NoFrame);
            strip->setFixedHeight(300);
            strip->setWidgetResizable(true);
            QWidget *shots = box(strip, true, metrics().spacing.l);
            for (const QString &url : app.screenshots) {
                auto *image = new ArtworkImage(url, shots);
                image->setFixedHeight(280);
                boxLayout(shots)->addWidget(image);
            }
            boxLayout(shots)->addStretch(1);
            strip->setWidget(shots);
            boxLayout(m_content)->addWidget(panelOf(strip, m_content, QStringLiteral("Screenshots")));
        }
        if (!app.inAppPurchases.isEmpty()) {
            QWidget *list = box(nullptr, false, metrics().spacing.s);
            for (const ResearchAPI::InAppPurchase &purchase : app.inAppPurchases) {
                QWidget *line = box(list, true, metrics().spacing.m);
                boxLayout(line)->addWidget(
                    textLabel(purchase.name.value_or(Format::missing()), TextRole::body, Theme::foreground, line), 1);
                boxLayout(line)->addWidget(
                    textLabel(purchase.price.value_or(Format::missing()), TextRole::body, Theme::secondary, line));
                boxLayout(list)->addWidget(line);
            }
            boxLayout(m_content)->addWidget(panelOf(list, m_content, QStringLiteral("In-app purchases")));
        }
        if (app.description && !app.description->isEmpty()) {
            ThemedLabel *description = textLabel(*app.description, TextRole::body, Theme::secondary, nullptr);
            description->setWordWrap(true);
            description->setTextInteractionFlags(Qt::TextSelectableByMouse);
            boxLayout(m_content)->addWidget(panelOf(description, m_content, QStringLiteral("Description")));
        }
        if (!app.versionHistory.isEmpty()) {
            QWidget *list = box(nullptr, false, metrics().spacing.s);
            for (const ResearchAPI::VersionEntry &entry : app.versionHistory.mid(0, 10)) {
                QWidget *line = box(list, true, metrics().spacing.m);
                boxLayout(line)->addWidget(textLabel(entry.version.value_or(Format::missing()), TextRole::body,
                                                     Theme::foreground, line, QFont::Medium),
                                           1);
                boxLayout(line)->addWidget(
                    textLabel(entry.date ? Format::abbreviatedDate(*entry.date) : Format::missing(), TextRole::footnote,
                              Theme::muted, line));
                boxLayout(list)->addWidget(line);
                if (entry.notes && !entry.notes->isEmpty()) {
                    ThemedLabel *notes = textLabel(*entry.notes, TextRole::footnote, Theme::secondary, list);
                    notes->setMaximumLines(4);
                    boxLayout(list)->addWidget(notes);
                }
                boxLayout(list)->addWidget(new SettingDivider(list));
            }
            boxLayout(m_content)->addWidget(panelOf(list, m_content, QStringLiteral("Version history")));
        }
        column->insertWidget(0, m_content);
    }
    const std::optional<QString> failureText =
        !found && error && !m_store->loading() ? std::optional(error->text) : std::nullopt;
    if (failureText != m_failureText) {
        delete m_failure;
        m_failure = nullptr;
        m_failureText = failureText;
        if (failureText) {
            m_failure = new LoadFailed(QStringLiteral("Couldn’t load app details"), failureText,
                                       [store = QPointer(m_store)] {
                                           if (store)
                                               store->load();
                                       },
                                       m_column, ErrorWording::Reading);
            m_failure->setObjectName(QStringLiteral("loadFailed"));
            column->insertWidget(0, m_failure);
        }
    }
    m_skeleton->setVisible(!found && !m_failure);
}

} // namespace Orvane
