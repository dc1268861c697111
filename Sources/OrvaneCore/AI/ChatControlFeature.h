/*
 * Wraps an enumeration of screens in a small value class that converts implicitly to and from the
 * plain enumeration. A table ties each value to the name used outside the program, and a hash
 * specialization lets the class serve as a key in unordered containers.
 */
#pragma once

#include "Support/EnumTable.h"

#include <QString>

#include <array>
#include <functional>
#include <optional>

namespace Orvane {

// The screens the chat can open in a sheet over the conversation, named as the model and the
// engine name them ("show_app_controls" with a "feature" argument).
class ChatControlFeature final : public RawEnum<ChatControlFeature> {
public:
    // Values count up from zero without gaps because title() uses them as an index. Inserting or
    // moving one means changing the list of titles in the same way.
    enum Value {
        Overview,
        ScheduledTasks,
        Research,
        Keywords,
        Competitors,
        Reviews,
        Opportunities,
        Analytics,
        // Not the same screen as AppleAds: this one is "ads" and titled "Apple Ads", while
        // AppleAds is "apple_ads" and titled "Connect Apple Ads".
        Ads,
        Integrations,
        Settings,
        Apps,
        Release,
        Conversion,
        Changes,
        AI,
        AIClients,
        ASC,
        AppleAds,
        RevenueCat,
        Superwall,
        Paywalls,
    };
    // Case-sensitive.
    static constexpr auto rawValues = enumTable<Value>({
        {Overview, "overview"},
        {ScheduledTasks, "scheduledTasks"},
        {Research, "research"},
        {Keywords, "keywords"},
        {Competitors, "competitors"},
        {Reviews, "reviews"},
        {Opportunities, "opportunities"},
        {Analytics, "analytics"},
        {Ads, "ads"},
        {Integrations, "integrations"},
        {Settings, "settings"},
        {Apps, "apps"},
        {Release, "release"},
        {Conversion, "conversion"},
        {Changes, "changes"},
        {AI, "ai"},
        {AIClients, "ai_clients"},
        {ASC, "asc"},
        {AppleAds, "apple_ads"},
        {RevenueCat, "revenuecat"},
        {Superwall, "superwall"},
        {Paywalls, "paywalls"},
    });

    constexpr ChatControlFeature(Value value) : m_value(value) {}
    constexpr operator Value() const { return m_value; }

    // From "app_controls"."feature" of a "show_app_controls" result.
    static std::optional<ChatControlFeature> fromToolResult(const QString &resultText);

    // The external name doubles as the id; no two screens in the table share one.
    QString id() const { return rawValue(); }
    QString title() const;

private:
    Value m_value;
};

} // namespace Orvane

template <> struct std::hash<Orvane::ChatControlFeature> {
    size_t operator()(Orvane::ChatControlFeature feature) const noexcept
    {
        // Goes through Value to int, so equal features hash alike.
        return std::hash<int>()(int(Orvane::ChatControlFeature::Value(feature)));
    }
};
