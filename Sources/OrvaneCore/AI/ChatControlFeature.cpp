#include "AI/ChatControlFeature.h"

#include "Support/JSONValue.h"

#include <utility>

namespace Orvane {

namespace {

struct Entry {
    const char *rawValue;
    const char *title;
};

// In the order of the enumeration.
constexpr std::array<Entry, 22> entries = {{
    {"overview", "Overview"},
    {"scheduledTasks", "Scheduled Tasks"},
    {"research", "App Research"},
    {"keywords", "Keywords & ASO"},
    {"competitors", "Competitors"},
    {"reviews", "Reviews"},
    {"opportunities", "Opportunities"},
    {"analytics", "Analytics"},
    {"ads", "Apple Ads"},
    {"integrations", "Integrations"},
    {"settings", "Settings"},
    {"apps", "Your Apps"},
    {"release", "Release & App Review"},
    {"conversion", "Conversion & Analytics Reports"},
    {"changes", "Review Changes"},
    {"ai", "AI Keys & Models"},
    {"ai_clients", "AI Clients (MCP)"},
    {"asc", "Connect App Store Connect"},
    {"apple_ads", "Connect Apple Ads"},
    {"revenuecat", "Connect RevenueCat"},
    {"superwall", "Connect Superwall"},
    {"paywalls", "Paywalls"},
}};

} // namespace

const std::array<ChatControlFeature, 22> &ChatControlFeature::allCases()
{
    static const std::array<ChatControlFeature, 22> cases =
        []<size_t... I>(std::index_sequence<I...>)
    {
        return std::array<ChatControlFeature, 22>{ChatControlFeature(Value(I))...};
    }
    (std::make_index_sequence<22>());
    return cases;
}

std::optional<ChatControlFeature> ChatControlFeature::fromRawValue(const QString &rawValue)
{
    for (size_t i = 0; i < entries.size(); ++i) {
        if (rawValue == QLatin1String(entries[i].rawValue))
            return ChatControlFeature(Value(i));
    }
    return std::nullopt;
}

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
    return fromRawValue(*name);
}

QString ChatControlFeature::rawValue() const
{
    return QString::fromLatin1(entries[size_t(m_value)].rawValue);
}

QString ChatControlFeature::title() const
{
    return QString::fromUtf8(entries[size_t(m_value)].title);
}

} // namespace Orvane
