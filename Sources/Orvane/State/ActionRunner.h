#pragma once

#include "State/ScreenLoader.h"

#include <QObject>

#include <cstddef>
#include <utility>

namespace Orvane {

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
// Confined to the store's thread.
class ActionRunner final {
public:
    using Describe = QString (*)(const std::exception_ptr &);

    explicit ActionRunner(QObject *owner, ChangeNotifier &notifier,
                          Describe describe = &UserFacingError::describe)
        : m_loader(owner, notifier, describe)
    {
    }
    ActionRunner(QObject *owner, std::function<void()> notify, Describe describe = &UserFacingError::describe)
        : m_loader(owner, std::move(notify), describe)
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
        return m_loader.run(
            Run{},
            [action = std::move(action)](Run, CancellationToken token) mutable { return action(token); },
            std::move(apply), std::move(failed));
    }

    void cancel() { m_loader.cancel(); }

    // A failure found before or around an action (a field left empty), shown like its own.
    void report(QString text) { m_loader.report(std::move(text)); }
    void report(const std::exception_ptr &failure) { m_loader.report(failure); }
    void clearError() { m_loader.clearError(); }

private:
    // Actions have no key: one runs at a time, and a new one waits for none.
    struct Run {
        bool operator==(const Run &) const = default;
    };

    ScreenLoader<Run> m_loader;
};

} // namespace Orvane
