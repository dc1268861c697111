#pragma once

#include "EngineAPI/EngineCall.h"
#include "Support/JSONValue.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace Orvane::Testing {

// A stand-in for the engine behind the typed calls: it records every call as it would go on
// the wire and answers from a function of the tool and its arguments.
class RecordingEngine {
public:
    using Answer = std::function<JSONValue(const QString &tool, const JSONValue::Object &arguments)>;

    struct Sent {
        QString tool;
        JSONValue arguments;
        std::optional<QString> batchKey;
        std::optional<double> timeout = std::nullopt;
    };

    explicit RecordingEngine(Answer answer = {})
        : m_state(std::make_shared<State>(State{std::move(answer), {}}))
    {
    }

    void answer(Answer answer) { m_state->answer = std::move(answer); }
    // Every call answered with `value`.
    void answerAll(JSONValue value)
    {
        m_state->answer = [value](const QString &, const JSONValue::Object &) { return value; };
    }

    EngineCaller caller() const
    {
        std::shared_ptr<State> state = m_state;
        return [state](EngineCall call) { return run(state, std::move(call)); };
    }

    const std::vector<Sent> &sent() const { return m_state->sent; }
    // The tools called, in order.
    QStringList tools() const
    {
        QStringList out;
        for (const Sent &sent : m_state->sent)
            out.append(sent.tool);
        return out;
    }
    void clear() { m_state->sent.clear(); }

private:
    struct State {
        Answer answer;
        std::vector<Sent> sent;
    };

    static QCoro::Task<JSONValue> run(std::shared_ptr<State> state, EngineCall call)
    {
        call.cancellation.throwIfCancelled();
        state->sent.push_back({call.tool, JSONValue(call.arguments), call.batchKey, call.timeout});
        co_return state->answer ? state->answer(call.tool, call.arguments) : JSONValue(JSONValue::Object{});
    }

    std::shared_ptr<State> m_state;
};

} // namespace Orvane::Testing
