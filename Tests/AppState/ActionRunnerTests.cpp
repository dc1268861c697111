// A screen's actions: one at a time, side by side or in turn, busy while any runs, every failure
// a new one, a cancelled or orphaned action writing nothing; and quick writes side by side, where
// only the newest answer counts.
#include "State/ActionRunner.h"
#include "State/OrderedWrites.h"
#include "Support/Completion.h"
#include "Support/TestSupport.h"

#include <gtest/gtest.h>

#include <QMap>

#include <memory>
#include <stdexcept>

using namespace Orvane;
using namespace Orvane::Testing;

namespace {

// A store whose actions end when the test says so.
class Saver : public QObject {
public:
    ChangeNotifier notifier{this, [this] { ++changes; }};
    ActionRunner saving{this, notifier};
    QStringList saved;
    QStringList failedTexts;
    QList<Completion<QString>> answers;
    int changes = 0;

    Completion<> save()
    {
        Completion<QString> answer;
        answers.append(answer);
        return saving.run([answer](CancellationToken) -> QCoro::Task<QString> { co_return co_await answer; },
                          [this](QString text) { saved.append(text); },
                          [this](const QString &text) { failedTexts.append(text); });
    }
};

void waitFor(Completion<> ended)
{
    await(ended);
}

void settle()
{
    Completion<> turn;
    Async::post([turn]() mutable { turn.resolve(); });
    waitFor(turn);
}

TEST(ActionRunner, OneActionAtATimeAndBusyUntilItEnds)
{
    Saver saver;
    const Completion<> ended = saver.save();
    EXPECT_TRUE(saver.saving.busy());
    const Completion<> refused = saver.save();
    EXPECT_TRUE(refused.isDone()) << "a second click while saving ends at once";
    EXPECT_EQ(saver.answers.size(), 2);
    saver.answers[1].resolve(QString("second"));
    settle();
    EXPECT_TRUE(saver.saving.busy()) << "the refused action never ran";
    saver.answers[0].resolve(QString("first"));
    waitFor(ended);
    EXPECT_FALSE(saver.saving.busy());
    EXPECT_EQ(saver.saved, QStringList{"first"});
    EXPECT_EQ(saver.saving.error(), std::nullopt);
}

TEST(ActionRunner, EveryFailureIsNewsAndTheNextRunClearsIt)
{
    Saver saver;
    Completion<> ended = saver.save();
    saver.answers[0].fail(std::make_exception_ptr(std::runtime_error("The disk is full.")));
    waitFor(ended);
    ASSERT_TRUE(saver.saving.error());
    const ScreenError first = *saver.saving.error();
    EXPECT_EQ(first.text, "The disk is full.");
    EXPECT_EQ(saver.failedTexts, QStringList{"The disk is full."});
    EXPECT_FALSE(saver.saving.busy());

    ended = saver.save();
    EXPECT_EQ(saver.saving.error(), std::nullopt) << "a retry clears the error while it runs";
    saver.answers[1].fail(std::make_exception_ptr(std::runtime_error("The disk is full.")));
    waitFor(ended);
    ASSERT_TRUE(saver.saving.error());
    EXPECT_EQ(saver.saving.error()->text, first.text);
    EXPECT_NE(saver.saving.error()->occurrence, first.occurrence);
    EXPECT_TRUE(saver.saved.isEmpty());
}

TEST(ActionRunner, ACancelledActionWritesNothingAndFreesTheRunner)
{
    Saver saver;
    saver.save();
    saver.saving.cancel();
    EXPECT_FALSE(saver.saving.busy());
    const Completion<> next = saver.save();
    EXPECT_TRUE(saver.saving.busy()) << "a new action may start at once";
    saver.answers[0].resolve(QString("late"));
    saver.answers[1].resolve(QString("kept"));
    waitFor(next);
    EXPECT_EQ(saver.saved, QStringList{"kept"});
    EXPECT_EQ(saver.saving.error(), std::nullopt);
}

TEST(ActionRunner, AnActionOutlivingItsStoreEndsSilently)
{
    auto saver = std::make_unique<Saver>();
    const Completion<> ended = saver->save();
    Completion<QString> answer = saver->answers[0];
    saver.reset();
    answer.resolve(QString("after the store"));
    waitFor(ended);
    settle();
}

// A store whose presses run as its runner says; each action starts when the runner lets it.
class Presser : public QObject {
public:
    explicit Presser(ActionRunner::SecondPress presses) : saving(this, presses, notifier) {}

    ChangeNotifier notifier{this, [] {}};
    ActionRunner saving;
    QStringList started;
    QStringList saved;
    QStringList failedTexts;
    QMap<QString, Completion<QString>> answers;

    Completion<> save(const QString &name)
    {
        Completion<QString> answer;
        answers.insert(name, answer);
        return saving.run(
            [this, name, answer](CancellationToken) -> QCoro::Task<QString> {
                started.append(name);
                co_return co_await answer;
            },
            [this](QString text) { saved.append(text); }, [this](const QString &text) { failedTexts.append(text); });
    }
};

TEST(ActionRunner, PressesAlongsideEachRunAndEachFailureShows)
{
    Presser presser(ActionRunner::SecondPress::Alongside);
    const Completion<> first = presser.save("first");
    const Completion<> second = presser.save("second");
    EXPECT_EQ(presser.started, (QStringList{"first", "second"})) << "the second press runs at once";
    EXPECT_EQ(presser.saving.count(), 2);

    presser.answers["second"].fail(std::make_exception_ptr(std::runtime_error("That app is already yours.")));
    waitFor(second);
    ASSERT_TRUE(presser.saving.error());
    EXPECT_EQ(presser.saving.error()->text, "That app is already yours.");
    EXPECT_TRUE(presser.saving.busy()) << "busy while the first still runs";

    presser.answers["first"].resolve(QString("first"));
    waitFor(first);
    EXPECT_FALSE(presser.saving.busy());
    EXPECT_EQ(presser.saved, QStringList{"first"});
    EXPECT_EQ(presser.failedTexts, QStringList{"That app is already yours."});
    EXPECT_TRUE(presser.saving.error()) << "the first's success leaves the second's failure up";

    // A cancel ends every running action; none of them writes.
    const Completion<> third = presser.save("third");
    const Completion<> fourth = presser.save("fourth");
    EXPECT_FALSE(presser.saving.error()) << "a new press clears the failure shown";
    presser.saving.cancel();
    EXPECT_FALSE(presser.saving.busy());
    presser.answers["third"].resolve(QString("third"));
    presser.answers["fourth"].fail(std::make_exception_ptr(std::runtime_error("late")));
    waitFor(third);
    waitFor(fourth);
    settle();
    EXPECT_EQ(presser.saved, QStringList{"first"});
    EXPECT_FALSE(presser.saving.error());
}

TEST(ActionRunner, PressesInTurnWaitForTheOnesBefore)
{
    Presser presser(ActionRunner::SecondPress::InTurn);
    const Completion<> first = presser.save("first");
    const Completion<> second = presser.save("second");
    const Completion<> third = presser.save("third");
    EXPECT_EQ(presser.started, QStringList{"first"});
    EXPECT_EQ(presser.saving.count(), 3);
    EXPECT_FALSE(second.isDone()) << "a waiting press is not refused";

    presser.answers["first"].fail(std::make_exception_ptr(std::runtime_error("The disk is full.")));
    waitFor(first);
    ASSERT_TRUE(waitUntil([&] { return presser.started.size() == 2; }));
    EXPECT_EQ(presser.started.last(), "second");
    ASSERT_TRUE(presser.saving.error()) << "the next one's start leaves the failure shown";
    EXPECT_EQ(presser.saving.error()->text, "The disk is full.");

    presser.answers["second"].resolve(QString("second"));
    waitFor(second);
    ASSERT_TRUE(waitUntil([&] { return presser.started.size() == 3; }));
    EXPECT_TRUE(presser.saving.busy());
    presser.answers["third"].resolve(QString("third"));
    waitFor(third);
    EXPECT_FALSE(presser.saving.busy());
    EXPECT_EQ(presser.saved, (QStringList{"second", "third"}));

    // A cancel ends the running action and the waiting ones, which never start.
    presser.save("fourth");
    const Completion<> fifth = presser.save("fifth");
    presser.saving.cancel();
    waitFor(fifth);
    presser.answers["fourth"].resolve(QString("fourth"));
    settle();
    settle();
    EXPECT_EQ(presser.started.size(), 4);
    EXPECT_EQ(presser.saved, (QStringList{"second", "third"}));
    EXPECT_FALSE(presser.saving.busy());
}

TEST(ActionRunner, WaitingPressesEndWithTheirStore)
{
    auto presser = std::make_unique<Presser>(ActionRunner::SecondPress::InTurn);
    const Completion<> first = presser->save("first");
    const Completion<> second = presser->save("second");
    Completion<QString> answer = presser->answers["first"];
    presser.reset();
    answer.resolve(QString("after the store"));
    waitFor(first);
    settle();
    settle();
    EXPECT_TRUE(second.isDone()) << "a press that never ran has still ended";
    EXPECT_TRUE(first.isDone());
}

// A store whose action reports how far it is, then ends when the test says so.
class Counter : public QObject {
public:
    ChangeNotifier notifier{this, [] {}};
    ActionRunner counting{this, notifier};
    QList<int> shown;
    QStringList done;
    ActionProgress<int> report;
    QList<Completion<QString>> answers;

    Completion<> count()
    {
        Completion<QString> answer;
        answers.append(answer);
        return counting.runWithProgress<int>(
            [this, answer](CancellationToken, ActionProgress<int> progress) -> QCoro::Task<QString> {
                // Kept by the test to report at the moment it chooses, as an engine's notices do.
                report = progress;
                co_return co_await answer;
            },
            [this](int value) { shown.append(value); },
            [this](QString text) { done.append(text); });
    }
};

TEST(ActionRunnerProgress, ReportsLandOnlyWhileTheirActionIsCurrent)
{
    Counter counter;
    Completion<> ended = counter.count();
    ActionProgress<int> first = counter.report;
    first(1);
    first(2);
    EXPECT_TRUE(counter.shown.isEmpty()) << "applied from the event loop, not inside the caller";
    settle();
    EXPECT_EQ(counter.shown, (QList<int>{1, 2}));

    counter.answers[0].resolve(QString("done"));
    waitFor(ended);
    first(3);
    settle();
    EXPECT_EQ(counter.shown, (QList<int>{1, 2})) << "nothing after the action ended";
    EXPECT_EQ(counter.done, QStringList{"done"});

    // A report sent before its action was cancelled, and one after; then a new action's.
    counter.count();
    ActionProgress<int> second = counter.report;
    second(10);
    counter.counting.cancel();
    second(11);
    ended = counter.count();
    ActionProgress<int> third = counter.report;
    second(12);
    third(20);
    settle();
    EXPECT_EQ(counter.shown, (QList<int>{1, 2, 20})) << "a cancelled action's reports are dropped, even queued ones";
    counter.answers[1].resolve(QString("late"));
    counter.answers[2].resolve(QString("kept"));
    waitFor(ended);
    EXPECT_EQ(counter.done, (QStringList{"done", "kept"}));
}

TEST(ActionRunnerProgress, ReportsMadeJustBeforeTheEndLandBeforeTheResult)
{
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "the action fails" : "the action succeeds");
        Counter counter;
        QStringList seen;
        const Completion<> ended = counter.counting.runWithProgress<int>(
            [&counter](CancellationToken, ActionProgress<int> progress) -> QCoro::Task<QString> {
                counter.report = progress;
                Completion<QString> answer;
                counter.answers.append(answer);
                co_return co_await answer;
            },
            [&seen](int value) { seen.append(QString::number(value)); },
            [&seen](QString text) { seen.append(text); }, [&seen](const QString &failure) { seen.append(failure); });
        counter.report(1);
        settle();
        // The last reports and the end come in the same turn, as an engine's last notice and its answer do.
        counter.report(2);
        counter.report(3);
        if (fails)
            counter.answers[0].fail(std::make_exception_ptr(std::runtime_error("Disk full.")));
        else
            counter.answers[0].resolve(QString("done"));
        waitFor(ended);
        counter.report(4);
        settle();
        EXPECT_EQ(seen, (QStringList{"1", "2", "3", fails ? "Disk full." : "done"}));
    }
}

// A report whose hook ends the action (a line that finishes a turn) leaves the reports after it,
// and the action's result, unapplied: they belong to an action the store has ended.
TEST(ActionRunnerProgress, AReportThatCancelsItsActionLeavesTheRestUnapplied)
{
    for (const bool withTheEnd : {false, true}) {
        SCOPED_TRACE(withTheEnd ? "the end comes in the same turn" : "the action runs on");
        Counter counter;
        QStringList seen;
        Completion<QString> answer;
        const Completion<> ended = counter.counting.runWithProgress<int>(
            [&counter, answer](CancellationToken, ActionProgress<int> progress) -> QCoro::Task<QString> {
                counter.report = progress;
                co_return co_await answer;
            },
            [&](int value) {
                seen.append(QString::number(value));
                if (value == 2)
                    counter.counting.cancel();
            },
            [&seen](QString text) { seen.append(text); });
        counter.report(1);
        counter.report(2);
        counter.report(3);
        if (withTheEnd)
            answer.resolve(QString("done"));
        settle();
        if (!withTheEnd)
            answer.resolve(QString("late"));
        waitFor(ended);
        settle();
        EXPECT_EQ(seen, (QStringList{"1", "2"}));
        EXPECT_FALSE(counter.counting.busy());
    }
}

TEST(ActionRunnerProgress, ReportsAfterTheStoreIsGoneAreDropped)
{
    auto counter = std::make_unique<Counter>();
    const Completion<> ended = counter->count();
    ActionProgress<int> report = counter->report;
    Completion<QString> answer = counter->answers[0];
    report(1); // queued while the store lives
    counter.reset();
    report(2);
    settle();
    answer.resolve(QString("after the store"));
    waitFor(ended);
    settle();
}

// A store stepping a value: each step is a write whose answer the test gives, in any order.
class Stepper : public QObject {
public:
    ChangeNotifier notifier{this, [] {}};
    OrderedWrites writes{this, notifier};
    QList<Completion<int>> answers;
    QList<std::pair<int, bool>> answered;
    QStringList failures;

    void step()
    {
        Completion<int> answer;
        answers.append(answer);
        writes.send([answer](CancellationToken) -> QCoro::Task<int> { co_return co_await answer; },
                    [this](int value, bool newest) { answered.append({value, newest}); },
                    [this](const std::exception_ptr &failure) {
                        try {
                            std::rethrow_exception(failure);
                        } catch (const std::exception &error) {
                            failures.append(QString::fromUtf8(error.what()));
                        }
                    });
    }
};

TEST(OrderedWrites, WritesGoOutAtOnceAndOnlyTheNewestAnswerIsNewest)
{
    Stepper stepper;
    for (int i = 0; i < 3; ++i)
        stepper.step();
    EXPECT_EQ(stepper.answers.size(), 3) << "no write waits for the one before";
    EXPECT_EQ(stepper.writes.inFlight(), 3);
    // Newest first, then the older ones late.
    stepper.answers[2].resolve(3);
    stepper.answers[0].resolve(1);
    stepper.answers[1].fail(std::make_exception_ptr(std::runtime_error("Disk full.")));
    ASSERT_TRUE(waitUntil([&] { return stepper.writes.inFlight() == 0; }));
    settle();
    EXPECT_EQ(stepper.answered, (QList<std::pair<int, bool>>{{3, true}, {1, false}}));
    EXPECT_EQ(stepper.failures, QStringList{"Disk full."}) << "every failed write is told, old or new";

    // A later step makes the earlier write old even while it is still on its way.
    stepper.step();
    stepper.step();
    stepper.answers[3].resolve(4);
    stepper.answers[4].fail(std::make_exception_ptr(CancellationError()));
    ASSERT_TRUE(waitUntil([&] { return stepper.writes.inFlight() == 0; }));
    settle();
    EXPECT_EQ(stepper.answered.last(), (std::pair<int, bool>{4, false}));
    EXPECT_EQ(stepper.failures.size(), 1) << "a cancelled write is no failure";
}

TEST(OrderedWrites, AnAnswerAfterTheStoreIsGoneIsDropped)
{
    auto stepper = std::make_unique<Stepper>();
    stepper->step();
    Completion<int> answer = stepper->answers[0];
    stepper.reset();
    answer.resolve(7);
    settle();
    settle();
}

} // namespace
