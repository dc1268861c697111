#pragma once

#include <QString>

#include <array>
#include <functional>
#include <optional>

namespace Orvane {

// The screens the chat can open in a sheet over the conversation, named as the model and the
// engine name them ("show_app_controls" with a "feature" argument).
class ChatControlFeature final {
public:
    enum Value {
        Overview,
        ScheduledTasks,
        Research,
        Keywords,
        Competitors,
        Reviews,
        Opportunities,
        Analytics,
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

    constexpr ChatControlFeature(Value value) : m_value(value) {}
    constexpr operator Value() const { return m_value; }

    static const std::array<ChatControlFeature, 22> &allCases();
    // Case-sensitive.
    static std::optional<ChatControlFeature> fromRawValue(const QString &rawValue);
    // From "app_controls"."feature" of a "show_app_controls" result.
    static std::optional<ChatControlFeature> fromToolResult(const QString &resultText);

    QString rawValue() const;
    QString id() const { return rawValue(); }
    QString title() const;

private:
    Value m_value;
};

} // namespace Orvane

template <> struct std::hash<Orvane::ChatControlFeature> {
    size_t operator()(Orvane::ChatControlFeature feature) const noexcept
    {
        return std::hash<int>()(int(Orvane::ChatControlFeature::Value(feature)));
    }
};
