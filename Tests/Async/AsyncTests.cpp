/*
 * Exercises cancellation tokens, one-shot completions and the keyed load helper with callbacks and
 * coroutines that resume through the Qt event loop. Tests start work, settle it by hand through a
 * token or a completion, then pump the loop with await or waitUntil before checking what arrived.
 * To show that something did not happen, several tests queue a later "barrier" event and wait for
 * that one, since a plain check could pass just because the loop had not run yet.
 */
#include "Support/CancellationToken.h"
#include "Support/Completion.h"
#include "Support/KeyedTask.h"

#include "Support/TestSupport.h"

#include <QThread>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <stdexcept>

using namespace Orvane;
using namespace Orvane::Testing;
using namespace std::chrono_literals;

namespace {

TEST(CancellationToken, CopiesShareOneStateAndCallbacksRunOnce)
{
    CancellationToken token;
    const CancellationToken copy = token;
    int calls = 0;
    QObject context;
    // The returned registration has to be kept in a variable, because the callback is dropped when
    // it is destroyed.
    auto registration = copy.onCancel(&context, [&] { ++calls; });
    EXPECT_FALSE(copy.isCancelled());
    EXPECT_NO_THROW(copy.throwIfCancelled());

    token.cancel();
    token.cancel();
    EXPECT_TRUE(copy.isCancelled());
    EXPECT_EQ(calls, 1);
    EXPECT_THROW(copy.throwIfCancelled(), CancellationError);
    // Equality follows the shared state: a fresh token has a state of its own, so it differs from
    // this one.
    EXPECT_NE(CancellationToken(), token);
}

TEST(CancellationToken, RegistrationsEndWithTheirOwnerAndLateOnesRunAtOnce)
{
    CancellationToken token;
    int dropped = 0;
    QObject context;
    {
        // The registration dies at the closing brace, so the cancel below finds no callback to
        // run.
        auto registration = token.onCancel(&context, [&] { ++dropped; });
    }
    token.cancel();
    EXPECT_EQ(dropped, 0);

    int late = 0;
    // The token is already cancelled and this is the context's own thread, so the callback runs
    // inside onCancel, with no event loop turn in between.
    auto registration = token.onCancel(&context, [&] { ++late; });
    EXPECT_EQ(late, 1);
}

TEST(CancellationToken, ACallbackRunsOnItsContextsThreadWhenAnotherThreadCancels)
{
    CancellationToken token;
    QObject context;
    // Atomic because a callback run on the wrong thread would touch it from there.
    std::atomic<int> calls = 0;
    QThread *ranOn = nullptr;
    auto registration = token.onCancel(&context, [&] {
        ++calls;
        ranOn = QThread::currentThread();
    });
    // The lambda captures its own copy of the token, and needs mutable because that copy would
    // otherwise be const.
    QThread *thread = QThread::create([token]() mutable { token.cancel(); });
    thread->start();
    // Waiting blocks this thread without running its event loop, so the posted callback is still
    // queued when the count is checked below.
    thread->wait();
    delete thread;
    EXPECT_TRUE(token.isCancelled());
    EXPECT_EQ(calls, 0); // posted, not run on the cancelling thread
    ASSERT_TRUE(waitUntil([&] { return calls == 1; }));
    EXPECT_EQ(ranOn, QThread::currentThread());

    // A registration that ends before its posted callback runs drops it.
    CancellationToken second;
    int late = 0;
    // Held by pointer so that the registration can be ended at an exact moment, after the callback
    // is posted and before the loop runs.
    auto dropped = std::make_unique<CancellationToken::Registration>(
        second.onCancel(&context, [&] { ++late; }));
    QThread *canceller = QThread::create([second]() mutable { second.cancel(); });
    canceller->start();
    canceller->wait();
    delete canceller;
    dropped.reset();
    // A callback posted after the dropped one runs after it would have.
    CancellationToken barrier;
    int after = 0;
    // Uses the same context as the dropped callback, because Qt delivers events posted to one
    // receiver in posting order.
    auto kept = barrier.onCancel(&context, [&] { ++after; });
    QThread *third = QThread::create([barrier]() mutable { barrier.cancel(); });
    third->start();
    third->wait();
    delete third;
    ASSERT_TRUE(waitUntil([&] { return after == 1; }));
    EXPECT_EQ(late, 0);
}

// The completion is taken by value so the coroutine frame keeps its own copy while suspended. The
// vector is only pointed to and must outlive the task.
QCoro::Task<int> awaitValue(Completion<int> completion, std::vector<int> *order, int tag)
{
    const int value = co_await completion;
    order->push_back(tag);
    co_return value;
}

TEST(Completion, ResumesEveryWaiterFromTheEventLoopAfterResolve)
{
    Completion<int> completion;
    std::vector<int> order;
    // QCoro tasks start eagerly, so both calls have already run to their co_await and are waiting,
    // in this order, before resolve() is called.
    auto first = awaitValue(completion, &order, 1);
    auto second = awaitValue(completion, &order, 2);
    completion.resolve(7);
    completion.resolve(8); // ignored
    EXPECT_TRUE(order.empty()); // nobody resumed inside resolve()
    EXPECT_EQ(await(std::move(first)), 7);
    EXPECT_EQ(await(std::move(second)), 7);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    // Awaiting a finished completion does not suspend.
    EXPECT_EQ(await(awaitValue(completion, &order, 3)), 7);
}

TEST(Completion, DeliversItsFailureToEveryWaiter)
{
    Completion<> completion;
    auto waiter = [](Completion<> c) -> QCoro::Task<> { co_await c; };
    auto first = waiter(completion);
    auto second = waiter(completion);
    // The first outcome wins: the resolve() that follows does not turn the failure into a success.
    completion.fail(CancellationError());
    completion.resolve();
    EXPECT_TRUE(completion.isFailed());
    EXPECT_THROW(await(std::move(first)), CancellationError);
    EXPECT_THROW(await(std::move(second)), CancellationError);
}

// An owner of keyed loads that records the answers it applies.
class Store : public QObject {
public:
    KeyedTask<QString> loads{this};
    QStringList applied;
    QStringList failures;

    // Answers `key` once `release` is resolved.
    void load(QString key, Completion<QString> release)
    {
        // The load ignores its token on purpose and keeps running after a cancel, so a late answer
        // really is produced and the helper has to discard it.
        loads.run(
            key,
            [release](QString key, CancellationToken) -> QCoro::Task<QString> {
                const QString answer = co_await release;
                co_return key + ":" + answer;
            },
            [this](QString answer) { applied.append(answer); },
            [this](std::exception_ptr error) {
                try {
                    // Rethrowing is how the message is read out of an exception_ptr. Something not
                    // derived from std::exception would escape this handler.
                    std::rethrow_exception(error);
                } catch (const std::exception &failure) {
                    failures.append(QString::fromUtf8(failure.what()));
                }
            });
    }
};

TEST(KeyedTask, ANewKeyCancelsTheRunningLoadAndItsAnswerIsDropped)
{
    Store store;
    Completion<QString> slow;
    Completion<QString> fast;
    store.load("US", slow);
    // Starting "GB" cancels the "US" load, which stays suspended on its own completion.
    store.load("GB", fast);
    fast.resolve("fast");
    ASSERT_TRUE(waitUntil([&] { return !store.applied.isEmpty(); }));
    slow.resolve("late");
    // A later load is a barrier: its answer comes after the stale one would have.
    Completion<QString> barrier;
    // Reusing the key "GB" still starts a new load, so two answers are applied in total and
    // "US:late" is not among them.
    store.load("GB", barrier);
    barrier.resolve("again");
    ASSERT_TRUE(waitUntil([&] { return store.applied.size() == 2; }));
    EXPECT_EQ(store.applied, (QStringList{"GB:fast", "GB:again"}));
    EXPECT_EQ(store.loads.key(), "GB");
}

TEST(KeyedTask, AnAnswerAfterTheOwnerIsGoneIsNeverApplied)
{
    Completion<QString> release;
    bool loadEnded = false;
    bool applied = false;
    auto store = std::make_unique<Store>();
    store->loads.run(
        QString("US"),
        [release, &loadEnded](QString, CancellationToken token) -> QCoro::Task<QString> {
            const QString answer = co_await release;
            // Captures live in the closure and not in the coroutine frame, so the closure must
            // still exist when the load resumes here.
            loadEnded = true;
            EXPECT_TRUE(token.isCancelled()); // the helper went with its owner
            co_return answer;
        },
        [&applied](QString) { applied = true; });
    // Destroys the owner, and its helper with it, while the load is suspended.
    store.reset();
    release.resolve("late");
    ASSERT_TRUE(waitUntil([&] { return loadEnded; }));
    EXPECT_FALSE(applied);
}

TEST(KeyedTask, FailuresReachTheOwnerButACancelledLoadEndsSilently)
{
    Store store;
    store.loads.run(
        QString("x"),
        [](QString, CancellationToken) -> QCoro::Task<QString> {
            // The co_return below is never reached, but it makes this lambda a coroutine, so the
            // exception is stored in the task and not thrown out of the call.
            throw std::runtime_error("no network");
            co_return QString();
        },
        [&](QString answer) { store.applied.append(answer); },
        [&](std::exception_ptr) { store.failures.append("failed"); });
    ASSERT_TRUE(waitUntil([&] { return !store.failures.isEmpty(); }));

    Completion<QString> never;
    store.load("y", never);
    // Cancelling first makes the failure that follows belong to a load nobody waits for, so no
    // second entry joins the failures.
    store.loads.cancel();
    never.fail(CancellationError());
    Completion<QString> barrier;
    store.load("z", barrier);
    barrier.resolve("ok");
    ASSERT_TRUE(waitUntil([&] { return !store.applied.isEmpty(); }));
    EXPECT_EQ(store.applied, QStringList{"z:ok"});
    EXPECT_EQ(store.failures, QStringList{"failed"});
}

TEST(KeyedTask, TokensKnowWhetherTheyAreCurrent)
{
    QObject owner;
    KeyedTask<int> loads(&owner);
    const CancellationToken first = loads.begin(1);
    EXPECT_TRUE(loads.isCurrent(first));
    // Beginning again with the same key also replaces the earlier token, as a refresh needs.
    const CancellationToken refresh = loads.begin(1);
    EXPECT_TRUE(first.isCancelled());
    EXPECT_FALSE(loads.isCurrent(first));
    EXPECT_TRUE(loads.isCurrent(refresh));
    loads.cancel();
    EXPECT_FALSE(loads.isCurrent(refresh));
    // Cancelling ends the load but keeps the last key.
    EXPECT_EQ(loads.key(), 1);
}

TEST(KeyedTask, DestroyingTheHelperCancelsItsLoad)
{
    CancellationToken token;
    {
        QObject owner;
        KeyedTask<int> loads(&owner);
        // The token is copied to the outer scope so its state can still be read after the helper
        // is gone.
        token = loads.begin(3);
    }
    EXPECT_TRUE(token.isCancelled());
}

} // namespace
