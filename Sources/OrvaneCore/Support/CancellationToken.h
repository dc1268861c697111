#pragma once

#include "Support/OrvaneError.h"

#include <QObject>

#include <atomic>
#include <exception>
#include <functional>
#include <memory>

namespace Orvane {

// Thrown by work whose token was cancelled. Screens drop it silently: whoever cancelled no
// longer wants the answer.
class CancellationError final : public OrvaneError {
public:
    CancellationError() : OrvaneError(QStringLiteral("The operation was cancelled.")) {}

    // Whether the failure is a cancellation, which callers end quietly.
    static bool matches(const std::exception_ptr &failure)
    {
        try {
            std::rethrow_exception(failure);
        } catch (const CancellationError &) {
            return true;
        } catch (...) {
        }
        return false;
    }
};

// Cancellation of asynchronous work, shared by copy: cancelling any copy cancels them all. A
// coroutine takes its token by value and checks it after every suspension; work waiting on
// something outside registers onCancel() while it waits. Cancelling is thread-safe.
class CancellationToken final {
public:
    CancellationToken();

    // Runs every registered callback once; later calls do nothing.
    void cancel();
    bool isCancelled() const;
    // Throws CancellationError.
    void throwIfCancelled() const;

    // Destroying it unregisters the callback.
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

    // Runs `callback` on `context`'s thread: directly when cancel() (or this call, on a cancelled
    // token) runs there, else posted to its event loop; never after the Registration or the
    // context is gone.
    [[nodiscard]] Registration onCancel(QObject *context, std::function<void()> callback) const;

    // Copies of one token are equal.
    bool operator==(const CancellationToken &other) const { return m_state == other.m_state; }

private:
    std::shared_ptr<Registration::State> m_state;
};

} // namespace Orvane
