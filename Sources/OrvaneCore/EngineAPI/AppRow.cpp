#include "EngineAPI/AppRow.h"

#include "Support/Format.h"

#include <limits>

namespace Orvane {

namespace {

// The first key when it is there at all, else the second.
JSONValue presentKeyWins(const JSONValue &json, const char *first, const char *second)
{
    if (std::optional<JSONValue> member = json.find(QString::fromLatin1(first)))
        return *member;
    return json[second];
}

} // namespace

std::optional<AppRow> AppRow::fromJSON(const JSONValue &json)
{
    const std::optional<std::int64_t> id = presentKeyWins(json, "app_id", "id").intValue();
    if (!id)
        return std::nullopt;
    AppRow row;
    row.id = *id;
    row.position = presentKeyWins(json, "position", "chart_position").intValue();
    // A row without a readable name is labelled by its id: 42 gives "App 42".
    row.name = json["name"].string().value_or(QStringLiteral("App ") + QString::number(*id));
    row.subtitle = json["subtitle"].string();
    row.developer = json["developer"].string().value_or(Format::missing());
    row.category = json["category"].string().value_or(Format::missing());
    row.rating = json["rating"].doubleValue();
    row.ratingCount = json["rating_count"].doubleValue();
    row.price = json["price"].doubleValue();
    row.currency = json["currency"].string();
    row.free = json["free"].boolValue();
    row.version = json["version"].string();
    row.lastUpdated = Format::date(json["last_updated"].string());
    row.daysSinceUpdate = json["days_since_update"].doubleValue();
    row.languages = json["languages_count"].doubleValue();
    row.sizeMB = json["size_mb"].doubleValue();
    row.url = json["url"].string();
    row.icon = presentKeyWins(json, "icon_small", "icon").string();
    return row;
}

double AppRow::sortPrice() const
{
    // None does not equal true, so only a stated free app sorts as 0. An unknown price sorts at
    // -1, below the free ones.
    if (free == true)
        return 0;
    return price.value_or(-1);
}

QDateTime AppRow::sortUpdated() const
{
    if (lastUpdated)
        return *lastUpdated;
    return QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC);
}

std::int64_t AppRow::sortPosition() const
{
    // The largest value puts rows without a position after the ranked ones in ascending order.
    return position.value_or(std::numeric_limits<std::int64_t>::max());
}

} // namespace Orvane
