#pragma once

#include "State/ScreenLoader.h"

#include <QObject>
#include <QPointer>

#include <atomic>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>

namespace Orvane {

class ActionRunner;

// What a runner shares with its running actions and their reports: which actions are still
// its own, each with its token and its completion. Gone with the runner.
struct ActionFlights final {
    struct Flight {
        CancellationToken token;
        Completion<> ended;
    };
    std::uint64_t last = 0;
    std::map<std::uint64_t, Flight> running;

    bool isRunning(std::uint64_t run) const { return running.count(run) != 0; }
};

// What an action has reported and its store has not applied yet, in the order it was reported.
// Filled from any thread; applied on the store's, and only while the action is still one of the
// runner's own: a report that ends or cancels it leaves the rest unapplied.
template <typename Value>
struct ActionReports final {
    ActionReports(std::weak_ptr<ActionFlights> flights, std::uint64_t run, std::function<void(Value)> apply)
        : flights(std::move(flights)), run(run), apply(std::move(apply))
    {
    }

    // Read and changed on the store's thread only.
    const std::weak_ptr<ActionFlights> flights;
    const std::uint64_t run;
    const std::function<void(Value)> apply;
    // Set once the action has ended or was cancelled: later reports are dropped at once.
    std::atomic<bool> over{false};
    std::mutex mutex;
    std::deque<Value> waiting;

    // On the store's thread.
    bool isCurrent() const
    {
        const std::shared_ptr<ActionFlights> now = flights.lock();
        return now && now->isRunning(run);
    }

    void add(Value value)
    {
        const std::lock_guard lock(mutex);
        waiting.push_back(std::move(value));
    }

    void applyWaiting()
    {
        while (isCurrent()) {
            std::optional<Value> next;
            {
                const std::lock_guard lock(mutex);
                if (waiting.empty())
                    return;
                next.emplace(std::move(waiting.front()));
                waiting.pop_front();
            }
            apply(std::move(*next));
        }
        over = true;
    }
};

// How a running action tells its store how far it is. Copyable and callable from any thread;
// the store's hook runs from the store's event loop (never inside the caller, which may be the
// engine client mid-read), and only while the action it was made for is still running. A report
// made before the action ends lands before its result, so the last one is never lost; one made
// after a cancel, the action's end, or the store's end is dropped.
template <typename Value>
class ActionProgress final {
public:
    ActionProgress() = default;

    void operator()(Value value) const
    {
        if (!m_owner || !m_reports || m_reports->over)
            return;
        m_reports->add(std::move(value));
        QMetaObject::invokeMethod(
            m_owner.data(), [reports = m_reports] { reports->applyWaiting(); }, Qt::QueuedConnection);
    }

private:
    friend class ActionRunner;
    using Reports = std::shared_ptr<ActionReports<Value>>;

    ActionProgress(QObject *owner, Reports reports) : m_owner(owner), m_reports(std::move(reports)) {}

    QPointer<QObject> m_owner;
    Reports m_reports;
};

// The one way a store runs an action of its screen (connect, save, submit), beside the screen
// loader, bound to the store. It owns the store's `busy` and `error` fields:
//  - what a press made while an action runs does is the runner's `SecondPress`:
//      OneAtATime — the screen disables its control while busy; a run that still arrives is
//                   refused and resolves at once;
//      Alongside  — every press starts its own action at once (each add, each rename);
//      InTurn     — a press waits for the actions before it, then runs (a newer save);
//  - busy while any action runs or waits; a run clears the error as it starts, then applies its
//    result or records its failure;
//  - every failure is a new ScreenError (a retry failing with the same text shows again);
//  - cancel() ends every running and waiting action: results are dropped, busy is cleared, no
//    error shows;
//  - an action outliving its store ends silently.
//
//     m_saving.run(
//         [engine = m_engine.ref(), request](CancellationToken token) ->
//         QCoro::Task<Saved> { ... co_return saved; },    // touches nothing of the store
//         [this](Saved saved) { m_memory->saved = std::move(saved); });
//
// An action that tells how far it is (a step's done/total, a phase note) reports through an
// ActionProgress<Value> handed to it beside the token; see runWithProgress().
//
// Confined to the store's thread.
class ActionRunner final {
public:
    using Describe = QString (*)(const std::exception_ptr &);

    enum class SecondPress { OneAtATime, Alongside, InTurn };

    ActionRunner(QObject *owner, ChangeNotifier &notifier, Describe describe = &UserFacingError::describe)
        : ActionRunner(owner, SecondPress::OneAtATime, notifier, describe)
    {
    }
    ActionRunner(QObject *owner, std::function<void()> notify, Describe describe = &UserFacingError::describe)
        : ActionRunner(owner, SecondPress::OneAtATime, std::move(notify), describe)
    {
    }
    ActionRunner(QObject *owner, SecondPress presses, ChangeNotifier &notifier,
                 Describe describe = &UserFacingError::describe)
        : ActionRunner(owner, presses, [&notifier] { notifier.notify(); }, describe)
    {
    }
    ActionRunner(QObject *owner, SecondPress presses, std::function<void()> notify,
                 Describe describe = &UserFacingError::describe)
        : m_owner(owner), m_presses(presses), m_notify(std::move(notify)), m_describe(describe)
    {
    }
    ActionRunner(const ActionRunner &) = delete;
    ActionRunner &operator=(const ActionRunner &) = delete;
    ~ActionRunner()
    {
        for (auto &[run, flight] : m_flights->running) {
            flight.token.cancel();
            flight.ended.resolve();
        }
        for (Waiting &queued : m_waiting)
            queued.ended.resolve();
    }

    SecondPress secondPress() const { return m_presses; }
    bool busy() const { return !m_flights->running.empty() || !m_waiting.empty(); }
    // Actions running or waiting their turn.
    int count() const { return int(m_flights->running.size() + m_waiting.size()); }
    const std::optional<ScreenError> &error() const { return m_error; }

    // Starts `action(token)`, a coroutine that takes what it needs by value, as the runner's
    // SecondPress says; `apply(result)` runs on success, `failed(text)` after a failure was
    // recorded. The completion resolves once this action has ended, whichever way (a refused
    // run's at once).
    template <typename Action, typename Apply, typename Failed = std::nullptr_t>
    Completion<> run(Action action, Apply apply, Failed failed = nullptr)
    {
        return enter([this, action = std::move(action), apply = std::move(apply),
                      failed = std::move(failed)](Completion<> ended) mutable {
            const std::uint64_t run = begin(ended);
            Async::detach(perform(m_flights, run, m_flights->running.at(run).token, ended, m_describe, std::move(action),
                                  Hooks<Apply, Failed>{this, std::move(apply), std::move(failed), nullptr}));
        });
    }

    // As run(), for an action that reports how far it is: `action(token, progress)` calls
    // `progress(value)` as it goes, and `onProgress(value)` applies it to the store while this
    // action runs. Every report made before the action ends is applied, in order, before its
    // result or failure; reports after a cancel, after the action ended or after the store is
    // gone are dropped. A report whose hook cancels the action (or ends it otherwise) leaves the
    // later reports and the result unapplied.
    template <typename Value, typename Action, typename OnProgress, typename Apply,
              typename Failed = std::nullptr_t>
    Completion<> runWithProgress(Action action, OnProgress onProgress, Apply apply, Failed failed = nullptr)
    {
        return enter([this, action = std::move(action), onProgress = std::move(onProgress), apply = std::move(apply),
                      failed = std::move(failed)](Completion<> ended) mutable {
            const std::uint64_t run = begin(ended);
            auto reports = std::make_shared<ActionReports<Value>>(m_flights, run, std::move(onProgress));
            Async::detach(perform(
                m_flights, run, m_flights->running.at(run).token, ended, m_describe,
                [action = std::move(action), owner = m_owner, reports](CancellationToken token) mutable {
                    return action(token, ActionProgress<Value>(owner, reports));
                },
                Hooks<Apply, Failed>{this, std::move(apply), std::move(failed),
                                     [reports] { reports->applyWaiting(); }}));
        });
    }

    void cancel()
    {
        const bool was = busy();
        auto waiting = std::move(m_waiting);
        m_waiting.clear();
        auto running = std::move(m_flights->running);
        m_flights->running.clear();
        // Each cancelled action's completion resolves now, whenever its work notices.
        for (auto &[run, flight] : running) {
            flight.token.cancel();
            flight.ended.resolve();
        }
        for (Waiting &queued : waiting)
            queued.ended.resolve();
        if (was)
            m_notify();
    }

    // A failure found before or around an action (a field left empty), shown like its own.
    void report(QString text) { reportScreenError(m_error, std::move(text), m_notify); }
    void report(const std::exception_ptr &failure) { report(m_describe(failure)); }
    void clearError() { clearScreenError(m_error, m_notify); }

private:
    // A press waiting its turn; what it starts may hold values that cannot be copied.
    struct Start {
        virtual ~Start() = default;
        virtual void operator()(Completion<> ended) = 0;
    };
    template <typename Body>
    struct StartOf final : Start {
        explicit StartOf(Body body) : body(std::move(body)) {}
        void operator()(Completion<> ended) override { body(std::move(ended)); }
        Body body;
    };
    struct Waiting {
        std::unique_ptr<Start> start;
        Completion<> ended;
    };

    // What runs on the store's thread once an action has ended, while it is still the runner's.
    template <typename Apply, typename Failed>
    struct Hooks {
        ActionRunner *runner;
        Apply apply;
        Failed failed;
        // Applies the reports made before the end.
        std::function<void()> drain;
    };

    template <typename Body>
    Completion<> enter(Body start)
    {
        if (busy() && m_presses == SecondPress::OneAtATime)
            return Completion<>::done();
        Completion<> ended;
        // A press clears the failure shown; one that comes after it (of an earlier press, still
        // running) shows.
        m_error.reset();
        if (busy() && m_presses == SecondPress::InTurn) {
            m_waiting.push_back(Waiting{std::make_unique<StartOf<Body>>(std::move(start)), ended});
            m_notify();
            return ended;
        }
        start(ended);
        return ended;
    }

    std::uint64_t begin(Completion<> ended)
    {
        const std::uint64_t run = ++m_flights->last;
        m_flights->running.emplace(run, ActionFlights::Flight{CancellationToken(), std::move(ended)});
        m_notify();
        return run;
    }

    // Called as an action leaves the runner, before its result is applied.
    void leave(std::uint64_t run)
    {
        m_flights->running.erase(run);
        m_notify();
    }

    // The next waiting action starts on a later turn than the one before it ended, so it sees
    // what that one's result wrote, and a hook that ends the store ends the queue with it.
    static void startNextLater(std::weak_ptr<ActionFlights> flights, ActionRunner *runner)
    {
        Async::post([flights = std::move(flights), runner] {
            if (!flights.lock() || !runner->m_flights->running.empty() || runner->m_waiting.empty())
                return;
            Waiting next = std::move(runner->m_waiting.front());
            runner->m_waiting.pop_front();
            (*next.start)(next.ended);
        });
    }

    template <typename Action, typename Apply, typename Failed>
    static QCoro::Task<> perform(std::shared_ptr<ActionFlights> flights, std::uint64_t run, CancellationToken token,
                                 Completion<> ended, Describe describe, Action action, Hooks<Apply, Failed> hooks)
    {
        using Result = typename std::invoke_result_t<Action, CancellationToken>::value_type;
        std::optional<std::conditional_t<std::is_void_v<Result>, bool, Result>> result;
        std::exception_ptr failure;
        bool gaveUp = false;
        // Held weakly while the action runs: the runner (and its store) may go meanwhile.
        const std::weak_ptr<ActionFlights> mine = flights;
        flights.reset();
        const auto stillMine = [&mine, run] {
            const std::shared_ptr<ActionFlights> now = mine.lock();
            return now && now->isRunning(run);
        };
        try {
            auto task = action(token);
            if constexpr (std::is_void_v<Result>) {
                co_await task;
                result = true;
            } else {
                result.emplace(co_await task);
            }
        } catch (const CancellationError &) {
            // Cancelled, or given up by itself (its state went away): no answer and no error.
            gaveUp = true;
        } catch (...) {
            failure = std::current_exception();
        }
        if (token.isCancelled() || !stillMine()) {
            ended.resolve();
            co_return;
        }
        if (hooks.drain) {
            hooks.drain();
            // A report's hook may have ended the action, or the store.
            if (!stillMine()) {
                ended.resolve();
                co_return;
            }
        }
        ActionRunner *runner = hooks.runner;
        runner->leave(run);
        startNextLater(mine, runner);
        // Nothing of the runner is touched after a hook runs: it may end the store.
        if (failure) {
            runner->report(describe(failure));
            if constexpr (!std::is_null_pointer_v<Failed>)
                hooks.failed(QString(runner->m_error->text));
        } else if (!gaveUp) {
            if constexpr (std::is_void_v<Result>)
                hooks.apply();
            else
                hooks.apply(std::move(*result));
        }
        ended.resolve();
    }

    QObject *m_owner;
    SecondPress m_presses;
    std::function<void()> m_notify;
    Describe m_describe;
    std::optional<ScreenError> m_error;
    std::shared_ptr<ActionFlights> m_flights = std::make_shared<ActionFlights>();
    std::deque<Waiting> m_waiting;
};

} // namespace Orvane
