/*
 * Builds the three kinds of insight, filling the fields a kind does not use with 0 or none, and
 * derives an id whose prefix keeps one keyword's insights of different kinds apart.
 */
#include "RankFigures/TrackingInsight.h"

namespace Orvane {

TrackingInsight TrackingInsight::bigMove(QString keyword, std::int64_t spots,
                                         std::optional<QString> after)
{
    return {Kind::BigMove, std::move(keyword), spots, std::move(after)};
}

TrackingInsight TrackingInsight::missing(QString keyword)
{
    return {Kind::Missing, std::move(keyword), 0, std::nullopt};
}

TrackingInsight TrackingInsight::drop(QString keyword, std::int64_t spots)
{
    return {Kind::Drop, std::move(keyword), spots, std::nullopt};
}

QString TrackingInsight::id() const
{
    switch (kind) {
    case Kind::BigMove:
        return QStringLiteral("up|") + keyword;
    case Kind::Missing:
        return QStringLiteral("missing|") + keyword;
    case Kind::Drop:
        return QStringLiteral("down|") + keyword;
    }
    // Reached just for a value outside the enumerators, since each named kind returns above.
    return keyword;
}

} // namespace Orvane
