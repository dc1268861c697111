/*
 * Draws the App Store search or the top charts, depending on a flag given at construction, over a
 * store in the matching mode. The two differ in their controls, a text field with a button or a
 * row of chart choices, and share the placeholder, the empty state, the table and the footer.
 * Input goes to the store, and each changed signal leads to render(), which sets the widgets from
 * the store's content state. Showing the page lets the store take a pending request and make its
 * first load.
 */
#include "AppResearch/DiscoverView.h"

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

DiscoverView::DiscoverView(AppState &state, bool charts, QWidget *parent)
    : PageScroll(metrics().spacing.xl, Backdrop::Page, parent),
      m_store(new DiscoverStore(state, charts ? DiscoverStore::Mode::Charts : DiscoverStore::Mode::Search, this))
{
    setObjectName(charts ? QStringLiteral("chartsView") : QStringLiteral("searchView"));
    QVBoxLayout *layout = column();
    QWidget *controls = box(body(), true, metrics().spacing.m);
    // Only one set of controls is made. render() tests these pointers to tell which, so those of
    // the other mode have to stay null.
    if (!charts) {
        m_field = searchField(QStringLiteral("App name, developer, keyword, or App Store link"), controls);
        m_field->setText(m_store->query());
        connect(m_field, &HField::textChanged, m_store, &DiscoverStore::setQuery);
        // Return does not pass through canSearch(). Pressed during a load it starts a newer run,
        // and on a blank field run() ends without asking the engine.
        connect(m_field->lineEdit(), &QLineEdit::returnPressed, m_store, [this] { m_store->run(); });
        m_search = new AsyncButton(
            QStringLiteral("Search"), [store = QPointer(m_store)] { return awaited(store ? store->run() : finished()); },
            HButton::Kind::Primary, controls);
        boxLayout(controls)->addWidget(m_field, 1);
        boxLayout(controls)->addWidget(m_search);
    } else {
        QList<HSegmented::Option> options;
        // The chart's key serves as the option's value, so activated hands back just what
        // setChart() takes, for instance top_paid for "Top paid".
        for (const DiscoverStore::Chart &chart : DiscoverStore::charts())
            options.append({chart.key, chart.title});
        m_charts = new HSegmented(options, controls);
        m_charts->setSelection(m_store->chart());
        connect(m_charts, &HSegmented::activated, m_store,
                [this](const QVariant &value) { m_store->setChart(value.toString()); });
        boxLayout(controls)->addWidget(m_charts);
        boxLayout(controls)->addStretch(1);
    }
    layout->addWidget(controls);

    SkeletonRows::Options skeleton;
    skeleton.count = 10;
    skeleton.icon = true;
    skeleton.columns = 3;
    skeleton.label = QStringLiteral("Loading apps");
    m_loading = new SkeletonRows(skeleton, body());
    layout->addWidget(m_loading);
    // Made without text because it has two uses; render() writes the wording for no results or for
    // the search prompt before it matters.
    m_empty = researchEmpty(Icon::Magnifyingglass, QString(), QString(), body());
    layout->addWidget(m_empty);

    AppRowsTable::Options options;
    options.columns = {tableColumn("#", CompetitorSort::Column::Position, 40),
                       tableColumn("Name", CompetitorSort::Column::App, 220, true),
                       tableColumn("Developer", CompetitorSort::Column::Developer, 150),
                       tableColumn("Category", CompetitorSort::Column::Category, 120),
                       tableColumn("Rating", CompetitorSort::Column::Rating, 56),
                       tableColumn("Ratings", CompetitorSort::Column::Ratings, 64),
                       tableColumn("Price", CompetitorSort::Column::Price, 64),
                       tableColumn("Updated", CompetitorSort::Column::Updated, 100)};
    options.rowHeight = 40;
    options.maxRows = 14;
    options.iconSize = 28;
    m_table = new AppRowsTable(std::move(options), body());
    m_table->setObjectName(QStringLiteral("appsTable"));
    // The table reports the column clicked, and the store works out the next order from the
    // current one. Sorting stays in the store so that the CSV export follows the order on screen.
    connect(m_table, &AppRowsTable::sortRequested, m_store, [this](CompetitorSort::Column kind) {
        m_store->setSortOrder(m_store->sortOrder().clicked(kind));
    });
    connect(m_table, &AppRowsTable::activated, m_store, &DiscoverStore::openDetails);
    // The selection is kept in the store per storefront, so it survives redraws and a move to
    // another storefront and back.
    connect(m_table, &AppRowsTable::selected, m_store, &DiscoverStore::setSelection);
    connect(m_table, &AppRowsTable::menuRequested, this, &DiscoverView::openMenu);
    layout->addWidget(m_table);

    m_footer = box(body(), true, metrics().spacing.m);
    m_count = textLabel(QString(), TextRole::caption, Theme::muted, m_footer);
    auto *exportButton = new HButton(QStringLiteral("Export CSV"), HButton::Kind::Secondary, m_footer);
    exportButton->setSymbol(Icon::SquareAndArrowUp);
    exportButton->setControlSize(ControlSize::Small);
    // The text and the file name are made at the click, so they reflect the rows, order and
    // storefront of that moment. All the store's rows are exported.
    connect(exportButton, &QAbstractButton::clicked, this,
            [this] { Exporter::saveCSV(m_store->csv(), m_store->exportName(), window()); });
    boxLayout(m_footer)->addWidget(m_count);
    boxLayout(m_footer)->addStretch(1);
    boxLayout(m_footer)->addWidget(exportButton);
    layout->addWidget(m_footer);
    layout->addStretch(1);

    // Connected before the first render() and after all widgets exist, since render() touches the
    // table, footer and empty state without checking them.
    connect(m_store, &DiscoverStore::changed, this, &DiscoverView::render);
    render();
}

void DiscoverView::showEvent(QShowEvent *event)
{
    PageScroll::showEvent(event);
    // Shows that come from the window system, such as restoring a minimized window, are left out,
    // so they do not start a load.
    if (!event->spontaneous())
        m_store->appear();
}

void DiscoverView::openMenu(std::int64_t id, const QPoint &globalPosition)
{
    QMenu menu(this);
    // The menu blocks here in its own event loop while the rest of the program goes on, so each
    // action checks that the store still exists before using it.
    QPointer<DiscoverStore> store = m_store;
    menu.addAction(QStringLiteral("Open Details"), this, [store, id] { if (store) store->openDetails(id); });
    menu.addAction(QStringLiteral("Track as Competitor"), this, [store, id] { if (store) store->trackCompetitor(id); });
    // The completion is not needed: the action runner in the store's memory carries the work on,
    // and a failure comes back through error() to the banner.
    menu.addAction(QStringLiteral("Add as My App"), this, [store, id] { if (store) store->addMyApp(id); });
    menu.addAction(QStringLiteral("See Developer's Apps"), this, [store, id] { if (store) store->seeDeveloperApps(id); });
    menu.exec(globalPosition);
}

void DiscoverView::render()
{
    // An error is posted on each redraw for as long as it stands. Its retry calls run(), which
    // clears it first and reads the query or chart anew.
    if (const std::optional<ScreenError> error = m_store->error())
        m_banner.post(error->text, error->occurrence, [store = QPointer(m_store)] {
            if (store)
                store->run();
        });
    if (m_search) {
        m_search->setEnabled(m_store->canSearch());
        m_search->setLoading(m_store->loading());
    }
    // The chart can also change through the store, so the control is brought into line, but only
    // when it differs.
    if (m_charts && m_charts->selection() != m_store->chart())
        m_charts->setSelection(m_store->chart());
    // While the user types, the two texts already match and the field is left alone. They differ
    // when a request from another screen has set the query.
    if (m_field && m_field->text() != m_store->query())
        m_field->setText(m_store->query());

    // Read once so that all the flags below agree: at most one of placeholder, empty state and
    // table shows. With Nothing, as after a failed chart load, all three are hidden and only the
    // controls and the banner remain.
    const DiscoverStore::Content content = m_store->content();
    m_loading->setVisible(content == DiscoverStore::Content::Loading);
    const bool noApps = content == DiscoverStore::Content::NoApps;
    const bool prompt = content == DiscoverStore::Content::SearchPrompt;
    m_empty->setVisible(noApps || prompt);
    if (noApps) {
        m_empty->titleLabel()->setText(QStringLiteral("No apps found"));
        m_empty->messageLabel()->setText(QStringLiteral("Try a different word or another storefront."));
    } else if (prompt) {
        m_empty->titleLabel()->setText(QStringLiteral("Search the App Store"));
        m_empty->messageLabel()->setText(QStringLiteral("Search for apps in ") + Storefronts::name(m_store->storefront())
                                         + QStringLiteral(", or paste a link to open one directly."));
    }
    const bool table = content == DiscoverStore::Content::Table;
    m_table->setVisible(table);
    // The footer goes with the table, so export is offered only when there are rows.
    m_footer->setVisible(table);
    if (table) {
        m_table->setRows(m_store->sortedRows(), m_store->sortOrder());
        // Comes after setRows(), since the row has to be in the table to be selected. If the table
        // reports the selection back, setSelection() sees the same id and stops there.
        m_table->selectID(m_store->selection());
        m_count->setText(m_store->footer());
    }
}

} // namespace Orvane
