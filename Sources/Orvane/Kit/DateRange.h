#pragma once

#include "Support/EnumTable.h"

#include <QDateTime>
#include <QString>
#include <QTimeZone>

#include <array>
#include <optional>

namespace Orvane {

// The reporting period of the analytics screens: the last 7 or the last 30 days, ending
// yesterday, as the start and end dates the engine's analytics tools take.
class DateRange final : public RawEnum<DateRange> {
public:
    enum Value { Week, Month };
    // The raw value is the title, matched exactly ("Last 7 days").
    static constexpr auto rawValues =
        enumTable<Value>({{Week, "Last 7 days"}, {Month, "Last 30 days"}});

    struct Bounds {
        QString start;
        QString end;
        bool operator==(const Bounds &) const = default;
    };

    constexpr DateRange(Value value) : m_value(value) {}
    constexpr operator Value() const { return m_value; }

    QString id() const { return rawValue(); }
    int days() const { return m_value == Week ? 7 : 30; }

    // Both ends included, counted in calendar days in the user's time zone from yesterday, and
    // written as "yyyy-MM-dd" in UTC, as the tools read them.
    Bounds bounds() const;
    Bounds bounds(const QDateTime &now, const QTimeZone &zone) const;

private:
    Value m_value;
};

} // namespace Orvane
