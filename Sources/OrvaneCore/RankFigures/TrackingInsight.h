#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace Orvane {

// One line of the tracking tab's insights: a big climb (with the listing field changed in the
// week before it), a keyword the listing lacks, or a big drop. A list holds each keyword at
// most once per kind, which its id says.
struct TrackingInsight {
    enum class Kind { BigMove, Missing, Drop };

    Kind kind = Kind::BigMove;
    QString keyword;
    // Places gained (BigMove, 3 or more) or lost as a positive number (Drop, 5 or more); 0 for
    // Missing.
    std::int64_t spots = 0;
    // BigMove only: the label of the listing field changed in the week before.
    std::optional<QString> after;

    bool operator==(const TrackingInsight &) const = default;

    static TrackingInsight bigMove(QString keyword, std::int64_t spots, std::optional<QString> after);
    static TrackingInsight missing(QString keyword);
    static TrackingInsight drop(QString keyword, std::int64_t spots);

    // "up|", "missing|" or "down|", then the keyword.
    QString id() const;
};

} // namespace Orvane
