#pragma once

#include "Support/OrvaneError.h"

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
// Work that waits on something outside (the engine client's requests) registers a callback
// with onCancel() for as long as it waits, so it can stop waiting and tell the other side.
// Cancelling is thread-safe; callbacks run on the thread that calls cancel().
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
        Registration(std::weak_ptr<State> state, quint64 id) : m_state(std::move(state)), m_id(id) {}
        std::weak_ptr<State> m_state;
        quint64 m_id = 0;
    };

    // Runs `callback` when the token is cancelled, or at once when it already is.
    [[nodiscard]] Registration onCancel(std::function<void()> callback) const;

    // Two tokens are equal when they share one state.
    bool operator==(const CancellationToken &other) const { return m_state == other.m_state; }

private:
    std::shared_ptr<Registration::State> m_state;
};

} // namespace Orvane
