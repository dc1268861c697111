/*
 * Reads a search volume from JSON and derives a tracked keyword's id, movement and sort values
 * from its points and volume.
 */
#include "State/Models/TrackedKeyword.h"

#include <limits>

namespace Orvane {

std::optional<KeywordVolume> KeywordVolume::fromJSON(const std::optional<JSONValue> &json)
{
    if (!json)
        return std::nullopt;
    // The band is required: without a text there is no volume at all, while the other fields have
    // fallbacks.
    const std::optional<QString> band = (*json)["band"].string();
    if (!band)
        return std::nullopt;
    std::optional<std::int64_t> score = (*json)["score"].intValue();
    if (!score)
        score = (*json)["volume_score"].intValue();
    return KeywordVolume{score, *band,
                         (*json)["confidence"].string().value_or(QStringLiteral("low")),
                         (*json)["explanation"].string().value_or(QString())};
}

QString TrackedKeyword::id() const
{
    return keyword + QLatin1Char('|') + country + QLatin1Char('|') + QString::number(appID);
}

std::optional<std::int64_t> TrackedKeyword::change() const
{
    if (points.size() < 2)
        return std::nullopt;
    const std::optional<std::int64_t> previous = points[points.size() - 2].position;
    const std::optional<std::int64_t> latest = points.back().position;
    if (!previous || !latest)
        return std::nullopt;
    // Positive when the position number fell: from 12 to 8 gives 4, from 8 to 12 gives -4.
    return *previous - *latest;
}

std::int64_t TrackedKeyword::sortPosition() const
{
    if (points.isEmpty())
        return std::numeric_limits<std::int64_t>::max();
    // A last point without a position sorts like a keyword without points, behind real positions
    // in ascending order.
    return points.back().position.value_or(std::numeric_limits<std::int64_t>::max());
}

std::int64_t TrackedKeyword::sortVolume() const
{
    // Below a score of 0, so unknown volume stays apart from none.
    if (!volume)
        return -1;
    return volume->score.value_or(-1);
}

} // namespace Orvane
