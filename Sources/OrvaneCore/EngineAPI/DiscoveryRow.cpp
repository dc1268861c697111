/*
 * Turns a keyword-discovery answer into typed rows: decodeAll walks the "results" array and hands
 * each element to decode, which alone decides whether it becomes a row.
 */
#include "EngineAPI/DiscoveryRow.h"

namespace Orvane {

std::optional<DiscoveryRow> DiscoveryRow::decode(const JSONValue &idea)
{
    // A number is no keyword, even though it reads as text.
    const JSONValue keyword = idea["keyword"];
    if (!keyword.isString())
        return std::nullopt;
    DiscoveryRow row;
    row.keyword = *keyword.string();
    row.score = idea["score"].intOr(0);
    row.mentions = idea["competitor_mentions"].intOr(0);
    row.found = idea["competitors_found"].intOr(0);
    // Both positions stay optional, so an absent one is not mistaken for position 0, unlike the
    // counts above.
    row.bestPosition = idea["best_competitor_position"].intValue();
    row.ownPosition = idea["own_position"].intValue();
    return row;
}

QList<DiscoveryRow> DiscoveryRow::decodeAll(const JSONValue &answer)
{
    QList<DiscoveryRow> rows;
    for (const JSONValue &idea : answer["results"].arrayValue()) {
        if (std::optional<DiscoveryRow> row = decode(idea))
            rows.append(std::move(*row));
    }
    return rows;
}

} // namespace Orvane
