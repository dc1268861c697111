#pragma once

#include <QDateTime>
#include <QString>
#include <QTimeZone>

#include <array>
#include <optional>

namespace Orvane {

// The reporting period of the analytics screens: the last 7 or the last 30 days, ending
// yesterday, as the start and end dates the engine's analytics tools take.
class DateRange final {
public:
    enum Value { Week, Month };

    struct Bounds {
        QString start;
        QString end;
        bool operator==(const Bounds &) const = default;
    };

    constexpr DateRange(Value value) : m_value(value) {}
    constexpr operator Value() const { return m_value; }

    static const std::array<DateRange, 2> &allCases();
    // The title, exactly ("Last 7 days"); none for any other text.
    static std::optional<DateRange> fromRawValue(const QString &rawValue);

    // The title.
    QString rawValue() const;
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
