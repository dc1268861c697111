/*
 * Shows one scrolling page that switches between a loading state, an empty state and a comparison,
 * following the content the store reports. build() makes the lasting widgets once; after that
 * render() changes what is visible and passes on fresh data whenever the store signals a change.
 * Sorting, picking a rival and retrying are requests to the store, not changes made to the widgets
 * here. The store is started when the page is shown, not when it is constructed.
 */
#include "Competitors/CompetitorCompareView.h"

#include "Competitors/AppRowsTable.h"
#include "Competitors/CompetitorCompareStore.h"
#include "Competitors/HeadToHeadPanel.h"
#include "Kit/BotView.h"
#include "Kit/EmptyState.h"
#include "Kit/Skeleton.h"
#include "State/AppState.h"

#include <QVBoxLayout>

namespace Orvane {

CompetitorCompareView::CompetitorCompareView(AppState &state, QWidget *parent)
    : PageScroll(16, Backdrop::Page, parent), m_store(new CompetitorCompareStore(state, this))
{
    setObjectName(QStringLiteral("competitorsCompare"));
    // The widgets must exist before render() runs, since it uses them without a null check. The
    // direct call to render() shows the store's present state without waiting for the first
    // signal.
    build();
    connect(m_store, &CompetitorCompareStore::changed, this, &CompetitorCompareView::render);
    render();
}

AppRowsTable *CompetitorCompareView::table() const
{
    // isHidden() tells whether render() hid the table itself, so the answer stays the same while
    // the whole page is off screen; isVisible() would then be false.
    return m_table->isHidden() ? nullptr : m_table;
}

HeadToHeadPanel *CompetitorCompareView::headToHead() const
{
    // Can be null even while the table shows, when the store gave no head-to-head model.
    return m_table->isHidden() ? nullptr : m_panel;
}

void CompetitorCompareView::showEvent(QShowEvent *event)
{
    QScrollArea::showEvent(event);
    // A show event comes each time the page is shown again, so this call is repeated over the
    // page's life.
    m_store->start();
}

void CompetitorCompareView::build()
{
    QVBoxLayout *layout = column();
    m_loading = new QWidget(body());
    auto *loading = new QVBoxLayout(m_loading);
    loading->setContentsMargins(0, 0, 0, 0);
    loading->setSpacing(layout->spacing());
    loading->addWidget(new BotLoading(Bot::Watch, QStringLiteral("Comparing apps…"), BotMood::Thinking, m_loading));
    SkeletonRows::Options skeleton;
    skeleton.count = 5;
    skeleton.columns = 4;
    skeleton.label = QStringLiteral("Comparing apps");
    loading->addWidget(new SkeletonRows(skeleton, m_loading));
    layout->addWidget(m_loading);

    EmptyState::Content content;
    content.bot = Bot::Watch;
    content.symbol = Icon::Person2;
    content.title = QStringLiteral("Nothing to compare yet");
    content.message = QStringLiteral("Add your app and at least one competitor.");
    content.actionTitle = QStringLiteral("Go to Tracking");
    // Holds a QPointer, not the raw member, so the action does nothing once the store is gone.
    content.action = [store = QPointer(m_store)] {
        if (store)
            store->goToTracking();
    };
    m_empty = new EmptyState(std::move(content), body());
    m_empty->setObjectName(QStringLiteral("emptyState"));
    layout->addWidget(m_empty);

    // The panel is made again only when what it compares changes.
    m_panelHolder = new QWidget(body());
    auto *holder = new QVBoxLayout(m_panelHolder);
    holder->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_panelHolder);

    AppRowsTable::Options options;
    options.columns = {{QStringLiteral("App"), CompetitorSort::Column::App, 240, true},
                       {QStringLiteral("Rating"), CompetitorSort::Column::Rating, 56},
                       {QStringLiteral("Ratings"), CompetitorSort::Column::Ratings, 72},
                       {QStringLiteral("Price"), CompetitorSort::Column::Price, 64},
                       {QStringLiteral("Updated"), CompetitorSort::Column::Updated, 120},
                       {QStringLiteral("Languages"), CompetitorSort::Column::Languages, 76, false, false},
                       {QStringLiteral("Size"), CompetitorSort::Column::Size, 70, false, false}};
    options.rowHeight = 40;
    options.maxRows = 10;
    options.iconSize = 28;
    options.subtitle = [](const AppRow &row) -> std::optional<QString> {
        // A subtitle that is present but empty counts as missing, and the developer stands in for
        // both.
        return row.subtitle && !row.subtitle->isEmpty() ? row.subtitle : std::optional(row.developer);
    };
    options.isYou = [store = QPointer(m_store)](const AppRow &row) {
        return store && store->isSelectedApp(row.id);
    };
    m_table = new AppRowsTable(std::move(options), body());
    m_table->setObjectName(QStringLiteral("compareTable"));
    connect(m_table, &AppRowsTable::sortRequested, this, [this](CompetitorSort::Column column) {
        // The next order is worked out from the present one, so a second click on the same column
        // turns the direction round.
        m_store->setSortOrder(m_store->sortOrder().clicked(column));
    });
    layout->addWidget(m_table);
    layout->addStretch(1);
}

void CompetitorCompareView::render()
{
    // The banner comes in addition to the content: rendering goes on below, so whatever the store
    // still has stays on the page.
    if (const std::optional<ScreenError> error = m_store->error())
        m_banner.post(error->text, error->occurrence, [store = QPointer(m_store)] {
            if (store)
                store->reload();
        });

    const CompetitorCompareStore::Content content = m_store->content();
    m_loading->setVisible(content == CompetitorCompareStore::Content::Loading);
    m_empty->setVisible(content == CompetitorCompareStore::Content::Empty);
    const bool table = content == CompetitorCompareStore::Content::Table;
    m_table->setVisible(table);
    std::optional<HeadToHead> model = table ? m_store->headToHead() : std::nullopt;
    // The second test is true when exactly one of panel and model exists. With an equal model and
    // a panel in place nothing is rebuilt; leaving the table state makes the model empty, which
    // removes the panel.
    if (model != m_shownModel || !m_panel != !model) {
        delete m_panel;
        m_panel = nullptr;
        // Copied before the model is moved into the panel below, so the next render() has a whole
        // value to compare with.
        m_shownModel = model;
        if (model) {
            m_panel = new HeadToHeadPanel(std::move(*model), [store = QPointer(m_store)](std::int64_t id) {
                if (store)
                    store->setRivalID(id);
            }, m_panelHolder);
            m_panelHolder->layout()->addWidget(m_panel);
        }
    }
    // A hidden holder takes neither room nor spacing in the column, so no gap is left above the
    // table.
    m_panelHolder->setVisible(m_panel != nullptr);
    if (table)
        m_table->setRows(m_store->sortedRows(), m_store->sortOrder());
}

} // namespace Orvane
