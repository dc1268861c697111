#pragma once

#include "EngineAPI/TrackedKeyword.h"
#include "RankFigures/ListingText.h"
#include "RankFigures/TrackingInsight.h"
#include "RankFigures/TrackingMetrics.h"

#include <QDateTime>
#include <QList>

#include <optional>

namespace Orvane::TrackingMetrics {

// The insights panel's lines: climbs of 3 or more places (largest first, each naming the
// latest listing change of the week before `now`), keywords the listing lacks, then drops of
// 5 or more (largest first); cut to `limit`. Each move is measured from the keyword's own
// latest check; without a listing there are no missing lines.
QList<TrackingInsight> insights(const QList<TrackedKeyword> &keywords,
                                const std::optional<ListingText> &listing,
                                const QList<ListingChange> &changes, const QDateTime &now,
                                qsizetype limit);
// The same, given the keywords' weekChanges.
QList<TrackingInsight> insights(const QList<TrackedKeyword> &keywords, const WeekChanges &moves,
                                const std::optional<ListingText> &listing,
                                const QList<ListingChange> &changes, const QDateTime &now,
                                qsizetype limit);

} // namespace Orvane::TrackingMetrics
