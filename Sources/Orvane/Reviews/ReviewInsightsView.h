#pragma once

#include "Reviews/ReviewInsights.h"
#include "Support/JSONValue.h"

#include <QWidget>

#include <functional>
#include <vector>

class QLabel;

namespace Orvane {

class MetricCard;
class NoticeBanner;

// The Insights tab without AI: the sample-size notice, the shares, the top complaint themes
// with a quote each, the rating of each version and the reviews that ask for something. Built
// from its inputs alone; "Read" opens the explorer on a theme's word.
class ReviewInsightsView final : public QWidget {
    Q_OBJECT

public:
    using Search = std::function<void(const QString &term)>;

    ReviewInsightsView(std::vector<ReviewsAPI::StoreReview> reviews, JSONValue themes, Search search,
                       QWidget *parent = nullptr);

    NoticeBanner *notice() const { return m_notice; }
    const std::vector<MetricCard *> &metrics() const { return m_metrics; }
    // Theme keys in the order shown.
    const QStringList &complaintKeys() const { return m_keys; }
    const std::vector<QLabel *> &quotes() const { return m_quotes; }
    void read(const QString &key) const;

private:
    Search m_search;
    NoticeBanner *m_notice = nullptr;
    std::vector<MetricCard *> m_metrics;
    QStringList m_keys;
    std::vector<QLabel *> m_quotes;
};

} // namespace Orvane
