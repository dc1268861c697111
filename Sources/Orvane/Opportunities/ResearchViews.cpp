/*
 * Builds the app research screens: search and charts, a developer's portfolio, one app compared
 * across countries, and chart positions on a world map, all under one tabbed page. Each view
 * creates its store and widgets in its constructor, sends user input to the store, and connects
 * the store's changed signal to render(), which reads the state back and redraws. The constructor
 * ends with one render() so that the first state is drawn before any signal arrives. The map is
 * the exception: it keeps its own centre and zoom and repaints itself. The page reads the current
 * tab from the app state and builds a fresh view when a different one has to be shown.
 */
#include "Opportunities/ResearchViews.h"

#include "AppWidgets/AppPicker.h"
#include "AppWidgets/SectionPage.h"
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
#include "Opportunities/DiscoverStore.h"
#include "Opportunities/PageTabs.h"
#include "Opportunities/ResearchStores.h"
#include "Opportunities/ViewParts.h"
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

namespace {

const ThemeMetrics &metrics()
{
    return Theme::metrics();
}

// The title and message may be empty: the search view passes empty strings and fills both labels
// in render(), because its wording depends on the store's state.
EmptyState *researchEmpty(Icon symbol, const QString &title, const QString &message, QWidget *parent)
{
    EmptyState::Content content;
    content.bot = Bot::Scope;
    content.symbol = symbol;
    content.title = title;
    content.message = message;
    auto *state = new EmptyState(std::move(content), parent);
    // The views that use this helper all get the same object name, so a lookup by name has to
    // start from the view it is meant for.
    state->setObjectName(QStringLiteral("emptyState"));
    return state;
}

HField *searchField(const QString &placeholder, QWidget *parent)
{
    HFieldStyle style;
    style.icon = Icon::Magnifyingglass;
    style.clearButton = true;
    auto *field = new HField(style, parent);
    field->setPlaceholderText(placeholder);
    return field;
}

// The title is read as UTF-8, so a literal with characters outside ASCII comes through intact.
AppRowsTable::Column tableColumn(const char *title, CompetitorSort::Column kind, int width, bool stretches = false)
{
    return {QString::fromUtf8(title), kind, width, stretches};
}

// A rounded panel on the surface colour with the border round it (the country list), or a
// row tinted with the surface colour (a country not measured).
class SurfaceBox final : public QWidget {
public:
    // The opacity applies to the fill alone. The rankings list uses 1 with a frame for its panel,
    // 0.45 for a tinted row and 0 for a plain one.
    SurfaceBox(bool framed, qreal opacity, QWidget *parent) : QWidget(parent), m_framed(framed), m_opacity(opacity)
    {
        // The colours are fetched inside paintEvent, so a repaint is all that a theme change
        // needs.
        Theme::repaintOnChange(this);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // This leaves before the border too, so a framed box with opacity 0 would draw nothing at
        // all.
        if (m_opacity <= 0)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = Theme::shared().color(Theme::surface);
        fill.setAlphaF(m_opacity);
        QPainterPath path;
        // A pen one pixel wide is centred on its path. The half-pixel inset puts the whole line
        // inside the widget; without it the outer half would be cut off at the edge.
        const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        if (m_framed)
            path.addRoundedRect(area, 10, 10);
        else
            path.addRect(area);
        painter.fillPath(path, fill);
        if (m_framed) {
            painter.setPen(QPen(Theme::shared().color(Theme::border), 1));
            painter.drawPath(path);
        }
    }

private:
    bool m_framed;
    qreal m_opacity;
};

} // namespace

// MARK: Search and charts

DiscoverView::DiscoverView(AppState &state, bool charts, QWidget *parent)
    : PageScroll(metrics().spacing.xl, Backdrop::Page, parent),
      m_store(new DiscoverStore(state, charts ? DiscoverStore::Mode::Charts : DiscoverStore::Mode::Search, {}, this))
{
    // One class serves two tabs. The flag picks the store's mode and which controls are built;
    // everything below the controls is shared.
    setObjectName(charts ? QStringLiteral("chartsView") : QStringLiteral("searchView"));
    QVBoxLayout *layout = column();
    QWidget *controls = box(body(), true, metrics().spacing.m);
    // Search mode builds m_field and m_search, charts mode builds m_charts. render() tells the
    // modes apart by testing these pointers, so the ones not built have to be null.
    if (!charts) {
        m_field = searchField(QStringLiteral("App name, developer, keyword, or App Store link"), controls);
        // The text goes in before textChanged is connected, so restoring the stored query does not
        // send it back to the store as if it had been typed.
        m_field->setText(m_store->query());
        connect(m_field, &HField::textChanged, m_store, &DiscoverStore::setQuery);
        // Return in the field and a click on the button end in the same run(). The button also
        // awaits the result, which is dropped here.
        connect(m_field->lineEdit(), &QLineEdit::returnPressed, m_store, [this] { m_store->run(); });
        // The guarded pointer covers a click handled after the store is gone: the action then
        // hands back finished(), so the button still has something to await.
        m_search = new AsyncButton(
            QStringLiteral("Search"), [store = QPointer(m_store)] { return awaited(store ? store->run() : finished()); },
            HButton::Kind::Primary, controls);
        boxLayout(controls)->addWidget(m_field, 1);
        boxLayout(controls)->addWidget(m_search);
    } else {
        QList<HSegmented::Option> options;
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
    // Both texts stay empty until render() knows whether to prompt for a search or report that
    // nothing was found.
    m_empty = researchEmpty(Icon::Magnifyingglass, QString(), QString(), body());
    layout->addWidget(m_empty);

    AppRowsTable::Options options;
    // Only Name is marked as stretching. The other seven columns ask for 594 between them, 814
    // with Name's 220, which is the figure to watch when adding or widening one.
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
    // The current order works out what a click on this column means and returns the next order.
    // The table is not touched here: it takes its rows and its order together in render().
    connect(m_table, &AppRowsTable::sortRequested, m_store, [this](CompetitorSort::Column kind) {
        m_store->setSortOrder(m_store->sortOrder().clicked(kind));
    });
    connect(m_table, &AppRowsTable::activated, m_store, &DiscoverStore::openDetails);
    connect(m_table, &AppRowsTable::selected, m_store, &DiscoverStore::setSelection);
    connect(m_table, &AppRowsTable::menuRequested, this, &DiscoverView::openMenu);
    layout->addWidget(m_table);

    m_footer = box(body(), true, metrics().spacing.m);
    m_count = text(QString(), metrics().font.caption, Theme::muted, m_footer);
    auto *exportButton = new HButton(QStringLiteral("Export CSV"), HButton::Kind::Secondary, m_footer);
    exportButton->setSymbol(Icon::SquareAndArrowUp);
    exportButton->setControlSize(ControlSize::Small);
    // The CSV and its file name are both read from the store at the moment of the click, so the
    // export follows the state at that time and not the one when the button was made.
    connect(exportButton, &QAbstractButton::clicked, this,
            [this] { Exporter::saveCSV(m_store->csv(), m_store->exportName(), window()); });
    boxLayout(m_footer)->addWidget(m_count);
    boxLayout(m_footer)->addStretch(1);
    boxLayout(m_footer)->addWidget(exportButton);
    layout->addWidget(m_footer);
    layout->addStretch(1);

    // Nothing has called render() yet, and the store may stay quiet until the view is shown, so
    // the direct call sets the first visibility of the skeleton, the empty state and the table.
    connect(m_store, &DiscoverStore::changed, this, &DiscoverView::render);
    render();
}

// Spontaneous show events come from the window system, for instance when a minimised window is
// restored. Skipping them means that appear() runs when the program shows the view and not each
// time the window comes back.
void DiscoverView::showEvent(QShowEvent *event)
{
    PageScroll::showEvent(event);
    if (!event->spontaneous())
        m_store->appear();
}

// Every action works on the ID handed in with the click, not on the store's selection, so a later
// change of selection cannot redirect it.
void DiscoverView::openMenu(std::int64_t id, const QPoint &globalPosition)
{
    QMenu menu(this);
    // exec() below runs its own event loop, so other events are handled while the menu is open and
    // the store may be destroyed meanwhile. Each action therefore tests the guarded pointer first.
    QPointer<DiscoverStore> store = m_store;
    menu.addAction(QStringLiteral("Open Details"), this, [store, id] { if (store) store->openDetails(id); });
    menu.addAction(QStringLiteral("Track as Competitor"), this, [store, id] { if (store) store->trackCompetitor(id); });
    menu.addAction(QStringLiteral("Add as My App"), this, [store, id] { if (store) store->addMyApp(id); });
    menu.addAction(QStringLiteral("See Developer's Apps"), this, [store, id] { if (store) store->seeDeveloperApps(id); });
    menu.exec(globalPosition);
}

void DiscoverView::render()
{
    // An error does not end the render: the controls and the content below are still brought up to
    // date. A standing error is posted again on each render, with its occurrence beside the text,
    // and the retry simply calls run() again.
    if (const std::optional<ScreenError> error = m_store->error())
        m_banner.post(error->text, error->occurrence, [store = QPointer(m_store)] {
            if (store)
                store->run();
        });
    if (m_search) {
        m_search->setEnabled(m_store->canSearch());
        m_search->setLoading(m_store->loading());
    }
    // The selection is written only when it differs, so a change that began in the control is not
    // written back into it.
    if (m_charts && m_charts->selection() != m_store->chart())
        m_charts->setSelection(m_store->chart());
    // This carries over a query that was changed from elsewhere. Setting a line edit's text moves
    // its cursor to the end, so writing the same text back would disturb someone typing in the
    // middle of a word.
    if (m_field && m_field->text() != m_store->query())
        m_field->setText(m_store->query());

    // One value decides what fills the page: the skeleton, the empty state or the table with its
    // footer. NoApps and SearchPrompt share the empty state and differ only in its text, so at
    // most one of the three is visible.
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
        // The storefront's name is looked up on each render that shows the prompt, so the sentence
        // follows the store's current storefront.
        m_empty->messageLabel()->setText(QStringLiteral("Search for apps in ") + Storefronts::name(m_store->storefront())
                                         + QStringLiteral(", or paste a link to open one directly."));
    }
    const bool table = content == DiscoverStore::Content::Table;
    m_table->setVisible(table);
    m_footer->setVisible(table);
    if (table) {
        // The rows go in before the selection, so that the selected ID is looked for in the new
        // list and not in the previous one. While the table is hidden none of this runs and the
        // old rows stay in it.
        m_table->setRows(m_store->sortedRows(), m_store->sortOrder());
        m_table->selectID(m_store->selection());
        m_count->setText(m_store->footer());
    }
}

// MARK: Developers

DeveloperView::DeveloperView(AppState &state, QWidget *parent)
    : PageScroll(metrics().spacing.xl, Backdrop::Page, parent), m_store(new DeveloperStore(state, {}, this))
{
    // Same pattern as the search view, with a developer's summary above the table and a result
    // that may be absent.
    setObjectName(QStringLiteral("developerView"));
    QVBoxLayout *layout = column();
    QWidget *controls = box(body(), true, metrics().spacing.m);
    m_field = searchField(QStringLiteral("App Store link, app ID, or developer ID"), controls);
    m_field->setText(m_store->query());
    connect(m_field, &HField::textChanged, m_store, &DeveloperStore::setQuery);
    connect(m_field->lineEdit(), &QLineEdit::returnPressed, m_store, [this] { m_store->run(); });
    m_lookUp = new AsyncButton(
        QStringLiteral("Look Up"), [store = QPointer(m_store)] { return awaited(store ? store->run() : finished()); },
        HButton::Kind::Primary, controls);
    boxLayout(controls)->addWidget(m_field, 1);
    boxLayout(controls)->addWidget(m_lookUp);
    layout->addWidget(controls);

    // The placeholder copies the shape of the result, a row of tiles above a list, so the page
    // moves less when the real content replaces it.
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
    m_name = text(QString(), metrics().font.headline, Theme::foreground, m_summary, QFont::DemiBold);
    // Left empty here; render() fills it with one card for each tile the store reports.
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
    // This table has no Category column, so the category is supplied as the subtitle of the row
    // instead.
    options.subtitle = [](const AppRow &row) -> std::optional<QString> { return row.category; };
    m_table = new AppRowsTable(std::move(options), body());
    m_table->setObjectName(QStringLiteral("developerTable"));
    connect(m_table, &AppRowsTable::sortRequested, m_store, [this](CompetitorSort::Column kind) {
        m_store->setSortOrder(m_store->sortOrder().clicked(kind));
    });
    connect(m_table, &AppRowsTable::activated, m_store, &DeveloperStore::openDetails);
    // As in the search view, the menu runs a nested event loop, which is why the store is held
    // through a guarded pointer.
    connect(m_table, &AppRowsTable::menuRequested, this, [this](std::int64_t id, const QPoint &at) {
        QMenu menu(this);
        QPointer<DeveloperStore> store = m_store;
        menu.addAction(QStringLiteral("Open Details"), this, [store, id] { if (store) store->openDetails(id); });
        menu.addAction(QStringLiteral("Track as Competitor"), this, [store, id] { if (store) store->trackCompetitor(id); });
        menu.exec(at);
    });
    layout->addWidget(m_table);
    layout->addStretch(1);

    connect(m_store, &DeveloperStore::changed, this, &DeveloperView::render);
    render();
}

// The page only switches to this tab when a developer is requested. Calling the store on each show
// made by the program gives it the chance to act once the view is there.
void DeveloperView::showEvent(QShowEvent *event)
{
    PageScroll::showEvent(event);
    if (!event->spontaneous())
        m_store->consume();
}

void DeveloperView::render()
{
    if (const std::optional<ScreenError> error = m_store->error())
        m_banner.post(error->text, error->occurrence, [store = QPointer(m_store)] {
            if (store)
                store->run();
        });
    m_lookUp->setEnabled(m_store->canLookUp());
    m_lookUp->setLoading(m_store->loading());
    if (m_field->text() != m_store->query())
        m_field->setText(m_store->query());
    // A result that is present wins over loading. First lookup: skeleton. No result and idle: the
    // prompt. New lookup with an old result: the old summary and table stay in place and only the
    // button shows that work is going on.
    const bool result = m_store->result().has_value();
    m_loading->setVisible(!result && m_store->loading());
    m_empty->setVisible(!result && !m_store->loading());
    m_summary->setVisible(result);
    m_table->setVisible(result);
    // Everything below describes a result. Without one those widgets are hidden, so their old
    // contents may stay.
    if (!result)
        return;
    m_name->setText(m_store->developerName());
    // The cards are rebuilt on every render. Without this clearing, each change of the store would
    // add another full set beside the old one.
    clear(m_tiles->layout());
    for (const DeveloperStore::Tile &tile : m_store->tiles()) {
        MetricCard::Content content;
        content.title = tile.title;
        content.value = tile.value;
        content.detail = tile.detail;
        // An equal stretch of 1 shares the width evenly, however many tiles there are.
        boxLayout(m_tiles)->addWidget(new MetricCard(std::move(content), m_tiles), 1);
    }
    m_table->setRows(m_store->sortedRows(), m_store->sortOrder());
}

// MARK: Countries

CountriesView::CountriesView(AppState &state, QWidget *parent)
    : PageScroll(metrics().spacing.xl, Backdrop::Page, parent), m_store(new CountryComparisonStore(state, {}, this))
{
    // The app can be chosen with the picker or typed as a link or ID. Both inputs go to the store,
    // which holds them apart as appID and idText.
    setObjectName(QStringLiteral("countriesView"));
    QVBoxLayout *layout = column();
    QWidget *controls = box(body(), true, metrics().spacing.m);
    m_picker = new AppPicker(state, m_store->appID(), true, controls);
    connect(m_picker, &AppPicker::appIDChanged, m_store, &CountryComparisonStore::setAppID);
    m_idField = new HField({}, controls);
    m_idField->setPlaceholderText(QStringLiteral("App link or ID"));
    m_idField->setFixedWidth(200);
    // Set before the signal is connected, so it does not echo into the store. render() never
    // writes to this field, so from here on text flows only from the field to the store.
    m_idField->setText(m_store->idText());
    connect(m_idField, &HField::textChanged, m_store, &CountryComparisonStore::setIdText);
    m_compare = new AsyncButton(
        QStringLiteral("Compare"), [store = QPointer(m_store)] { return awaited(store ? store->run() : finished()); },
        HButton::Kind::Primary, controls);
    m_compare->setSymbol(Icon::ArrowLeftArrowRight);
    boxLayout(controls)->addWidget(m_picker);
    boxLayout(controls)->addWidget(text(QStringLiteral("or"), metrics().font.body, Theme::muted, controls));
    boxLayout(controls)->addWidget(m_idField);
    boxLayout(controls)->addWidget(m_compare);
    boxLayout(controls)->addStretch(1);
    layout->addWidget(controls);

    auto *chips = new QWidget(body());
    auto *flow = new FlowLayout(metrics().spacing.s, false, chips);
    // Chips are appended in the order of presets(), and render() finds the code of chip i as
    // presets()[i]. The two have to stay in step, so a chip must not be added from any other
    // source or skipped in this loop.
    for (const QString &code : CountryComparisonStore::presets()) {
        auto *chip = new HChip(code, Storefronts::flag(code), chips);
        // A click only toggles the code in the store. Whether the chip looks selected is set from
        // isTicked() in render(), so the store stays the single record of what is ticked.
        connect(chip, &QAbstractButton::clicked, m_store, [this, code] { m_store->toggle(code); });
        flow->addWidget(chip);
        m_chips.append(chip);
    }
    layout->addWidget(chips);

    SkeletonRows::Options skeleton;
    skeleton.count = 3;
    skeleton.icon = false;
    skeleton.columns = 4;
    skeleton.label = QStringLiteral("Comparing storefronts");
    m_loading = new SkeletonRows(skeleton, body());
    layout->addWidget(m_loading);
    m_empty = researchEmpty(Icon::Globe, QStringLiteral("Compare countries"),
                         QStringLiteral("Pick an app and storefronts. See where it's sold, how it's rated, and what it "
                                        "costs in each country (converted to US dollars)."),
                         body());
    layout->addWidget(m_empty);

    m_results = box(body(), false, metrics().spacing.l);
    QWidget *statsRow = box(m_results, true, metrics().spacing.xl);
    m_stats = box(statsRow, true, metrics().spacing.xl);
    // The enum values travel through the control as ints, because the selection is a QVariant. The
    // handler below casts the int back, and render() has to pass the same int form for the option
    // to be found.
    m_show = new HSegmented({{int(CountryComparisonStore::Show::All), QStringLiteral("All")},
                             {int(CountryComparisonStore::Show::Rated), QStringLiteral("With ratings")},
                             {int(CountryComparisonStore::Show::SameAsUS), QStringLiteral("Same as US")}},
                            statsRow);
    m_show->setControlSize(ControlSize::Small);
    connect(m_show, &HSegmented::activated, m_store, [this](const QVariant &value) {
        m_store->setShow(CountryComparisonStore::Show(value.toInt()));
    });
    boxLayout(statsRow)->addWidget(m_stats);
    boxLayout(statsRow)->addStretch(1);
    boxLayout(statsRow)->addWidget(m_show);
    boxLayout(m_results)->addWidget(statsRow);
    m_rows = new QWidget(m_results);
    // render() fetches this layout again and casts it to QGridLayout without a check, so m_rows
    // must keep a grid as its layout.
    auto *grid = new QGridLayout(m_rows);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(metrics().spacing.xl);
    grid->setVerticalSpacing(metrics().spacing.m);
    boxLayout(m_results)->addWidget(m_rows);
    m_footnote = text(QString(), metrics().font.caption, Theme::muted, m_results);
    m_footnote->setWordWrap(true);
    boxLayout(m_results)->addWidget(m_footnote);
    layout->addWidget(m_results);
    layout->addStretch(1);

    connect(m_store, &CountryComparisonStore::changed, this, &CountriesView::render);
    render();
}

void CountriesView::render()
{
    if (const std::optional<ScreenError> error = m_store->error())
        m_banner.post(error->text, error->occurrence, [store = QPointer(m_store)] {
            if (store)
                store->run();
        });
    m_compare->setEnabled(m_store->canCompare());
    m_compare->setLoading(m_store->loading());
    // The chips and the button are updated before the early return below, so they react even when
    // there is no comparison to show.
    for (int i = 0; i < m_chips.size(); ++i)
        m_chips[i]->setSelected(m_store->isTicked(CountryComparisonStore::presets()[i]));
    // Rows from an earlier comparison stay visible while a new one runs. The skeleton appears only
    // when loading with no rows, the prompt only when idle with no rows.
    const bool rows = !m_store->rows().isEmpty();
    m_loading->setVisible(!rows && m_store->loading());
    m_empty->setVisible(!rows && !m_store->loading());
    m_results->setVisible(rows);
    if (!rows)
        return;

    clear(m_stats->layout());
    // Each title is both the visible label and the key passed to statistic(), so a change of
    // wording here has to be matched in the store.
    for (const char *title : {"Available", "With ratings", "Price", "Same text as US"}) {
        QWidget *stat = box(m_stats, true, metrics().spacing.xs);
        boxLayout(stat)->addWidget(text(QString::fromUtf8(title), metrics().font.footnote, Theme::muted, stat));
        boxLayout(stat)->addWidget(text(m_store->statistic(QString::fromUtf8(title)), metrics().font.footnote,
                                        Theme::foreground, stat, QFont::DemiBold));
        boxLayout(m_stats)->addWidget(stat);
    }
    m_show->setSelection(int(m_store->show()));

    auto *grid = static_cast<QGridLayout *>(m_rows->layout());
    // The whole grid, header included, is built again on each render, since the arrows, the filter
    // and the order of the rows may all have changed.
    clear(grid);
    using Key = CountryComparisonStore::SortKey;
    // A header's position in this list is the grid column that the cells below use by number, 0 to
    // 6, so inserting one means renumbering those cells. An entry without a key becomes a plain
    // label that cannot be sorted by. Column 7 holds the store link and has no header.
    const QList<std::pair<QString, std::optional<Key>>> headers{
        {"Storefront", Key::Storefront}, {"Rating", Key::Rating}, {"Ratings", Key::Ratings}, {"Price", Key::Price},
        {"Listing text", std::nullopt},  {"Version", std::nullopt}, {"Updated", Key::Updated}};
    const CountryComparisonStore::Sort sorted = m_store->sort();
    for (int c = 0; c < headers.size(); ++c) {
        const auto &[title, key] = headers[c];
        if (!key) {
            grid->addWidget(text(title, metrics().font.caption, Theme::muted, m_rows, QFont::DemiBold), 0, c);
            continue;
        }
        // A sortable header is a button that shows the direction of the column sorted by.
        const QString arrow = sorted.key == *key ? (sorted.ascending ? QStringLiteral(" ▲") : QStringLiteral(" ▼")) : QString();
        // With Price sorted upwards, for example, the button reads "Price ▲" while the other
        // headers carry no arrow.
        auto *header = new HButton(title + arrow, HButton::Kind::Ghost, m_rows);
        header->setControlSize(ControlSize::Mini);
        header->setLabelColor(Theme::secondary);
        // The name uses the title without the arrow, such as "sort.Price", so it stays the same
        // whichever way the column is sorted.
        header->setObjectName(QStringLiteral("sort.") + title);
        // The key is copied into the closure because the list of headers is local to this render
        // and is gone by the time of the click.
        connect(header, &QAbstractButton::clicked, m_store, [store = QPointer(m_store), key = *key] {
            if (store)
                store->sortBy(key);
        });
        grid->addWidget(header, 0, c, Qt::AlignLeft);
    }
    // Row 0 holds the headers, so data starts at 1.
    int line = 1;
    for (const CountryComparisonStore::Row &row : m_store->shownRows()) {
        // An absent count and a count of 0 both mean not rated.
        const bool rated = row.ratingCount.value_or(0) > 0;
        grid->addWidget(text(Storefronts::flag(row.country) + u' ' + Storefronts::name(row.country),
                             metrics().font.body, Theme::foreground, m_rows), line, 0);
        // The star needs a positive count as well as a value. A row with a rating of 4.5 but a
        // count of 0 shows the missing mark in both columns, so no average appears without ratings
        // behind it.
        if (rated && row.rating) {
            QWidget *rating = box(m_rows, true, metrics().spacing.xs);
            boxLayout(rating)->addWidget(text(QStringLiteral("★"), metrics().font.body, Theme::yellow, rating));
            // One decimal place is shown: 4.67 becomes 4.7.
            boxLayout(rating)->addWidget(text(QString::asprintf("%.1f", *row.rating), metrics().font.body, Theme::foreground, rating));
            boxLayout(rating)->addStretch(1);
            grid->addWidget(rating, line, 1);
        } else {
            grid->addWidget(text(Format::missing(), metrics().font.body, Theme::muted, m_rows), line, 1);
        }
        grid->addWidget(text(rated ? Format::compact(row.ratingCount) : Format::missing(), metrics().font.body,
                             rated ? Theme::foreground : Theme::muted, m_rows), line, 2);
        const QString price = CountryComparisonStore::price(row);
        ThemedLabel *priceLabel = text(price, metrics().font.body, row.listed == false ? Theme::danger : Theme::foreground, m_rows);
        // The column is not stretched, so the tooltip repeats the price in full for reading it on
        // its own.
        priceLabel->setToolTip(price);
        grid->addWidget(priceLabel, line, 3);
        // Text equal to the US listing stands out only where it says something. A country in the
        // english() list keeps the secondary colour even when its text matches; one outside that
        // list with matching text gets the warning colour.
        const bool highlighted = row.sameAsUS == true && !CountryComparisonStore::english().contains(row.country);
        grid->addWidget(text(CountryComparisonStore::listingText(row), metrics().font.body,
                             highlighted ? Theme::warning : Theme::secondary, m_rows), line, 4);
        grid->addWidget(text(row.version.value_or(Format::missing()), metrics().font.body, Theme::secondary, m_rows),
                        line, 5);
        grid->addWidget(text(row.updated ? Format::abbreviatedDate(*row.updated) : Format::missing(),
                             metrics().font.body, Theme::secondary, m_rows), line, 6);
        // A row without a link simply leaves its last cell empty.
        if (const std::optional<QString> link = m_store->storeLink(row)) {
            auto *open = new HButton(Icon::ArrowUpRightSquare, HButton::Kind::Icon, m_rows);
            open->setControlSize(ControlSize::Mini);
            open->setFixedSize(22, 22);
            open->setToolTip(QStringLiteral("Open in the App Store"));
            // The button has only an icon and its tooltip is the same in every row, so the country
            // goes into the accessible name to tell the buttons apart for a screen reader.
            open->setAccessibleName(QStringLiteral("Open in the ") + Storefronts::name(row.country)
                                    + QStringLiteral(" App Store"));
            // The button itself is the context and the URL is copied into the closure, so the
            // click depends neither on the store nor on this row, which is local to the loop.
            connect(open, &QAbstractButton::clicked, open, [url = QUrl(*link)] { QDesktopServices::openUrl(url); });
            grid->addWidget(open, line, 7);
        }
        // The link button is 22 high. A minimum of 24 keeps rows without a button from being lower
        // than those with one.
        grid->setRowMinimumHeight(line, 24);
        ++line;
    }
    // Column 4, the listing text, takes the spare width. The number follows from the order of the
    // headers above.
    grid->setColumnStretch(4, 1);
    QString footnote = QStringLiteral("Upfront price only; in-app purchases and subscriptions are not included. "
                                      "\"Same as US\" means the store shows the US name and description.");
    // The sentence about estimates is added only when the store reports paid(), and the footnote
    // is composed anew each time so the addition cannot pile up.
    if (m_store->paid())
        footnote += QStringLiteral(" USD conversions and PPP-adjusted values are estimates.");
    m_footnote->setText(footnote);
}

// MARK: World map

WorldMap::WorldMap(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("worldMap"));
    setMinimumSize(420, 300);
    setMouseTracking(true);
    Theme::repaintOnChange(this);
}

// The owner calls this on every change of its store, so an equal list returns early and saves a
// repaint. Order matters: later markers are painted over earlier ones.
void WorldMap::setMarkers(QList<Marker> markers)
{
    if (markers == m_markers)
        return;
    m_markers = std::move(markers);
    update();
}

// Gives pixels per degree, the same for both axes. project() uses it to place points and the drag
// handler divides by it to turn pixels into degrees, so the two always agree.
double WorldMap::scale() const
{
    // The first view shows 330 degrees of longitude or 145 of latitude, whichever fits; zoom
    // multiplies it.
    const double w = std::max(1.0, double(width()));
    // The floor of 1 keeps the scale above zero for a widget that has no size yet; project()
    // divides by it.
    const double h = std::max(1.0, double(height()));
    // At 660 by 300 and zoom 1 the candidates are 2.0 and about 2.07, so the width decides and one
    // degree is 2 pixels. At the minimum size, 420 by 300, it is about 1.27.
    return std::min(w / 330.0, h / 145.0) * m_zoom;
}

// Longitude and latitude map straight onto x and y, with y flipped because widget coordinates grow
// downwards. With the centre at 0, 0, a size of 660 by 300 and 2 pixels per degree, longitude 10
// and latitude 50 land at 350, 50.
QPointF WorldMap::project(QPointF lonLat) const
{
    const double s = scale();
    // The poles stay inside the view: a map taller than the world sits in its middle.
    const double halfSpan = height() / 2.0 / s;
    // halfSpan is the number of degrees from the middle of the view to its top edge. At 300 pixels
    // high and 2 pixels per degree it is 75, so the centre may lie between -15 and 15. From 90 up,
    // the lower limit would pass the upper one, and std::clamp is undefined for such a range,
    // hence the separate case of 0.
    const double centreLat = halfSpan >= 90 ? 0 : std::clamp(m_centre.y(), -90 + halfSpan, 90 - halfSpan);
    return {width() / 2.0 + (lonLat.x() - m_centre.x()) * s, height() / 2.0 - (lonLat.y() - centreLat) * s};
}

// Searches from the last marker to the first, the reverse of the painting order, so where discs
// overlap the one on top is found.
std::optional<WorldMap::Marker> WorldMap::markerAt(QPointF point) const
{
    for (auto it = m_markers.rbegin(); it != m_markers.rend(); ++it) {
        // The radius matches the white disc drawn in paintEvent, so the area that answers is the
        // area that is seen. Change both together.
        if (QLineF(project(it->lonLat), point).length() <= 8.5)
            return *it;
    }
    return std::nullopt;
}

// Paints from back to front: the panel, the world's rectangle, the grid, the markers and last the
// border. The projection is worked out afresh for each point, so moving or zooming the map needs
// only an update().
void WorldMap::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Theme &theme = Theme::shared();
    QPainterPath frame;
    frame.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    painter.fillPath(frame, theme.color(Theme::surface));
    // Once zoomed in, the world is larger than the widget. The clip keeps the grid and the markers
    // inside the rounded corners.
    painter.setClipPath(frame);
    // The corners of the world are projected like any other point, so space beyond them keeps the
    // panel's colour and shows where the map ends.
    painter.fillRect(QRectF(project({-180, 90}), project({180, -90})), theme.color(Theme::surfaceSecondary));
    // The graticule: every 30 degrees, the equator a little stronger.
    QColor line = theme.color(Theme::border);
    for (int lon = -180; lon <= 180; lon += 30) {
        painter.setPen(QPen(line, 1));
        painter.drawLine(project({double(lon), 90}), project({double(lon), -90}));
    }
    for (int lat = -90; lat <= 90; lat += 30) {
        painter.setPen(QPen(line, lat == 0 ? 1.5 : 1));
        painter.drawLine(project({-180, double(lat)}), project({180, double(lat)}));
    }
    for (const Marker &marker : m_markers) {
        const QPointF at = project(marker.lonLat);
        painter.setPen(Qt::NoPen);
        QColor shadow(0, 0, 0, 70);
        painter.setBrush(shadow);
        // Three discs make a marker: a faint shadow 1.5 pixels lower, a white disc of radius 8.5
        // and the status colour at 6.5, which leaves a white ring 2 pixels wide that separates
        // markers lying close together.
        painter.drawEllipse(at + QPointF(0, 1.5), 8.5, 8.5);
        painter.setBrush(Qt::white);
        painter.drawEllipse(at, 8.5, 8.5);
        painter.setBrush(theme.color(marker.color));
        painter.drawEllipse(at, 6.5, 6.5);
    }
    // The border runs along the edge of the clip, so clipping is switched off first; otherwise
    // part of the line's width would be cut away. Drawing it last also keeps markers from covering
    // it.
    painter.setClipping(false);
    painter.setPen(QPen(theme.color(Theme::border), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(frame);
}

void WorldMap::mousePressEvent(QMouseEvent *event)
{
    m_dragFrom = event->position();
}

// Moves are handled in small steps: each event counts from the position of the one before, and
// that position is then moved on. The button is tested here as well, because mouse tracking also
// delivers moves with no button held.
void WorldMap::mouseMoveEvent(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton) || !m_dragFrom)
        return;
    const QPointF moved = event->position() - *m_dragFrom;
    m_dragFrom = event->position();
    // Dividing by the scale turns pixels into degrees. The centre moves against the pointer so
    // that the map follows it: at 2 pixels per degree, a drag of 20 right and 10 down lowers the
    // longitude by 10 and raises the latitude by 5.
    m_centre -= QPointF(moved.x() / scale(), -moved.y() / scale());
    // These are outer limits for the stored centre. project() narrows the latitude further
    // according to the zoom, so the latitude drawn can differ from the one kept here.
    m_centre.setX(std::clamp(m_centre.x(), -180.0, 180.0));
    m_centre.setY(std::clamp(m_centre.y(), -80.0, 80.0));
    update();
}

void WorldMap::wheelEvent(QWheelEvent *event)
{
    // An ordinary wheel reports 120 for one notch. The result stays fractional, so finer devices
    // zoom in smaller steps.
    const double steps = event->angleDelta().y() / 120.0;
    // Each notch multiplies the zoom by 1.25: 1, 1.25, 1.5625 and so on, reaching the limit of 8
    // at the tenth. A notch back undoes one forward unless a limit cut it short. The lower limit
    // of 1 is the first view. The centre is left alone, so the zoom is about the middle and not
    // the pointer.
    m_zoom = std::clamp(m_zoom * std::pow(1.25, steps), 1.0, 8.0);
    update();
    // An accepted wheel event is not passed on to the parent, so the page around the map does not
    // scroll while the map zooms.
    event->accept();
}

// The tooltip depends on the marker under the pointer and not on the widget, so the event is
// answered here. Away from a marker, any text still showing is hidden. Returning true marks the
// event as handled; every other event takes the normal path.
bool WorldMap::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        if (const std::optional<Marker> marker = markerAt(help->pos()))
            QToolTip::showText(help->globalPos(), marker->tooltip, this);
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}

// MARK: Rankings

WorldMap::Marker RankingsView::marker(const ResearchAPI::CountryRank &row)
{
    // Starts from the colour for a country not measured, which is why that case below only breaks.
    // The colours must match the legend built in the constructor.
    ColorPair color = Theme::muted;
    switch (CountryRankingsStore::status(row)) {
    case CountryRankingsStore::Status::Ranked:
        color = Theme::success;
        break;
    case CountryRankingsStore::Status::NotInChart:
        color = Theme::warning;
        break;
    case CountryRankingsStore::Status::NotMeasured:
        break;
    }
    // The coordinate lookup has no fallback, so each country passed in needs an entry there.
    // render() passes only the store's pinnedRows() and not the full list.
    return {row.country, CountryRankingsStore::coordinates().at(row.country), color,
            row.name + QStringLiteral(": ") + CountryRankingsStore::statusWord(row)};
}

RankingsView::RankingsView(AppState &state, QWidget *parent)
    : PageScroll(metrics().spacing.xl, Backdrop::Page, parent), m_store(new CountryRankingsStore(state, {}, this))
{
    setObjectName(QStringLiteral("rankingsView"));
    QVBoxLayout *layout = column();
    QWidget *controls = box(body(), true, metrics().spacing.m);
    m_picker = new AppPicker(state, m_store->appID(), false, controls);
    connect(m_picker, &AppPicker::appIDChanged, m_store, &CountryRankingsStore::setAppID);
    m_chartMenu = new HButton(QString(), HButton::Kind::Secondary, controls);
    // The menu is built anew on each click, so the tick follows the chart the store holds at that
    // moment and no menu has to be kept up to date.
    connect(m_chartMenu, &QAbstractButton::clicked, this, [this] {
        QMenu menu(this);
        for (const CountryRankingsStore::Chart &chart : CountryRankingsStore::charts()) {
            // The key is copied into the action, since it is used only after the loop has moved
            // on.
            QAction *action = menu.addAction(chart.title, this, [this, key = chart.key] { m_store->setChart(key); });
            action->setCheckable(true);
            action->setChecked(chart.key == m_store->chart());
        }
        menu.exec(m_chartMenu->mapToGlobal(QPoint(0, m_chartMenu->height())));
    });
    m_rivalMenu = new HButton(QString(), HButton::Kind::Secondary, controls);
    m_rivalMenu->setSymbol(Icon::Person2);
    connect(m_rivalMenu, &QAbstractButton::clicked, this, [this] {
        QMenu menu(this);
        // An empty QMenu would show nothing, so a disabled entry explains why there is nothing to
        // pick.
        if (m_store->competitorIDs().isEmpty())
            menu.addAction(QStringLiteral("No tracked competitors yet"))->setEnabled(false);
        for (std::int64_t id : m_store->competitorIDs()) {
            QAction *action = menu.addAction(m_store->appName(id), this, [this, id] { m_store->toggleCompetitor(id); });
            action->setCheckable(true);
            // Several rivals can be ticked at once: choosing an entry toggles just that one. The
            // count on the button comes from the store in render().
            action->setChecked(m_store->isSelected(id));
        }
        menu.exec(m_rivalMenu->mapToGlobal(QPoint(0, m_rivalMenu->height())));
    });
    m_summary = text(QString(), metrics().font.body, Theme::secondary, controls);
    m_reload = new AsyncButton(
        QStringLiteral("Reload"), [store = QPointer(m_store)] { return awaited(store ? store->load() : finished()); },
        HButton::Kind::Primary, controls);
    m_reload->setSymbol(Icon::ArrowClockwise);
    // The three pointers have different types, and a braced list in a range-for needs a single
    // one, hence the casts to QWidget.
    for (QWidget *widget : {static_cast<QWidget *>(m_picker), static_cast<QWidget *>(m_chartMenu),
                            static_cast<QWidget *>(m_rivalMenu)})
        boxLayout(controls)->addWidget(widget);
    boxLayout(controls)->addStretch(1);
    boxLayout(controls)->addWidget(m_summary);
    boxLayout(controls)->addWidget(m_reload);
    layout->addWidget(controls);

    m_empty = researchEmpty(Icon::GlobeAmericas, QStringLiteral("Map chart rankings by country"),
                            QStringLiteral("Choose your app to compare its chart positions with tracked competitors. "
                                           "Countries without a ranking observation will be marked as not measured."),
                            body());
    layout->addWidget(m_empty);

    m_content = box(body(), true, metrics().spacing.l);
    m_content->setMinimumHeight(450);
    auto *listPanel = new SurfaceBox(true, 1, m_content);
    listPanel->setFixedWidth(330);
    auto *listColumn = new QVBoxLayout(listPanel);
    // The margin of one pixel keeps the scroll area off the border that SurfaceBox paints along
    // its edge.
    listColumn->setContentsMargins(1, 1, 1, 1);
    auto *scroll = new QScrollArea(listPanel);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setAutoFillBackground(false);
    m_list = box(scroll, false, 0);
    m_list->setAutoFillBackground(false);
    scroll->setWidget(m_list);
    listColumn->addWidget(scroll);
    QWidget *mapPanel = box(m_content, false, metrics().spacing.m);
    QWidget *legend = box(mapPanel, true, metrics().spacing.l);
    // Each label has to start with a one-character mark and a space: left(1) takes the mark for
    // the coloured part and mid(2) the words after the space. For "● Ranked" that gives the dot
    // and "Ranked".
    for (const auto &[label, color] : {std::pair{"● Ranked", Theme::success}, std::pair{"● Measured, not ranked", Theme::warning},
                                       std::pair{"● Not measured", Theme::muted}}) {
        QWidget *entry = box(legend, true, metrics().spacing.xs);
        const QString name = QString::fromUtf8(label);
        boxLayout(entry)->addWidget(text(name.left(1), metrics().font.body, color, entry));
        boxLayout(entry)->addWidget(text(name.mid(2), metrics().font.footnote, Theme::secondary, entry));
        boxLayout(legend)->addWidget(entry);
    }
    boxLayout(legend)->addStretch(1);
    m_caption = text(QString(), metrics().font.footnote, Theme::secondary, legend);
    boxLayout(legend)->addWidget(m_caption);
    m_map = new WorldMap(mapPanel);
    boxLayout(mapPanel)->addWidget(legend);
    boxLayout(mapPanel)->addWidget(m_map, 1);
    boxLayout(m_content)->addWidget(listPanel);
    boxLayout(m_content)->addWidget(mapPanel, 1);
    layout->addWidget(m_content, 1);
    layout->addWidget(text(QStringLiteral("Not measured means no ranking is available for the selected storefront and "
                                          "chart yet."),
                           metrics().font.caption, Theme::muted, body()));

    connect(m_store, &CountryRankingsStore::changed, this, &RankingsView::render);
    render();
}

// Only the competitors are loaded when the program shows the view. The Reload button and a retry
// after an error are what call load() here.
void RankingsView::showEvent(QShowEvent *event)
{
    PageScroll::showEvent(event);
    if (!event->spontaneous())
        m_store->loadCompetitors();
}

void RankingsView::render()
{
    if (const std::optional<ScreenError> error = m_store->error())
        m_banner.post(error->text, error->occurrence, [store = QPointer(m_store)] {
            if (store)
                store->load();
        });
    // The title may be empty. The button then reads "Chart" without an icon, and the caption falls
    // back to the chart's key.
    const QString title = m_store->chartTitle();
    m_chartMenu->setText(title.isEmpty() ? QStringLiteral("Chart") : title);
    m_chartMenu->setSymbol(title.isEmpty() ? std::nullopt : std::optional(Icon::ChartBarXaxis));
    m_rivalMenu->setText(QStringLiteral("Compare (%1)").arg(m_store->selectedCount()));
    // Reloading needs a chosen app and no load already under way.
    m_reload->setEnabled(m_store->appID() && !m_store->loading());
    m_reload->setLoading(m_store->loading());
    const bool rows = !m_store->rows().isEmpty();
    m_summary->setVisible(rows);
    m_summary->setText(m_store->summary());
    // The panels also show during a first load, before there are rows, so list and map are already
    // in place. The empty state is left for an idle store without rows.
    m_empty->setVisible(!rows && !m_store->loading());
    m_content->setVisible(rows || m_store->loading());
    m_caption->setText((title.isEmpty() ? m_store->chart() : title) + QStringLiteral(" · All categories"));

    QList<WorldMap::Marker> markers;
    for (const ResearchAPI::CountryRank &row : m_store->pinnedRows())
        markers.append(marker(row));
    // The map is updated before the early return below, because its rows come from another list
    // than the one compared there.
    m_map->setMarkers(markers);

    const QList<ResearchAPI::CountryRank> ordered = m_store->orderedRows();
    // Many changes, such as the loading flag, leave the rows as they are. Stopping here spares the
    // list from being torn down and built again, so anything that must react to every change
    // belongs above this line.
    if (ordered == m_shownRows)
        return;
    m_shownRows = ordered;
    clear(m_list->layout());
    QWidget *header = box(m_list, true, metrics().spacing.m);
    header->setContentsMargins(metrics().spacing.l, metrics().spacing.m, metrics().spacing.l, metrics().spacing.m);
    boxLayout(header)->addWidget(text(QStringLiteral("COUNTRY"), metrics().font.caption, Theme::muted, header, QFont::DemiBold), 1);
    boxLayout(header)->addWidget(text(QStringLiteral("YOU"), metrics().font.caption, Theme::muted, header, QFont::DemiBold));
    boxLayout(header)->addWidget(text(QStringLiteral("RIVALS"), metrics().font.caption, Theme::muted, header, QFont::DemiBold));
    boxLayout(m_list)->addWidget(header);
    // Taken once, so that every row's relative time is measured from the same moment.
    const QDateTime now = QDateTime::currentDateTime();
    for (const ResearchAPI::CountryRank &row : ordered) {
        // A measured row gets opacity 0 and so paints no background of its own; an unmeasured one
        // is tinted to set it apart.
        auto *line = new SurfaceBox(false, row.measured ? 0 : 0.45, m_list);
        auto *lineLayout = new QHBoxLayout(line);
        lineLayout->setSpacing(metrics().spacing.m);
        lineLayout->setContentsMargins(metrics().spacing.l, metrics().spacing.s, metrics().spacing.l, metrics().spacing.s);
        boxLayout(line)->addWidget(text(Storefronts::flag(row.country), metrics().font.headline, Theme::foreground, line));
        QWidget *names = box(line, false, metrics().spacing.xxs);
        ThemedLabel *name = text(row.name, metrics().font.body, Theme::foreground, names);
        name->setMaximumLines(1);
        boxLayout(names)->addWidget(name);
        boxLayout(names)->addWidget(
            row.measured ? text(QStringLiteral("Measured · ") + Format::relative(Format::date(row.observedAt), now),
                                metrics().font.caption, Theme::muted, names)
                         : text(QStringLiteral("Not measured"), metrics().font.caption, Theme::warning, names));
        boxLayout(line)->addWidget(names, 1);
        // A position counts only on a measured row, so 7 shows as "#7" and anything else as the
        // missing mark. The colour follows the measurement alone: a row measured but not ranked
        // shows that mark in the normal colour, an unmeasured one in the muted colour.
        const QString you = row.measured && row.position ? u'#' + QString::number(*row.position) : Format::missing();
        boxLayout(line)->addWidget(text(you, metrics().font.body, row.measured ? Theme::foreground : Theme::muted, line));
        // Each rival keeps its place in the text even without a position, so the entries still
        // line up with the order of rivalPositions. Positions 3, none and 12 give "#3", the
        // missing mark and "#12" joined by slashes.
        QStringList rivals;
        for (const std::optional<std::int64_t> &position : row.rivalPositions)
            rivals.append(position ? u'#' + QString::number(*position) : Format::missing());
        boxLayout(line)->addWidget(text(rivals.isEmpty() ? Format::missing() : rivals.join(u'/'), metrics().font.body,
                                        Theme::secondary, line));
        boxLayout(m_list)->addWidget(line);
    }
    // The stretch takes up the spare height, so a short list stays at the top.
    boxLayout(m_list)->addStretch(1);
}

// MARK: Page

QString ResearchPage::title(Tab tab)
{
    // There is no default case. Rankings leaves the switch and gets the final return, and so would
    // a new tab without a case of its own, so add one here and in subtitle().
    switch (tab) {
    case Tab::Search:
        return QStringLiteral("Search");
    case Tab::Charts:
        return QStringLiteral("Top Charts");
    case Tab::Developers:
        return QStringLiteral("Developers");
    case Tab::Countries:
        return QStringLiteral("Countries");
    case Tab::Rankings:
        break;
    }
    return QStringLiteral("Rankings");
}

// Only the charts text uses the storefront. That is the reason the page renders again when the
// storefront changes.
QString ResearchPage::subtitle(Tab tab, const QString &storefront)
{
    switch (tab) {
    case Tab::Search:
        return QStringLiteral("Find any app by name, developer or keyword. Right-click a result to track it or save it "
                              "as yours.");
    case Tab::Charts:
        return QStringLiteral("Top free, paid and grossing apps in ") + Storefronts::name(storefront) + u'.';
    case Tab::Developers:
        return QStringLiteral("Study a developer's portfolio: how many apps, which categories, how they price.");
    case Tab::Countries:
        return QStringLiteral("Compare one app's price, rating and availability across storefronts.");
    case Tab::Rankings:
        break;
    }
    return QStringLiteral("See saved chart positions by country and compare tracked competitors.");
}

namespace {

// Shared by every ResearchPage. It holds no current tab itself: the app state or the page is
// passed in with each call.
const PageTabs<ResearchPage::Tab> allTabs{{ResearchPage::Tab::Search, ResearchPage::Tab::Charts,
                                            ResearchPage::Tab::Developers, ResearchPage::Tab::Countries,
                                            ResearchPage::Tab::Rankings},
                                           &ResearchPage::title,
                                           QStringLiteral("researchTab")};

} // namespace

// The app state goes into m_state in the initialiser list, because tab() already reads it for the
// first subtitle and for mounting the tabs.
ResearchPage::ResearchPage(AppState &state, QWidget *parent) : QWidget(parent), m_state(&state)
{
    setObjectName(QStringLiteral("researchPage"));
    SectionPage::Options options;
    options.title = QStringLiteral("App Research");
    options.subtitle = subtitle(tab(), state.navigation().storefront());
    options.bot = Bot::Scope;
    m_page = allTabs.mount(this, state, std::move(options), tab(), [this](Tab each) { setTab(each); });
    // Two signals drive the page from outside: a new request may switch the tab, while a change of
    // storefront only renders again, mainly for the subtitle.
    connect(&state.navigation(), &AppNavigation::requestsChanged, this, [this] { route(); });
    connect(&state.navigation(), &AppNavigation::storefrontChanged, this, [this] { render(); });
    render();
}

// The chosen tab lives in the app state and not in the page, so another page on the same state
// reads the same choice. m_shown is separate and is used only when deciding whether to mount a
// view.
ResearchPage::Tab ResearchPage::tab() const
{
    return allTabs.stored(m_state);
}

// The order matters: render() reads the tab back through tab(), so it has to be stored first.
void ResearchPage::setTab(Tab tab)
{
    allTabs.store(m_state, tab);
    render();
}

// Catches requests that were made before this page existed and could hear the signal.
void ResearchPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous())
        route();
}

// Only picks the tab and leaves the requests as they are. If both are pending, Search is chosen
// first and Developers second, so the page ends on Developers.
void ResearchPage::route()
{
    if (!m_state)
        return;
    if (m_state->navigation().discoverRequest())
        setTab(Tab::Search);
    if (m_state->navigation().developerRequest())
        setTab(Tab::Developers);
}

void ResearchPage::render()
{
    if (!m_state)
        return;
    const Tab current = tab();
    // When the right view is already in place, show() returns false and the view is kept, along
    // with its store and what was typed. A change of storefront therefore does not rebuild the
    // content.
    if (!allTabs.show(m_page, current, subtitle(current, m_state->navigation().storefront()), m_shown))
        return;
    // Each mount creates a new view with a new store, so anything that should survive a change of
    // tab has to be kept outside the view. A tab without a case here would pass null to
    // setContent().
    QWidget *content = nullptr;
    switch (current) {
    case Tab::Search:
        content = new DiscoverView(*m_state, false);
        break;
    case Tab::Charts:
        content = new DiscoverView(*m_state, true);
        break;
    case Tab::Developers:
        content = new DeveloperView(*m_state);
        break;
    case Tab::Countries:
        content = new CountriesView(*m_state);
        break;
    case Tab::Rankings:
        content = new RankingsView(*m_state);
        break;
    }
    // The view was created without a parent, so handing it over here is what gives it a place in
    // the page.
    m_page->setContent(content);
}

} // namespace Orvane
