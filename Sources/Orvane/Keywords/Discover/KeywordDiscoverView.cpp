/*
 * Builds the tab's widgets once in the constructor and from then on redraws them from the store in
 * render(), which also opens, refreshes and closes the discovery sheet. User actions go to the
 * store, and its changed signal brings the result back through render(). Changes of apps,
 * storefront and sync batches lead to the same redraw. Showing the view starts the store's
 * triggers and hiding it stops them. Callbacks that may outlast the view hold the store through a
 * QPointer.
 */
#include "Keywords/Discover/KeywordDiscoverView.h"

#include "Keywords/Discover/BulkComparisonPanel.h"
#include "Keywords/Discover/CompetitorKeywordDiscoverySheet.h"
#include "Keywords/Discover/KeywordSummaryView.h"
#include "Keywords/Discover/RankingAppsView.h"
#include "Keywords/Discover/SuggestionsPanel.h"
#include "Keywords/Discover/TrackedToggle.h"
#include "Kit/AsyncButton.h"
#include "Kit/EmptyState.h"
#include "Kit/Fonts.h"
#include "Kit/HField.h"
#include "Kit/LoadFailed.h"
#include "Kit/PageScroll.h"
#include "Kit/Panel.h"
#include "Kit/Skeleton.h"
#include "Kit/SourceTag.h"
#include "Kit/Theme.h"
#include "Kit/ThemedLabel.h"
#include "State/AppState.h"
#include "Support/Completion.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QScrollArea>
#include <QVBoxLayout>

namespace Orvane {

namespace {

// A task that finishes at once, for a callback that must return a task but finds nothing to run.
QCoro::Task<> nothingToDo()
{
    co_return;
}

// Lays the children side by side in a new holder, whose layout takes over as their parent. Each
// child gets stretch 0, so a caller that wants one of them to fill the spare width sets its
// stretch on the returned widget's layout, which is a QHBoxLayout.
QWidget *row(QWidget *parent, std::initializer_list<QWidget *> children, Qt::Alignment alignment,
             int spacing)
{
    auto *holder = new QWidget(parent);
    auto *layout = new QHBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget *child : children)
        layout->addWidget(child, 0, alignment);
    return holder;
}

} // namespace

// Widgets are added to the column from top to bottom, and the signals are connected near the end,
// when each widget that render() touches exists. The last call to render() then decides which of
// the alternative sections are visible.
KeywordDiscoverView::KeywordDiscoverView(AppState &state, std::function<void()> onShowTracking,
                                         ErrorToastCenter &toasts, std::shared_ptr<Clock> clock,
                                         QWidget *parent)
    : QWidget(parent), m_state(state), m_onShowTracking(std::move(onShowTracking)),
      m_toasts(toasts), m_store(std::make_unique<KeywordDiscoverStore>(state, toasts, clock)),
      m_banner(toasts, ErrorWording::Reading), m_notice(toasts)
{
    Theme::repaintOnChange(this);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);

    m_scroll = new PageScroll(spacing, PageScroll::Backdrop::Own, this);
    QWidget *content = m_scroll->body();
    QVBoxLayout *column = m_scroll->column();
    root->addWidget(m_scroll);

    // Search row.
    m_field = new HField({Icon::Magnifyingglass, true}, content);
    m_field->setPlaceholderText(QStringLiteral("Enter a keyword, e.g. habit tracker"));
    m_field->setAccessibleName(QStringLiteral("Keyword"));
    m_field->setText(m_store->query());
    connect(m_field, &HField::textChanged, this, [this](const QString &text) {
        // render() copies the store's query into the field, which can raise textChanged again. The
        // comparison keeps that copy from being written back to the store.
        if (text != m_store->query())
            m_store->setQuery(text);
    });
    // Return starts the same analysis as the button. The returned completion is dropped, because
    // the result arrives through the store's changed signal.
    connect(m_field->lineEdit(), &QLineEdit::returnPressed, this,
            [this] { m_store->analyze(); });
    m_analyze = new AsyncButton(
        QStringLiteral("Analyze"), [this] { return m_store->analyze(); }, HButton::Kind::Primary,
        content);
    auto *search = new QWidget(content);
    auto *searchRow = new QHBoxLayout(search);
    searchRow->setContentsMargins(0, 0, 0, 0);
    searchRow->setSpacing(Theme::metrics().spacing.m);
    searchRow->addWidget(m_field, 1, Qt::AlignVCenter);
    searchRow->addWidget(m_analyze, 0, Qt::AlignVCenter);
    column->addWidget(search);

    // Discovery row.
    m_discover = new AsyncButton(
        QStringLiteral("Find competitor keywords"),
        [this]() -> QCoro::Task<> {
            // The flag goes first, so the sheet can open while the search still runs and show its
            // progress. The lambda is a plain function that hands on the store's task, so no
            // coroutine frame depends on its captures.
            m_store->setDiscoveryPresented(true);
            return m_store->discoverCompetitorTerms();
        },
        HButton::Kind::Secondary, content);
    m_discover->setSymbol(Icon::SparkleMagnifyingglass);
    auto *discoverNote = new ThemedLabel(
        QStringLiteral(
            "Find keyword opportunities from competitor listings and tracked search positions."),
        Fonts::system(Theme::metrics().font.caption), Theme::secondary, content);
    discoverNote->setWordWrap(true);
    auto *discovery = row(content, {m_discover, discoverNote}, Qt::AlignVCenter, Theme::metrics().spacing.l);
    // Index 1 is the note: it takes the width left beside the button and wraps within it.
    static_cast<QHBoxLayout *>(discovery->layout())->setStretch(1, 1);
    column->addWidget(discovery);

    // Analysis in progress.
    m_progress = new QWidget(content);
    auto *progress = new QVBoxLayout(m_progress);
    progress->setContentsMargins(0, 0, 0, 0);
    progress->setSpacing(Theme::metrics().spacing.s);
    progress->addWidget(new ThemedLabel(QStringLiteral("Analysing keyword\u2026"),
                                        Fonts::system(Theme::metrics().font.footnote),
                                        Theme::secondary, m_progress));
    auto *bar = new QProgressBar(m_progress);
    // An empty range turns the bar into a moving busy indicator, as the length of an analysis
    // isn't known.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedHeight(4);
    bar->setAccessibleName(QStringLiteral("Analysing keyword\u2026"));
    progress->addWidget(bar);
    column->addWidget(m_progress);

    // The analysis.
    m_body = new QWidget(content);
    auto *body = new QVBoxLayout(m_body);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(spacing);
    // The analysed keyword, which can be tracked like its related searches.
    auto *keywordRow = new QWidget(m_body);
    auto *keywordLine = new QHBoxLayout(keywordRow);
    keywordLine->setContentsMargins(0, 0, 0, 0);
    keywordLine->setSpacing(Theme::metrics().spacing.l);
    m_keywordTitle = new ThemedLabel(QString(), Fonts::system(Theme::metrics().font.title3, QFont::DemiBold),
                                     Theme::foreground, keywordRow);
    m_keywordTitle->setObjectName(QStringLiteral("analysedKeyword"));
    keywordLine->addWidget(m_keywordTitle, 0, Qt::AlignVCenter);
    m_trackKeyword = new AsyncButton(
        QStringLiteral("Track"),
        [this]() -> QCoro::Task<> {
            // Read at the click, so the keyword tracked is the one analysed at that moment, in its
            // own spelling. With no analysis, or one without a keyword, the click ends at once
            // without a request.
            const std::optional<KeywordsAPI::KeywordAnalysis> analysis = m_store->analysis();
            const QString keyword = analysis ? analysis->keyword.value_or(QString()) : QString();
            if (keyword.isEmpty())
                return nothingToDo();
            return m_store->track(QStringList{keyword});
        },
        HButton::Kind::Secondary, keywordRow);
    m_trackKeyword->setControlSize(ControlSize::Small);
    keywordLine->addWidget(m_trackKeyword, 0, Qt::AlignVCenter);
    m_trackedKeyword = new TrackedToggle(
        false,
        [this] {
            if (const std::optional<KeywordsAPI::KeywordAnalysis> analysis = m_store->analysis();
                analysis && analysis->keyword)
                m_store->untrack(*analysis->keyword);
        },
        keywordRow);
    keywordLine->addWidget(m_trackedKeyword, 0, Qt::AlignVCenter);
    keywordLine->addStretch(1);
    body->addWidget(keywordRow);
    m_summary = new KeywordSummaryView(m_body);
    body->addWidget(m_summary);
    m_ranking = new RankingAppsView(state.navigation(), m_body);
    auto *rankingPanel =
        new Panel(QStringLiteral("Estimated search order"), nullptr, false, m_ranking, m_body);
    m_suggestions = new SuggestionsPanel(*m_store, m_onShowTracking, m_body);
    auto *suggestionsPanel =
        new Panel(QStringLiteral("People also search for"), nullptr, false, m_suggestions, m_body);
    suggestionsPanel->setFixedWidth(sideWidth);
    auto *panels = row(m_body, {rankingPanel, suggestionsPanel}, Qt::AlignTop, spacing);
    // The ranking panel, at index 0, takes the width that the fixed side panel leaves.
    static_cast<QHBoxLayout *>(panels->layout())->setStretch(0, 1);
    body->addWidget(panels);
    m_comparison = new Panel(QStringLiteral("Keyword comparison"),
                             new SourceTag(QStringLiteral("Heuristic estimates")), false,
                             new BulkComparisonPanel(*m_store), m_body);
    body->addWidget(m_comparison);
    column->addWidget(m_body);

    // The first analysis of this storefront.
    m_skeleton = new QWidget(content);
    auto *skeletonRow = new QHBoxLayout(m_skeleton);
    skeletonRow->setContentsMargins(0, 0, 0, 0);
    // Same spacing and side width as the real panels, so the columns stay in place when the
    // analysis replaces the skeleton.
    skeletonRow->setSpacing(spacing);
    skeletonRow->addWidget(new SkeletonRows({.count = 6,
                                             .icon = true,
                                             .columns = 2,
                                             .label = QStringLiteral("Analyzing keyword"),
                                             .widths = {180, 140, 210, 160, 120, 190}},
                                            m_skeleton),
                           1, Qt::AlignTop);
    auto *skeletonPanel = new SkeletonPanel(6, m_skeleton);
    skeletonPanel->setFixedWidth(sideWidth);
    skeletonRow->addWidget(skeletonPanel, 0, Qt::AlignTop);
    column->addWidget(m_skeleton);

    EmptyState::Content empty;
    empty.bot = Bot::Tune;
    empty.symbol = Icon::TextformatAbc;
    empty.title = QStringLiteral("Research a keyword");
    empty.message = QStringLiteral("See how hard it is to rank, an estimate of demand, who ranks "
                                   "today, and related searches.");
    m_empty = new EmptyState(std::move(empty), content, clock);
    // Takes the height left in the column. m_bottomSpace has the same stretch, and render() shows
    // exactly one of the two, since a hidden widget takes no room in a layout.
    column->addWidget(m_empty, 1);
    // A hidden widget without a message that holds the place in the column. render() swaps it for
    // one built with the actual error text.
    m_failure = new LoadFailed(QStringLiteral("Couldn\u2019t analyse this keyword"), std::nullopt, nullptr, content);
    m_failure->hide();
    column->addWidget(m_failure);
    m_bottomSpace = new QWidget(content);
    column->addWidget(m_bottomSpace, 1);

    connect(m_store.get(), &KeywordDiscoverStore::changed, this, &KeywordDiscoverView::render);
    const auto redraw = [this] {
        render();
    };
    // These changes start outside the store: render() reads the selected app from the state
    // itself, and most of the store's values belong to the current storefront.
    connect(&state, &AppState::appsChanged, this, redraw);
    connect(&state.navigation(), &AppNavigation::storefrontChanged, this, redraw);
    connect(&state.sync(), &SyncService::batchesChanged, this, redraw);
    render();
}

KeywordDiscoverView::~KeywordDiscoverView()
{
    // The sheet's actions and content come from the store. Left to the base class, the sheet would
    // be destroyed as a child after m_store has gone, so it is deleted here while the store is
    // alive. Without a sheet the pointer is null and the delete does nothing.
    delete m_sheet.data();
}

void KeywordDiscoverView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Show and hide events can come many times in one view's life, so start() and stop() have to
    // work as a repeatable pair.
    m_store->start();
}

void KeywordDiscoverView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_store->stop();
}

void KeywordDiscoverView::paintEvent(QPaintEvent *)
{
    // The colour is looked up at each paint, so after a theme change a repaint is enough.
    QPainter(this).fillRect(rect(), Theme::shared().color(Theme::background));
}

// Brings all widgets in line with the store and keeps little of its own, so it can run at any time
// and repeatedly. Steps that would disturb the user or rebuild a widget first check whether
// something differs.
void KeywordDiscoverView::render()
{
    const KeywordDiscoverStore &store = *m_store;
    const bool loading = store.loading();
    const bool busy = store.busy();

    // Setting equal text again could move the cursor while the user types, as each keystroke leads
    // back here.
    if (m_field->text() != store.query())
        m_field->setText(store.query());
    m_field->setEnabled(!busy);
    m_analyze->setLoading(loading);
    // Tests the query in the form the store analyses, so a field holding just spaces or tabs
    // leaves the button disabled.
    m_analyze->setEnabled(!KeywordDiscoverStore::normalized(store.query()).isEmpty() && !busy);
    m_discover->setLoading(store.discovering());
    // busy() covers analysis, comparison and tracking but not discovery, which therefore gets its
    // own check. Discovery also needs a selected app.
    m_discover->setEnabled(m_state.selectedAppID().has_value() && !store.discovering() && !busy);

    m_progress->setVisible(loading);
    if (const std::optional<QString> error = store.error()) {
        ErrorToastCenter::Retry retry;
        // The retry stays empty when another run can't help, such as for a keyword that is too
        // long. The toast centre can outlive this view, so the callback holds a QPointer and does
        // nothing once the store has gone.
        if (store.retryHelps())
            retry = [store = QPointer<KeywordDiscoverStore>(m_store.get())] {
                if (store)
                    store->analyze();
            };
        m_banner.post(*error, retry);
    } else {
        // With no error left, a fresh banner takes over, so nothing of the earlier failure is
        // carried into the next one.
        m_banner = ErrorBanner(m_toasts, ErrorWording::Reading);
    }
    if (const std::optional<QString> notice = store.notice())
        m_notice.post(*notice);
    else
        m_notice = NoticeToast(m_toasts);

    renderSheet();

    const std::optional<KeywordsAPI::KeywordAnalysis> analysis = store.analysis();
    const std::optional<QString> error = store.error();
    // The order decides what wins. An analysis stays on the page during a new run and after a
    // failed one, which then shows just in the toast. Without an analysis, a running one shows the
    // skeleton even if an error is still set, and an error shows before the empty state.
    m_shows = analysis ? Shows::Analysis
              : loading ? Shows::FirstAnalysis
              : error   ? Shows::Failed
                        : Shows::Empty;
    if (m_shows == Shows::Failed) {
        // Text and retry flag together identify the failure on the page. The widget is rebuilt
        // when either differs, so redraws with the same failure keep the existing widget and its
        // button. Reading the error is valid here because Failed is chosen just when one is set.
        const std::pair<QString, bool> shown{*error, store.retryHelps()};
        if (m_failureShown != shown) {
            std::function<void()> retry;
            if (shown.second)
                retry = [store = QPointer<KeywordDiscoverStore>(m_store.get())] {
                    if (store)
                        store->analyze();
                };
            auto *failure = new LoadFailed(QStringLiteral("Couldn\u2019t analyse this keyword"), *error,
                                           std::move(retry), m_failure->parentWidget(), ErrorWording::Reading);
            // replaceWidget() returns the old layout item, which the caller must delete, and
            // leaves the old widget alive. Both are deleted before m_failure moves to the new
            // widget, which keeps the same place in the column.
            delete m_failure->parentWidget()->layout()->replaceWidget(m_failure, failure);
            delete m_failure;
            m_failure = failure;
            m_failureShown = shown;
        }
    }
    m_body->setVisible(m_shows == Shows::Analysis);
    m_skeleton->setVisible(m_shows == Shows::FirstAnalysis);
    m_empty->setVisible(m_shows == Shows::Empty);
    m_failure->setVisible(m_shows == Shows::Failed);
    m_bottomSpace->setVisible(m_shows != Shows::Empty);
    if (analysis) {
        const QString keyword = analysis->keyword.value_or(QString());
        m_keywordTitle->setText(keyword);
        // The tracked set is searched in lower case, the running request by the spelling passed to
        // track(). For "Habit Tracker" that means "habit tracker" in the first and "Habit Tracker"
        // in the second.
        const QString key = keyword.toLower();
        const bool app = m_state.selectedAppID().has_value() && !keyword.isEmpty();
        const bool tracked = store.trackedSet().contains(key);
        const bool inFlight = store.trackingKeywords().contains(keyword);
        // The button and the toggle exclude each other: one needs the keyword untracked, the other
        // tracked. Without a selected app or a keyword, neither is shown.
        m_trackKeyword->setVisible(app && !tracked);
        m_trackKeyword->setText(inFlight ? QStringLiteral("Tracking\u2026") : QStringLiteral("Track"));
        m_trackKeyword->setEnabled(!busy);
        m_trackKeyword->setToolTip(QStringLiteral("Follow your rank for \u2018") + keyword +
                                   QStringLiteral("\u2019 on each sync. View its history in Tracking."));
        m_trackedKeyword->setVisible(app && tracked);
        m_trackedKeyword->setBusy(tracked && inFlight);
        m_trackedKeyword->setEnabled(!busy);
        // Called on each redraw while an analysis is shown. The summary compares the new tiles
        // with those it shows and returns early when they are equal.
        m_summary->setAnalysis(*analysis);
        m_ranking->setAnalysis(*analysis);
        m_suggestions->render();
        m_comparison->setVisible(store.showsComparison());
    }
}

// The sheet is open exactly while the store says so; the user's close goes through its close
// action, which clears the flag, and the next render lets the sheet go.
void KeywordDiscoverView::renderSheet()
{
    if (!m_store->discoveryPresented()) {
        if (m_sheet) {
            // m_sheet is cleared before hide(), so code that hiding sets off finds no open sheet.
            // deleteLater() waits for the event loop, because the close may have come from one of
            // the sheet's own handlers that is still running.
            QPointer<CompetitorKeywordDiscoverySheet> sheet = m_sheet;
            m_sheet = nullptr;
            sheet->hide();
            sheet->deleteLater();
        }
        return;
    }
    CompetitorKeywordDiscoverySheet::Content content =
        CompetitorKeywordDiscoverySheet::Content::of(*m_store);
    // An open sheet takes the new content in place, so progress and results reach it without it
    // being closed and opened again.
    if (m_sheet) {
        m_sheet->setContent(std::move(content));
        return;
    }
    m_sheet = new CompetitorKeywordDiscoverySheet(
        std::move(content), CompetitorKeywordDiscoverySheet::Actions::of(*m_store), m_toasts, this);
    m_sheet->open();
}

} // namespace Orvane
