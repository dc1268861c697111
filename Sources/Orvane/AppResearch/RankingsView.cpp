/*
 * Builds the rankings page around a CountryRankingsStore: a row of controls, then either a
 * placeholder or a country list beside a map. The pickers, menus and Reload button act on the
 * store alone and do not touch the other widgets. The store's changed signal then runs render(),
 * which copies the store's state into the labels, buttons, map and list. The list is rebuilt only
 * when its rows differ from those last shown. Showing the page asks the store to load the
 * competitors.
 */
#include "AppResearch/RankingsView.h"

#include "AppResearch/CountryRankingsStore.h"
#include "AppResearch/DiscoverStore.h"
#include "AppResearch/ResearchParts.h"
#include "AppResearch/ResearchSurfaceBox.h"
#include "AppResearch/WorldMap.h"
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

// Turns one row into a map dot with a tooltip. The row's country needs an entry in coordinates(),
// because at() has no default to fall back on; render() passes it the store's pinnedRows() for
// this reason.
WorldMap::Marker RankingsView::marker(const ResearchAPI::CountryRank &row)
{
    // Muted is the starting colour, so NotMeasured needs no assignment of its own. The three
    // colours must stay in step with the legend built in the constructor.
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
    return {row.country, CountryRankingsStore::coordinates().at(row.country), color,
            row.name + QStringLiteral(": ") + CountryRankingsStore::statusWord(row)};
}

// The store is created before the body runs, since the picker below already reads its app ID. It
// is a child of the view and goes away with it.
RankingsView::RankingsView(AppState &state, QWidget *parent)
    : PageScroll(metrics().spacing.xl, Backdrop::Page, parent), m_store(new CountryRankingsStore(state, this))
{
    setObjectName(QStringLiteral("rankingsView"));
    QVBoxLayout *layout = column();
    QWidget *controls = box(body(), true, metrics().spacing.m);
    m_picker = new AppPicker(state, m_store->appID(), false, controls);
    connect(m_picker, &AppPicker::appIDChanged, m_store, &CountryRankingsStore::setAppID);
    m_chartMenu = new HButton(QString(), HButton::Kind::Secondary, controls);
    // The menu is built afresh on each click, so its titles and tick marks show the store's state
    // at that moment. It lives on the stack, which works because exec() does not return until the
    // menu has closed.
    connect(m_chartMenu, &QAbstractButton::clicked, this, [this] {
        QMenu menu(this);
        for (const CountryRankingsStore::Chart &chart : CountryRankingsStore::charts()) {
            // The key is captured by value, so the action does not depend on the loop's reference.
            QAction *action = menu.addAction(chart.title, this, [this, key = chart.key] { m_store->setChart(key); });
            action->setCheckable(true);
            action->setChecked(chart.key == m_store->chart());
        }
        // The point (0, height) is the button's lower left corner, so the menu opens just beneath
        // it.
        menu.exec(m_chartMenu->mapToGlobal(QPoint(0, m_chartMenu->height())));
    });
    m_rivalMenu = new HButton(QString(), HButton::Kind::Secondary, controls);
    m_rivalMenu->setSymbol(Icon::Person2);
    connect(m_rivalMenu, &QAbstractButton::clicked, this, [this] {
        QMenu menu(this);
        // A disabled line explains the empty list; without it the menu would have nothing to show.
        if (m_store->competitorIDs().isEmpty())
            menu.addAction(QStringLiteral("No tracked competitors yet"))->setEnabled(false);
        for (std::int64_t id : m_store->competitorIDs()) {
            // A pick toggles one competitor and closes the menu, so choosing three rivals means
            // opening it three times.
            QAction *action = menu.addAction(m_store->appName(id), this, [this, id] { m_store->toggleCompetitor(id); });
            action->setCheckable(true);
            action->setChecked(m_store->isSelected(id));
        }
        menu.exec(m_rivalMenu->mapToGlobal(QPoint(0, m_rivalMenu->height())));
    });
    // The summary gives way (it wraps) before the Reload button is pushed off the row.
    m_summary = textLabel(QString(), TextRole::body, Theme::secondary, controls, QFont::Normal, TextFlow::Wrap);
    m_summary->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_summary->setMinimumWidth(0);
    // Ignored makes the layout disregard the label's preferred width. Together with the zero
    // minimum and the stretch of 1 below, the label takes just the space the other controls leave.
    m_summary->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // The QPointer turns null if the store is destroyed, and finished() then stands in for the
    // load, so the button still has something to await.
    m_reload = new AsyncButton(
        QStringLiteral("Reload"), [store = QPointer(m_store)] { return awaited(store ? store->load() : finished()); },
        HButton::Kind::Primary, controls);
    m_reload->setSymbol(Icon::ArrowClockwise);
    // The casts give the braced list a single element type; without them the loop would not
    // compile, as the pointers differ in type.
    for (QWidget *widget : {static_cast<QWidget *>(m_picker), static_cast<QWidget *>(m_chartMenu),
                            static_cast<QWidget *>(m_rivalMenu)})
        boxLayout(controls)->addWidget(widget);
    boxLayout(controls)->addWidget(m_summary, 1);
    boxLayout(controls)->addWidget(m_reload);
    layout->addWidget(controls);

    m_empty = researchEmpty(Icon::GlobeAmericas, QStringLiteral("Map chart rankings by country"),
                            QStringLiteral("Choose your app to compare its chart positions with tracked competitors. "
                                           "Countries without a ranking observation will be marked as not measured."),
                            body());
    // The placeholder and the content area both sit in the column; render() shows one and hides
    // the other.
    layout->addWidget(m_empty);

    m_content = box(body(), true, metrics().spacing.l);
    m_content->setMinimumHeight(450);
    auto *listPanel = new ResearchSurfaceBox(true, 1, m_content);
    // The list keeps a fixed width, so any extra window width goes to the map.
    listPanel->setFixedWidth(330);
    auto *listColumn = new QVBoxLayout(listPanel);
    // The panel paints its own border, and children paint over their parent. The hairline margin
    // keeps the scroll area from covering that border.
    listColumn->setContentsMargins(Theme::metrics().spacing.hair, Theme::metrics().spacing.hair,
                                   Theme::metrics().spacing.hair, Theme::metrics().spacing.hair);
    auto *scroll = new QScrollArea(listPanel);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Neither the viewport, the scroll area nor the list fills its background, so the panel's
    // surface colour shows through.
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setAutoFillBackground(false);
    m_list = box(scroll, false, 0);
    m_list->setAutoFillBackground(false);
    scroll->setWidget(m_list);
    listColumn->addWidget(scroll);
    QWidget *mapPanel = box(m_content, false, metrics().spacing.m);
    // The key wraps under itself, caption last, where the map is narrow.
    auto *legend = new QWidget(mapPanel);
    auto *legendFlow = new FlowLayout(metrics().spacing.l, false, legend);
    m_legend = legend;
    // Each string holds a dot, a space and a label, split below so that only the dot takes the
    // status colour.
    for (const auto &[label, color] : {std::pair{"● Ranked", Theme::success}, std::pair{"● Measured, not ranked", Theme::warning},
                                       std::pair{"● Not measured", Theme::muted}}) {
        QWidget *entry = box(legend, true, metrics().spacing.xs);
        // The split has to happen on the QString, where the dot is one character; in UTF-8 it
        // takes three bytes. "● Ranked" gives "●" from left(1) and "Ranked" from mid(2).
        const QString name = QString::fromUtf8(label);
        boxLayout(entry)->addWidget(textLabel(name.left(1), TextRole::body, color, entry));
        boxLayout(entry)->addWidget(textLabel(name.mid(2), TextRole::footnote, Theme::secondary, entry));
        legendFlow->addWidget(entry);
    }
    m_caption = textLabel(QString(), TextRole::footnote, Theme::secondary, legend);
    legendFlow->addWidget(m_caption);
    m_map = new WorldMap(mapPanel);
    boxLayout(mapPanel)->addWidget(legend);
    boxLayout(mapPanel)->addWidget(m_map, 1);
    boxLayout(m_content)->addWidget(listPanel);
    boxLayout(m_content)->addWidget(mapPanel, 1);
    layout->addWidget(m_content, 1);
    layout->addWidget(
        textLabel(QStringLiteral("Not measured means no ranking is available for the selected storefront and "
                                 "chart yet."),
                  TextRole::caption, Theme::muted, body()));

    connect(m_store, &CountryRankingsStore::changed, this, &RankingsView::render);
    // The first pass fills in the texts and visibility without waiting for the store to signal a
    // change.
    render();
}

void RankingsView::showEvent(QShowEvent *event)
{
    PageScroll::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored. Skipping them limits the load to shows made by the application itself.
    if (!event->spontaneous())
        m_store->loadCompetitors();
}

// Brings the widgets in line with the store. It runs on every change, so each step must bear being
// repeated with the same state.
void RankingsView::render()
{
    // An error that still stands is posted again on each pass, along with its occurrence. The
    // retry closure holds a QPointer and does nothing once the store is gone.
    if (const std::optional<ScreenError> error = m_store->error())
        m_banner.post(error->text, error->occurrence, [store = QPointer(m_store)] {
            if (store)
                store->load();
        });
    const QString title = m_store->chartTitle();
    m_chartMenu->setText(title.isEmpty() ? QStringLiteral("Chart") : title);
    // Without a chart title the button reads "Chart" and carries no symbol.
    m_chartMenu->setSymbol(title.isEmpty() ? std::nullopt : std::optional(Icon::ChartBarXaxis));
    m_rivalMenu->setText(QStringLiteral("Compare (%1)").arg(m_store->selectedCount()));
    // Reloading needs a chosen app, and a load already under way blocks a second one from the
    // button.
    m_reload->setEnabled(m_store->appID() && !m_store->loading());
    m_reload->setLoading(m_store->loading());
    const bool rows = !m_store->rows().isEmpty();
    m_summary->setVisible(rows);
    m_summary->setText(m_store->summary());
    // This condition and the next are exact opposites, so one of the two areas is visible at any
    // time. During a first load the content area shows, though it has no rows yet.
    m_empty->setVisible(!rows && !m_store->loading());
    m_content->setVisible(rows || m_store->loading());
    // With no title the caption falls back to the chart's raw key.
    m_caption->setText((title.isEmpty() ? m_store->chart() : title) + QStringLiteral(" · All categories"));

    // The map is updated ahead of the early return below, so it follows the store even when the
    // list stays as it is.
    QList<WorldMap::Marker> markers;
    for (const ResearchAPI::CountryRank &row : m_store->pinnedRows())
        markers.append(marker(row));
    m_map->setMarkers(markers);

    const QList<ResearchAPI::CountryRank> ordered = m_store->orderedRows();
    // Equal rows leave the existing widgets in place, which avoids rebuilding them on changes that
    // only concern, say, the loading state. The header too is first built when rows arrive, as
    // both lists start out empty.
    if (ordered == m_shownRows)
        return;
    m_shownRows = ordered;
    // The old header, rows and stretch must go first, or the new ones would be added beneath them.
    clear(m_list->layout());
    QWidget *header = box(m_list, true, metrics().spacing.m);
    header->setContentsMargins(metrics().spacing.l, metrics().spacing.m, metrics().spacing.l, metrics().spacing.m);
    boxLayout(header)->addWidget(
        textLabel(QStringLiteral("COUNTRY"), TextRole::caption, Theme::muted, header, QFont::DemiBold), 1);
    boxLayout(header)->addWidget(
        textLabel(QStringLiteral("YOU"), TextRole::caption, Theme::muted, header, QFont::DemiBold));
    boxLayout(header)->addWidget(
        textLabel(QStringLiteral("RIVALS"), TextRole::caption, Theme::muted, header, QFont::DemiBold));
    boxLayout(m_list)->addWidget(header);
    // One timestamp serves the whole pass, so the ages of all rows are counted from the same
    // instant.
    const QDateTime now = QDateTime::currentDateTime();
    for (const ResearchAPI::CountryRank &row : ordered) {
        // Opacity 0 makes the box paint nothing, so measured rows stay plain and unmeasured ones
        // get a faint tint.
        auto *line = new ResearchSurfaceBox(false, row.measured ? 0 : 0.45, m_list);
        auto *lineLayout = new QHBoxLayout(line);
        lineLayout->setSpacing(metrics().spacing.m);
        lineLayout->setContentsMargins(metrics().spacing.l, metrics().spacing.s, metrics().spacing.l, metrics().spacing.s);
        boxLayout(line)->addWidget(
            textLabel(Storefronts::flag(row.country), TextRole::headline, Theme::foreground, line));
        QWidget *names = box(line, false, metrics().spacing.xxs);
        ThemedLabel *name = textLabel(row.name, TextRole::body, Theme::foreground, names);
        name->setMaximumLines(1);
        boxLayout(names)->addWidget(name);
        boxLayout(names)->addWidget(
            row.measured
                ? textLabel(QStringLiteral("Measured · ") + Format::relative(Format::date(row.observedAt), now),
                            TextRole::caption, Theme::muted, names)
                : textLabel(QStringLiteral("Not measured"), TextRole::caption, Theme::warning, names));
        boxLayout(line)->addWidget(names, 1);
        // A measured row at position 12 reads "#12". A row measured but outside the chart has no
        // position and gets the missing mark, yet keeps the foreground colour; an unmeasured row
        // is muted.
        const QString you = row.measured && row.position ? u'#' + QString::number(*row.position) : Format::missing();
        boxLayout(line)->addWidget(
            textLabel(you, TextRole::body, row.measured ? Theme::foreground : Theme::muted, line));
        // A rival without a position keeps its slot, so the order of rivals holds. Positions 3,
        // none and 15 give "#3", the missing mark and "#15", joined by slashes.
        QStringList rivals;
        for (const std::optional<std::int64_t> &position : row.rivalPositions)
            rivals.append(position ? u'#' + QString::number(*position) : Format::missing());
        boxLayout(line)->addWidget(textLabel(rivals.isEmpty() ? Format::missing() : rivals.join(u'/'), TextRole::body,
                                             Theme::secondary, line));
        boxLayout(m_list)->addWidget(line);
    }
    // The stretch takes up spare height, so a short list stays at the top.
    boxLayout(m_list)->addStretch(1);
}

} // namespace Orvane
