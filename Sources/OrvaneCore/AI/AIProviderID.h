#pragma once

#include "Support/EnumTable.h"
#include "Support/JSONValue.h"

#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>

namespace Orvane {

// The five HTTP AI providers that take an API key, with their fixed facts. The case order is
// the order in which providers are tried.
class AIProviderID final : public RawEnum<AIProviderID> {
public:
    enum Value { Anthropic, OpenAI, Gemini, OpenRouter, Compatible };
    // Case-sensitive.
    static constexpr auto rawValues = enumTable<Value>({{Anthropic, "anthropic"},
                                                        {OpenAI, "openai"},
                                                        {Gemini, "gemini"},
                                                        {OpenRouter, "openrouter"},
                                                        {Compatible, "compatible"}});

    constexpr AIProviderID(Value value) : m_value(value) {}
    constexpr operator Value() const { return m_value; }

    QString id() const { return rawValue(); }
    QString displayName() const;
    QString shortName() const;
    // The secret-file account: the raw value + "APIKey".
    QString keychainAccount() const;
    QStringList environmentVariables() const;
    // Offered before a live list is fetched; never empty, the first is the default.
    QStringList suggestedModels() const;
    QString defaultModel() const { return suggestedModels().constFirst(); }
    QString keyPlaceholder() const;
    QString keyPage() const;
    QString billingNote() const;

    // A JSON string of the raw value; decode throws AIProviderIDDecodeError for anything else.
    JSONValue encode() const { return JSONValue(rawValue()); }
    static AIProviderID decode(const JSONValue &value);

private:
    Value m_value;
};

class AIProviderIDDecodeError final : public OrvaneError {
public:
    using OrvaneError::OrvaneError;
};

} // namespace Orvane

template <> struct std::hash<Orvane::AIProviderID> {
    size_t operator()(Orvane::AIProviderID id) const noexcept
    {
        return std::hash<int>()(int(Orvane::AIProviderID::Value(id)));
    }
};
