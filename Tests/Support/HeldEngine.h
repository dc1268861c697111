#pragma once

#include "Engine/EngineError.h"
#include "EngineAPI/EngineCall.h"
#include "Support/CancellationToken.h"
#include "Support/Completion.h"

#include <QCoreApplication>

#include <memory>
#include <vector>

namespace Orvane::Testing {

// An engine whose every answer waits until the test gives it, so answers can arrive in any
// order. Calls are recorded as they go out.
class HeldEngine {
public:
    struct Call {
        QString tool;
        JSONValue::Object arguments;
        Completion<JSONValue> answer;
        // The call's own; a cancelled call fails with CancellationError at once, as the
        // engine client's do.
        CancellationToken cancellation;
    };

    HeldEngine() = default;
    HeldEngine(const HeldEngine &) = delete;
    HeldEngine &operator=(const HeldEngine &) = delete;
    // Calls still waiting when the test ends are cancelled, as the gateway cancels the calls of
    // a screen that goes, and run to their end, so no coroutine is left suspended.
    ~HeldEngine()
    {
        for (Call &call : *m_calls) {
            if (!call.answer.isDone())
                call.answer.fail(CancellationError());
        }
        for (int round = 0; round < 3; ++round) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }

    // What the state's gateway takes in the engine's place (`AppState::Host::engineStandIn`,
    // `EngineGateway::setStandIn`), so the calls are counted there.
    EngineCaller caller() const
    {
        std::shared_ptr<std::vector<Call>> calls = m_calls;
        return [calls](EngineCall call) { return wait(calls, std::move(call)); };
    }
    // Answers `state`'s engine calls from now on.
    template <typename State>
    void plugInto(State &state) const { state.gateway().setStandIn(caller()); }
    std::vector<Call> &calls() const { return *m_calls; }
    JSONValue arguments(std::size_t index) const { return JSONValue(calls().at(index).arguments); }
    void answer(std::size_t index, const char *json) { calls().at(index).answer.resolve(JSONValue::parse(QByteArray(json))); }
    void answer(std::size_t index, JSONValue value) { calls().at(index).answer.resolve(std::move(value)); }
    void fail(std::size_t index, EngineError error) { calls().at(index).answer.fail(std::move(error)); }
    bool cancelled(std::size_t index) const { return calls().at(index).cancellation.isCancelled(); }

private:
    static QCoro::Task<JSONValue> wait(std::shared_ptr<std::vector<Call>> calls, EngineCall call)
    {
        Completion<JSONValue> answer;
        calls->push_back({call.tool, call.arguments, answer, call.cancellation});
        const CancellationToken::Registration cancelled =
            call.cancellation.onCancel(QCoreApplication::instance(), [answer]() mutable {
                answer.fail(CancellationError());
            });
        const JSONValue value = co_await answer;
        co_return value;
    }

    std::shared_ptr<std::vector<Call>> m_calls = std::make_shared<std::vector<Call>>();
};

} // namespace Orvane::Testing
