#pragma once

#include "Kit/Icons.h"
#include "Kit/Theme.h"
#include "RankFigures/TrackingInsight.h"

#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace Orvane {

// The "Insights" panel beside the rank chart: a heading and one card per insight. Only the
// card of a keyword missing from the listing acts: it opens the Listing tab.
class TrackingInsightsPanel final : public QWidget {
    Q_OBJECT

public:
    static constexpr int width = 300;

    struct Look {
        Icon icon;
        ColorPair tint;
        QString text;
        bool operator==(const Look &) const = default;
    };
    // "'photo editor' jumped 4 spots after your keyword field change." and the others.
    static QString sentence(const TrackingInsight &insight);
    static Look look(const TrackingInsight &insight);

    explicit TrackingInsightsPanel(QWidget *parent = nullptr);

    void setInsights(const QList<TrackingInsight> &insights);
    const QList<TrackingInsight> &insights() const { return m_insights; }
    void setOnOpenListing(std::function<void()> action) { m_openListing = std::move(action); }
    // The cards in order.
    QList<QWidget *> cards() const { return m_cards; }

private:
    QList<TrackingInsight> m_insights;
    QVBoxLayout *m_column;
    QList<QWidget *> m_cards;
    std::function<void()> m_openListing;
};

} // namespace Orvane
