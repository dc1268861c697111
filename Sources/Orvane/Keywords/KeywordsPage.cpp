/*
 * Keeps the Keywords screen in step with a tab that lives in the settings store rather than in the
 * widget. Tab picks, handed-over keywords and the closing of the optimisation sheet just write the
 * tab through setTab(); that write and the outside signals notify m_notifier, whose callback
 * render() brings header, content and sheet in line. Nothing is rendered before the first show,
 * when appear() repairs the stored value and draws directly. Since render() compares with what is
 * already on screen, running it again without a change leaves the view and the sheet alone.
 */
#include "Keywords/KeywordsPage.h"

#include "Changes/ListingHistoryHost.h"
#include "Changes/ReleaseSheet.h"
#include "Listing/ListingEditorStore.h"
#include "Listing/ListingEditorView.h"

#include "AppWidgets/SectionPage.h"
#include "Keywords/Discover/CompetitorKeywordDiscoverySheet.h"
#include "Keywords/Discover/KeywordDiscoverView.h"
#include "Kit/ErrorToastCenter.h"
#include "Kit/Fonts.h"
#include "Kit/HButton.h"
#include "Kit/SettingDivider.h"
#include "Kit/Theme.h"
#include "Kit/ThemedLabel.h"
#include "Kit/ToastHost.h"
#include "Localize/LocalizeView.h"
#include "Optimize/OptimizeView.h"
#include "State/AppState.h"
#include "Storage/UserDefaults.h"
#include "Support/Storefronts.h"
#include "Tracking/TrackKeywordsSheet.h"
#include "Tracking/TrackedKeywordsView.h"
#include "Tracking/TrackingHeaderActions.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QShowEvent>
#include <QVBoxLayout>

namespace Orvane {

namespace {

// The optimisation sheet: "Optimize Listing" and "Done" over the optimisation screen, on the
// theme's background, with its own toast host.
class OptimizeSheet final : public QDialog {
public:
    OptimizeSheet(AppState &state, ErrorToastCenter &toasts, QWidget *parent) : QDialog(parent)
    {
        setObjectName(QStringLiteral("optimizeSheet"));
        setWindowTitle(QStringLiteral("Optimize Listing"));
        setWindowModality(Qt::WindowModal);
        setMinimumSize(KeywordsPage::optimizeMinimumSize);
        resize(KeywordsPage::optimizeIdealSize);
        // The background is filled by hand in paintEvent(), so a change of theme has to ask for a
        // repaint.
        Theme::repaintOnChange(this);

        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        auto *header = new QHBoxLayout;
        header->setContentsMargins(Theme::metrics().spacing.l, Theme::metrics().spacing.l,
                                   Theme::metrics().spacing.l, Theme::metrics().spacing.l);
        header->addWidget(
            new ThemedLabel(QStringLiteral("Optimize Listing"),
                            Fonts::system(Theme::metrics().font.subheadline, QFont::DemiBold),
                            Theme::foreground, this));
        header->addStretch(1);
        auto *done = new HButton(QStringLiteral("Done"), HButton::Kind::Secondary, this);
        done->setObjectName(QStringLiteral("done"));
        // The sheet does not touch the tab itself: accept() emits finished, and the page's handler
        // for it stores the next tab.
        connect(done, &QAbstractButton::clicked, this, &QDialog::accept);
        header->addWidget(done);
        column->addLayout(header);
        column->addWidget(new SettingDivider(this));
        auto *body = new QVBoxLayout;
        // No bottom margin, so the optimisation view runs down to the sheet's edge.
        body->setContentsMargins(Theme::metrics().spacing.xl, Theme::metrics().spacing.xl,
                                 Theme::metrics().spacing.xl, 0);
        m_view = new OptimizeView(state, toasts, this);
        body->addWidget(m_view, 1);
        column->addLayout(body, 1);
        toastHost(this, toasts);
    }

    OptimizeView *view() const { return m_view; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).fillRect(rect(), Theme::shared().color(Theme::background));
    }

private:
    OptimizeView *m_view;
};

} // namespace

KeywordsPage::KeywordsPage(AppState &state, QWidget *parent)
    : KeywordsPage(state, ErrorToastCenter::shared(), parent)
{
}

KeywordsPage::KeywordsPage(AppState &state, ErrorToastCenter &toasts, QWidget *parent)
    : QWidget(parent),
      m_state(&state),
      m_toasts(toasts),
      m_defaults(state.defaults()),
      m_notifier(this, [this] { render(); })
{
    setObjectName(QStringLiteral("keywordsPage"));
    m_header = new TrackingHeaderActions(state, [this] { openSheet(); });

    SectionPage::Options options;
    options.title = QString::fromUtf8(title);
    // Read before any repair, so an outdated stored value shows as Discover here; the first
    // render() corrects subtitle, selection and header.
    options.subtitle =
        subtitle(tab(), state.navigation().storefront(),
                 state.selectedApp() ? std::optional(state.selectedApp()->name) : std::nullopt);
    options.bot = Bot::Tune;
    options.trailing = m_header;
    // A tab's title serves as both entries of its option, and the tabActivated handler below finds
    // the tab again by that title. Titles must therefore stay distinct.
    for (KeywordsTab::Main main : KeywordsTab::mainTabs())
        options.tabs.append({KeywordsTab::title(main), KeywordsTab::title(main)});
    options.selection = KeywordsTab::title(tab().mainSelection());
    m_page = new SectionPage(std::move(options), &state.moods(), this);
    // The name the shell's other screens give their title too.
    m_page->titleLabel()->setObjectName(QStringLiteral("title"));
    m_header->setVisible(tab() == KeywordsTab::Tracking);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_page);

    connect(m_page, &SectionPage::tabActivated, this, [this](const QVariant &value) {
        for (KeywordsTab::Main main : KeywordsTab::mainTabs()) {
            if (KeywordsTab::title(main) == value.toString())
                setTab(KeywordsTab::selectingMain(main));
        }
    });
    if (m_defaults)
        connect(m_defaults.get(), &UserDefaults::changed, this, [this] { m_notifier.notify(); });
    connect(&state.navigation(), &AppNavigation::requestsChanged, this, [this] { requestsChanged(); });
    connect(&state.navigation(), &AppNavigation::storefrontChanged, this, [this] { m_notifier.notify(); });
    connect(&state, &AppState::appsChanged, this, [this] { m_notifier.notify(); });
}

KeywordsPage::~KeywordsPage()
{
    // The sheets go before the page's members, so no close of theirs reaches a page half gone.
    if (m_optimize) {
        // The finished handler stores a new tab. Cut off first, it cannot turn a stored "Optimize"
        // into "Bulk Edit" because the page went away, so the next page opens with the sheet
        // again.
        m_optimize->disconnect(this);
        delete m_optimize;
    }
    delete m_sheet;
}

QString KeywordsPage::subtitle(KeywordsTab tab, const QString &storefront,
                               const std::optional<QString> &appName)
{
    const QString app = appName.value_or(QStringLiteral("your app"));
    switch (tab) {
    case KeywordsTab::Discover:
        return QStringLiteral("Find keywords and compare estimated volume and difficulty in ")
               + Storefronts::name(storefront) + QStringLiteral(".");
    case KeywordsTab::Tracking:
        return QStringLiteral("Where your app shows up when people search.");
    case KeywordsTab::Localize:
        return QStringLiteral("Translate ") + app
               + QStringLiteral("'s listing, review the wording, and copy it when ready.");
    // Both values stand behind the Listing tab and share the sentence after the switch.
    case KeywordsTab::Optimize:
    case KeywordsTab::Bulk:
        break;
    }
    return QStringLiteral("Check ") + app + QStringLiteral("'s listing and review careful AI fixes.");
}

KeywordsTab KeywordsPage::tab() const
{
    // Read afresh on each call, so a tab written by another screen counts at once, even before
    // render() has run.
    return m_defaults ? KeywordsTab::read(*m_defaults) : m_unstoredTab;
}

void KeywordsPage::setTab(KeywordsTab tab)
{
    m_unstoredTab = tab;
    if (m_defaults)
        KeywordsTab::write(*m_defaults, tab);
    // Without a settings store there is no changed signal, so the page has to be told directly.
    m_notifier.notify();
}

QWidget *KeywordsPage::tabContent() const
{
    return m_page->content();
}

void KeywordsPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, for instance when a minimised window is
    // restored. They must not run appear() again, which could pull the user back to Discover.
    if (!event->spontaneous())
        appear();
}

void KeywordsPage::appear()
{
    if (!m_state)
        return;
    // Opens the gate in render(), so it has to be set before the call at the end.
    m_appeared = true;
    // A value that names no tab (an older "Lists" among them) is rewritten before anything
    // else reads it.
    if (m_defaults)
        KeywordsTab::repair(*m_defaults);
    // A keyword handed over before the page came on screen opens the Discover tab.
    m_seenRequest = m_state->navigation().keywordRequest();
    // The request was recorded as seen just above, so a later signal carrying the same keyword
    // does not switch tabs a second time. A request still standing at the next show does open
    // Discover again.
    if (m_seenRequest)
        setTab(KeywordsTab::Discover);
    // Drawn right away, not through the notifier, so the page has its content within the show
    // event.
    render();
}

void KeywordsPage::requestsChanged()
{
    if (!m_state)
        return;
    const std::optional<QString> request = m_state->navigation().keywordRequest();
    // With nothing seen, "budget" counts as new; a second signal with "budget" does not. Once the
    // request has been cleared, m_seenRequest is empty and the same word counts as new again.
    const bool handedOver = request && request != m_seenRequest;
    m_seenRequest = request;
    // Before the first show the tab is left alone, since appear() looks at the standing request
    // itself.
    if (handedOver && m_appeared)
        setTab(KeywordsTab::Discover);
}

void KeywordsPage::render()
{
    // Notifications may arrive before the first show or after the state is gone; both are dropped,
    // and appear() makes up for the early ones.
    if (!m_state || !m_appeared)
        return;
    const KeywordsTab current = tab();
    const KeywordsTab::Main kind = current.mainSelection();
    const std::optional<SavedApp> app = m_state->selectedApp();

    m_page->setSelection(KeywordsTab::title(kind));
    m_page->subtitleLabel()->setText(subtitle(current, m_state->navigation().storefront(),
                                              app ? std::optional(app->name) : std::nullopt));
    m_header->setVisible(current == KeywordsTab::Tracking);
    m_header->refresh();

    // The hosted editors start over for another app; the other views follow it themselves.
    const std::optional<std::int64_t> appID = m_state->selectedAppID();
    const bool perApp = kind == KeywordsTab::Main::Listing || kind == KeywordsTab::Main::Localize;
    // On Tracking, a switch from app 1 to app 2 keeps the view; on Listing it builds a new editor.
    // "Optimize" and "Bulk Edit" share the kind Listing, so opening or closing the sheet keeps the
    // editor and its unsaved state.
    if (m_shown != kind || (perApp && m_builtForApp != appID)) {
        m_shown = kind;
        m_builtForApp = appID;
        m_page->setContent(makeContent(kind));
    }
    // Comes last, so the listing editor is already in place behind the sheet when it opens.
    showOptimizeSheet(current.toolSelection().has_value());
}

// Builds a fresh view without a parent, for the caller to hand to the page frame. The state must
// still exist; render() has checked that.
QWidget *KeywordsPage::makeContent(KeywordsTab::Main kind)
{
    switch (kind) {
    case KeywordsTab::Main::Discover:
        // The callback runs inside the view it is about to replace. That works because setTab()
        // leaves the rendering to a later turn of the event loop.
        return new KeywordDiscoverView(*m_state, [this] { setTab(KeywordsTab::Tracking); }, m_toasts);
    case KeywordsTab::Main::Tracking: {
        auto *dashboard = new TrackedKeywordsView(*m_state, m_toasts);
        m_dashboard = dashboard;
        connect(dashboard, &TrackedKeywordsView::lastCheckedChanged, this, &KeywordsPage::setLastChecked);
        // A time the store already holds would not be signalled again, so it is fetched once after
        // connecting. An empty one is skipped, which keeps the time known so far in the header.
        if (dashboard->store().lastChecked())
            setLastChecked(dashboard->store().lastChecked());
        return dashboard;
    }
    case KeywordsTab::Main::Listing: {
        auto *editor = new ListingEditorView(*m_state);
        connect(editor, &ListingEditorView::releaseRequested, this, [this] {
            if (m_state)
                ReleaseSheet::open(*m_state, window());
        });
        connect(editor, &ListingEditorView::historyRequested, this, [this, editor] {
            if (!m_state)
                return;
            std::optional<std::int64_t> appID = m_state->selectedAppID();
            // The editor's own app wins over the selected one, so the history belongs to the same
            // app as the draft sink taken from that store.
            if (editor->store().app())
                appID = editor->store().app()->id;
            ListingHistoryHost::editorSheet(*m_state, appID, editor->store().draftSink(), window())->open();
        });
        return editor;
    }
    // The store stays on the state, so a drafting run goes on while the user looks elsewhere.
    case KeywordsTab::Main::Localize:
        return new LocalizeView(*m_state, LocalizationStore::kept(*m_state));
    }
    return nullptr;
}

void KeywordsPage::showOptimizeSheet(bool open)
{
    // The sheet pointer doubles as the open flag, which lets render() call this each time without
    // opening a second sheet.
    if (open == bool(m_optimize))
        return;
    if (!open) {
        // Closed because another writer moved the tab: the setting already says where to go.
        m_optimize->disconnect(this);
        // With the finished handler cut off, closing stores no tab, and the handler's
        // deleteLater() has to be done here instead.
        m_optimize->close();
        m_optimize->deleteLater();
        m_optimize = nullptr;
        return;
    }
    auto *sheet = new OptimizeSheet(*m_state, m_toasts, this);
    m_optimize = sheet;
    // "Done", Escape or the window's close button: the page stays on the listing editor.
    connect(sheet, &QDialog::finished, this, [this, sheet] {
        // Cleared before the tab is stored, so the render that follows finds the sheet already
        // gone. The comparison keeps a late signal from an old sheet from clearing a newer one.
        if (m_optimize == sheet)
            m_optimize = nullptr;
        sheet->deleteLater();
        // "Optimize" becomes "Bulk Edit", while a move to Tracking made in the meantime is kept.
        setTab(tab().selectingTool(std::nullopt));
    });
    sheet->open();
}

int KeywordsPage::reloadCount() const
{
    return m_dashboard ? m_dashboard->store().watchListChanges() : 0;
}

void KeywordsPage::setLastChecked(std::optional<QDateTime> lastChecked)
{
    m_lastChecked = std::move(lastChecked);
    m_header->setLastChecked(m_lastChecked);
}

// Returns null when the state is gone or no app is selected. The sheet stays with the app that was
// selected when it opened.
TrackKeywordsSheet *KeywordsPage::openSheet()
{
    if (!m_state)
        return nullptr;
    const std::optional<SavedApp> app = m_state->selectedApp();
    if (!app)
        return nullptr;
    if (m_sheet)
        m_sheet->deleteLater();
    // The tab loads again because the state's requests say the watch list changed.
    m_sheet = new TrackKeywordsSheet(*m_state, app->id, app->name, {}, m_toasts, this);
    m_sheet->setAttribute(Qt::WA_DeleteOnClose);
    m_sheet->open();
    return m_sheet;
}

} // namespace Orvane
