#include "Support/CancellationToken.h"
#include "Support/Completion.h"
#include "Support/KeyedTask.h"

#include "Support/TestSupport.h"

#include <QCoro/QCoroTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>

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
    auto registration = copy.onCancel(&context, [&] { ++calls; });
    EXPECT_FALSE(copy.isCancelled());
    EXPECT_NO_THROW(copy.throwIfCancelled());

    token.cancel();
    token.cancel();
    EXPECT_TRUE(copy.isCancelled());
    EXPECT_EQ(calls, 1);
    EXPECT_THROW(copy.throwIfCancelled(), CancellationError);
    EXPECT_NE(CancellationToken(), token);
}

TEST(CancellationToken, RegistrationsEndWithTheirOwnerAndLateOnesRunAtOnce)
{
    CancellationToken token;
    int dropped = 0;
    QObject context;
    {
        auto registration = token.onCancel(&context, [&] { ++dropped; });
    }
    token.cancel();
    EXPECT_EQ(dropped, 0);

    int late = 0;
    auto registration = token.onCancel(&context, [&] { ++late; });
    EXPECT_EQ(late, 1);
}

TEST(CancellationToken, ACallbackRunsOnItsContextsThreadWhenAnotherThreadCancels)
{
    CancellationToken token;
    QObject context;
    std::atomic<int> calls = 0;
    QThread *ranOn = nullptr;
    auto registration = token.onCancel(&context, [&] {
        ++calls;
        ranOn = QThread::currentThread();
    });
    QThread *thread = QThread::create([token]() mutable { token.cancel(); });
    thread->start();
    thread->wait();
    delete thread;
    EXPECT_TRUE(token.isCancelled());
    EXPECT_EQ(calls, 0); // posted, not run on the cancelling thread
    ASSERT_TRUE(waitUntil([&] { return calls == 1; }));
    EXPECT_EQ(ranOn, QThread::currentThread());

    // A registration that ends before its posted callback runs drops it.
    CancellationToken second;
    int late = 0;
    auto dropped = std::make_unique<CancellationToken::Registration>(
        second.onCancel(&context, [&] { ++late; }));
    QThread *canceller = QThread::create([second]() mutable { second.cancel(); });
    canceller->start();
    canceller->wait();
    delete canceller;
    dropped.reset();
    spinEventLoop(20);
    EXPECT_EQ(late, 0);
}

QCoro::Task<int> awaitValue(Completion<int> completion, std::vector<int> *order, int tag)
{
    const int value = co_await completion;
    order->push_back(tag);
    co_return value;
}

TEST(Completion, ResumesEveryWaiterFromTheEventLoopAfterResolve)
{
    coreApplication();
    Completion<int> completion;
    std::vector<int> order;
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
    coreApplication();
    Completion<> completion;
    auto waiter = [](Completion<> c) -> QCoro::Task<> { co_await c; };
    auto first = waiter(completion);
    auto second = waiter(completion);
    completion.fail(CancellationError());
    completion.resolve();
    EXPECT_TRUE(completion.isFailed());
    EXPECT_THROW(await(std::move(first)), CancellationError);
    EXPECT_THROW(await(std::move(second)), CancellationError);
}

// A load that answers after `delay` unless its token is cancelled first.
QCoro::Task<> load(KeyedTask<QString> &loads, QString key, std::chrono::milliseconds delay,
                   QStringList *written)
{
    const CancellationToken token = loads.begin(key);
    co_await QCoro::sleepFor(delay);
    if (token.isCancelled())
        co_return;
    written->append(key);
}

TEST(KeyedTask, ANewKeyCancelsTheRunningLoadAndItsAnswerIsDropped)
{
    coreApplication();
    KeyedTask<QString> loads;
    QStringList written;
    auto slow = load(loads, "US", 80ms, &written);
    auto fast = load(loads, "GB", 10ms, &written);
    await(std::move(fast));
    await(std::move(slow));
    EXPECT_EQ(written, QStringList{"GB"});
    EXPECT_EQ(loads.key(), "GB");
}

TEST(KeyedTask, TokensKnowWhetherTheyAreCurrent)
{
    KeyedTask<int> loads;
    const CancellationToken first = loads.begin(1);
    EXPECT_TRUE(loads.isCurrent(first));
    const CancellationToken refresh = loads.begin(1);
    EXPECT_TRUE(first.isCancelled());
    EXPECT_FALSE(loads.isCurrent(first));
    EXPECT_TRUE(loads.isCurrent(refresh));
    loads.cancel();
    EXPECT_FALSE(loads.isCurrent(refresh));
    EXPECT_EQ(loads.key(), 1);
}

TEST(KeyedTask, DestroyingTheHelperCancelsItsLoad)
{
    CancellationToken token;
    {
        KeyedTask<int> loads;
        token = loads.begin(3);
    }
    EXPECT_TRUE(token.isCancelled());
}

TEST(KeyedTask, RunSwallowsTheCancellationOfASupersededLoad)
{
    coreApplication();
    KeyedTask<int> loads;
    auto work = [](int, CancellationToken token) -> QCoro::Task<> {
        co_await QCoro::sleepFor(30ms);
        token.throwIfCancelled();
        throw std::runtime_error("reached the end");
    };
    auto superseded = loads.run(1, work);
    auto current = loads.run(2, work);
    EXPECT_NO_THROW(await(std::move(superseded)));
    EXPECT_THROW(await(std::move(current)), std::runtime_error);
}

} // namespace
