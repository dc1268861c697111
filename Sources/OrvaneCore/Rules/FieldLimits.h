#pragma once

#include <QString>

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

// The App Store's limits of the product-page text fields: the one table that every rule which
// counts characters or bytes reads. Characters are Unicode scalars, as the store counts them.
namespace Orvane::FieldLimits {

enum class Unit { Characters, Bytes };

enum class Field {
    Name,
    Subtitle,
    Keywords,
    PromotionalText,
    Description,
    WhatsNew,
    SupportURL,
    MarketingURL,
    PrivacyPolicyURL,
};

struct Limit {
    Field field;
    std::string_view key;
    int max;
    std::optional<int> min; // in characters
    Unit unit;
};

inline constexpr std::array<Limit, 9> table{{
    {Field::Name, "name", 30, 2, Unit::Characters},
    {Field::Subtitle, "subtitle", 30, std::nullopt, Unit::Characters},
    {Field::Keywords, "keywords", 100, std::nullopt, Unit::Bytes},
    {Field::PromotionalText, "promotional_text", 170, std::nullopt, Unit::Characters},
    {Field::Description, "description", 4000, 10, Unit::Characters},
    {Field::WhatsNew, "whats_new", 4000, std::nullopt, Unit::Characters},
    {Field::SupportURL, "support_url", 255, std::nullopt, Unit::Characters},
    {Field::MarketingURL, "marketing_url", 255, std::nullopt, Unit::Characters},
    {Field::PrivacyPolicyURL, "privacy_policy_url", 255, std::nullopt, Unit::Characters},
}};

constexpr const Limit &of(Field field)
{
    return table[std::size_t(field)];
}
constexpr int max(Field field)
{
    return of(field).max;
}
constexpr Unit unit(Field field)
{
    return of(field).unit;
}

// The row whose key matches exactly, or none.
const Limit *find(const QString &key);

// The length of `text` as the store counts it in `unit`, untrimmed.
qsizetype measure(Unit unit, const QString &text);
inline qsizetype measure(Field field, const QString &text)
{
    return measure(unit(field), text);
}
// "characters" or "bytes".
QString unitWord(Unit unit);

} // namespace Orvane::FieldLimits
