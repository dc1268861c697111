#include "Tracking/TrackingFilter.h"

namespace Orvane {

QString TrackingFilter::title() const
{
    switch (m_value) {
    case All:
        return QStringLiteral("All");
    case Top10:
        return QStringLiteral("Top 10");
    case MovingUp:
        return QStringLiteral("Moving up");
    case Dropped:
        return QStringLiteral("Dropped");
    case NotRanking:
        return QStringLiteral("Not ranking");
    }
    return {};
}

bool TrackingFilter::keeps(const TrackedKeyword &keyword) const
{
    switch (m_value) {
    case All:
        return true;
    case Top10:
        return !keyword.points.isEmpty() && keyword.points.back().position
               && *keyword.points.back().position <= 10;
    case MovingUp: {
        const std::optional<std::int64_t> change = keyword.change7d();
        return change && *change > 0;
    }
    case Dropped: {
        const std::optional<std::int64_t> change = keyword.change7d();
        return change && *change < 0;
    }
    case NotRanking:
        return keyword.points.isEmpty() || !keyword.points.back().position;
    }
    return false;
}

std::array<qsizetype, 5> TrackingFilter::counts(const QList<TrackedKeyword> &keywords)
{
    std::array<qsizetype, 5> counts{};
    for (const TrackedKeyword &keyword : keywords) {
        const std::optional<std::int64_t> latest =
            keyword.points.isEmpty() ? std::nullopt : keyword.points.back().position;
        const std::optional<std::int64_t> change = latest ? keyword.change7d() : std::nullopt;
        ++counts[All];
        counts[Top10] += latest && *latest <= 10;
        counts[MovingUp] += change && *change > 0;
        counts[Dropped] += change && *change < 0;
        counts[NotRanking] += !latest;
    }
    return counts;
}

} // namespace Orvane
