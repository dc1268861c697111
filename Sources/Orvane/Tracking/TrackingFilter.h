#pragma once

#include "EngineAPI/TrackedKeyword.h"
#include "Support/EnumTable.h"

#include <QList>
#include <QString>

#include <array>
#include <optional>

namespace Orvane {

// The filter chips above the keyword table, in chip order. The table keeps a row with the same
// predicate the chip counts with.
class TrackingFilter final : public RawEnum<TrackingFilter> {
public:
    enum Value { All, Top10, MovingUp, Dropped, NotRanking };
    static constexpr auto rawValues = enumTable<Value>({{All, "all"},
                                                        {Top10, "top10"},
                                                        {MovingUp, "movingUp"},
                                                        {Dropped, "dropped"},
                                                        {NotRanking, "notRanking"}});

    constexpr TrackingFilter(Value value) : m_value(value) {}
    constexpr operator Value() const { return m_value; }

    // "All", "Top 10", "Moving up", "Dropped", "Not ranking".
    QString title() const;

    bool keeps(const TrackedKeyword &keyword) const;
    // The same, given the keyword's change7d.
    bool keeps(const TrackedKeyword &keyword, std::optional<std::int64_t> change7d) const;
    // The number of keywords each filter keeps, indexed by filter.
    static std::array<qsizetype, 5> counts(const QList<TrackedKeyword> &keywords);
    // The same, given the keywords' weekChanges.
    static std::array<qsizetype, 5> counts(const QList<TrackedKeyword> &keywords, const WeekChanges &changes);

private:
    Value m_value;
};

} // namespace Orvane
