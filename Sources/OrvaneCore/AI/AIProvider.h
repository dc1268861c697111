#pragma once

#include "Support/CancellationToken.h"
#include "AI/AIProviderID.h"
#include "Support/JSONValue.h"

#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <functional>
#include <optional>
#include <variant>
#include <vector>

namespace Orvane {

// One tool definition offered to the model.
struct AITool {
    QString name;
    QString description;
    JSONValue inputSchema; // the JSON Schema of the arguments, as the engine's tool list gives it

    bool operator==(const AITool &) const = default;
};

// One model turn to send: system-prompt parts in order, the tools offered this turn (none for
// plain text or JSON) and the conversation so far, oldest first, in canonical message form.
struct AIChatRequest {
    QStringList system;
    std::vector<AITool> tools;
    std::vector<JSONValue> messages;

    bool operator==(const AIChatRequest &) const = default;
};

// Progress of a turn: the whole answer so far (never a difference), or a retry announcement.
class AIEvent final {
public:
    struct Content {
        std::vector<JSONValue> blocks;
        bool operator==(const Content &) const = default;
    };
    struct Retrying {
        int attempt = 0; // counts from 1
        int max = 0;     // the retry limit
        double delay = 0; // seconds before that attempt
        bool operator==(const Retrying &) const = default;
    };

    static AIEvent content(std::vector<JSONValue> blocks) { return AIEvent(Content{std::move(blocks)}); }
    static AIEvent retrying(int attempt, int max, double delay)
    {
        return AIEvent(Retrying{attempt, max, delay});
    }

    const Content *asContent() const { return std::get_if<Content>(&m_value); }
    const Retrying *asRetrying() const { return std::get_if<Retrying>(&m_value); }

    bool operator==(const AIEvent &) const = default;

private:
    explicit AIEvent(std::variant<Content, Retrying> value) : m_value(std::move(value)) {}
    std::variant<Content, Retrying> m_value;
};

// The finished answer of one turn: canonical content blocks and the canonical stop reason
// ("end_turn", "tool_use", "max_tokens", "refusal", "malformed_tool_call"), if any.
struct AITurn {
    std::vector<JSONValue> content;
    std::optional<QString> stopReason;
    // Why the body could not be read, when it could not: it held no event at all, or it ended
    // partway through one. The turn is what was read; a caller that needs the whole answer
    // fails on this.
    std::optional<QString> unreadable;

    bool operator==(const AITurn &) const = default;
};

// Awaited for every event before the stream goes on, so events arrive in order. The event is
// taken by value because the handler may suspend. An empty handler ignores every event.
using AIEventHandler = std::function<QCoro::Task<void>(AIEvent)>;

// Calls the handler when there is one, and waits for it.
QCoro::Task<void> report(AIEventHandler handler, AIEvent event);

// One chat-model connection with an API key. Implementations hold only what they were built
// with, so several tasks may use one provider at once; the caller keeps the provider alive
// while a call runs.
class AIProvider {
public:
    virtual ~AIProvider() = default;

    virtual AIProviderID providerID() const = 0;
    virtual QString model() const = 0;
    // Sends one model turn, reporting the answer as it streams in and before each retry.
    // Throws AIError for failures that mean something to the user, CancellationError when
    // cancelled, other errors unchanged.
    virtual QCoro::Task<AITurn> stream(AIChatRequest request, AIEventHandler onEvent = {},
                                       CancellationToken cancel = {}) const = 0;
    // A cheap live check of key, model and endpoint: a short text to show when it passes.
    virtual QCoro::Task<QString> test(CancellationToken cancel = {}) const = 0;
};

} // namespace Orvane
