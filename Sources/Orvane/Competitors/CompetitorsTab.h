#pragma once

#include "Support/EnumTable.h"

#include <QList>
#include <QString>

#include <optional>

namespace Orvane {

// The tabs of the competitors page, stored under "competitorsTab" by raw value. "Changes" is
// still a valid stored value (it shows the watch list) but not offered in the tab row.
class CompetitorsTab final : public RawEnum<CompetitorsTab> {
public:
    enum Value { Watchlist, Compare, Changes, Overlap };
    static constexpr auto rawValues = enumTable<Value>({{Watchlist, "Watchlist"},
                                                        {Compare, "Compare"},
                                                        {Changes, "Changes"},
                                                        {Overlap, "Keyword Overlap"}});

    constexpr CompetitorsTab(Value value) : m_value(value) {}
    constexpr operator Value() const { return m_value; }

    static const QList<CompetitorsTab> &offered();
    // A text that is no raw value reads as the watch list.
    static CompetitorsTab fromStored(const std::optional<QString> &raw);

    QString title() const;

private:
    Value m_value;
};

} // namespace Orvane
