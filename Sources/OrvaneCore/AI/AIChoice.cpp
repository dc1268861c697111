/*
 * Converts an AI connection choice to and from its two stored forms, a plain string and a JSON
 * object with one recognised member. rawValue and fromRawValue mirror each other, as do encode and
 * decode, so a new kind needs a branch in all four. An unknown string gives nullopt, while bad
 * JSON throws AIDecodeError.
 */
#include "AI/AIChoice.h"

namespace Orvane {

// Command-line choices still carry Anthropic as a filler provider; hiding it here keeps callers
// from taking Codex for an Anthropic connection.
std::optional<AIProviderID> AIChoice::provider() const
{
    if (m_kind != Kind::API)
        return std::nullopt;
    return m_provider;
}

QString AIChoice::rawValue() const
{
    switch (m_kind) {
    case Kind::ClaudeCode:
        return QStringLiteral("claudeCode");
    case Kind::Codex:
        return QStringLiteral("codex");
    case Kind::API:
        return m_provider.rawValue();
    }
    return {};
}

std::optional<AIChoice> AIChoice::fromRawValue(const QString &rawValue)
{
    if (rawValue == QLatin1String("claudeCode"))
        return claudeCode();
    if (rawValue == QLatin1String("codex"))
        return codex();
    if (std::optional<AIProviderID> provider = AIProviderID::fromRawValue(rawValue))
        return api(*provider);
    return std::nullopt;
}

JSONValue AIChoice::encode() const
{
    switch (m_kind) {
    case Kind::ClaudeCode:
        return JSONValue::object({{QStringLiteral("claudeCode"), JSONValue::object({})}});
    case Kind::Codex:
        return JSONValue::object({{QStringLiteral("codex"), JSONValue::object({})}});
    case Kind::API:
        return JSONValue::object(
            {{QStringLiteral("api"),
              JSONValue::object({{QStringLiteral("_0"), m_provider.rawValue()}})}});
    }
    return {};
}

AIChoice AIChoice::decode(const JSONValue &value)
{
    if (!value.isObject())
        throw AIDecodeError(QStringLiteral("Expected to decode a dictionary but found another "
                                           "value."));
    const std::optional<JSONValue> claude = value.find(QStringLiteral("claudeCode"));
    const std::optional<JSONValue> codexValue = value.find(QStringLiteral("codex"));
    const std::optional<JSONValue> apiValue = value.find(QStringLiteral("api"));
    // Each flag adds 0 or 1: {"codex":{},"x":1} sums to 1 and passes, {"codex":{},"api":{}} sums
    // to 2 and throws.
    if (int(claude.has_value()) + int(codexValue.has_value()) + int(apiValue.has_value()) != 1)
        throw AIDecodeError(QStringLiteral("Invalid number of keys found, expected one."));

    // The count above guarantees that apiValue is set when the other two are not, so the last
    // dereference is valid.
    const JSONValue payload = claude ? *claude : codexValue ? *codexValue : *apiValue;
    if (!payload.isObject())
        throw AIDecodeError(QStringLiteral("Expected to decode a dictionary but found another "
                                           "value."));
    if (claude)
        return claudeCode();
    if (codexValue)
        return codex();
    // A "_0" that is not a string becomes nullopt and so ends in the same error as an unknown
    // provider name.
    const std::optional<QString> raw =
        payload["_0"].isString() ? payload["_0"].string() : std::nullopt;
    const std::optional<AIProviderID> provider =
        raw ? AIProviderID::fromRawValue(*raw) : std::nullopt;
    if (!provider)
        throw AIDecodeError(QStringLiteral("The stored AI provider is not one of the five."));
    return api(*provider);
}

} // namespace Orvane
