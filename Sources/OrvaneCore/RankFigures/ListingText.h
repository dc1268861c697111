#pragma once

#include "Support/EnumTable.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace Orvane {

// Where a keyword's words were found in the app's own listing, in the order fields are examined.
class ListingField final : public RawEnum<ListingField> {
public:
    enum Value { Title, Subtitle, Keywords };
    // What the user reads, matched exactly.
    static constexpr auto rawValues =
        enumTable<Value>({{Title, "Title"}, {Subtitle, "Subtitle"}, {Keywords, "Keywords"}});

    constexpr ListingField(Value value) : m_value(value) {}
    constexpr operator Value() const { return m_value; }

private:
    Value m_value;
};

// The text of the app's own live listing; a field is absent while unknown.
struct ListingText {
    std::optional<QString> title;
    std::optional<QString> subtitle;
    // The keyword field as stored: comma-separated terms.
    std::optional<QString> keywords;

    bool operator==(const ListingText &) const = default;
};

// One recorded listing version that changed fields: a marker on the rank chart and the cause
// the insights name for a climb.
struct ListingChange {
    QDateTime date;
    // The engine's names of the changed fields ("name", "keywords", ...), in its order; never
    // empty.
    QStringList fields;

    bool operator==(const ListingChange &) const = default;
};

} // namespace Orvane
