#pragma once

#include "AI/AIProviderID.h"
#include "Support/JSONValue.h"
#include "Support/OrvaneError.h"

#include <QString>

#include <optional>

namespace Orvane {

// A stored AI choice or selection that cannot be read; its description says why.
class AIDecodeError final : public OrvaneError {
public:
    using OrvaneError::OrvaneError;
};

// The one global AI connection: a command-line tool on the user's own account (Claude Code,
// Codex) or an HTTP provider with an API key.
class AIChoice final {
public:
    enum class Kind { ClaudeCode, Codex, API };

    static AIChoice claudeCode() { return AIChoice(Kind::ClaudeCode, AIProviderID::Anthropic); }
    static AIChoice codex() { return AIChoice(Kind::Codex, AIProviderID::Anthropic); }
    static AIChoice api(AIProviderID provider) { return AIChoice(Kind::API, provider); }

    Kind kind() const { return m_kind; }
    bool isCommandLine() const { return m_kind != Kind::API; }
    std::optional<AIProviderID> provider() const;

    // "claudeCode", "codex", or the provider's raw value.
    QString rawValue() const;
    // Case-sensitive.
    static std::optional<AIChoice> fromRawValue(const QString &rawValue);

    // {"claudeCode":{}}, {"codex":{}} or {"api":{"_0":"<provider>"}}.
    JSONValue encode() const;
    // Exactly one of the three members, others ignored; throws AIDecodeError.
    static AIChoice decode(const JSONValue &value);

    bool operator==(const AIChoice &other) const
    {
        return m_kind == other.m_kind &&
               (m_kind != Kind::API || m_provider == AIProviderID::Value(other.m_provider));
    }

private:
    AIChoice(Kind kind, AIProviderID provider) : m_kind(kind), m_provider(provider) {}

    Kind m_kind;
    AIProviderID m_provider; // meaningful for API choices only
};

} // namespace Orvane
