#pragma once

#include "Support/CancellationToken.h"
#include "Support/Completion.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>

#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

namespace Orvane {

// One load at a time per key (an app and storefront, a search text), bound to its owner: a new
// load cancels the one before it, and an answer is applied only while the owner lives and its
// load is the newest. The load itself touches nothing of the owner, so the owner's code is
// never resumed after it is gone:
//
//     m_loads.run(LoadKey{m_appID, m_storefront},
//         [engine = QPointer(m_engine)](LoadKey key, CancellationToken token) -> QCoro::Task<JSONValue> {
//             ...  co_return co_await engine->call("watch_list", args, options); },
//         [this](JSONValue rows) { m_rows = decodeRows(rows); emit changed(); });
//
// Destroying the helper (with its owner) cancels the running load. Confined to the owner's thread.
template <typename Key>
class KeyedTask final {
public:
    explicit KeyedTask(QObject *owner) : m_owner(owner) { Q_ASSERT(owner); }
    KeyedTask(const KeyedTask &) = delete;
    KeyedTask &operator=(const KeyedTask &) = delete;
    ~KeyedTask() { cancel(); }

    // Starts a load for `key` and cancels the previous one, whatever its key (beginning again
    // with the same key is a refresh). The token belongs to the new load.
    CancellationToken begin(Key key)
    {
        cancel();
        m_key = std::move(key);
        m_token = CancellationToken();
        return m_token;
    }

    // Cancels the running load, if any; the key of the last load stays readable.
    void cancel() { m_token.cancel(); }

    // True while `token` belongs to the newest load and it has not been cancelled.
    bool isCurrent(const CancellationToken &token) const
    {
        return m_token == token && !token.isCancelled();
    }

    // The key of the newest load begun, running or not.
    const std::optional<Key> &key() const { return m_key; }

    // Begins a load: `load(key, token)` (a coroutine that takes what it needs by value), then
    // `apply(result)` on the owner's thread. A load superseded, cancelled or outliving the
    // owner ends silently; another failure goes to `fail(error)` under the same conditions.
    template <typename Load, typename Apply, typename Fail = std::nullptr_t>
    void run(Key key, Load load, Apply apply, Fail fail = nullptr)
    {
        CancellationToken token = begin(key);
        Async::detach(runLoad(QPointer<QObject>(m_owner), std::move(token), std::move(key),
                              std::move(load), std::move(apply), std::move(fail)));
    }

private:
    template <typename Load, typename Apply, typename Fail>
    static QCoro::Task<> runLoad(QPointer<QObject> owner, CancellationToken token, Key key,
                                 Load load, Apply apply, Fail fail)
    {
        using Result = typename std::invoke_result_t<Load, Key, CancellationToken>::value_type;
        std::optional<std::conditional_t<std::is_void_v<Result>, bool, Result>> result;
        std::exception_ptr failure;
        try {
            auto task = load(std::move(key), token);
            if constexpr (std::is_void_v<Result>) {
                co_await task;
                result = true;
            } else {
                result.emplace(co_await task);
            }
        } catch (const CancellationError &) {
            co_return;
        } catch (...) {
            failure = std::current_exception();
        }
        // Dropped: the owner is gone, or a newer load (or a cancel) has taken over.
        if (!owner || token.isCancelled())
            co_return;
        if (failure) {
            if constexpr (!std::is_null_pointer_v<Fail>)
                fail(failure);
            co_return;
        }
        if constexpr (std::is_void_v<Result>)
            apply();
        else
            apply(std::move(*result));
    }

    QObject *m_owner;
    std::optional<Key> m_key;
    // The newest load's token; cancelled once that load is superseded or cancelled.
    CancellationToken m_token;
};

} // namespace Orvane
