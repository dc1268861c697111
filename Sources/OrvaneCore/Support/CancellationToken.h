#pragma once

#include "Support/OrvaneError.h"

#include <QObject>

#include <atomic>
#include <functional>
#include <memory>

namespace Orvane {

// Thrown by asynchronous work whose token was cancelled. It is not an engine failure: screens
// drop it silently, because whoever cancelled the work no longer wants its answer.
class CancellationError final : public OrvaneError {
public:
    CancellationError() : OrvaneError(QStringLiteral("The operation was cancelled.")) {}
};

// Cancellation of asynchronous work, shared by copy: every copy names the same state, and
// cancelling any copy cancels them all. Coroutines take a token by value and check it after
// every suspension:
//
//     auto rows = co_await engine.call("watch_list", args, {.cancellation = token});
//     token.throwIfCancelled();           // or: if (token.isCancelled()) co_return;
//
// Work that waits on something outside registers a callback with onCancel() for as long as it
// waits. Cancelling is thread-safe; a callback always runs on its context object's thread
// (posted there when another thread cancels), never after its registration or context is gone.
class CancellationToken final {
public:
    // A fresh token that is not cancelled.
    CancellationToken();

    // Cancels the token and runs every registered callback once. Later calls do nothing.
    void cancel();
    bool isCancelled() const;
    // Throws CancellationError when the token is cancelled.
    void throwIfCancelled() const;

    // Keeps a callback registered while it lives; destroying it unregisters the callback.
    class Registration final {
    public:
        Registration() = default;
        Registration(Registration &&other) noexcept;
        Registration &operator=(Registration &&other) noexcept;
        Registration(const Registration &) = delete;
        Registration &operator=(const Registration &) = delete;
        ~Registration();

    private:
        friend class CancellationToken;
        struct State;
        Registration(std::weak_ptr<State> state, quint64 id, std::shared_ptr<std::atomic<bool>> alive)
            : m_state(std::move(state)), m_id(id), m_alive(std::move(alive))
        {
        }
        std::weak_ptr<State> m_state;
        quint64 m_id = 0;
        // Cleared on destruction, so a callback already posted to the context does nothing.
        std::shared_ptr<std::atomic<bool>> m_alive;
    };

    // Runs `callback` on `context`'s thread when the token is cancelled: at once when that is
    // the cancelling thread (or the token already is cancelled on it), else from its event loop.
    [[nodiscard]] Registration onCancel(QObject *context, std::function<void()> callback) const;

    // Two tokens are equal when they share one state.
    bool operator==(const CancellationToken &other) const { return m_state == other.m_state; }

private:
    std::shared_ptr<Registration::State> m_state;
};

} // namespace Orvane
