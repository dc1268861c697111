/*
 * Builds all widgets of the tracking page once, in the constructor, and afterwards only shows,
 * hides and fills them from render(). Data flows one way: render() reads the store, the selected
 * app and the stored range, picks one of four states and fills what that state shows. User input
 * goes the other way, into the store, the navigation or the defaults, and their signals lead back
 * to render(). The store is started when the view is shown and stopped when it is hidden. Rows
 * that fold on a narrow page are TwoWay widgets, which render() must tell when their visible
 * children change.
 */
#include "Tracking/TrackedKeywordsView.h"

#include "Kit/EmptyState.h"
#include "Kit/HField.h"
#include "Kit/PageScroll.h"
#include "Kit/Skeleton.h"
#include "Kit/Theme.h"
#include "State/Route.h"
#include "Storage/UserDefaults.h"
#include "Support/Completion.h"
#include "Tracking/TrackingChart.h"
#include "Tracking/TrackingChartCard.h"
#include "Tracking/TrackingChipView.h"
#include "Tracking/TrackingEmptyState.h"
#include "Tracking/TrackingInsightsPanel.h"
#include "Tracking/TrackingStatCardView.h"
#include "Tracking/TrackingTableSection.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace Orvane {

namespace {

// Also counted in the width sums of the cards and chart rows, so their folding points follow this
// gap.
constexpr int sectionSpacing = 16;

// Two arrangements of the same children: the wide one while the width allows it.
class TwoWay final : public QWidget {
public:
    using Place = std::function<void(QGridLayout &grid, bool wide)>;

    // `wideWidth` is a function because the width needed changes with the content. Neither
    // callback runs before the first resize, rearrange() or reset(), so a row can be made before
    // the children its callbacks name.
    TwoWay(std::function<int()> wideWidth, Place place, QWidget *parent)
        : QWidget(parent), m_wideWidth(std::move(wideWidth)), m_place(std::move(place))
    {
        m_grid = new QGridLayout(this);
        m_grid->setContentsMargins(0, 0, 0, 0);
        m_grid->setSpacing(sectionSpacing);
        // The wide arrangement's least width must not hold the row wide: the page may narrow
        // it, and the narrow arrangement then takes over (minimumSizeHint).
        m_grid->setSizeConstraint(QLayout::SetNoConstraint);
    }

    // Only the width is given up in the wide arrangement; the height still counts, so the children
    // are not squeezed vertically. The narrow arrangement reports its true least width.
    QSize minimumSizeHint() const override
    {
        QSize least = m_grid->minimumSize();
        if (isWide())
            least.setWidth(0);
        return least;
    }

    // Places the children again when the arrangement that fits is another.
    void rearrange()
    {
        // An exact fit counts as wide: with 648 needed, a width of 648 is wide and 647 is narrow.
        const bool wide = width() >= m_wideWidth();
        // An empty `m_wide` equals neither true nor false, so the first call places the children
        // whatever the width.
        if (m_wide == wide)
            return;
        m_wide = wide;
        // Deletes the layout items only; the widgets they held live on as children of this row and
        // are placed again below.
        while (QLayoutItem *item = m_grid->takeAt(0))
            delete item;
        // Stretch factors belong to the grid and outlast its items. Left alone, columns 2 and 3 of
        // the wide cards row would go on claiming width in the two-column arrangement. Four covers
        // the widest arrangement used here.
        for (int i = 0; i < 4; ++i) {
            m_grid->setColumnStretch(i, 0);
            m_grid->setRowStretch(i, 0);
        }
        m_place(*m_grid, wide);
        // minimumSizeHint() depends on the arrangement, so the surrounding layout has to ask
        // again.
        updateGeometry();
    }
    // Forces a new placement even when the same arrangement still fits; for use after children
    // were shown or hidden.
    void reset() { m_wide.reset(); rearrange(); }
    bool isWide() const { return m_wide.value_or(false); }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        rearrange();
    }

private:
    std::function<int()> m_wideWidth;
    Place m_place;
    QGridLayout *m_grid;
    // Empty until the first placement, which isWide() reports as narrow.
    std::optional<bool> m_wide;
};

} // namespace

// Order matters here: each row is made before its children, and render() comes last because it
// touches nearly every member set above it. Loading is left to showEvent().
TrackedKeywordsView::TrackedKeywordsView(AppState &state, ErrorToastCenter &toasts, QWidget *parent)
    : QWidget(parent),
      m_state(state),
      m_toasts(toasts),
      m_store(std::make_unique<TrackingDashboardStore>(state, QString(), toasts)),
      m_banner(toasts, ErrorWording::Reading)
{
    Theme::repaintOnChange(this);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);

    EmptyState::Content noApp;
    noApp.bot = Bot::Tune;
    noApp.symbol = Icon::AppBadge;
    noApp.title = QStringLiteral("Add your app first");
    noApp.message = QStringLiteral("Rank tracking needs one of your apps. Add it from Overview or Discover.");
    noApp.actionTitle = QStringLiteral("Add Your App");
    noApp.action = [this] {
        m_state.setSelectedAppID(std::nullopt);
        m_state.navigation().setRoute(Route::Overview);
    };
    m_noApp = new EmptyState(std::move(noApp), this);
    root->addWidget(m_noApp);

    m_scroll = new PageScroll(sectionSpacing, PageScroll::Backdrop::Own, this);
    QWidget *content = m_scroll->body();
    QVBoxLayout *column = m_scroll->column();
    root->addWidget(m_scroll);

    // The dashboard.
    m_dashboard = new QWidget(content);
    auto *dashboard = new QVBoxLayout(m_dashboard);
    dashboard->setContentsMargins(0, 0, 0, 0);
    dashboard->setSpacing(sectionSpacing);
    auto *cards = new TwoWay(
        [this] {
            int width = 0;
            int shown = 0;
            for (TrackingStatCardView *card : m_cards) {
                // isHidden() reads the card's own flag. isVisible() would be false for every card
                // while the page itself is not on screen, and the sum would come to 0.
                if (!card->isHidden())
                    width += card->sizeHint().width(), ++shown;
            }
            // Three cards of 200 need 600 + 2 * 16 = 632. The max keeps the gap term from going
            // negative when no card is shown.
            return width + sectionSpacing * std::max(0, shown - 1);
        },
        [this](QGridLayout &grid, bool wide) {
            // Narrow fills two columns row by row: cards 0 and 1 go to row 0, cards 2 and 3 to row
            // 1.
            for (int index = 0; index < m_cards.size(); ++index) {
                if (wide)
                    grid.addWidget(m_cards[index], 0, index);
                else
                    grid.addWidget(m_cards[index], index / 2, index % 2);
            }
            for (int index = 0; index < (wide ? 4 : 2); ++index)
                grid.setColumnStretch(index, 1);
        },
        m_dashboard);
    // Made in the row that places them, so placing them never moves them between parents.
    for (int index = 0; index < 4; ++index)
        m_cards.append(new TrackingStatCardView({}, cards));
    // Held as a plain QWidget because TwoWay is local to this source file; render() casts it back,
    // which holds as long as only a TwoWay is stored here.
    m_cardsRow = cards;
    dashboard->addWidget(m_cardsRow);

    // With the panel hidden the width needed is 0, so the row always counts as wide and the chart
    // has it to itself. Otherwise the chart must get at least 460 beside the panel and the gap.
    auto *chartRow = new TwoWay(
        [this] { return m_insights->isHidden() ? 0 : 460 + sectionSpacing + TrackingInsightsPanel::width; },
        [this](QGridLayout &grid, bool wide) {
            grid.addWidget(m_chart, 0, 0);
            if (wide) {
                m_insights->setFixedSize(TrackingInsightsPanel::width, TrackingChart::cardHeight);
                grid.addWidget(m_insights, 0, 1);
                grid.setColumnStretch(0, 1);
            } else {
                // Under the chart the panel is as tall as its insights, not the chart's height.
                m_insights->setMinimumSize(0, 0);
                // Together with the zero minimum this lifts the fixed size set by the wide
                // arrangement, which pins both minimum and maximum.
                m_insights->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
                grid.addWidget(m_insights, 1, 0);
                grid.setColumnStretch(0, 1);
            }
        },
        m_dashboard);
    m_chart = new TrackingChartCard(chartRow);
    m_chart->setOnRangeChosen([this](int days) { setRangeDays(days); });
    m_insights = new TrackingInsightsPanel(chartRow);
    m_insights->setFixedHeight(TrackingChart::cardHeight);
    m_insights->setOnOpenListing([this] { openTab(QStringLiteral("Bulk Edit")); });
    m_chartRow = chartRow;
    dashboard->addWidget(m_chartRow);

    // The chips are made in the order of allCases(); render() matches filters and counts to them
    // by index and relies on it.
    for (TrackingFilter filter : TrackingFilter::allCases()) {
        TrackingChip chip;
        chip.title = filter.title();
        chip.action = [this, filter] { m_store->setFilter(filter); };
        if (filter == TrackingFilter::MovingUp)
            chip.icon = TrackingChip::Symbol{QStringLiteral("arrow.up"), Theme::success};
        if (filter == TrackingFilter::Dropped)
            chip.icon = TrackingChip::Symbol{QStringLiteral("arrow.down"), Theme::danger};
        m_chips.append(new TrackingChipView(std::move(chip), m_dashboard));
    }
    m_search = new HField({Icon::Magnifyingglass, true}, m_dashboard);
    m_search->setPlaceholderText(QStringLiteral("Search keywords"));
    m_search->setAccessibleName(QStringLiteral("Search keywords"));
    connect(m_search, &HField::textChanged, this, [this](const QString &text) { m_store->setSearch(text); });
    auto *chipsRow = new QWidget(m_dashboard);
    auto *chipsLayout = new QHBoxLayout(chipsRow);
    chipsLayout->setContentsMargins(0, 0, 0, 0);
    chipsLayout->setSpacing(Theme::metrics().spacing.m);
    for (TrackingChipView *chip : m_chips)
        chipsLayout->addWidget(chip);
    // Keeps the chips at their natural size, so spare width goes to the rest of the bar.
    chipsRow->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Wide needs the chips, a gap of 8 and the search field's 240: chips of 400 fold below 648.
    // The chips are measured at each check, since their counts change their widths.
    auto *filterBar =
        new TwoWay([chipsRow] { return chipsRow->sizeHint().width() + 8 + 240; },
                   [this, chipsRow](QGridLayout &grid, bool wide) {
                       // Replaces the section gap that TwoWay sets by default; the bar's parts
                       // stand closer together.
                       grid.setSpacing(Theme::metrics().spacing.m);
                       grid.addWidget(chipsRow, 0, 0, Qt::AlignLeft | Qt::AlignVCenter);
                       if (wide) {
                           m_search->setFixedWidth(240);
                           // Column 1 holds nothing and takes all spare width, which pushes the
                           // search field to the right edge.
                           grid.setColumnStretch(1, 1);
                           grid.addWidget(m_search, 0, 2, Qt::AlignVCenter);
                       } else {
                           // Undoes the fixed 240 of the wide arrangement: the field may now
                           // shrink freely and grow to 320.
                           m_search->setMinimumWidth(0);
                           m_search->setMaximumWidth(320);
                           grid.addWidget(m_search, 1, 0, Qt::AlignLeft);
                       }
                   },
                   m_dashboard);
    // Into the bar that places them now, before anything is shown.
    chipsRow->setParent(filterBar);
    m_search->setParent(filterBar);
    m_filterBar = filterBar;
    dashboard->addWidget(m_filterBar);

    TrackingTableSection::Actions actions;
    actions.select = [this](QSet<QString> ids) { m_store->setSelection(std::move(ids)); };
    actions.sortBy = [this](TrackingDashboardStore::SortKey key) {
        // The next order is worked out from the current one, so a click's effect depends on how
        // the table is sorted already.
        m_store->setSortOrder(TrackingTableModel::sortOrderAfterClick(m_store->sortOrder(), key));
    };
    actions.analyze = [this](const TrackedKeyword &keyword) {
        m_state.navigation().setKeywordRequest(keyword.keyword);
    };
    // The chart and the table share the store's selection. The keyword is added to a copy of it,
    // which leaves the others selected and changes nothing if it was already in.
    actions.showInChart = [this](const TrackedKeyword &keyword) {
        QSet<QString> selection = m_store->selection();
        selection.insert(keyword.id());
        m_store->setSelection(std::move(selection));
    };
    // The app is looked up when the action runs, not when it is made, so it follows a change of
    // app; without one nothing is removed.
    actions.stopTracking = [this](const TrackedKeyword &keyword) {
        if (const std::optional<SavedApp> app = m_state.selectedApp())
            m_store->remove(keyword, app->id);
    };
    actions.addToListing = [this] { openTab(QStringLiteral("Bulk Edit")); };
    actions.exportCSV = [this] { exportCSV(); };
    m_table = new TrackingTableSection(std::move(actions), m_dashboard);
    dashboard->addWidget(m_table);
    column->addWidget(m_dashboard);

    // Nothing tracked.
    TrackingEmptyState::Actions empty;
    // Not a coroutine itself: it hands on the store's task, so nothing captured here has to
    // outlive the call. Without a selected app the id passed is 0.
    empty.track = [this](QStringList keywords) -> QCoro::Task<> {
        const std::optional<SavedApp> app = m_state.selectedApp();
        return m_store->trackSuggestions(std::move(keywords), app ? app->id : 0);
    };
    empty.findKeywords = [this] { openTab(QStringLiteral("Discover")); };
    m_empty = new TrackingEmptyState(std::move(empty), content);
    column->addWidget(m_empty);

    // Loading with nothing held.
    m_placeholder = new QWidget(content);
    // Stands in for the dashboard's cards, chart and table, in the same order and with the same
    // gap.
    auto *placeholder = new QVBoxLayout(m_placeholder);
    placeholder->setContentsMargins(0, 0, 0, 0);
    placeholder->setSpacing(sectionSpacing);
    placeholder->addWidget(new SkeletonMetricRow(4, m_placeholder));
    placeholder->addWidget(new SkeletonPanel(6, m_placeholder));
    placeholder->addWidget(new SkeletonRows({.count = 6, .icon = true, .columns = 4,
                                             .label = QStringLiteral("Loading keywords"),
                                             .widths = {180, 140, 210, 160, 120, 190}},
                                            m_placeholder));
    column->addWidget(m_placeholder);
    // Takes the spare height, so short content stays at the top of the page.
    column->addStretch(1);

    connect(m_store.get(), &TrackingDashboardStore::changed, this, &TrackedKeywordsView::render);
    const auto redraw = [this] {
        render();
    };
    // The apps decide whether the no-app page shows, and the sync status comes with the pending
    // rank checks that the table is given.
    connect(&state, &AppState::appsChanged, this, redraw);
    connect(&state.sync(), &SyncService::statusChanged, this, redraw);
    connect(&state.navigation(), &AppNavigation::storefrontChanged, this, redraw);
    // The chart's range lives in the defaults, so a range written elsewhere also reaches the
    // chart.
    if (m_state.defaults())
        connect(m_state.defaults().get(), &UserDefaults::changed, this, &TrackedKeywordsView::render);
    render();
}

TrackedKeywordsView::~TrackedKeywordsView() = default;

// Falls back to the default when there are no defaults, nothing is stored, or the stored value is
// not a whole number of at least 1: a stored 7 gives 7, a stored 0 the default.
int TrackedKeywordsView::rangeDays() const
{
    if (!m_state.defaults())
        return TrackingChart::defaultRangeDays;
    const std::optional<JSONValue> stored = m_state.defaults()->value(QString::fromUtf8(TrackingChart::rangeKey));
    if (stored) {
        if (const std::optional<std::int64_t> days = stored->intValue(); days && *days >= 1)
            return int(*days);
    }
    return TrackingChart::defaultRangeDays;
}

// Written as a JSON number and read back by rangeDays() in the render that follows; the chart is
// not told the range directly.
void TrackedKeywordsView::setRangeDays(int days)
{
    if (m_state.defaults())
        m_state.defaults()->set(QString::fromUtf8(TrackingChart::rangeKey), JSONValue(double(days)));
    render();
}

// Changes no tab by itself: it only writes the setting, and does nothing without defaults.
void TrackedKeywordsView::openTab(const QString &rawValue)
{
    if (m_state.defaults())
        m_state.defaults()->set(QString::fromUtf8(tabKey), JSONValue(rawValue));
}

void TrackedKeywordsView::exportCSV()
{
    const TrackingDashboardStore::Export file = m_store->exportCSV();
    // The chosen path, kept to name the file in the confirmation.
    std::optional<QString> chosen;
    // The wrapper below refers to a local variable, so it goes into a copy and `m_panels` keeps
    // its own step.
    Exporter::Panels panels = m_panels;
    panels.chooseFile = [&chosen, choose = m_panels.chooseFile](QWidget *parent, const QString &name,
                                                                 Exporter::Format format) {
        chosen = choose(parent, name, format);
        return chosen;
    };
    // Confirms only a save that succeeded with a path chosen; the name shown is the one after the
    // CSV extension was seen to, not the raw choice.
    if (Exporter::saveCSV(file.csv, file.suggestedName, this, panels) && chosen)
        m_toasts.show(QStringLiteral("Exported to ") + QFileInfo(Exporter::withCSVExtension(*chosen)).fileName() +
                          QStringLiteral("."),
                      {}, ToastKind::Success);
}

void TrackedKeywordsView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_store->start();
}

void TrackedKeywordsView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_store->stop();
}

// The colour is looked up at each paint, so a theme change needs only a repaint.
void TrackedKeywordsView::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), Theme::shared().color(Theme::background));
}

// Safe to repeat at any time: it derives everything from the current state. It returns early once
// the state shown has nothing more to fill.
void TrackedKeywordsView::render()
{
    const TrackingDashboardStore &store = *m_store;
    // Comes before the early returns, so listeners also hear of a change while no app is selected
    // or nothing is tracked.
    if (store.lastChecked() != m_lastChecked) {
        m_lastChecked = store.lastChecked();
        emit lastCheckedChanged(m_lastChecked);
    }
    const std::optional<SavedApp> app = m_state.selectedApp();
    if (!app) {
        m_shows = Shows::NoApp;
        m_noApp->show();
        m_scroll->hide();
        return;
    }
    m_noApp->hide();
    m_scroll->show();

    // The retry may be pressed after this view is gone, hence the guarded pointer. It loads the
    // app the error was posted for, even if another has been selected since.
    if (const std::optional<QString> error = store.error()) {
        const std::int64_t appID = app->id;
        m_banner.post(*error, [store = QPointer<TrackingDashboardStore>(m_store.get()), appID] {
            if (store)
                store->load(appID);
        });
    } else {
        m_banner = ErrorBanner(m_toasts, ErrorWording::Reading);
    }

    const QList<TrackedKeyword> items = store.items();
    // Held keywords win over loading, so a reload keeps the dashboard on screen; the placeholder
    // is only for loading with nothing held.
    m_shows = !items.isEmpty() ? Shows::Dashboard : store.loading() ? Shows::Placeholder : Shows::EmptyState;
    m_dashboard->setVisible(m_shows == Shows::Dashboard);
    m_empty->setVisible(m_shows == Shows::EmptyState);
    m_placeholder->setVisible(m_shows == Shows::Placeholder);
    if (m_shows == Shows::EmptyState)
        m_empty->setContent(store.suggestions(), store.suggestionsLoaded(), store.busyKeywords());
    if (m_shows != Shows::Dashboard)
        return;

    const QList<TrackingStatCard> cards = store.statCards();
    // TrackingStatCard::cards() gives three or four cards, so only the last one can come or go. It
    // must be compared before the loop sets its visibility: going from four to three gives false
    // != true.
    const bool cardsChanged = m_cards.back()->isHidden() != (cards.size() < m_cards.size());
    for (int index = 0; index < m_cards.size(); ++index) {
        m_cards[index]->setVisible(index < cards.size());
        if (index < cards.size())
            m_cards[index]->setCard(cards[index]);
    }
    // The arrangement that fits depends on the cards shown and their widths.
    if (cardsChanged)
        static_cast<TwoWay *>(m_cardsRow)->reset();
    else
        static_cast<TwoWay *>(m_cardsRow)->rearrange();

    const QDateTime now = store.now();
    m_chart->setContent(items, store.selection(), store.changes(), now, rangeDays(), store.zone());
    const QList<TrackingInsight> insights = store.insights();
    m_insights->setInsights(insights);
    // True when the panel's visibility has to flip. The width the row needs flips with it, so the
    // row is placed anew.
    if (m_insights->isHidden() != insights.isEmpty()) {
        m_insights->setVisible(!insights.isEmpty());
        static_cast<TwoWay *>(m_chartRow)->reset();
    }

    const std::array<qsizetype, 5> counts = store.filterCounts();
    for (int index = 0; index < m_chips.size(); ++index) {
        // Starts from the chip already shown, which keeps its title, icon and action; only the
        // count and the selected mark are replaced.
        TrackingChip chip = m_chips[index]->chip();
        const TrackingFilter filter = TrackingFilter::allCases()[std::size_t(index)];
        chip.count = counts[std::size_t(index)];
        chip.selected = filter == store.filter();
        m_chips[index]->setChip(std::move(chip));
    }
    // Writing only a differing text leaves the field alone while the user types, and stops the
    // field and the store from setting each other in turn.
    if (m_search->text() != store.search())
        m_search->setText(store.search());

    // The listing goes in only once loaded, next to its flag, so the table can tell "not loaded
    // yet" from "loaded, but there is none".
    TrackingTableModel::Context context{
        store.listingLoaded(), store.listingLoaded() ? store.listing() : std::nullopt,
        store.difficultyLoaded(), m_state.sync().pendingRankChecks(), store.zone()};
    m_table->setContent(store.visibleRows(), items, std::move(context), store.selection(), store.sortOrder());
}

} // namespace Orvane
