/*
 * Decides which tracked keywords a filter keeps and counts them for all five filters. Position
 * filters read the latest position, movement filters the seven-day change. counts walks the list
 * once and does not call keeps, so a changed rule has to be changed in both.
 */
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
    // The change is worked out only for the two filters that read it.
    const bool byChange = m_value == MovingUp || m_value == Dropped;
    return keeps(keyword, byChange ? keyword.change7d() : std::nullopt);
}

bool TrackingFilter::keeps(const TrackedKeyword &keyword, std::optional<std::int64_t> change) const
{
    switch (m_value) {
    case All:
        return true;
    case Top10:
        if (const std::optional<std::int64_t> latest = keyword.points.latestPosition())
            return *latest <= 10;
        return false;
    case MovingUp:
        return change && *change > 0;
    case Dropped:
        return change && *change < 0;
    case NotRanking:
        return !keyword.points.latestPosition();
    }
    return false;
}

std::array<qsizetype, 5> TrackingFilter::counts(const QList<TrackedKeyword> &keywords)
{
    return counts(keywords, weekChanges(keywords));
}

std::array<qsizetype, 5> TrackingFilter::counts(const QList<TrackedKeyword> &keywords, const WeekChanges &changes)
{
    // Changes are matched to keywords by index, so a list of another length is discarded and the
    // changes are worked out afresh.
    if (changes.size() != std::size_t(keywords.size()))
        return counts(keywords);
    std::array<qsizetype, 5> counts{};
    for (qsizetype k = 0; k < keywords.size(); ++k) {
        const TrackedKeyword &keyword = keywords[k];
        const std::optional<std::int64_t> latest = keyword.points.latestPosition();
        // Without a latest position a keyword counts only under All and NotRanking. One at
        // position 8 with a change of 3 counts under All, Top10 and MovingUp.
        const std::optional<std::int64_t> change = latest ? changes[std::size_t(k)] : std::nullopt;
        ++counts[All];
        counts[Top10] += latest && *latest <= 10;
        counts[MovingUp] += change && *change > 0;
        counts[Dropped] += change && *change < 0;
        counts[NotRanking] += !latest;
    }
    return counts;
}

} // namespace Orvane
