#pragma once

#include "State/ChangeNotifier.h"
#include "Support/CancellationToken.h"
#include "Support/Completion.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace Orvane {

// Beside the action runner, for a value the user steps through quickly (a threshold's plus and
// minus): every step is written at once, side by side with the writes before it, and the answers
// may come back in any order. Only the answer to the newest write may change what is shown, so
// each answer is told whether it is the newest. The writes themselves are never cancelled (the
// user's last step must land even when the screen goes); their answers are dropped once the
// store is gone.
//
//     m_writes.send(
//         [call, value, seq](CancellationToken) -> QCoro::Task<Answer> { ... },  // touches nothing of the store
//         [this](Answer answer, bool newest) { if (newest) ... },
//         [this](std::exception_ptr failure) { toast(failure); });
//
// Confined to the store's thread.
class OrderedWrites final {
public:
    OrderedWrites(QObject *owner, ChangeNotifier &notifier)
        : m_owner(owner), m_state(std::make_shared<State>()), m_notifier(&notifier)
    {
    }
    OrderedWrites(const OrderedWrites &) = delete;
    OrderedWrites &operator=(const OrderedWrites &) = delete;

    // Writes sent and not yet answered.
    int inFlight() const { return m_state->inFlight; }

    // Sends `write(token)` now. `answered(result, newest)` runs on success, `failed(failure)` on a
    // failure (a cancellation is no failure); both only while the store lives, and each write's
    // end tells the store's views once.
    template <typename Write, typename Answered, typename Failed>
    void send(Write write, Answered answered, Failed failed)
    {
        const std::uint64_t place = ++m_state->latest;
        ++m_state->inFlight;
        m_notifier->notify();
        Async::detach(run(QPointer<QObject>(m_owner), m_state, m_notifier, place, std::move(write),
                          std::move(answered), std::move(failed)));
    }

private:
    struct State {
        std::uint64_t latest = 0;
        int inFlight = 0;
    };

    template <typename Write, typename Answered, typename Failed>
    static QCoro::Task<> run(QPointer<QObject> owner, std::shared_ptr<State> state, ChangeNotifier *notifier,
                             std::uint64_t place, Write write, Answered answered, Failed failed)
    {
        using Result = typename std::invoke_result_t<Write, CancellationToken>::value_type;
        std::optional<Result> result;
        std::exception_ptr failure;
        try {
            const CancellationToken never;
            auto task = write(never);
            result.emplace(co_await task);
        } catch (...) {
            failure = std::current_exception();
        }
        --state->inFlight;
        if (!owner)
            co_return;
        // The owner lives, so its notifier does too.
        notifier->notify();
        if (!failure)
            answered(std::move(*result), place == state->latest);
        else if (!CancellationError::matches(failure))
            failed(failure);
    }

    QObject *m_owner;
    std::shared_ptr<State> m_state;
    ChangeNotifier *m_notifier;
};

} // namespace Orvane
