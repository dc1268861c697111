#pragma once

#include <QCoro/QCoroTask>

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

// The bridge from callbacks to coroutines. The asynchronous model in brief: work is a
// QCoro::Task on one thread's event loop, and what a store's action hands back is its end, a
// Completion (`Completion<>::done()` when it starts nothing); every awaitable resumes from that
// loop, never inside the call that fulfils it; cancellation is a CancellationToken; a screen's
// keyed loads go through its ScreenLoader, bound to its owner. Coroutines take values, and a
// temporary is never written inside a co_await expression (`co_await f(Options{})` destroys it
// twice with GCC 12).

namespace Orvane {

namespace Async {

// Runs `work` from the current thread's event loop, after the caller has returned.
void post(std::function<void()> work);

// Lets a task run on by itself; its result and any error are dropped. Names the intent where
// a task is started and not awaited.
template <typename T>
void detach(QCoro::Task<T> &&task)
{
    [[maybe_unused]] QCoro::Task<T> dropped = std::move(task);
}

} // namespace Async

// A one-shot result that any number of coroutines can await, resolved or failed once; copies
// share one state. Waiters resume from the event loop, so a signal handler can complete it and
// carry on even when the waiter then destroys the object that emitted the signal.
template <typename T = void>
class Completion final {
    using Stored = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

    struct State {
        std::variant<std::monostate, Stored, std::exception_ptr> outcome;
        std::vector<std::coroutine_handle<>> waiters;
    };

public:
    Completion() : m_state(std::make_shared<State>()) {}

    // One already reached: what an action that starts nothing hands back.
    static Completion done()
        requires std::is_void_v<T>
    {
        Completion reached;
        reached.resolve();
        return reached;
    }

    bool isDone() const { return m_state->outcome.index() != 0; }
    bool isFailed() const { return m_state->outcome.index() == 2; }

    template <typename... Value>
    void resolve(Value &&...value)
    {
        if (isDone())
            return;
        m_state->outcome.template emplace<1>(std::forward<Value>(value)...);
        wakeWaiters();
    }

    void fail(std::exception_ptr error)
    {
        if (isDone())
            return;
        m_state->outcome.template emplace<2>(std::move(error));
        wakeWaiters();
    }

    template <typename Error>
    void fail(Error error)
    {
        fail(std::make_exception_ptr(std::move(error)));
    }

    class Awaiter {
    public:
        explicit Awaiter(std::shared_ptr<State> state) : m_state(std::move(state)) {}
        bool await_ready() const noexcept { return m_state->outcome.index() != 0; }
        void await_suspend(std::coroutine_handle<> waiter) { m_state->waiters.push_back(waiter); }
        T await_resume() const
        {
            if (m_state->outcome.index() == 2)
                std::rethrow_exception(std::get<2>(m_state->outcome));
            if constexpr (!std::is_void_v<T>)
                return std::get<1>(m_state->outcome);
        }

    private:
        std::shared_ptr<State> m_state;
    };

    Awaiter operator co_await() const { return Awaiter(m_state); }

    // Awaited where a task is asked for (a button's action, a test's await).
    operator QCoro::Task<T>() const { return awaitEnd(*this); }

    // Two completions are equal when they share one state.
    bool operator==(const Completion &other) const { return m_state == other.m_state; }

private:
    static QCoro::Task<T> awaitEnd(Completion done)
    {
        if constexpr (std::is_void_v<T>)
            co_await done;
        else
            co_return co_await done;
    }

    void wakeWaiters()
    {
        auto waiters = std::move(m_state->waiters);
        m_state->waiters.clear();
        for (auto waiter : waiters)
            Async::post([waiter] { waiter.resume(); });
    }

    std::shared_ptr<State> m_state;
};

namespace Async {

namespace Detail {
template <typename T>
QCoro::Task<> settle(QCoro::Task<T> task, Completion<T> done)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await task;
            done.resolve();
        } else {
            done.resolve(co_await task);
        }
    } catch (...) {
        done.fail(std::current_exception());
    }
}
} // namespace Detail

// Lets a store's task run on by itself and hands back its end: what a store action returns,
// so a caller may await it or drop it, and never has to keep the task alive.
template <typename T>
Completion<T> completionOf(QCoro::Task<T> task)
{
    Completion<T> done;
    detach(Detail::settle(std::move(task), done));
    return done;
}

} // namespace Async

} // namespace Orvane
