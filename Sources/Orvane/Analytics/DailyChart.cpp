#include "Analytics/DailyChart.h"

#include "Kit/Fonts.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace Orvane {

namespace {

constexpr int axisFontSize = 10;
constexpr int legendHeight = 18;
constexpr int axisGap = 6;

QString tickText(double value)
{
    if (std::abs(value) >= 1'000'000)
        return QString::number(value / 1'000'000, 'g', 3) + u'M';
    if (std::abs(value) >= 1'000)
        return QString::number(value / 1'000, 'g', 3) + u'K';
    return QString::number(value, 'g', 4);
}

} // namespace

DailyChart::DailyChart(Style style, int plotHeight, QWidget *parent)
    : QWidget(parent), m_style(style), m_plotHeight(plotHeight)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    Theme::repaintOnChange(this);
}

void DailyChart::setBars(QStringList labels, std::vector<std::optional<double>> values, std::vector<bool> faded,
                         ColorPair color)
{
    m_labelled = spacedPositions(int(labels.size()), 7);
    m_labels = std::move(labels);
    m_series = {Series{QString(), color, std::move(values)}};
    m_faded = std::move(faded);
    update();
}

void DailyChart::setPoints(QStringList labels, std::vector<Series> series, std::vector<int> labelled)
{
    m_labels = std::move(labels);
    m_series = std::move(series);
    m_faded.clear();
    m_labelled = std::move(labelled);
    updateGeometry();
    update();
}

int DailyChart::markCount() const
{
    int count = 0;
    for (const Series &one : m_series)
        count += int(std::count_if(one.values.begin(), one.values.end(), [](const auto &v) { return v.has_value(); }));
    return count;
}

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
    for (double value = 0; value < top + step * 0.999; value += step)
        out.push_back(value);
    return out;
}

QSize DailyChart::sizeHint() const
{
    const int legend = m_style == Style::Points && m_series.size() > 1 ? legendHeight + axisGap : 0;
    return {320, legend + m_plotHeight};
}

QSize DailyChart::minimumSizeHint() const { return {160, sizeHint().height()}; }

void DailyChart::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Theme &theme = Theme::shared();
    const QFont font = Fonts::system(axisFontSize);
    painter.setFont(font);
    const QFontMetrics metrics(font);

    double top = 0;
    for (const Series &one : m_series) {
        for (const std::optional<double> &value : one.values) {
            if (value && std::isfinite(*value))
                top = std::max(top, *value);
        }
    }
    const std::vector<double> marks = ticks(top);
    const double ceiling = marks.back() > 0 ? marks.back() : 1;
    int yLabelWidth = 0;
    for (double mark : marks)
        yLabelWidth = std::max(yLabelWidth, metrics.horizontalAdvance(tickText(mark)));

    QRectF area = rect();
    if (m_style == Style::Points && m_series.size() > 1) {
        // The legend, right-aligned above the plot.
        qreal x = area.right();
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
        area.setTop(legendHeight + axisGap);
    }
    const QRectF plot(area.left() + yLabelWidth + axisGap, area.top() + metrics.height() / 2.0,
                      std::max<qreal>(1, area.width() - yLabelWidth - axisGap),
                      std::max<qreal>(1, area.height() - metrics.height() * 1.5 - axisGap));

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
    if (count == 0)
        return;
    const qreal slot = plot.width() / count;
    painter.setPen(Qt::NoPen);
    for (const Series &one : m_series) {
        const QColor base = theme.color(one.color);
        QColor faded = base;
        faded.setAlphaF(0.45);
        const int days = std::min(count, int(one.values.size()));
        for (int i = 0; i < days; ++i) {
            const std::optional<double> &value = one.values[size_t(i)];
            if (!value || !std::isfinite(*value))
                continue;
            const qreal height = plot.height() * std::clamp(*value / ceiling, 0.0, 1.0);
            const qreal centre = plot.left() + slot * (i + 0.5);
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
        if (position < 0 || position >= count)
            continue;
        const qreal centre = plot.left() + slot * (position + 0.5);
        const QString &label = m_labels[position];
        const int width = metrics.horizontalAdvance(label);
        const qreal x = std::clamp<qreal>(centre - width / 2.0, 0, std::max<qreal>(0, this->width() - width));
        painter.drawText(QRectF(x, plot.bottom() + axisGap / 2.0, width + 1, metrics.height()),
                         Qt::AlignCenter, label);
    }
}

} // namespace Orvane
