/*
 * Lists the three listing fields and converts them to and from their text. Parsing searches
 * allCases() and compares with rawValue(), so a field must be in both to be read back.
 */
#include "Tracking/ListingText.h"

namespace Orvane {

const std::array<ListingField, 3> &ListingField::allCases()
{
    static const std::array<ListingField, 3> cases{Title, Subtitle, Keywords};
    return cases;
}

// The match is exact: "Title" is found, "title" gives none.
std::optional<ListingField> ListingField::fromRawValue(const QString &rawValue)
{
    for (ListingField field : allCases()) {
        if (field.rawValue() == rawValue)
            return field;
    }
    return std::nullopt;
}

QString ListingField::rawValue() const
{
    switch (m_value) {
    case Title:
        return QStringLiteral("Title");
    case Subtitle:
        return QStringLiteral("Subtitle");
    case Keywords:
        return QStringLiteral("Keywords");
    }
    return {};
}

} // namespace Orvane
