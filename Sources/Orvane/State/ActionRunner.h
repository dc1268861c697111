#pragma once

#include "State/ScreenLoader.h"

#include <QObject>
#include <QPointer>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

namespace Orvane {

class ActionRunner;

// How a running action tells its store how far it is. Copyable and callable from any thread;
// the store's hook runs from the store's event loop (never inside the caller, which may be the
// engine client mid-read), and only while the action it was made for is still the runner's
// current one (not after a cancel, the action's end, or the store's end).
template <typename Value>
class ActionProgress final {
public:
    ActionProgress() = default;

    void operator()(Value value) const
    {
        if (!m_owner || m_token.isCancelled())
            return;
        QMetaObject::invokeMethod(
            m_owner.data(),
            [current = m_current, run = m_run, token = m_token, apply = m_apply,
             value = std::move(value)]() mutable { deliver(current, run, token, apply, std::move(value)); },
            Qt::QueuedConnection);
    }

private:
    friend class ActionRunner;
    using Apply = std::shared_ptr<std::function<void(Value)>>;

    ActionProgress(QObject *owner, std::weak_ptr<std::uint64_t> current, std::uint64_t run,
                   CancellationToken token, Apply apply)
        : m_owner(owner), m_current(std::move(current)), m_run(run), m_token(std::move(token)),
          m_apply(std::move(apply))
    {
    }

    static void deliver(const std::weak_ptr<std::uint64_t> &current, std::uint64_t run,
                        const CancellationToken &token, const Apply &apply, Value value)
    {
        const std::shared_ptr<std::uint64_t> now = current.lock();
        if (!now || *now != run || token.isCancelled() || !apply)
            return;
        (*apply)(std::move(value));
    }

    QPointer<QObject> m_owner;
    // The runner's current action; gone with the runner.
    std::weak_ptr<std::uint64_t> m_current;
    std::uint64_t m_run = 0;
    CancellationToken m_token;
    Apply m_apply;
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
    // action is the current one. Reports after a cancel, after the action ended (its result
    // applied or its failure recorded) or after the store is gone are dropped.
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
        auto hook = std::make_shared<std::function<void(Value)>>(std::move(onProgress));
        const std::weak_ptr<std::uint64_t> current = m_current;
        // Ends this action's reports before its result (or failure) lands.
        auto ended = [current, run] {
            if (const std::shared_ptr<std::uint64_t> now = current.lock(); now && *now == run)
                ++*now;
        };
        return m_loader.run(
            Run{},
            [action = std::move(action), owner = m_owner, current, run, hook](Run, CancellationToken token) mutable {
                return action(token, ActionProgress<Value>(owner, current, run, token, hook));
            },
            [ended, apply = std::move(apply)](auto &&...result) mutable {
                ended();
                apply(std::forward<decltype(result)>(result)...);
            },
            [ended, failed = std::move(failed)](const QString &text) mutable {
                ended();
                if constexpr (!std::is_null_pointer_v<Failed>)
                    failed(text);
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
