#pragma once

#include "EngineAPI/TrackedKeyword.h"

#include <QList>
#include <QString>

#include <array>
#include <optional>

namespace Orvane {

// The filter chips above the keyword table, in chip order. The table keeps a row with the same
// predicate the chip counts with.
class TrackingFilter final {
public:
    enum Value { All, Top10, MovingUp, Dropped, NotRanking };

    constexpr TrackingFilter(Value value) : m_value(value) {}
    constexpr operator Value() const { return m_value; }

    static const std::array<TrackingFilter, 5> &allCases();
    // Exactly one of the five raw values.
    static std::optional<TrackingFilter> fromRawValue(const QString &rawValue);
    // "all", "top10", "movingUp", "dropped", "notRanking".
    QString rawValue() const;
    // "All", "Top 10", "Moving up", "Dropped", "Not ranking".
    QString title() const;

    bool keeps(const TrackedKeyword &keyword) const;
    // The number of keywords each filter keeps, indexed by filter.
    static std::array<qsizetype, 5> counts(const QList<TrackedKeyword> &keywords);

private:
    Value m_value;
};

} // namespace Orvane
