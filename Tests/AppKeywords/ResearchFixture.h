#pragma once

#include "AppTracking/TrackingEngineFixture.h"
#include "Engine/EngineError.h"
#include "Keywords/Discover/KeywordDiscoverStore.h"
#include "Kit/ErrorToastCenter.h"
#include "Support/Gui/ManualTime.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace Orvane::Testing {

// The research screen's world: the selected own app's state over the project's engine with the
// recorded store answers (or over a stand-in that answers from a function), a clock that moves
// only when the test says so, and a toast presenter of its own whose toasts never time out.
class ResearchTest : public TrackingEngineTest {
protected:
    using Answer = std::function<JSONValue(const QString &tool, const JSONValue::Object &arguments)>;

    struct Call {
        QString tool;
        JSONValue::Object arguments;
    };

    // The engine answers every call; `extras` adds to its environment (a delay, say).
    AppState &makeEngineApp(EngineLocator::Environment extras = {})
    {
        m_store.reset();
        AppState::Host chosen = host();
        for (const auto &[name, value] : extras)
            chosen.engineExtras[name] = value;
        m_root = makeRoot(true, chosen);
        m_app = m_root->appContext();
        // Without a selected app there is no app state: the root stands in.
        return m_app ? *m_app : *m_root;
    }

    // `answer` stands in for the engine: it sees every call (recorded in `calls`) and returns
    // the answer or throws the failure.
    AppState &makeStandInApp(Answer answer)
    {
        m_store.reset();
        m_answer = std::move(answer);
        AppState::Demo demo = [this](const QString &tool, const JSONValue::Object &arguments) {
            calls.push_back({tool, arguments});
            return m_answer ? m_answer(tool, arguments) : JSONValue(JSONValue::Object{});
        };
        m_root = makeRoot(false, host(), std::move(demo));
        m_app = m_root->appContext();
        // Without a selected app there is no app state: the root stands in.
        return m_app ? *m_app : *m_root;
    }

    // A store of the selected app's state, or of `state`.
    KeywordDiscoverStore &makeStore(AppState *state = nullptr)
    {
        m_store = std::make_unique<KeywordDiscoverStore>(state ? *state : app(), toasts, clock);
        return *m_store;
    }
    KeywordDiscoverStore &store() { return *m_store; }

    std::vector<Call> callsOf(const QString &tool) const
    {
        std::vector<Call> found;
        for (const Call &call : calls) {
            if (call.tool == tool)
                found.push_back(call);
        }
        return found;
    }

    // Polls `done`, moving the clock past every minimum pause between polls.
    bool runUntil(const std::function<bool()> &done)
    {
        return waitUntil([&] {
            clock->advance(KeywordDiscoverStore::minimumBusy);
            return done();
        });
    }
    // Runs an operation to its end, pauses included.
    void finish(QCoro::Task<> task)
    {
        const auto ended = std::make_shared<bool>(false);
        Async::detach(endThen(std::move(task), ended));
        ASSERT_TRUE(runUntil([&] { return *ended; }));
    }

    // What the toast shows, and the text it was posted with (which an error toast words anew).
    QString toastText() const { return toasts.toast() ? toasts.toast()->message : QString(); }
    QString toastSource() const { return toasts.toast() ? toasts.toast()->source : QString(); }
    std::optional<ToastKind> toastKind() const
    {
        return toasts.toast() ? std::optional<ToastKind>(toasts.toast()->kind) : std::nullopt;
    }

    // Destroyed before the states (it holds their kept slots), and after them the toasts.
    void TearDown() override
    {
        m_store.reset();
        TrackingEngineTest::TearDown();
    }

    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    ErrorToastCenter toasts{std::make_shared<ManualClock>()};
    std::vector<Call> calls;

private:
    static QCoro::Task<> endThen(QCoro::Task<> task, std::shared_ptr<bool> ended)
    {
        co_await task;
        *ended = true;
    }

    Answer m_answer;
    std::unique_ptr<KeywordDiscoverStore> m_store;
};

} // namespace Orvane::Testing
