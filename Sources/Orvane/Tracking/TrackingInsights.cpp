/*
 * Builds the insight lines from each keyword's move over the week, the listing's words and the
 * dated listing changes. Control enters through either overload: the first works out the moves and
 * hands them on, the second does the sorting into climbs, missing keywords and drops. The second
 * goes back to the first when the moves don't fit the keywords, so the pair relies on weekChanges
 * giving one entry per keyword. No state is kept between calls.
 */
#include "Tracking/TrackingInsights.h"

#include <algorithm>
#include <vector>

namespace Orvane::TrackingMetrics {

namespace {

struct Move {
    QString keyword;
    std::int64_t spots = 0;
};

void sortBySpots(std::vector<Move> &moves)
{
    // Stable, so keywords with equal moves keep the order they have in the list.
    std::stable_sort(moves.begin(), moves.end(),
                     [](const Move &a, const Move &b) { return a.spots > b.spots; });
}

} // namespace

QList<TrackingInsight> insights(const QList<TrackedKeyword> &keywords,
                                const std::optional<ListingText> &listing,
                                const QList<ListingChange> &changes, const QDateTime &now,
                                qsizetype limit)
{
    return insights(keywords, weekChanges(keywords), listing, changes, now, limit);
}

QList<TrackingInsight> insights(const QList<TrackedKeyword> &keywords, const WeekChanges &moves,
                                const std::optional<ListingText> &listing,
                                const QList<ListingChange> &changes, const QDateTime &now,
                                qsizetype limit)
{
    // Moves are matched to keywords by index, so a list of another length is dropped and measured
    // afresh.
    if (moves.size() != std::size_t(keywords.size()))
        return insights(keywords, listing, changes, now, limit);
    QList<TrackingInsight> lines;
    if (limit <= 0)
        return lines;

    const QDateTime weekStart = now.addMSecs(-std::int64_t(week * 1000));
    const ListingChange *latest = nullptr;
    for (const ListingChange &change : changes) {
        // Both ends of the week count. Of changes with the same date, the first in the list stays
        // the latest.
        if (change.date < weekStart || change.date > now)
            continue;
        if (!latest || change.date > latest->date)
            latest = &change;
    }
    // Only the first changed field names the change.
    std::optional<QString> after;
    if (latest && !latest->fields.isEmpty())
        after = changeLabel(latest->fields.front());

    std::vector<Move> climbs;
    std::vector<Move> drops;
    for (qsizetype k = 0; k < keywords.size(); ++k) {
        if (const std::optional<std::int64_t> move = moves[std::size_t(k)]) {
            // A move of 3 is a climb and one of -5 is a drop stored as 5; anything from -4 to 2
            // gives no line.
            if (*move >= 3)
                climbs.push_back({keywords[k].keyword, *move});
            else if (*move <= -5)
                drops.push_back({keywords[k].keyword, -*move});
        }
    }
    // The climbs come first and the list is cut at `limit`: only that many keywords missing from
    // the listing can show, the first ones in list order, so the search for them (splitting
    // every keyword into words) stops there.
    QList<TrackingInsight> missing;
    // The cast keeps the subtraction signed: 5 climbs at a limit of 3 give -2 and the search is
    // skipped.
    const qsizetype missingShown = limit - qsizetype(climbs.size());
    if (listing && missingShown > 0) {
        const ListingWords listingWords(*listing);
        for (qsizetype k = 0; k < keywords.size() && missing.size() < missingShown; ++k) {
            const std::optional<ListingCoverage> coverage = listingWords.coverage(keywords[k].keyword);
            if (coverage && coverage->kind == ListingCoverage::Kind::NotFound)
                missing.append(TrackingInsight::missing(keywords[k].keyword));
        }
    }
    sortBySpots(climbs);
    sortBySpots(drops);

    for (const Move &climb : climbs)
        lines.append(TrackingInsight::bigMove(climb.keyword, climb.spots, after));
    lines.append(missing);
    for (const Move &drop : drops)
        lines.append(TrackingInsight::drop(drop.keyword, drop.spots));
    // The cut takes lines from the end, so the smallest drops go first. With a limit of 4, 2
    // climbs, 1 missing keyword and 3 drops, just the largest drop is left.
    if (lines.size() > limit)
        lines.resize(limit);
    return lines;
}

} // namespace Orvane::TrackingMetrics
