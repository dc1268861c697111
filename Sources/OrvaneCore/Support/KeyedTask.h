#pragma once

#include "Support/CancellationToken.h"
#include "Support/Completion.h"

#include <QCoro/QCoroTask>

#include <optional>
#include <utility>

namespace Orvane {

// One load at a time per key (an app and storefront, a search text): beginning a load cancels
// the one before it, so its answer, when it still arrives, is dropped as stale. A store keeps
// one KeyedTask per kind of load and writes a result only while its token is not cancelled:
//
//     QCoro::Task<> KeywordsStore::reload()
//     {
//         const LoadKey key{m_appID, m_storefront};   // captured at the start
//         CancellationToken token = m_loads.begin(key);
//         JSONValue rows = co_await m_engine->call("watch_list", args, {.cancellation = token});
//         if (token.isCancelled())                     // a newer load, or the store is gone
//             co_return;
//         m_rows = decodeRows(rows);
//         emit changed();
//     }
//
// Destroying the helper cancels the running load, so a coroutine that checks its token after
// each suspension never touches a destroyed store. Confined to its owner's thread.
template <typename Key>
class KeyedTask final {
public:
    KeyedTask() = default;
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

    // Begins a load and runs `work(key, token)` (a coroutine giving QCoro::Task<>), swallowing
    // the CancellationError of a superseded load; any other error reaches the caller.
    template <typename Work>
    QCoro::Task<> run(Key key, Work work)
    {
        CancellationToken token = begin(key);
        try {
            co_await work(std::move(key), token);
        } catch (const CancellationError &) {
        }
    }

private:
    std::optional<Key> m_key;
    // The newest load's token; cancelled once that load is superseded or cancelled.
    CancellationToken m_token;
};

} // namespace Orvane
