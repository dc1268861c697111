/*
 * Holds a fixed table of storefronts and answers questions about country codes. The table is built
 * on the first call to all(), and name() searches it by upper-cased code. flag() computes its
 * result from the code alone, so it also works for countries the table doesn't hold.
 */
#include "Support/Storefronts.h"

#include <QList>

namespace Orvane {

const std::vector<Storefront> &Storefronts::all()
{
    // A local static is initialised once even when threads call together, and the list is const,
    // so references to it stay valid.
    static const std::vector<Storefront> storefronts = [] {
        const char *const rows[][2] = {
            {"US", "United States"},
            {"GB", "United Kingdom"},
            {"CA", "Canada"},
            {"AU", "Australia"},
            {"DE", "Germany"},
            {"FR", "France"},
            {"ES", "Spain"},
            {"IT", "Italy"},
            {"NL", "Netherlands"},
            {"SE", "Sweden"},
            {"CH", "Switzerland"},
            {"JP", "Japan"},
            {"KR", "South Korea"},
            {"CN", "China"},
            {"TW", "Taiwan"},
            {"HK", "Hong Kong"},
            {"SG", "Singapore"},
            {"IN", "India"},
            {"ID", "Indonesia"},
            {"TH", "Thailand"},
            {"VN", "Vietnam"},
            {"PH", "Philippines"},
            {"MY", "Malaysia"},
            {"BR", "Brazil"},
            {"MX", "Mexico"},
            {"AR", "Argentina"},
            {"CL", "Chile"},
            {"CO", "Colombia"},
            {"TR", "Türkiye"},
            {"SA", "Saudi Arabia"},
            {"AE", "United Arab Emirates"},
            {"IL", "Israel"},
            {"ZA", "South Africa"},
            {"PL", "Poland"},
            {"PT", "Portugal"},
            {"DK", "Denmark"},
            {"NO", "Norway"},
            {"FI", "Finland"},
            {"IE", "Ireland"},
            {"AT", "Austria"},
            {"BE", "Belgium"},
            {"NZ", "New Zealand"},
        };
        std::vector<Storefront> list;
        list.reserve(std::size(rows));
        // Decoded as UTF-8 because "Türkiye" is not plain ASCII.
        for (const auto &row : rows)
            list.push_back({QString::fromUtf8(row[0]), QString::fromUtf8(row[1])});
        return list;
    }();
    return storefronts;
}

// Case is ignored: "gb" finds "United Kingdom", while an unlisted "xx" comes back as "XX".
QString Storefronts::name(const QString &code)
{
    const QString upper = code.toUpper();
    for (const Storefront &storefront : all()) {
        if (storefront.id == upper)
            return storefront.name;
    }
    return upper;
}

// "us" becomes U+0055 and U+0053, which shift to U+1F1FA and U+1F1F8. An empty code gives an empty
// text.
QString Storefronts::flag(const QString &code)
{
    // "A" (U+0041) + 0x1F1A5 is REGIONAL INDICATOR SYMBOL LETTER A (U+1F1E6).
    constexpr char32_t offset = 0x1F1A5;
    constexpr char32_t lastScalar = 0x10FFFF;
    QString result;
    for (const char32_t scalar : code.toUpper().toUcs4()) {
        // A sum past U+10FFFF is no Unicode scalar, so that character is dropped.
        if (scalar + offset <= lastScalar) {
            const char32_t shifted = scalar + offset;
            result += QString::fromUcs4(&shifted, 1);
        }
    }
    return result;
}

} // namespace Orvane
