#include "Competitors/CompetitorCompareView.h"

#include "Competitors/AppRowsTable.h"
#include "Competitors/CompetitorCompareStore.h"
#include "Competitors/HeadToHeadPanel.h"
#include "Kit/BotView.h"
#include "Kit/EmptyState.h"
#include "Kit/LayoutEmptying.h"
#include "Kit/Skeleton.h"
#include "State/AppState.h"

#include <QVBoxLayout>

namespace Orvane {

CompetitorCompareView::CompetitorCompareView(AppState &state, QWidget *parent)
    : QScrollArea(parent), m_store(new CompetitorCompareStore(state, this))
{
    setObjectName(QStringLiteral("competitorsCompare"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    m_body = new QWidget(this);
    auto *layout = new QVBoxLayout(m_body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    setWidget(m_body);
    // On the page's own background.
    viewport()->setAutoFillBackground(false);
    m_body->setAutoFillBackground(false);
    connect(m_store, &CompetitorCompareStore::changed, this, &CompetitorCompareView::render);
    render();
}

void CompetitorCompareView::showEvent(QShowEvent *event)
{
    QScrollArea::showEvent(event);
    m_store->start();
}

void CompetitorCompareView::render()
{
    auto *layout = static_cast<QVBoxLayout *>(m_body->layout());
    emptyLayout(layout);
    m_table = nullptr;
    m_panel = nullptr;
    if (const std::optional<ScreenError> error = m_store->error())
        m_banner.post(error->text, error->occurrence, [store = QPointer(m_store)] {
            if (store)
                store->reload();
        });

    switch (m_store->content()) {
    case CompetitorCompareStore::Content::Loading: {
        layout->addWidget(new BotLoading(Bot::Watch, QStringLiteral("Comparing apps…"), BotMood::Thinking, m_body));
        SkeletonRows::Options options;
        options.count = 5;
        options.columns = 4;
        options.label = QStringLiteral("Comparing apps");
        layout->addWidget(new SkeletonRows(options, m_body));
        break;
    }
    case CompetitorCompareStore::Content::Empty: {
        EmptyState::Content content;
        content.bot = Bot::Watch;
        content.symbol = Icon::Person2;
        content.title = QStringLiteral("Nothing to compare yet");
        content.message = QStringLiteral("Add your app and at least one competitor.");
        content.actionTitle = QStringLiteral("Go to Tracking");
        content.action = [store = QPointer(m_store)] {
            if (store)
                store->goToTracking();
        };
        auto *empty = new EmptyState(std::move(content), m_body);
        empty->setObjectName(QStringLiteral("emptyState"));
        layout->addWidget(empty);
        break;
    }
    case CompetitorCompareStore::Content::Table: {
        if (std::optional<HeadToHead> model = m_store->headToHead()) {
            m_panel = new HeadToHeadPanel(std::move(*model), [store = QPointer(m_store)](std::int64_t id) {
                if (store)
                    store->setRivalID(id);
            }, m_body);
            layout->addWidget(m_panel);
        }
        AppRowsTable::Options options;
        options.columns = {{QStringLiteral("App"), CompetitorSort::Column::App, 240, true},
                           {QStringLiteral("Rating"), CompetitorSort::Column::Rating, 56},
                           {QStringLiteral("Ratings"), CompetitorSort::Column::Ratings, 72},
                           {QStringLiteral("Price"), CompetitorSort::Column::Price, 64},
                           {QStringLiteral("Updated"), CompetitorSort::Column::Updated, 120},
                           {QStringLiteral("Languages"), CompetitorSort::Column::Languages, 76},
                           {QStringLiteral("Size"), CompetitorSort::Column::Size, 70}};
        options.rowHeight = 40;
        options.maxRows = 10;
        options.iconSize = 28;
        options.subtitle = [](const AppRow &row) -> std::optional<QString> {
            return row.subtitle && !row.subtitle->isEmpty() ? row.subtitle : std::optional(row.developer);
        };
        options.isYou = [store = QPointer(m_store)](const AppRow &row) {
            return store && store->isSelectedApp(row.id);
        };
        m_table = new AppRowsTable(std::move(options), m_body);
        m_table->setObjectName(QStringLiteral("compareTable"));
        m_table->setRows(m_store->sortedRows(), m_store->sortOrder());
        connect(m_table, &AppRowsTable::sortRequested, this, [this](CompetitorSort::Column column) {
            m_store->setSortOrder(m_store->sortOrder().clicked(column));
        });
        layout->addWidget(m_table);
        break;
    }
    }
    layout->addStretch(1);
}

} // namespace Orvane
