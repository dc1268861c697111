#pragma once

#include "Errors/UserFacingError.h"
#include "State/ChangeNotifier.h"
#include "Support/KeyedTask.h"
#include "Support/OrvaneError.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

namespace Orvane {

// A screen's failure as its views see it. Each failure has an occurrence of its own, so a retry
// that fails with the same text is still a new failure (and shows its toast again).
// Failures are numbered across every loader of the program (whatever its key type), so one is
// told apart from another store's, or from the same store's after it was made anew.
inline std::uint64_t nextScreenErrorOccurrence()
{
    static std::atomic<std::uint64_t> counter{0};
    return ++counter;
}

struct ScreenError {
    QString text;
    std::uint64_t occurrence = 0;
    // Set when the screen wrote the text itself, naming what did not happen: shown as it stands
    // under this title.
    std::optional<QString> title;
    bool operator==(const ScreenError &) const = default;
    // For readers that only care what it says.
    bool operator==(const QString &other) const { return text == other; }
};

inline std::optional<QString> errorText(const std::optional<ScreenError> &error)
{
    return error ? std::optional(error->text) : std::nullopt;
}

// The failure a loader or runner shows: every report is a new one; clearing tells only when
// something was shown.
inline void reportScreenError(std::optional<ScreenError> &error, QString text, const std::function<void()> &notify)
{
    error = ScreenError{std::move(text), nextScreenErrorOccurrence()};
    notify();
}

inline void clearScreenError(std::optional<ScreenError> &error, const std::function<void()> &notify)
{
    if (!error)
        return;
    error.reset();
    notify();
}

// The one way a store loads its screen: one load at a time for a typed key (a struct with
// operator==, such as {appID, storefront}), bound to the store. It owns the store's `loading`
// and `error` fields:
//  - run() sets loading and clears the error, then applies the answer or records the failure;
//  - an answer superseded by a newer run() or ended by cancel() is dropped: nothing is written,
//    no error is shown, and loading is left to the newer load (or cleared by cancel());
//  - every failure is a new ScreenError;
//  - reload() runs the newest load again with its key (a poll): the failure shown stays up while
//    it runs, the same failure again keeps its occurrence (one toast, not one a poll), and a
//    reload that succeeds clears it.
//
//     m_loader.run(Key{appID, storefront},
//         [engine = m_engine.ref()](Key key, CancellationToken token) ->
//         QCoro::Task<Rows> {
//             ... co_return rows; },           // touches nothing of the store
//         [this](Rows rows) { m_memory->rows = std::move(rows); });
//
// The store calls cancel() when its key goes away (no app selected), run() again when it
// changes. Confined to the store's thread.
template <typename Key>
class ScreenLoader final {
public:
    using Describe = QString (*)(const std::exception_ptr &);

    // `describe` words a failure (the store's own wording, if it has one).
    ScreenLoader(QObject *owner, ChangeNotifier &notifier, Describe describe = &describeFailure)
        : ScreenLoader(owner, [&notifier] { notifier.notify(); }, describe)
    {
    }
    // For a loader kept outside one store (a memory several stores read): `notify` tells them
    // all, and must itself coalesce.
    ScreenLoader(QObject *owner, std::function<void()> notify, Describe describe = &describeFailure)
        : m_task(owner), m_notify(std::move(notify)), m_describe(describe)
    {
    }
    ScreenLoader(const ScreenLoader &) = delete;
    ScreenLoader &operator=(const ScreenLoader &) = delete;
    ~ScreenLoader() { m_ended.resolve(); }

    bool loading() const { return m_loading; }
    const std::optional<ScreenError> &error() const { return m_error; }
    // The key of the newest load begun, running or not.
    const std::optional<Key> &key() const { return m_task.key(); }

    // Starts a load for `key`, ending the one before it. `load(key, token)` is a coroutine that
    // takes what it needs by value; `apply(result)` runs on success, `failed(text)` after a
    // failure was recorded (both optional hooks for moods and the like). The completion resolves
    // once this load has ended, whichever way (a button spins until then).
    template <typename Load, typename Apply, typename Failed = std::nullptr_t>
    Completion<> run(Key key, Load load, Apply apply, Failed failed = nullptr)
    {
        if constexpr (std::is_copy_constructible_v<Load> && std::is_copy_constructible_v<Apply> &&
                      std::is_copy_constructible_v<Failed>) {
            if (m_keepsForReload)
                m_again = [this, key, load, apply, failed] { return run(key, load, apply, failed); };
            else
                m_again = nullptr;
        } else {
            m_again = nullptr;
        }
        const bool again = std::exchange(m_reloading, false);
        m_ended.resolve();
        Completion<> ended;
        m_ended = ended;
        m_loading = true;
        if (!again)
            m_error.reset();
        m_notify();
        m_task.run(
            std::move(key),
            [load = std::move(load)](Key key, CancellationToken token) mutable {
                return guarded(load(std::move(key), token), token);
            },
            [this, ended, again, apply = std::move(apply)](auto &&...result) mutable {
                m_loading = false;
                if (again)
                    m_error.reset();
                m_notify();
                // Nothing of the loader is touched after this: applying may end the store.
                apply(std::forward<decltype(result)>(result)...);
                ended.resolve();
            },
            [this, ended, again, failed = std::move(failed)](std::exception_ptr failure) mutable {
                m_loading = false;
                if (isGivenUp(failure)) {
                    m_notify();
                    ended.resolve();
                    return;
                }
                QString text = m_describe(failure);
                if (again && m_error && m_error->text == text)
                    m_notify();
                else
                    report(std::move(text));
                if constexpr (!std::is_null_pointer_v<Failed>)
                    failed(m_error->text);
                ended.resolve();
            });
        return ended;
    }

    // Only a loader that is reloaded (a poller's) keeps its newest load's pieces: they hold
    // what the load captured, and a load capturing what owns its loader would keep both alive.
    void keepForReload() { m_keepsForReload = true; }

    // Runs the newest load begun again, with its key, its load and its hooks (a poll); the
    // completion resolves once it has ended. Nothing runs before the first run(), nor while a
    // load is under way (that one is as fresh), nor for a load whose pieces cannot be copied,
    // nor unless keepForReload() was asked before the load began.
    Completion<> reload()
    {
        if (m_loading)
            return m_ended;
        if (!m_again)
            return Completion<>::done();
        // Copied first: the run it makes replaces it.
        const std::function<Completion<>()> again = m_again;
        m_reloading = true;
        return again();
    }

    // Ends the running load, if any: its answer is dropped and loading is cleared.
    void cancel()
    {
        m_task.cancel();
        m_ended.resolve();
        if (m_loading) {
            m_loading = false;
            m_notify();
        }
    }

    // A failure of another step of the screen (an add, a removal), shown like a load's.
    void report(QString text) { reportScreenError(m_error, std::move(text), m_notify); }
    void report(const std::exception_ptr &failure) { report(m_describe(failure)); }
    void clearError() { clearScreenError(m_error, m_notify); }

private:
    static QString describeFailure(const std::exception_ptr &failure) { return UserFacingError::describe(failure); }

    // A load that gave up by itself (its state went away) while still the newest: it ends
    // without an answer and without an error.
    struct GivenUp {};

    static bool isGivenUp(const std::exception_ptr &failure)
    {
        try {
            std::rethrow_exception(failure);
        } catch (const GivenUp &) {
            return true;
        } catch (...) {
        }
        return false;
    }

    template <typename Result>
    static QCoro::Task<Result> guarded(QCoro::Task<Result> task, CancellationToken token)
    {
        try {
            if constexpr (std::is_void_v<Result>) {
                co_await task;
                co_return;
            } else {
                co_return co_await task;
            }
        } catch (const CancellationError &) {
            if (token.isCancelled())
                throw;
        }
        throw GivenUp{};
    }

    KeyedTask<Key> m_task;
    std::function<void()> m_notify;
    Describe m_describe;
    bool m_loading = false;
    std::optional<ScreenError> m_error;
    // The newest load's end; resolved early when it is superseded or cancelled.
    Completion<> m_ended;
    // The newest run() again, for reload(); set while the run it makes is starting.
    std::function<Completion<>()> m_again;
    bool m_keepsForReload = false;
    bool m_reloading = false;
};

} // namespace Orvane
