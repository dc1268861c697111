#pragma once

#include "Kit/Theme.h"

#include <QString>
#include <QStringList>
#include <QAccessible>
#include <QRectF>
#include <QWidget>

#include <optional>
#include <vector>

namespace Orvane {

// A painted chart of one value per day over a categorical day axis: bars (a faded bar for a
// provisional day) or points in one or more series with a legend. A day without a value keeps
// its place as a gap. Painted rather than built from chart items, so a year of days for many
// territories draws in a few milliseconds.
class DailyChart final : public QWidget {
    Q_OBJECT

public:
    enum class Style { Bars, Points };

    struct Series {
        QString name;
        ColorPair color;
        std::vector<std::optional<double>> values;
    };

    // What assistive tools hear of one bar.
    struct BarText {
        QString name;
        QString value;
        bool operator==(const BarText &) const = default;
    };

    DailyChart(Style style, int plotHeight, QWidget *parent = nullptr);
    ~DailyChart() override;

    // One series of bars; `faded` days are drawn at 45 % opacity. `texts` holds a day's words for
    // assistive tools, one per day; each bar drawn is an accessible element with them.
    void setBars(QStringList labels, std::vector<std::optional<double>> values, std::vector<bool> faded,
                 ColorPair color, std::vector<BarText> texts = {});
    // Points; only the days at `labelled` positions get an axis label.
    void setPoints(QStringList labels, std::vector<Series> series, std::vector<int> labelled);

    const QStringList &labels() const { return m_labels; }
    const std::vector<Series> &series() const { return m_series; }
    // The day positions whose label is drawn.
    const std::vector<int> &labelled() const { return m_labelled; }
    // Bars or points drawn (days with a value).
    int markCount() const;
    // The bars as assistive tools see them, left to right: the days with a value and words.
    int accessibleBarCount() const { return int(m_accessibleDays.size()); }
    BarText accessibleBar(int bar) const;
    // Where that bar is drawn, in the chart's coordinates.
    QRectF barRect(int bar) const;
    // The accessible element of that bar; the chart owns it.
    QAccessibleInterface *barInterface(int bar) const;

    // About `wanted` evenly spaced positions of `count` days, the first always among them.
    static std::vector<int> spacedPositions(int count, int wanted);
    // Round tick values from 0 to at least `top`.
    static std::vector<double> ticks(double top);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // The plot's frame as drawn: where the bars stand and the value at its top.
    struct Frame {
        QRectF area;
        QRectF plot;
        std::vector<double> marks;
        double ceiling = 1;
        int yLabelWidth = 0;
        qreal slot = 0;
    };
    Frame frame() const;
    void forgetBarInterfaces();

    Style m_style;
    int m_plotHeight;
    QStringList m_labels;
    std::vector<Series> m_series;
    std::vector<bool> m_faded;
    std::vector<int> m_labelled;
    std::vector<BarText> m_texts;
    std::vector<int> m_accessibleDays;
    mutable std::vector<unsigned> m_barInterfaces;
};

} // namespace Orvane
