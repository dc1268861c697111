/*
 * Gives each screen its title and reads the requested screen out of a tool's JSON result. The
 * titles are found by enumeration value, so a new screen needs its title at the same position. The
 * array takes its size from rawValues, and a list that is too short still compiles, with null
 * pointers at its end.
 */
#include "AI/ChatControlFeature.h"

#include "Support/JSONValue.h"

#include <utility>

namespace Orvane {

namespace {

// In the order of the enumeration.
constexpr std::array<const char *, ChatControlFeature::rawValues.size()> titles = {
    "Overview",
    "Scheduled Tasks",
    "App Research",
    "Keywords & ASO",
    "Competitors",
    "Reviews",
    "Opportunities",
    "Analytics",
    "Apple Ads",
    "Integrations",
    "Settings",
    "Your Apps",
    "Release & App Review",
    "Conversion & Analytics Reports",
    "Review Changes",
    "AI Keys & Models",
    "AI Clients (MCP)",
    "Connect App Store Connect",
    "Connect Apple Ads",
    "Connect RevenueCat",
    "Connect Superwall",
    "Paywalls",
};

} // namespace

std::optional<ChatControlFeature> ChatControlFeature::fromToolResult(const QString &resultText)
{
    JSONValue result;
    try {
        result = JSONValue::parse(resultText);
    } catch (const JSONParseError &) {
        return std::nullopt;
    }
    const std::optional<JSONValue> controls = result.find(QStringLiteral("app_controls"));
    if (!controls)
        return std::nullopt;
    const std::optional<JSONValue> feature = controls->find(QStringLiteral("feature"));
    if (!feature)
        return std::nullopt;
    const std::optional<QString> name = feature->string();
    if (!name)
        return std::nullopt;
    // A name outside the table gives none, like every earlier mismatch; "Keywords" with a capital
    // is not "keywords".
    return fromRawValue(*name);
}

QString ChatControlFeature::title() const
{
    // The value is the index: AI is 15, which selects "AI Keys & Models".
    return QString::fromUtf8(titles[size_t(m_value)]);
}

} // namespace Orvane
