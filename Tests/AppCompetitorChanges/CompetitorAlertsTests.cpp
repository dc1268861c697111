// The alert threshold: its steps and bounds, quick clicks whose writes finish in any order, and
// the value the engine keeps.
#include "CompetitorTestSupport.h"

#include "Competitors/CompetitorAlertsSection.h"
#include "Competitors/CompetitorAlertsStore.h"
#include "Kit/HButton.h"
#include "Kit/SettingRow.h"
#include "Support/ToolCalls.h"

#include <QLabel>

using namespace Orvane;
using namespace Orvane::Testing;

namespace {

// Without `applied` the key is left out altogether, as in a reply to a read. A write's reply
// carries it: true when that write was taken, false when another value was kept, which is then the
// value sent along.
JSONValue thresholdAnswer(std::int64_t value, std::optional<bool> applied = std::nullopt)
{
    JSONValue::Object answer{{"alert_threshold", JSONValue(value)}};
    if (applied)
        answer.insert_or_assign("applied", JSONValue(*applied));
    return JSONValue(answer);
}

// Adds only the suite's name. The base dismisses the shared toast before and after each test, so a
// check on the toast sees what its own test caused.
class Alerts : public CompetitorTest {};

TEST_F(Alerts, StepsOfFiveHeldWithinFiveAndAHundred)
{
    // A step is five from wherever the value stands, not a move to the next multiple of five: 97
    // lowers to 92 and 62 rises to 67. At a bound the step is cut short: 7 - 5 = 2 is held at 5,
    // and 97 + 5 = 102 at 100. Stepping is refused only on the bound itself, so 7 can still be
    // lowered.
    const struct {
        std::int64_t from, lowered, raised;
        bool canLower, canRaise;
    } cases[] = {{60, 55, 65, true, true}, {5, 5, 10, false, true},  {100, 95, 100, true, false},
                 {97, 92, 100, true, true}, {7, 5, 12, true, true},  {62, 57, 67, true, true}};
    for (const auto &c : cases) {
        EXPECT_EQ(CompetitorAlertsStore::lowered(c.from), c.lowered) << c.from;
        EXPECT_EQ(CompetitorAlertsStore::raised(c.from), c.raised) << c.from;
        EXPECT_EQ(CompetitorAlertsStore::canLower(c.from), c.canLower) << c.from;
        EXPECT_EQ(CompetitorAlertsStore::canRaise(c.from), c.canRaise) << c.from;
    }
}

TEST_F(Alerts, TheSectionReadsTheEngineValueAndDisablesAtTheBounds)
{
    const auto root = makeRoot(false);
    // Declared after the state and before the section, so it is destroyed between them: the
    // section goes first, then unanswered calls end as cancelled while the state still exists.
    StandInEngine engine;
    engine.plugInto(*root);
    CompetitorAlertsSection section(new CompetitorAlertsStore(*root, std::nullopt));
    section.show();
    ASSERT_TRUE(waitUntil([&] { return engine.calls.size() == 1; }));
    EXPECT_TRUE(engine.calls[0]->arguments.empty()) << "a read has no arguments";
    StandInEngine::resolveLater(engine.calls[0]->reply, thresholdAnswer(97));
    ASSERT_TRUE(waitUntil([&] { return section.store()->loaded(); }));
    // Waited for apart from loaded(), which speaks for the store and not for the text the section
    // has drawn.
    ASSERT_TRUE(waitUntil([&] { return section.valueLabel()->text() == "Score 97+"; }));
    EXPECT_EQ(section.row()->hint(), "Notify when a newly detected app scores 97 or more out of 100.");
    EXPECT_EQ(section.row()->title(), "New competitor alerts");
    shoot(section, "alerts-97", QSize(560, 180));

    section.plusButton()->click();
    // 97 + 5 is held at 100. The label moves though the write is never answered here, so the shown
    // value does not wait for the engine.
    ASSERT_TRUE(waitUntil([&] { return section.valueLabel()->text() == "Score 100+"; }));
    EXPECT_FALSE(section.plusButton()->isEnabled());
    EXPECT_TRUE(section.minusButton()->isEnabled());
    // Call 0 is the read, so the write is call 1. Stopping here when it is absent keeps the index
    // below valid.
    ASSERT_EQ(engine.calls.size(), 2u);
    EXPECT_EQ(engine.calls[1]->arguments.at("alert_threshold"), JSONValue(100));
    EXPECT_TRUE(engine.calls[1]->arguments.at("chosen_at").isString());
    shoot(section, "alerts-100", QSize(560, 180));
}

// Each click is written at once; the answers come back newest first. What shows is the last
// click, and every write carries its place in the order so that the engine keeps it too.
TEST_F(Alerts, QuickClicksShowTheLastChoiceWhateverOrderTheWritesFinishIn)
{
    const auto root = makeRoot(false);
    StandInEngine engine;
    engine.plugInto(*root);
    CompetitorAlertsSection section(new CompetitorAlertsStore(*root, std::nullopt));
    CompetitorAlertsStore &store = *section.store();
    section.show();
    ASSERT_TRUE(waitUntil([&] { return engine.calls.size() == 1; }));
    StandInEngine::resolveLater(engine.calls[0]->reply, thresholdAnswer(60));
    ASSERT_TRUE(waitUntil([&] { return store.loaded(); }));

    // From 60 the clicks choose 65, 70, 75, 80 and then 75. No event loop turn comes between them,
    // so the threshold and the calls must both follow within the click itself.
    for (int i = 0; i < 4; ++i)
        section.plusButton()->click();
    section.minusButton()->click();
    EXPECT_EQ(store.threshold(), 75);
    // One read and five writes: quick clicks are not merged into one call.
    ASSERT_EQ(engine.calls.size(), 6u);
    std::int64_t lastSeq = 0;
    QString lastChosen;
    const std::int64_t written[] = {65, 70, 75, 80, 75};
    for (int i = 0; i < 5; ++i) {
        const JSONValue::Object &args = engine.calls[1 + i]->arguments;
        EXPECT_EQ(args.at("alert_threshold"), JSONValue(written[i]));
        const std::int64_t seq = args.at("seq").intOr(0);
        const QString chosen = args.at("chosen_at").stringOr({});
        // The sequence number must grow strictly, starting above 0, while the time may repeat,
        // because two clicks can fall within the same tick of the clock. The number is what tells
        // those apart.
        EXPECT_GT(seq, lastSeq);
        EXPECT_GE(chosen, lastChosen) << "ISO times in one zone order as text";
        lastSeq = seq;
        lastChosen = chosen;
    }

    // The newest answers first; the older ones, finishing late, carry other values.
    StandInEngine::resolveLater(engine.calls[5]->reply, thresholdAnswer(75, true));
    // Call i carries written[i - 1], so call 4 answers 80 and call 1 answers 65. Taking over any
    // of these refused values would move the threshold away from 75, except for the one that is 75
    // as well.
    for (int i = 4; i >= 1; --i)
        StandInEngine::resolveLater(engine.calls[i]->reply, thresholdAnswer(written[i - 1], false));
    ASSERT_TRUE(waitUntil([&] { return store.writesInFlight() == 0; }));
    // Extra turns give a late change or a toast the chance to appear before the checks that
    // neither did.
    spinEventLoop(20);
    EXPECT_EQ(store.threshold(), 75);
    EXPECT_EQ(section.valueLabel()->text(), "Score 75+");
    EXPECT_FALSE(ErrorToastCenter::shared().toast().has_value());
}

TEST_F(Alerts, AChoiceMadeWhileTheReadRunsIsKeptAndWritten)
{
    const auto root = makeRoot(false);
    StandInEngine engine;
    engine.plugInto(*root);
    CompetitorAlertsStore store(*root, std::nullopt);
    store.start();
    ASSERT_TRUE(waitUntil([&] { return engine.calls.size() == 1; }));
    store.raise();
    // Before the read answers, the store stands at 60, so a step up gives 65.
    EXPECT_EQ(store.threshold(), 65);
    EXPECT_EQ(engine.calls.size(), 1u) << "nothing is written before the read has answered";
    // 40 differs from both the starting 60 and the chosen 65, so it would show if the read
    // replaced the choice. A step applied again to the read value would show as 45.
    StandInEngine::resolveLater(engine.calls[0]->reply, thresholdAnswer(40));
    ASSERT_TRUE(waitUntil([&] { return store.loaded() && engine.calls.size() == 2; }));
    EXPECT_EQ(store.threshold(), 65) << "the read is older than the user's step";
    EXPECT_EQ(engine.calls[1]->arguments.at("alert_threshold"), JSONValue(65));
}

TEST_F(Alerts, TheLatestWriteLosingToALaterChoiceElsewhereShowsTheKeptValue)
{
    const auto root = makeRoot(false);
    StandInEngine engine;
    engine.plugInto(*root);
    CompetitorAlertsStore store(*root, std::nullopt);
    store.start();
    ASSERT_TRUE(waitUntil([&] { return engine.calls.size() == 1; }));
    StandInEngine::resolveLater(engine.calls[0]->reply, thresholdAnswer(60));
    ASSERT_TRUE(waitUntil([&] { return store.loaded(); }));
    store.lower();
    // The write of 55 is refused and 85 comes back as the kept value. As no newer write of this
    // store is waiting, the store takes it over; in the quick clicks test, refusals of older
    // writes were passed by.
    StandInEngine::resolveLater(engine.calls[1]->reply, thresholdAnswer(85, false));
    ASSERT_TRUE(waitUntil([&] { return store.writesInFlight() == 0; }));
    EXPECT_EQ(store.threshold(), 85);
}

TEST_F(Alerts, FailuresAreQuietForTheReadAndAToastForAWrite)
{
    const auto root = makeRoot(false);
    StandInEngine engine;
    engine.plugInto(*root);
    CompetitorAlertsStore store(*root, std::nullopt);
    store.start();
    ASSERT_TRUE(waitUntil([&] { return engine.calls.size() == 1; }));
    engine.calls[0]->reply.fail(EngineError::tool("No settings."));
    // A failed read counts as loaded too. Otherwise the step below would be held back as a choice
    // made during the read, and its write would never go out.
    ASSERT_TRUE(waitUntil([&] { return store.loaded(); }));
    EXPECT_EQ(store.threshold(), 60);
    spinEventLoop(20);
    EXPECT_FALSE(ErrorToastCenter::shared().toast().has_value());

    store.raise();
    ASSERT_EQ(engine.calls.size(), 2u);
    engine.calls[1]->reply.fail(EngineError::tool("Disk full."));
    ASSERT_TRUE(waitUntil([] { return ErrorToastCenter::shared().toast().has_value(); }));
    EXPECT_EQ(ErrorToastCenter::shared().toast()->kind, ToastKind::Error);
    EXPECT_FALSE(ErrorToastCenter::shared().toast()->retry);
    EXPECT_EQ(store.threshold(), 65) << "not rolled back";

    // A reply without the value leaves what is shown.
    CompetitorAlertsStore other(*root, std::nullopt);
    other.start();
    ASSERT_EQ(engine.calls.size(), 3u);
    StandInEngine::resolveLater(engine.calls[2]->reply, JSONValue::object({}));
    ASSERT_TRUE(waitUntil([&] { return other.loaded(); }));
    EXPECT_EQ(other.threshold(), 60);
}

TEST_F(Alerts, APreviewShowsItsValueAndNeverCallsTheEngine)
{
    const auto root = makeRoot(false);
    StandInEngine engine;
    engine.plugInto(*root);
    // A number in place of nullopt makes the store a preview. Two clicks take 35 to 30 and then
    // 25, and loaded() stays false throughout, so waiting for it here would never end.
    CompetitorAlertsSection section(new CompetitorAlertsStore(*root, 35));
    section.show();
    section.minusButton()->click();
    section.minusButton()->click();
    ASSERT_TRUE(waitUntil([&] { return section.valueLabel()->text() == "Score 25+"; }));
    spinEventLoop(20);
    EXPECT_TRUE(engine.calls.empty());
    EXPECT_FALSE(section.store()->loaded());
}

// Over the real engine: the clicks land as the last choice, and a write chosen earlier, arriving
// later from elsewhere, changes nothing.
TEST_F(Alerts, TheEngineKeepsTheLastClick)
{
    storeApps({ownApp});
    const auto root = makeRoot(true);
    AppState *app = root->appContext();
    CompetitorAlertsSection section(*app);
    CompetitorAlertsStore &store = *section.store();
    section.show();
    ASSERT_TRUE(waitUntil([&] { return store.loaded(); }));
    EXPECT_EQ(store.threshold(), 60);
    // The time is taken before the clicks, though the write is sent after them. Built any later,
    // it would be the newest choice and 30 could win over 85.
    const JSONValue::Object stale{{"alert_threshold", 30},
                                  {"chosen_at", QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)}};
    // Six steps up from 60 reach 90, and the one down leaves 85.
    for (int i = 0; i < 6; ++i)
        section.plusButton()->click();
    section.minusButton()->click();
    ASSERT_TRUE(waitUntil([&] { return store.writesInFlight() == 0; }));
    EXPECT_EQ(store.threshold(), 85);
    const JSONValue::Object none;
    // The same tool reads and writes: with no arguments it only answers the current value.
    EXPECT_EQ(await(toolCall(*app, "new_competitor_settings", none))["alert_threshold"],
              JSONValue(85));
    // Sent through the root state and not the app's, so the refusal must come from what the engine
    // keeps and not from the store's own order.
    EXPECT_EQ(await(toolCall(*root, "new_competitor_settings", stale))["applied"],
              JSONValue(false));
    EXPECT_EQ(await(toolCall(*app, "new_competitor_settings", none))["alert_threshold"],
              JSONValue(85));

    // A section built anew reads what the engine keeps.
    CompetitorAlertsSection again(*app);
    // This section has a store of its own, so 85 can reach it only through the engine.
    again.show();
    ASSERT_TRUE(waitUntil([&] { return again.store()->loaded(); }));
    EXPECT_EQ(again.store()->threshold(), 85);
}

} // namespace
