#pragma once

#include "Rules/ConversionAnalytics.h"

#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class QTableWidget;

namespace Orvane {

class DailyChart;
class EmptyState;
class HSegmented;
class MetricCard;
class NoticeBanner;
class Panel;
class ThemedLabel;

// One conversion answer drawn as it came: four headline figures, the report coverage, the
// daily chart with its metric picker, the breakdown table, the reports that failed to import
// and the definitions. It computes no figure of its own; its only state is the chart's metric.
// Built once; setData() updates it in place.
class ConversionContent final : public QWidget {
    Q_OBJECT

public:
    explicit ConversionContent(QWidget *parent = nullptr);

    void setData(const ConversionAnalytics &data, const QString &by);
    const std::optional<ConversionAnalytics> &data() const { return m_data; }

    const QString &chartMetric() const { return m_metric; }
    void setChartMetric(const QString &metric);
    // The chosen metric's value: "downloads" total downloads, "impressions", "ratio" the
    // download-to-view percentage, anything else page views.
    static std::optional<double> chartValue(const ConversionMetrics &metrics, const QString &metric);
    // 30 a row and 40 for the header, within 140 and 360.
    static int tableHeight(int groups);

    MetricCard *card(int index) const { return m_cards[index]; }
    // The empty state shown, if any.
    EmptyState *emptyState() const;
    QLabel *coverageText() const;
    QLabel *syncedText() const;
    DailyChart *chart() const { return m_chart; }
    Panel *breakdownPanel() const { return m_breakdownPanel; }
    QTableWidget *table() const { return m_table; }
    NoticeBanner *importNotice() const { return m_importNotice; }
    QStringList importErrors() const;
    QWidget *definitions() const { return m_definitions; }

private:
    void renderChart();

    std::optional<ConversionAnalytics> m_data;
    QString m_by;
    QString m_metric = QStringLiteral("views");
    MetricCard *m_cards[4] = {};
    EmptyState *m_empty = nullptr;
    EmptyState *m_setupEmpty = nullptr;
    QWidget *m_coverage = nullptr;
    ThemedLabel *m_coverageText = nullptr;
    ThemedLabel *m_synced = nullptr;
    Panel *m_chartPanel = nullptr;
    HSegmented *m_metricPicker = nullptr;
    DailyChart *m_chart = nullptr;
    Panel *m_breakdownPanel = nullptr;
    QTableWidget *m_table = nullptr;
    NoticeBanner *m_importNotice = nullptr;
    QWidget *m_importErrors = nullptr;
    QWidget *m_definitions = nullptr;
    QWidget *m_limitations = nullptr;
};

// The period-over-period signal: page views held (within 5 % either way) while first-time
// downloads fell by 5 % or more, both periods fully covered. Shows nothing otherwise.
class ObservationPanel final : public QWidget {
    Q_OBJECT

public:
    struct Inputs {
        ConversionAnalytics current;
        ConversionAnalytics previous;
        QString currentEnd;
        QString previousStart;
        QString previousEnd;
    };

    explicit ObservationPanel(QWidget *parent = nullptr);

    // Whether the two answers show the signal.
    static bool shows(const ConversionAnalytics &current, const ConversionAnalytics &previous);
    static QString supportingNumbers(const Inputs &inputs);

    // None, or inputs without the signal, hide it.
    void setInputs(const std::optional<Inputs> &inputs);
    QLabel *numbers() const;

signals:
    void optimizeRequested();
    void localizeRequested();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ThemedLabel *m_numbers = nullptr;
};

} // namespace Orvane
