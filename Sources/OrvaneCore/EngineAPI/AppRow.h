#pragma once

#include "Support/JSONValue.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>

namespace Orvane {

// Any App Store app as one row of a table (search results, charts, competitors), read from an
// engine result object.
struct AppRow {
    std::int64_t id = 0;
    // Rank in the chart or result list the row came from.
    std::optional<std::int64_t> position;
    QString name;
    std::optional<QString> subtitle;
    QString developer;
    QString category;
    std::optional<double> rating;
    std::optional<double> ratingCount;
    std::optional<double> price;
    std::optional<QString> currency;
    std::optional<bool> free;
    std::optional<QString> version;
    std::optional<QDateTime> lastUpdated;
    std::optional<double> daysSinceUpdate;
    std::optional<double> languages;
    std::optional<double> sizeMB;
    std::optional<QString> url;
    std::optional<QString> icon;

    bool operator==(const AppRow &) const = default;

    // None when no id can be read. For the id, position and icon the first key decides when
    // it is present at all, even when its value is unreadable.
    static std::optional<AppRow> fromJSON(const JSONValue &json);

    // Sort keys that give every row a value, so rows without the data sort together.
    double sortRatings() const { return ratingCount.value_or(-1); }
    double sortRating() const { return rating.value_or(-1); }
    double sortPrice() const;
    // The distant past (1 January of year 1) without a date.
    QDateTime sortUpdated() const;
    std::int64_t sortPosition() const;
};

} // namespace Orvane
