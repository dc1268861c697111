#pragma once

#include "Rules/PaywallAnalytics.h"

#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

class QLabel;
class QTableWidget;

namespace Orvane {

class DailyChart;
class EmptyState;
class MetricCard;
class NoticeBanner;

// One paywall answer drawn as it came: notices on its data, three headline figures with their
// change, the previous period, the daily users and conversion charts, the breakdown and its
// sources. It computes nothing of its own. Built once; setData() updates it in place.
class PaywallsContent final : public QWidget {
    Q_OBJECT

public:
    explicit PaywallsContent(QWidget *parent = nullptr);

    void setData(const PaywallAnalytics &data);
    const std::optional<PaywallAnalytics> &data() const { return m_data; }

    // "1200", or "Unavailable".
    static QString users(std::optional<double> value);
    // "7.00%", or "Unavailable".
    static QString rate(std::optional<double> value);
    // "+12.3% vs previous", or "Comparison unavailable".
    static QString change(std::optional<double> value);
    // "+1.50 percentage points", or "Comparison unavailable".
    static QString rateChange(std::optional<double> value);
    // The day positions labelled on both charts: every max(1, n / 6)-th.
    static std::vector<int> axisPositions(int days);
    // 30 a row and 40 for the header, at most 420.
    static int tableHeight(int groups);

    NoticeBanner *sampleNotice() const { return m_sample; }
    NoticeBanner *statusNotice() const { return m_status; }
    NoticeBanner *periodNotice() const { return m_period; }
    MetricCard *card(int index) const { return m_cards[index]; }
    QLabel *previousLine() const;
    // The empty notice shown, if any.
    EmptyState *emptyNotice() const;
    DailyChart *usersChart() const { return m_users; }
    DailyChart *rateChart() const { return m_rate; }
    QTableWidget *table() const { return m_table; }
    QLabel *truncation() const;
    QLabel *sourceLine() const;

private:
    std::optional<PaywallAnalytics> m_data;
    NoticeBanner *m_sample = nullptr;
    NoticeBanner *m_status = nullptr;
    NoticeBanner *m_period = nullptr;
    MetricCard *m_cards[3] = {};
    QLabel *m_previous = nullptr;
    EmptyState *m_noUsers = nullptr;
    EmptyState *m_unavailable = nullptr;
    DailyChart *m_users = nullptr;
    DailyChart *m_rate = nullptr;
    QWidget *m_breakdown = nullptr;
    QTableWidget *m_table = nullptr;
    QLabel *m_truncated = nullptr;
    QLabel *m_source = nullptr;
    QWidget *m_limitations = nullptr;
};

} // namespace Orvane
