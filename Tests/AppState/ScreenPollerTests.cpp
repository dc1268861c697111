// Polling as the screen loader's reload on a timer: a reload at start and one interval after
// each reload has ended, never two at once, nothing after the poller stops or its store ends,
// and a failure that repeats poll after poll told once.
#include "State/ScreenPoller.h"
#include "Support/Completion.h"
#include "Support/TestSupport.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace Orvane;
using namespace Orvane::Testing;

namespace {

struct Shelf {
    QString name;
    bool operator==(const Shelf &) const = default;
};

// A timer the test fires by hand; what the poller asked of it stays readable after its end.
class HandTimer final : public ScreenPoller::Timer {
public:
    struct Log {
        int starts = 0;
        int stops = 0;
        std::function<void()> fire;
        bool armed() const { return bool(fire); }
        // Fires the wait the poller started, as the event loop would.
        void tick()
        {
            std::function<void()> firing = std::exchange(fire, nullptr);
            ASSERT_TRUE(firing) << "the poller is not waiting";
            firing();
        }
    };

    explicit HandTimer(std::shared_ptr<Log> log) : m_log(std::move(log)) {}
    ~HandTimer() override { ++m_log->stops; }
    void start(std::chrono::milliseconds interval, std::function<void()> fire) override
    {
        EXPECT_EQ(interval, std::chrono::milliseconds(3000));
        ++m_log->starts;
        m_log->fire = std::move(fire);
    }
    void stop() override
    {
        ++m_log->stops;
        m_log->fire = nullptr;
    }

private:
    std::shared_ptr<Log> m_log;
};

// A store whose loads answer when the test says so, polled while "shown".
class Polled : public QObject {
public:
    explicit Polled(std::shared_ptr<HandTimer::Log> log)
        : poller(loader, std::chrono::milliseconds(3000), std::make_unique<HandTimer>(std::move(log)))
    {
    }

    Completion<> load(Shelf key)
    {
        return loader.run(
            key,
            [this](Shelf key, CancellationToken) -> QCoro::Task<QString> {
                Completion<QString> answer;
                asked.append(key.name);
                answers.append(answer);
                co_return co_await answer;
            },
            [this](QString rows) { applied.append(rows); });
    }
    // Answers the newest load and waits until the store (and the poller) have taken it.
    void answer(const QString &rows) { settle([&] { answers.last().resolve(rows); }); }
    void fail(const char *text) { settle([&] { answers.last().fail(std::runtime_error(text)); }); }

    ChangeNotifier notifier{this, [] {}};
    ScreenLoader<Shelf> loader{this, notifier};
    QStringList asked;
    QStringList applied;
    QList<Completion<QString>> answers;
    ScreenPoller poller;

private:
    static void settle(const std::function<void()> &give)
    {
        give();
        Completion<> turn;
        Async::post([turn]() mutable { Async::post([turn]() mutable { turn.resolve(); }); });
        await(turn);
    }
};

TEST(ScreenPoller, ReloadsTheCurrentKeyOneIntervalAfterEachReloadHasEnded)
{
    auto log = std::make_shared<HandTimer::Log>();
    Polled page(log);
    page.load({"games"});
    page.answer("games 1");

    page.poller.start();
    EXPECT_TRUE(page.poller.polling());
    EXPECT_EQ(page.asked, QStringList({"games", "games"})) << "shown: a reload at once";
    EXPECT_FALSE(log->armed()) << "no wait begins while the reload runs";
    page.answer("games 2");
    ASSERT_TRUE(log->armed());

    // The key changed since: the tick reloads the new one, with the loader's own hooks.
    page.load({"music"});
    page.answer("music 1");
    log->tick();
    EXPECT_EQ(page.asked.last(), "music");
    EXPECT_TRUE(page.loader.loading());
    page.answer("music 2");
    EXPECT_EQ(page.applied, QStringList({"games 1", "games 2", "music 1", "music 2"}));
    EXPECT_TRUE(log->armed());
}

TEST(ScreenPoller, ATickWhileALoadRunsLetsItBe)
{
    auto log = std::make_shared<HandTimer::Log>();
    Polled page(log);
    page.load({"games"});
    page.answer("games 1");
    page.poller.start();
    page.answer("games 2");

    // An action's own load runs as the timer fires: no second load beside it, the next wait
    // begins.
    page.load({"games"});
    const qsizetype asked = page.asked.size();
    log->tick();
    EXPECT_EQ(page.asked.size(), asked);
    EXPECT_TRUE(log->armed());
    page.answer("games 3");
    EXPECT_EQ(page.applied.last(), "games 3");
    log->tick();
    EXPECT_EQ(page.asked.size(), asked + 1);
    page.answer("games 4");
}

TEST(ScreenPoller, NothingPollsAfterItStopsOrItsStoreEnds)
{
    auto log = std::make_shared<HandTimer::Log>();
    auto page = std::make_unique<Polled>(log);
    page->load({"games"});
    page->answer("games 1");
    page->poller.start();

    // Hidden while a reload runs: that reload ends as the loader says, and no wait follows it.
    page->poller.stop();
    EXPECT_FALSE(page->poller.polling());
    page->answer("games 2");
    EXPECT_FALSE(log->armed());
    EXPECT_EQ(page->applied.last(), "games 2");

    // Shown again, then the store ends while waiting, and again while a reload runs.
    page->poller.start();
    page->answer("games 3");
    ASSERT_TRUE(log->armed());
    const int stops = log->stops;
    page.reset();
    EXPECT_GT(log->stops, stops) << "the wait ends with the store";
    EXPECT_FALSE(log->armed());

    auto second = std::make_unique<Polled>(log);
    second->load({"games"});
    second->answer("games 1");
    second->poller.start();
    Completion<QString> running = second->answers.last();
    second.reset();
    running.resolve("late");
    spinEventLoop(5);
    EXPECT_FALSE(log->armed()) << "a reload outliving its store arms nothing";
}

TEST(ScreenPoller, AFailingPollIsToldOnceAndTheNextGoodPollClearsIt)
{
    auto log = std::make_shared<HandTimer::Log>();
    Polled page(log);
    page.load({"games"});
    page.answer("games 1");
    page.poller.start();
    page.fail("The App Store is busy.");
    ASSERT_TRUE(page.loader.error());
    const ScreenError first = *page.loader.error();

    // Poll after poll with the same failure: shown all along, and the same occurrence (one toast).
    log->tick();
    EXPECT_EQ(page.loader.error(), first) << "the failure stays up while the next poll runs";
    page.fail("The App Store is busy.");
    EXPECT_EQ(page.loader.error(), first);

    log->tick();
    page.fail("The connection was lost.");
    ASSERT_TRUE(page.loader.error());
    EXPECT_NE(page.loader.error()->occurrence, first.occurrence) << "another failure is news";

    log->tick();
    page.answer("games 2");
    EXPECT_FALSE(page.loader.error()) << "a good poll clears it";
    EXPECT_EQ(page.applied.last(), "games 2");

    log->tick();
    page.fail("The App Store is busy.");
    ASSERT_TRUE(page.loader.error());
    EXPECT_NE(page.loader.error()->occurrence, first.occurrence) << "failing again after a recovery is news";

    // A load of the store's own (not a poll) starts clean, as before.
    page.load({"games"});
    EXPECT_FALSE(page.loader.error());
    page.answer("games 3");
}

} // namespace
