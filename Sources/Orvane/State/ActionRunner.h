#pragma once

#include "State/ScreenLoader.h"

#include <QObject>
#include <QPointer>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace Orvane {

class ActionRunner;

// What an action has reported and its store has not applied yet, in the order it was reported.
// Filled from any thread; applied on the store's, and only while the action is the runner's
// current one: a report that ends or cancels it leaves the rest unapplied.
template <typename Value>
struct ActionReports final {
    ActionReports(std::weak_ptr<std::uint64_t> current, std::uint64_t run, std::function<void(Value)> apply)
        : current(std::move(current)), run(run), apply(std::move(apply))
    {
    }

    // The runner's current action; gone with the runner.
    const std::weak_ptr<std::uint64_t> current;
    const std::uint64_t run;
    const std::function<void(Value)> apply;
    // The action's token, set as it starts (before it can report).
    CancellationToken token;
    std::mutex mutex;
    std::deque<Value> waiting;

    bool isCurrent() const
    {
        const std::shared_ptr<std::uint64_t> now = current.lock();
        return now && *now == run && !token.isCancelled();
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
    }

    // Applies what is waiting, then ends the action's reports. False when a report ended or
    // cancelled the action meanwhile: then its result is no longer the store's either.
    bool end()
    {
        applyWaiting();
        if (!isCurrent())
            return false;
        ++*current.lock();
        return true;
    }
};

// How a running action tells its store how far it is. Copyable and callable from any thread;
// the store's hook runs from the store's event loop (never inside the caller, which may be the
// engine client mid-read), and only while the action it was made for is still the runner's
// current one. A report made before the action ends lands before its result, so the last one
// is never lost; one made after a cancel, the action's end, or the store's end is dropped.
template <typename Value>
class ActionProgress final {
public:
    ActionProgress() = default;

    void operator()(Value value) const
    {
        if (!m_owner || !m_reports || !m_reports->isCurrent())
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
// loader: one action at a time, bound to the store. It owns the store's `busy` and `error`
// fields:
//  - run() refuses while an action runs (a second click does nothing); otherwise it sets busy,
//    clears the error, then applies the result or records the failure;
//  - every failure is a new ScreenError (a retry failing with the same text shows again);
//  - cancel() ends the running action: its result is dropped, busy is cleared, no error shows;
//  - an action outliving its store ends silently.
//
//     m_saving.run(
//         [engine = m_state->requests().engineCaller(), request](CancellationToken token) ->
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

    explicit ActionRunner(QObject *owner, ChangeNotifier &notifier,
                          Describe describe = &UserFacingError::describe)
        : m_owner(owner), m_loader(owner, notifier, describe)
    {
    }
    ActionRunner(QObject *owner, std::function<void()> notify, Describe describe = &UserFacingError::describe)
        : m_owner(owner), m_loader(owner, std::move(notify), describe)
    {
    }

    bool busy() const { return m_loader.loading(); }
    const std::optional<ScreenError> &error() const { return m_loader.error(); }

    // Starts `action(token)`, a coroutine that takes what it needs by value, unless one runs;
    // `apply(result)` runs on success, `failed(text)` after a failure was recorded. The
    // completion resolves once this action has ended, whichever way; a refused run's at once.
    template <typename Action, typename Apply, typename Failed = std::nullptr_t>
    Completion<> run(Action action, Apply apply, Failed failed = nullptr)
    {
        if (busy()) {
            Completion<> refused;
            refused.resolve();
            return refused;
        }
        ++*m_current;
        return m_loader.run(
            Run{},
            [action = std::move(action)](Run, CancellationToken token) mutable { return action(token); },
            std::move(apply), std::move(failed));
    }

    // As run(), for an action that reports how far it is: `action(token, progress)` calls
    // `progress(value)` as it goes, and `onProgress(value)` applies it to the store while this
    // action is the current one. Every report made before the action ends is applied, in order,
    // before its result or failure; reports after a cancel, after the action ended or after the
    // store is gone are dropped. A report whose hook cancels the action (or ends it otherwise)
    // leaves the later reports and the result unapplied.
    template <typename Value, typename Action, typename OnProgress, typename Apply,
              typename Failed = std::nullptr_t>
    Completion<> runWithProgress(Action action, OnProgress onProgress, Apply apply, Failed failed = nullptr)
    {
        if (busy()) {
            Completion<> refused;
            refused.resolve();
            return refused;
        }
        const std::uint64_t run = ++*m_current;
        auto reports = std::make_shared<ActionReports<Value>>(m_current, run, std::move(onProgress));
        return m_loader.run(
            Run{},
            [action = std::move(action), owner = m_owner, reports](Run, CancellationToken token) mutable {
                reports->token = token;
                return action(token, ActionProgress<Value>(owner, reports));
            },
            [reports, apply = std::move(apply)](auto &&...result) mutable {
                if (reports->end())
                    apply(std::forward<decltype(result)>(result)...);
            },
            [reports, failed = std::move(failed)](const QString &text) mutable {
                if constexpr (!std::is_null_pointer_v<Failed>) {
                    if (reports->end())
                        failed(text);
                } else {
                    reports->end();
                }
            });
    }

    void cancel()
    {
        ++*m_current;
        m_loader.cancel();
    }

    // A failure found before or around an action (a field left empty), shown like its own.
    void report(QString text) { m_loader.report(std::move(text)); }
    void report(const std::exception_ptr &failure) { m_loader.report(failure); }
    void clearError() { m_loader.clearError(); }

private:
    // Actions have no key: one runs at a time, and a new one waits for none.
    struct Run {
        bool operator==(const Run &) const = default;
    };

    QObject *m_owner;
    // Which action is current: bumped by every run, cancel and end, so an older action's
    // progress reports find another number.
    std::shared_ptr<std::uint64_t> m_current = std::make_shared<std::uint64_t>(0);
    ScreenLoader<Run> m_loader;
};

} // namespace Orvane
