/*
 * Paints daily values as bars or points over a labelled grid, and presents the bars to assistive
 * tools as children of the chart. frame() works out the scale and the plot's rectangle from the
 * current data and size; painting and barRect() both start from it, so a bar's reported place
 * matches the drawn one. setBars() and setPoints() each replace the whole data set and first
 * discard the accessible objects, which know their bar only by index. Those objects are created on
 * first request and registered with Qt. A chart filled by setPoints() has no accessible bars.
 */
#include "Analytics/DailyChart.h"

#include "Kit/Fonts.h"
#include "Kit/TextLabel.h"

#include <QAccessibleWidget>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <algorithm>
#include <cmath>

namespace Orvane {

namespace {

// sizeHint(), frame() and paintEvent() share these two sizes, so the room reserved for the legend
// and labels matches what is drawn.
constexpr int legendHeight = 18;
constexpr int axisGap = 6;

// Shortens large values to three significant digits: 1500 becomes "1.5K" and 2500000 becomes
// "2.5M", while 250 stays "250". The size test uses the absolute value, so negative numbers are
// shortened too.
QString tickText(double value)
{
    if (std::abs(value) >= 1'000'000)
        return QString::number(value / 1'000'000, 'g', 3) + u'M';
    if (std::abs(value) >= 1'000)
        return QString::number(value / 1'000, 'g', 3) + u'K';
    return QString::number(value, 'g', 4);
}

// One bar of a chart, as assistive tools see it: its date and its value.
class DailyBarAccessible final : public QAccessibleInterface {
public:
    // The index counts accessible bars, not days; days without a value are left out of that count.
    DailyBarAccessible(const DailyChart *chart, int bar) : m_chart(chart), m_bar(bar) {}

    // Assistive tools may hold on to this object after the chart is gone or has fewer bars. The
    // QPointer turns null in the first case and the count covers the second, so text(), rect() and
    // state() ask here first.
    bool isValid() const override { return m_chart && m_bar < m_chart->accessibleBarCount(); }
    // A bar is not a QObject, so Qt cannot look its interface up by object. That is why
    // barInterface() registers it and keeps its id.
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_chart ? m_chart->window()->windowHandle() : nullptr; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *parent() const override
    {
        // The cast is needed because Qt's lookup takes a non-const object, while the bars are
        // created from a const method and hold a const chart.
        return m_chart ? QAccessible::queryAccessibleInterface(const_cast<DailyChart *>(m_chart.data())) : nullptr;
    }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QString text(QAccessible::Text kind) const override
    {
        if (!isValid())
            return {};
        if (kind == QAccessible::Name)
            return m_chart->accessibleBar(m_bar).name;
        if (kind == QAccessible::Value)
            return m_chart->accessibleBar(m_bar).value;
        return {};
    }
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override
    {
        if (!isValid())
            return {};
        // Rounding outwards makes the integer rectangle cover the whole fractional bar. The result
        // is in screen coordinates, as the accessibility interface requires.
        const QRect local = m_chart->barRect(m_bar).toAlignedRect();
        return QRect(m_chart->mapToGlobal(local.topLeft()), local.size());
    }
    QAccessible::Role role() const override { return QAccessible::Graphic; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        state.invisible = !isValid() || !m_chart->isVisible();
        return state;
    }

private:
    QPointer<const DailyChart> m_chart;
    int m_bar;
};

// The chart itself, whose children are its bars.
class DailyChartAccessible final : public QAccessibleWidget {
public:
    explicit DailyChartAccessible(DailyChart *chart) : QAccessibleWidget(chart, QAccessible::Chart) {}

    int childCount() const override { return chart()->accessibleBarCount(); }
    QAccessibleInterface *child(int index) const override
    {
        return index >= 0 && index < childCount() ? chart()->barInterface(index) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        // Comparing pointers works because barInterface() returns the same registered object for
        // an index until the data changes.
        for (int index = 0; index < childCount(); ++index) {
            if (chart()->barInterface(index) == child)
                return index;
        }
        return -1;
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        // The point arrives in screen coordinates, whereas barRect() uses the widget's own. A bar
        // of value 0 has no height and is not found by point, though it still counts as a child.
        const QPoint local = chart()->mapFromGlobal(QPoint(x, y));
        for (int index = 0; index < childCount(); ++index) {
            if (chart()->barRect(index).contains(local))
                return chart()->barInterface(index);
        }
        return nullptr;
    }

private:
    DailyChart *chart() const { return static_cast<DailyChart *>(widget()); }
};

// Qt passes the class name from the meta-object, namespace included, so the string must follow any
// renaming of the class. Returning null leaves other objects to the other factories.
QAccessibleInterface *chartAccessible(const QString &className, QObject *object)
{
    if (className == QLatin1String("Orvane::DailyChart") && object && object->isWidgetType())
        return new DailyChartAccessible(static_cast<DailyChart *>(object));
    return nullptr;
}

} // namespace

DailyChart::DailyChart(Style style, int plotHeight, QWidget *parent)
    : QWidget(parent), m_style(style), m_plotHeight(plotHeight)
{
    // The static initialiser installs the factory once per process, when the first chart is made;
    // later charts reuse it.
    static const bool installed = [] {
        QAccessible::installFactory(chartAccessible);
        return true;
    }();
    Q_UNUSED(installed);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    Theme::repaintOnChange(this);
}

DailyChart::~DailyChart() { forgetBarInterfaces(); }

// Values, fading and texts run parallel to the labels, one entry per day. A day becomes an
// accessible bar if it has a finite value, a text and a label: with values 5, none and 7, the
// accessible days are 0 and 2, so bar 1 stands for day 2. The value list is read before it is
// moved into the series.
void DailyChart::setBars(QStringList labels, std::vector<std::optional<double>> values, std::vector<bool> faded,
                         ColorPair color, std::vector<BarText> texts)
{
    forgetBarInterfaces();
    // The label count must be read before the labels are moved away.
    m_labelled = spacedPositions(int(labels.size()), 7);
    m_labels = std::move(labels);
    m_accessibleDays.clear();
    for (size_t day = 0; day < values.size() && day < texts.size() && day < size_t(m_labels.size()); ++day) {
        if (values[day] && std::isfinite(*values[day]))
            m_accessibleDays.push_back(int(day));
    }
    m_series = {Series{QString(), color, std::move(values)}};
    m_faded = std::move(faded);
    m_texts = std::move(texts);
    update();
}

// Unlike setBars(), this takes the positions of the day labels from the caller. Clearing the
// accessible days along with the texts keeps old bars from pointing into the new series.
void DailyChart::setPoints(QStringList labels, std::vector<Series> series, std::vector<int> labelled)
{
    forgetBarInterfaces();
    m_labels = std::move(labels);
    m_series = std::move(series);
    m_faded.clear();
    m_texts.clear();
    m_accessibleDays.clear();
    m_labelled = std::move(labelled);
    // The number of series decides whether sizeHint() includes a legend, so the layout has to ask
    // again.
    updateGeometry();
    update();
}

DailyChart::BarText DailyChart::accessibleBar(int bar) const
{
    if (bar < 0 || bar >= accessibleBarCount())
        return {};
    // Goes from bar to day to text. setBars() admits only days that have a text, so the inner
    // index is in range.
    return m_texts[size_t(m_accessibleDays[size_t(bar)])];
}

QAccessibleInterface *DailyChart::barInterface(int bar) const
{
    if (bar < 0 || bar >= accessibleBarCount())
        return nullptr;
    // Creates whatever interfaces are missing up to the bar count, in order, so that a position in
    // the id list equals the bar's index. Qt owns the registered objects; the chart keeps just
    // their ids.
    if (m_barInterfaces.size() != size_t(accessibleBarCount())) {
        for (int each = int(m_barInterfaces.size()); each < accessibleBarCount(); ++each)
            m_barInterfaces.push_back(QAccessible::registerAccessibleInterface(new DailyBarAccessible(this, each)));
    }
    return QAccessible::accessibleInterface(m_barInterfaces[size_t(bar)]);
}

// Removes the interfaces from Qt's registry, which also destroys them. It has to run before the
// data changes, or an old interface would describe a different day under the same index.
void DailyChart::forgetBarInterfaces()
{
    for (unsigned id : m_barInterfaces)
        QAccessible::deleteAccessibleInterface(id);
    m_barInterfaces.clear();
}

int DailyChart::markCount() const
{
    int count = 0;
    for (const Series &one : m_series)
        count += int(std::count_if(one.values.begin(), one.values.end(), [](const auto &v) { return v.has_value(); }));
    return count;
}

// The step is the count divided by the wanted number, rounded up, so no more than the wanted
// number come out. For 30 days and 7 wanted, the step is 36 / 7 = 5, giving 0, 5, 10, 15, 20 and
// 25. Seven days give a step of 1 and all seven positions.
std::vector<int> DailyChart::spacedPositions(int count, int wanted)
{
    std::vector<int> out;
    if (count <= 0)
        return out;
    const int step = std::max(1, (count + wanted - 1) / std::max(1, wanted));
    for (int i = 0; i < count; i += step)
        out.push_back(i);
    return out;
}

// Picks a round step that covers the range in about four parts. For a top of 130, a quarter is
// 32.5 and the magnitude 10; 10, 20 and 25 are too small, so the step is 50 and the marks are 0,
// 50, 100 and 150. A top of zero, or one that is not finite, gives 0 and 1, so the scale keeps a
// height.
std::vector<double> DailyChart::ticks(double top)
{
    if (!(top > 0) || !std::isfinite(top))
        return {0, 1};
    const double rough = top / 4;
    const double magnitude = std::pow(10, std::floor(std::log10(rough)));
    double step = magnitude;
    for (double factor : {1.0, 2.0, 2.5, 5.0, 10.0}) {
        step = factor * magnitude;
        if (step >= rough)
            break;
    }
    std::vector<double> out;
    // Adding slightly less than a full step lets the marks run on past the top without an extra
    // one when the top is itself a mark: 100 with a step of 25 stops at 100, not 125.
    for (double value = 0; value < top + step * 0.999; value += step)
        out.push_back(value);
    return out;
}

QSize DailyChart::sizeHint() const
{
    // The legend condition must match the ones in frame() and paintEvent(). The fixed vertical
    // size policy makes this height the one the chart gets.
    const int legend = m_style == Style::Points && m_series.size() > 1 ? legendHeight + axisGap : 0;
    return {320, legend + m_plotHeight};
}

QSize DailyChart::minimumSizeHint() const { return {160, sizeHint().height()}; }

// The order matters: the largest value sets the marks, the marks set the ceiling and the label
// width, and that width sets where the plot begins. The search starts at 0, so negative values do
// not extend the scale downwards.
DailyChart::Frame DailyChart::frame() const
{
    const QFontMetrics metrics(textFont(TextRole::badge));
    Frame frame;
    double top = 0;
    for (const Series &one : m_series) {
        for (const std::optional<double> &value : one.values) {
            if (value && std::isfinite(*value))
                top = std::max(top, *value);
        }
    }
    frame.marks = ticks(top);
    frame.ceiling = frame.marks.back() > 0 ? frame.marks.back() : 1;
    for (double mark : frame.marks)
        frame.yLabelWidth = std::max(frame.yLabelWidth, metrics.horizontalAdvance(tickText(mark)));
    frame.area = rect();
    if (m_style == Style::Points && m_series.size() > 1)
        frame.area.setTop(legendHeight + axisGap);
    // Half a text line stays free above, because the top mark's label is centred on its grid line;
    // one more line and the gap below hold the day labels. With a line height of 12 and an area
    // 180 high, the plot runs from 6 to 162. The lower limit of 1 keeps a tiny widget from getting
    // an empty or negative plot.
    frame.plot = QRectF(frame.area.left() + frame.yLabelWidth + axisGap, frame.area.top() + metrics.height() / 2.0,
                        std::max<qreal>(1, frame.area.width() - frame.yLabelWidth - axisGap),
                        std::max<qreal>(1, frame.area.height() - metrics.height() * 1.5 - axisGap));
    frame.slot = m_labels.isEmpty() ? 0 : frame.plot.width() / m_labels.size();
    return frame;
}

// Repeats the bar geometry of paintEvent(), so a change to one must be made in the other. With a
// slot of 10, day 2 is centred 25 from the plot's left edge and its bar is 7 wide; a value of 50
// under a ceiling of 100 fills half the height.
QRectF DailyChart::barRect(int bar) const
{
    if (bar < 0 || bar >= accessibleBarCount() || m_series.empty())
        return {};
    const Frame drawn = frame();
    const int day = m_accessibleDays[size_t(bar)];
    const double value = m_series.front().values[size_t(day)].value_or(0);
    const qreal height = drawn.plot.height() * std::clamp(value / drawn.ceiling, 0.0, 1.0);
    const qreal width = std::max<qreal>(1, drawn.slot * 0.7);
    const qreal centre = drawn.plot.left() + drawn.slot * (day + 0.5);
    return QRectF(centre - width / 2, drawn.plot.bottom() - height, width, height);
}

void DailyChart::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Theme &theme = Theme::shared();
    const QFont font = textFont(TextRole::badge);
    painter.setFont(font);
    const QFontMetrics metrics(font);

    const Frame drawn = frame();
    const std::vector<double> &marks = drawn.marks;
    const double ceiling = drawn.ceiling;
    const int yLabelWidth = drawn.yLabelWidth;
    const QRectF area = drawn.area;
    if (m_style == Style::Points && m_series.size() > 1) {
        // The legend, right-aligned above the plot.
        qreal x = rect().right();
        // The names are laid out from the right edge leftwards, so going through the series
        // backwards makes them read in their own order. The first 12 hold a dot 8 wide and a gap
        // of 4 before the name; the 14 after it separate the entries.
        for (auto one = m_series.rbegin(); one != m_series.rend(); ++one) {
            const int width = metrics.horizontalAdvance(one->name);
            x -= width;
            painter.setPen(theme.color(Theme::secondary));
            painter.drawText(QRectF(x, 0, width, legendHeight), Qt::AlignVCenter | Qt::AlignLeft, one->name);
            x -= 12;
            painter.setPen(Qt::NoPen);
            painter.setBrush(theme.color(one->color));
            painter.drawEllipse(QPointF(x + 4, legendHeight / 2.0), 4, 4);
            x -= 14;
        }
    }
    const QRectF plot = drawn.plot;

    // Grid lines and the y axis labels.
    QColor grid = theme.color(Theme::border);
    for (double mark : marks) {
        const qreal y = plot.bottom() - plot.height() * (mark / ceiling);
        painter.setPen(QPen(grid, 1));
        painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        painter.setPen(theme.color(Theme::muted));
        painter.drawText(QRectF(area.left(), y - metrics.height() / 2.0, yLabelWidth, metrics.height()),
                         Qt::AlignRight | Qt::AlignVCenter, tickText(mark));
    }

    const int count = int(m_labels.size());
    // Without labels the chart ends here, with its grid and axis still drawn.
    if (count == 0)
        return;
    const qreal slot = drawn.slot;
    painter.setPen(Qt::NoPen);
    for (const Series &one : m_series) {
        const QColor base = theme.color(one.color);
        QColor faded = base;
        faded.setAlphaF(0.45);
        // A series may be shorter or longer than the labels; values beyond the last label are not
        // drawn.
        const int days = std::min(count, int(one.values.size()));
        for (int i = 0; i < days; ++i) {
            const std::optional<double> &value = one.values[size_t(i)];
            // A missing value leaves a gap, which keeps it distinct from a point drawn at zero.
            if (!value || !std::isfinite(*value))
                continue;
            const qreal height = plot.height() * std::clamp(*value / ceiling, 0.0, 1.0);
            const qreal centre = plot.left() + slot * (i + 0.5);
            // The fading list may be short or, after setPoints(), empty; days beyond its end get
            // the full colour.
            const bool isFaded = size_t(i) < m_faded.size() && m_faded[size_t(i)];
            painter.setBrush(isFaded ? faded : base);
            if (m_style == Style::Bars) {
                const qreal width = std::max<qreal>(1, slot * 0.7);
                const QRectF bar(centre - width / 2, plot.bottom() - height, width, height);
                const qreal radius = std::min<qreal>(2, width / 2);
                painter.drawRoundedRect(bar, radius, radius);
            } else {
                painter.drawEllipse(QPointF(centre, plot.bottom() - height), 3, 3);
            }
        }
    }

    painter.setPen(theme.color(Theme::muted));
    for (int position : m_labelled) {
        // The positions may come from the caller of setPoints(), so those outside the labels are
        // skipped.
        if (position < 0 || position >= count)
            continue;
        const qreal centre = plot.left() + slot * (position + 0.5);
        const QString &label = m_labels[position];
        const int width = metrics.horizontalAdvance(label);
        // Keeps the outer labels inside the widget: at a width of 320, a label 40 wide centred on
        // 310 would start at 290 and is moved to 280. The inner maximum keeps the upper bound from
        // falling below the lower one when a label is wider than the widget.
        const qreal x = std::clamp<qreal>(centre - width / 2.0, 0, std::max<qreal>(0, this->width() - width));
        painter.drawText(QRectF(x, plot.bottom() + axisGap / 2.0, width + 1, metrics.height()),
                         Qt::AlignCenter, label);
    }
}

} // namespace Orvane
