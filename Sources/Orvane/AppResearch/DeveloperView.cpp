/*
 * Shows what one developer publishes: a lookup field and button, and below them a loading
 * placeholder, an empty state, or the developer's name, tiles and table of apps. The constructor
 * builds the fixed widgets once, and render() reads the store to decide which of them show and
 * what they hold. Typing, sorting and menu choices go into the store, and its changed signal
 * brings render() back. Showing the page calls the store's consume().
 */
#include "AppResearch/DeveloperView.h"

#include "AppResearch/DeveloperStore.h"
#include "AppResearch/DiscoverStore.h"
#include "AppResearch/ResearchParts.h"
#include "AppResearch/ResearchSurfaceBox.h"
#include "AppWidgets/AppPicker.h"
#include "AppWidgets/PageTabs.h"
#include "AppWidgets/SectionPage.h"
#include "AppWidgets/ViewParts.h"
#include "Competitors/AppRowsTable.h"
#include "Kit/AsyncButton.h"
#include "Kit/EmptyState.h"
#include "Kit/Exporter.h"
#include "Kit/FlowLayout.h"
#include "Kit/HChip.h"
#include "Kit/HField.h"
#include "Kit/HSegmented.h"
#include "Kit/MetricCard.h"
#include "Kit/Skeleton.h"
#include "Kit/TextLabel.h"
#include "State/AppState.h"
#include "Support/Format.h"
#include "Support/Storefronts.h"

#include <QDesktopServices>
#include <QGridLayout>
#include <QHelpEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QShowEvent>
#include <QToolTip>
#include <QUrl>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace Orvane {

using namespace ViewParts;
using namespace ResearchParts;

DeveloperView::DeveloperView(AppState &state, QWidget *parent)
    : PageScroll(metrics().spacing.xl, Backdrop::Page, parent), m_store(new DeveloperStore(state, this))
{
    setObjectName(QStringLiteral("developerView"));
    QVBoxLayout *layout = column();
    QWidget *controls = box(body(), true, metrics().spacing.m);
    m_field = searchField(QStringLiteral("App Store link, app ID, or developer ID"), controls);
    // Filled before textChanged is connected, so the kept text is not sent back to the store as if
    // it had been typed.
    m_field->setText(m_store->query());
    connect(m_field, &HField::textChanged, m_store, &DeveloperStore::setQuery);
    // Return goes straight to run(), without the canLookUp() test that enables the button. The
    // completion is dropped here, while the button below passes it on.
    connect(m_field->lineEdit(), &QLineEdit::returnPressed, m_store, [this] { m_store->run(); });
    // The action holds the store by a guarded pointer; once the store is gone, a press gets an
    // already finished task instead of a lookup.
    m_lookUp = new AsyncButton(
        QStringLiteral("Look Up"), [store = QPointer(m_store)] { return awaited(store ? store->run() : finished()); },
        HButton::Kind::Primary, controls);
    boxLayout(controls)->addWidget(m_field, 1);
    boxLayout(controls)->addWidget(m_lookUp);
    layout->addWidget(controls);

    // The placeholders follow the layout of the result, cards above rows, so little moves when the
    // answer arrives.
    m_loading = box(body(), false, metrics().spacing.xl);
    boxLayout(m_loading)->addWidget(new SkeletonMetricRow(4, m_loading));
    SkeletonRows::Options skeleton;
    skeleton.count = 8;
    skeleton.columns = 3;
    skeleton.label = QStringLiteral("Loading developer apps");
    boxLayout(m_loading)->addWidget(new SkeletonRows(skeleton, m_loading));
    layout->addWidget(m_loading);
    m_empty = researchEmpty(Icon::PersonCropSquare, QStringLiteral("Look up a developer"),
                         QStringLiteral("Paste any app's link to see everything its developer has published. Useful "
                                        "for studying how successful indie developers build a portfolio."),
                         body());
    layout->addWidget(m_empty);

    m_summary = box(body(), false, metrics().spacing.l);
    m_name = textLabel(QString(), TextRole::headline, Theme::foreground, m_summary, QFont::DemiBold);
    m_tiles = box(m_summary, true, metrics().spacing.l);
    boxLayout(m_summary)->addWidget(m_name);
    boxLayout(m_summary)->addWidget(m_tiles);
    layout->addWidget(m_summary);

    AppRowsTable::Options options;
    options.columns = {tableColumn("App", CompetitorSort::Column::App, 240, true),
                       tableColumn("Rating", CompetitorSort::Column::Rating, 60),
                       tableColumn("Ratings", CompetitorSort::Column::Ratings, 70),
                       tableColumn("Price", CompetitorSort::Column::Price, 70),
                       tableColumn("Updated", CompetitorSort::Column::Updated, 110)};
    options.rowHeight = 40;
    options.maxRows = 200;
    options.iconSize = 28;
    // This table has no category column, so the category goes under the app's name instead.
    options.subtitle = [](const AppRow &row) -> std::optional<QString> { return row.category; };
    m_table = new AppRowsTable(std::move(options), body());
    m_table->setObjectName(QStringLiteral("developerTable"));
    connect(m_table, &AppRowsTable::sortRequested, m_store, [this](CompetitorSort::Column kind) {
        // Only the store's order changes here. The rows come back sorted through changed and
        // render().
        m_store->setSortOrder(m_store->sortOrder().clicked(kind));
    });
    connect(m_table, &AppRowsTable::activated, m_store, &DeveloperStore::openDetails);
    connect(m_table, &AppRowsTable::menuRequested, this, [this](std::int64_t id, const QPoint &at) {
        QMenu menu(this);
        // exec() runs its own event loop until the menu closes, so the page's state can change
        // meanwhile. The actions therefore check a guarded pointer when they are chosen.
        QPointer<DeveloperStore> store = m_store;
        menu.addAction(QStringLiteral("Open Details"), this, [store, id] { if (store) store->openDetails(id); });
        menu.addAction(QStringLiteral("Track as Competitor"), this, [store, id] { if (store) store->trackCompetitor(id); });
        menu.exec(at);
    });
    layout->addWidget(m_table);
    layout->addStretch(1);

    connect(m_store, &DeveloperStore::changed, this, &DeveloperView::render);
    // The signal tells only of later changes. Without this first call the placeholder, the empty
    // state, the summary and the table would all appear together.
    render();
}

void DeveloperView::showEvent(QShowEvent *event)
{
    PageScroll::showEvent(event);
    // A spontaneous show comes from the window system, such as a restored window. Only a show made
    // by the program itself, such as a change of tab, reaches the store.
    if (!event->spontaneous())
        m_store->consume();
}

void DeveloperView::render()
{
    // render() runs on each change, so an error that still stands is posted again each time; its
    // occurrence goes along with the text. The retry repeats the lookup with the query as it is by
    // then.
    if (const std::optional<ScreenError> error = m_store->error())
        m_banner.post(error->text, error->occurrence, [store = QPointer(m_store)] {
            if (store)
                store->run();
        });
    m_lookUp->setEnabled(m_store->canLookUp());
    m_lookUp->setLoading(m_store->loading());
    // Compared first because setText() would move the cursor while the user types, and would send
    // textChanged back to the store.
    if (m_field->text() != m_store->query())
        m_field->setText(m_store->query());
    const bool result = m_store->result().has_value();
    // A result already there stays visible during a new lookup. The placeholder is only for a
    // storefront with nothing to show yet.
    m_loading->setVisible(!result && m_store->loading());
    m_empty->setVisible(!result && !m_store->loading());
    m_summary->setVisible(result);
    m_table->setVisible(result);
    if (!result)
        return;
    m_name->setText(m_store->developerName());
    const QList<DeveloperStore::Tile> tiles = m_store->tiles();
    // Cards are reused by position and made only when the tiles outnumber them. After four tiles
    // and then three, cards 0 to 2 get new content and card 3 is hidden below; a later fourth tile
    // shows it again.
    for (int i = 0; i < tiles.size(); ++i) {
        MetricCard::Content content;
        content.title = tiles[i].title;
        content.value = tiles[i].value;
        content.detail = tiles[i].detail;
        if (i < m_tileCards.size()) {
            m_tileCards[i]->setContent(std::move(content));
        } else {
            m_tileCards.append(new MetricCard(std::move(content), m_tiles));
            boxLayout(m_tiles)->addWidget(m_tileCards.back(), 1);
        }
        m_tileCards[i]->show();
    }
    for (qsizetype i = tiles.size(); i < m_tileCards.size(); ++i)
        m_tileCards[i]->hide();
    m_table->setRows(m_store->sortedRows(), m_store->sortOrder());
}

} // namespace Orvane
