/*
 * Draws keyword ranks over time with Qt Charts and paints the listing-change markers on top by
 * hand. New content or a theme change rebuilds the series and axes from the stored lines and
 * markers. Layout is put off instead: a resize only marks it as pending, and the next paint or
 * marker measurement settles it at the size then in force. Painting and measuring both map dates
 * through the first series, so a chart without lines gets an empty one. An exported C function at
 * the end creates the widget for the module's loader.
 */
#include "RankChart/TrackingRankChart.h"

#include "Kit/Fonts.h"
#include "Kit/Painting.h"
#include "Kit/Theme.h"
#include "Support/ModuleVersion.h"

#include <QCategoryAxis>
#include <QChart>
#include <QFontMetrics>
#include <QLineSeries>
#include <QCoreApplication>
#include <QResizeEvent>
#include <QScatterSeries>

#include <algorithm>
#include <cmath>

namespace Orvane {

namespace {

// Shared by the chart's top margin and the label's own size; the two must agree or labels would
// not fit above the plot.
constexpr int labelPaddingX = 6;
constexpr int labelPaddingY = 2;

QFont markerFont() { return Fonts::system(TrackingRankChart::markerFontSize); }

// The same lines and markers as drawn: the points' and markers' ids aside.
bool sameDrawing(const QList<TrackingChart::Line> &lines, const QList<TrackingChart::Line> &others,
                 const QList<TrackingChart::Marker> &markers, const QList<TrackingChart::Marker> &otherMarkers)
{
    const auto sameLine = [](const TrackingChart::Line &a, const TrackingChart::Line &b) {
        return a.keyword == b.keyword && a.color.light == b.color.light && a.color.dark == b.color.dark &&
               std::equal(a.points.begin(), a.points.end(), b.points.begin(), b.points.end(),
                          [](const TrackingChart::Point &p, const TrackingChart::Point &q) {
                              // QDateTime's == compares instants only, so equal moments with
                              // different time specs have to be told apart separately.
                              return p.rank == q.rank && p.date == q.date && p.date.timeSpec() == q.date.timeSpec();
                          });
    };
    const auto sameMarker = [](const TrackingChart::Marker &a, const TrackingChart::Marker &b) {
        return a.label == b.label && a.date == b.date && a.date.timeSpec() == b.date.timeSpec();
    };
    return std::equal(lines.begin(), lines.end(), others.begin(), others.end(), sameLine) &&
           std::equal(markers.begin(), markers.end(), otherMarkers.begin(), otherMarkers.end(), sameMarker);
}

} // namespace

TrackingRankChart::TrackingRankChart(QWidget *parent) : QChartView(new QChart, parent)
{
    setRenderHint(QPainter::Antialiasing);
    setFixedHeight(TrackingChart::height);
    setFrameShape(QFrame::NoFrame);
    setAccessibleName(QStringLiteral("Rank over time chart"));
    setInteractive(false);
    setStyleSheet(QStringLiteral("background: transparent"));
    chart()->legend()->hide();
    chart()->setBackgroundVisible(false);
    chart()->setAnimationOptions(QChart::NoAnimation);
    // Colours are copied into the axes and series when they are built, so a theme change needs a
    // full rebuild.
    connect(&Theme::shared(), &Theme::changed, this, &TrackingRankChart::rebuild);
    // Lets eventFilter() see the layout requests that the chart posts to itself.
    chart()->installEventFilter(this);
    // Built when given its content, or else before it is first drawn.
}

void TrackingRankChart::setContent(QList<TrackingChart::Line> lines, QList<TrackingChart::Marker> markers,
                                   QTimeZone zone)
{
    // A plot handed to another card (the tab built again) is often given what it drew.
    const bool same = m_built && zone == m_zone && sameDrawing(lines, m_lines, markers, m_markers);
    // Stored even when nothing is redrawn: ids are left out of the comparison, and lines() and
    // markers() must return the new ones. The comparison has to come before these moves, which
    // overwrite the old content.
    m_lines = std::move(lines);
    m_markers = std::move(markers);
    m_zone = std::move(zone);
    if (!same)
        rebuild();
}

void TrackingRankChart::resizeEvent(QResizeEvent *event)
{
    // Skips QChartView's handler on purpose, as that one resizes the chart and so lays it out at
    // once. settle() calls it later.
    QGraphicsView::resizeEvent(event);
    m_layoutPending = true;
}

bool TrackingRankChart::viewportEvent(QEvent *event)
{
    // The last moment before drawing: the base class must find a chart that is built and has the
    // viewport's size.
    if (event->type() == QEvent::Paint)
        settle();
    return QChartView::viewportEvent(event);
}

bool TrackingRankChart::eventFilter(QObject *watched, QEvent *event)
{
    // Swallows the chart's layout request while a resize is pending and remembers it for settle().
    // Requests that come at other times pass through.
    if (watched == chart() && event->type() == QEvent::LayoutRequest && m_layoutPending) {
        m_requestHeld = true;
        return true;
    }
    return QChartView::eventFilter(watched, event);
}

void TrackingRankChart::settle() const
{
    // markerX() is const but needs a settled layout, so the building is done through a non-const
    // pointer.
    auto *self = const_cast<TrackingRankChart *>(this);
    if (!m_built)
        self->rebuild();
    if (!m_layoutPending)
        return;
    // Cleared before the request is sent again below; otherwise eventFilter() would swallow it
    // once more.
    m_layoutPending = false;
    // Old and new size are the same here: the view has its size already, and the event serves only
    // to run the step that resizeEvent() left out.
    QResizeEvent resized(size(), size());
    self->QChartView::resizeEvent(&resized);
    if (m_requestHeld) {
        m_requestHeld = false;
        QEvent request(QEvent::LayoutRequest);
        QCoreApplication::sendEvent(chart(), &request);
    }
}

// Replaces all series and axes, then works out both ranges from the stored content. Axes have to
// be in the chart before a series can be attached to them, which sets the order of the steps.
void TrackingRankChart::rebuild()
{
    m_built = true;
    const Theme &theme = Theme::shared();
    QChart *plot = chart();
    plot->removeAllSeries();
    // removeAxis() hands ownership back to the caller, so each axis is deleted here.
    // removeAllSeries() deletes its series itself.
    for (QAbstractAxis *axis : plot->axes())
        plot->removeAxis(axis), delete axis;
    // The top margin makes room for marker labels. With a font height of 14 it is 14 + 4 + 4 = 22:
    // the label takes 18, the gap below it 2, and 2 are left over.
    plot->setMargins(
        QMargins(0, QFontMetrics(markerFont()).height() + 2 * labelPaddingY + 4, Theme::metrics().spacing.m, 0));

    // Labels of whole days: a date axis with a fixed tick count names one day several times
    // when the checks span only a few days.
    auto *dates = new QCategoryAxis;
    // Puts each label at its tick's value instead of in the middle of the category that ends
    // there.
    dates->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    dates->setLabelsFont(Fonts::system(Theme::metrics().font.caption));
    dates->setLabelsColor(theme.color(Theme::secondary));
    dates->setGridLineVisible(false);
    dates->setLinePenColor(theme.color(Theme::border));
    auto *ranks = new QCategoryAxis;
    // Rank 1 is the best, so smaller numbers go at the top.
    ranks->setReverse(true);
    ranks->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    ranks->setLabelsFont(Fonts::system(Theme::metrics().font.caption));
    ranks->setLabelsColor(theme.color(Theme::secondary));
    ranks->setGridLineColor(theme.color(Theme::border));
    ranks->setLinePenColor(theme.color(Theme::border));
    ranks->setTitleText(QStringLiteral("Rank"));
    ranks->setTitleFont(Fonts::system(Theme::metrics().font.caption));
    ranks->setTitleBrush(theme.color(Theme::secondary));
    plot->addAxis(dates, Qt::AlignBottom);
    plot->addAxis(ranks, Qt::AlignLeft);

    m_extent = TrackingChart::niceExtent(TrackingChart::rankExtent(m_lines));
    m_ticks = TrackingChart::rankTicks(m_extent);
    ranks->setStartValue(m_extent.first);
    for (int tick : m_ticks)
        ranks->append(QString::number(tick), tick);
    // A little beyond the extent, so a mark at the best or worst rank is drawn whole.
    const double rankPad = (m_extent.second - m_extent.first) / 30;
    // An extent of 0 to 30 gives a pad of 1 and a visible range of -1 to 31. m_extent itself stays
    // unpadded.
    ranks->setRange(m_extent.first - rankPad, m_extent.second + rankPad);

    // The x range follows the points and the markers.
    qint64 first = std::numeric_limits<qint64>::max();
    // Both ends start inverted, so first > last still holds afterwards if there was no point and
    // no marker.
    qint64 last = std::numeric_limits<qint64>::min();
    for (const TrackingChart::Line &line : m_lines) {
        for (const TrackingChart::Point &point : line.points) {
            first = std::min(first, point.date.toMSecsSinceEpoch());
            last = std::max(last, point.date.toMSecsSinceEpoch());
        }
    }
    for (const TrackingChart::Marker &marker : m_markers) {
        first = std::min(first, marker.date.toMSecsSinceEpoch());
        last = std::max(last, marker.date.toMSecsSinceEpoch());
    }
    if (first > last) {
        // Nothing to show: the axis covers the 24 hours up to now.
        last = QDateTime::currentMSecsSinceEpoch();
        first = last - 86400000;
    } else if (first == last) {
        // A single moment would give a range of zero width, so it gets 12 hours on either side.
        first -= 43200000;
        last += 43200000;
    } else {
        // Room for the end points' marks, which the plot area would cut in half.
        const qint64 pad = std::max<qint64>((last - first) / 40, 3600000);
        // The pad is a fortieth of the span but at least an hour: ten days get 6 hours at each
        // end, while one day would get 36 minutes and so gets the full hour.
        first -= pad;
        last += pad;
    }
    dates->setRange(double(first), double(last));
    dates->setStartValue(double(first));
    // Day ticks are worked out over the padded range, in the zone given with the content.
    m_dayTicks = TrackingChart::dayTicks(QDateTime::fromMSecsSinceEpoch(first, Qt::UTC),
                                         QDateTime::fromMSecsSinceEpoch(last, Qt::UTC), m_zone);
    for (const TrackingChart::DayTick &tick : m_dayTicks)
        dates->append(tick.label, double(tick.at.toMSecsSinceEpoch()));

    for (const TrackingChart::Line &line : m_lines) {
        const QColor color = theme.color(line.color);
        auto *series = new QLineSeries;
        series->setName(line.keyword);
        series->setPen(QPen(color, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        auto *dots = new QScatterSeries;
        dots->setMarkerSize(pointSize * 1.5);
        dots->setColor(color);
        dots->setBorderColor(color);
        for (const TrackingChart::Point &point : line.points) {
            series->append(double(point.date.toMSecsSinceEpoch()), double(point.rank));
            dots->append(double(point.date.toMSecsSinceEpoch()), double(point.rank));
        }
        // The line goes in before its dots, and each is added to the chart before its axes are
        // attached, as attachAxis() requires.
        for (QAbstractSeries *each : {static_cast<QAbstractSeries *>(series), static_cast<QAbstractSeries *>(dots)}) {
            plot->addSeries(each);
            each->attachAxis(dates);
            each->attachAxis(ranks);
        }
    }
    // An axis-only series, so dates map to positions even without lines.
    if (m_lines.isEmpty()) {
        auto *anchor = new QLineSeries;
        plot->addSeries(anchor);
        anchor->attachAxis(dates);
        anchor->attachAxis(ranks);
    }
    viewport()->update();
}

qreal TrackingRankChart::markerX(const TrackingChart::Marker &marker) const
{
    settle();
    const QList<QAbstractSeries *> series = chart()->series();
    // Without a series there is nothing to map through, so the position falls back to 0.
    if (series.isEmpty())
        return 0;
    // Only x matters; the rank is just a value known to lie on the axis. The result goes from
    // chart to scene to view coordinates.
    const QPointF scene = chart()->mapToPosition(
        QPointF(double(marker.date.toMSecsSinceEpoch()), m_extent.first), series.front());
    return mapFromScene(chart()->mapToScene(scene)).x();
}

// Runs after the chart's items are painted, so rules and labels lie over the lines. Positions are
// computed afresh on each paint and need no update after a layout.
void TrackingRankChart::drawForeground(QPainter *painter, const QRectF &)
{
    if (m_markers.isEmpty())
        return;
    const Theme &theme = Theme::shared();
    const QRectF plot = chart()->plotArea();
    const QFontMetrics metrics(markerFont());
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    for (const TrackingChart::Marker &marker : m_markers) {
        const QList<QAbstractSeries *> series = chart()->series();
        if (series.isEmpty())
            break;
        const qreal x =
            chart()->mapToPosition(QPointF(double(marker.date.toMSecsSinceEpoch()), m_extent.first),
                                   series.front()).x();
        QPen rule(theme.color(Theme::muted), 1);
        rule.setDashPattern({3, 3});
        painter->setPen(rule);
        painter->drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));

        const qreal width = metrics.horizontalAdvance(marker.label) + 2 * labelPaddingX;
        const qreal height = metrics.height() + 2 * labelPaddingY;
        QRectF label(x - width / 2, plot.top() - height - 2, width, height);
        // Kept inside the chart at both ends.
        label.moveLeft(std::clamp(label.left(), 0.0, std::max(0.0, chart()->size().width() - width)));
        painter->setPen(QPen(theme.color(Theme::border), 1));
        painter->setBrush(theme.color(Theme::surfaceSecondary));
        // Inset by half a pixel, so the one-pixel border falls on whole pixels.
        painter->drawPath(Painting::capsule(label.adjusted(0.5, 0.5, -0.5, -0.5)));
        painter->setFont(markerFont());
        painter->setPen(theme.color(Theme::secondary));
        painter->drawText(label, Qt::AlignCenter, marker.label);
    }
    painter->restore();
}

} // namespace Orvane

// The module's version, which its loader checks first, and its one entry point, which
// RankChartModule resolves by this name.
ORVANE_DECLARE_MODULE()

extern "C" Q_DECL_EXPORT Orvane::TrackingRankPlot *orvane_make_rank_chart(QWidget *parent)
{
    // A parent, if given, owns the widget. The caller gets the plot interface and reaches the
    // QWidget through widget().
    return new Orvane::TrackingRankChart(parent);
}
