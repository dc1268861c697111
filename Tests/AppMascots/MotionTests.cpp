/*
 * Steps mascot copies through fake time and checks when they draw, when they pause and what pose
 * they show. A test registers its copies with the shared BotCenter, sets a mood or pokes, then
 * runs frames and reads the last pose. A paused copy is never ticked by runFrames, so an unchanged
 * frame count means that it slept. The centre outlives every test, which is why copies unregister
 * themselves and the fixture sets the active flag again.
 */
#include "MascotTestSupport.h"

#include <QtGlobal>

#include <cmath>

using namespace Orvane;
using namespace Orvane::Testing;

namespace {

// The debug switch is read once per process: turn it on before anything asks, so the exact
// lines can be checked.
const bool debugOn = [] {
    qputenv("ORVANE_BOT_DEBUG", "1");
    return true;
}();

using MascotMotion = MascotTest;

} // namespace

TEST_F(MascotMotion, EveryMoodPlaysAndTheCopySettlesOnceItRests)
{
    for (BotMood mood : BotMood::allCases()) {
        SCOPED_TRACE(mood.rawValue().toStdString());
        // A new copy for each mood, unregistered at the end of the loop body, so every mood starts
        // from a rested idle lead.
        SteppedCopy lead(time, Bot::Echo, 96, 96);
        runFrames(time, {&lead}, 0.5);
        ASSERT_TRUE(lead.motion->paused()) << "an idle bot at rest draws nothing";
        lead.motion->setMood(mood);
        EXPECT_EQ(lead.motion->paused(), mood == BotMood::Idle) << "idle again changes nothing";
        if (mood.isTransient()) {
            // The extra 0.1 s is six frames, so rounding in the summed 1/60 steps can't leave the
            // mood one frame short of its end.
            runFrames(time, {&lead}, *mood.playSeconds() + 0.1);
            EXPECT_EQ(lead.motion->mood(), BotMood::Idle) << "falls back when its time is up";
        } else {
            runFrames(time, {&lead}, 3);
            EXPECT_EQ(lead.motion->mood(), mood);
            if (mood != BotMood::Idle) {
                EXPECT_FALSE(lead.motion->paused()) << "the lead of a busy bot draws every frame";
            }
            // A sticky mood has no end of its own. It is ended by hand so that the checks at rest
            // below hold for both branches.
            lead.motion->setMood(BotMood::Idle);
        }
        runFrames(time, {&lead}, 3);
        EXPECT_TRUE(lead.motion->paused());
        EXPECT_FALSE(lead.motion->wakeAt()) << "at rest in idle no wake-up is pending";
        EXPECT_NEAR(lead.last.sq, 0, 0.006);
        EXPECT_NEAR(lead.last.lean, 0, 0.006);
        EXPECT_DOUBLE_EQ(lead.last.y, 0);
        const int before = lead.frames;
        runFrames(time, {&lead}, 1);
        EXPECT_EQ(lead.frames, before);
    }
}

TEST_F(MascotMotion, MoodsShapeTheEyesAndGaze)
{
    SteppedCopy lead(time, Bot::Scope, 96, 96);
    lead.motion->setMood(BotMood::Confused);
    runFrames(time, {&lead}, 0.3);
    EXPECT_EQ(lead.last.eyes, BotEyes::Open);
    EXPECT_EQ(lead.last.eyesRight, BotEyes::Half);
    EXPECT_LT(lead.last.gy, -0.5) << "looks up";
    const double firstLook = lead.last.gx;
    // Rhythm time runs at 0.9 of clock time here: 1.2 s of it take 1.2 / 0.9 = 1.33 s, which is 80
    // frames.
    runFrames(time, {&lead}, 1.2 / 0.9);
    // A product below zero means opposite signs, whichever side came first; a gaze of 0 fails too.
    EXPECT_LT(firstLook * lead.last.gx, 0) << "looks the other way after 1.2 s of rhythm time";

    lead.motion->setMood(BotMood::Working);
    runFrames(time, {&lead}, 0.3);
    EXPECT_EQ(lead.last.eyes, BotEyes::Focus);
    EXPECT_GT(lead.last.gy, 0.5);
}

TEST_F(MascotMotion, TransientMoodsReplayAndStickyOnesDoNot)
{
    SteppedCopy lead(time, Bot::Echo, 96, 96);
    lead.motion->setMood(BotMood::Done);
    runFrames(time, {&lead}, 0.3);
    EXPECT_TRUE(lead.motion->airborne()) << "the lead hops when done";
    runFrames(time, {&lead}, 0.6);
    EXPECT_FALSE(lead.motion->airborne());
    lead.motion->setMood(BotMood::Done);
    runFrames(time, {&lead}, 0.3);
    EXPECT_TRUE(lead.motion->airborne()) << "the same transient mood plays again";

    lead.motion->setMood(BotMood::Working);
    runFrames(time, {&lead}, 0.2);
    // Both ticks happen at the same instant, so different eyes could only come from the setMood
    // between them.
    const BotPose before = lead.motion->tick();
    lead.motion->setMood(BotMood::Working);
    EXPECT_EQ(lead.motion->tick().eyes, before.eyes);
}

TEST_F(MascotMotion, QuietCopyShowsTheMoodStillAndWakesWhenItEnds)
{
    SteppedCopy lead(time, Bot::Tune, 96, 96);
    // With 96 against -1 the big copy leads, and this one is the quiet copy.
    SteppedCopy small(time, Bot::Tune, 24, -1);
    runFrames(time, {&lead, &small}, 0.5);
    const double start = time.now;
    small.motion->setMood(BotMood::Done);
    runFrames(time, {&lead, &small}, 1.0);
    EXPECT_TRUE(small.motion->paused());
    EXPECT_DOUBLE_EQ(small.last.y, 0) << "only the lead hops";
    EXPECT_EQ(small.last.eyes, BotEyes::Happy);
    ASSERT_TRUE(small.motion->wakeAt());
    // Wake times don't start from the clock's own zero: the clock stood at 1000 when the copy was
    // made, so start - 1000 is 0.5 and the wake is due at 2.91, 2.41 s after the mood was set.
    EXPECT_NEAR(*small.motion->wakeAt() - (start - 1000), 2.41, 1e-9);

    // Time jumps without frames, because a sleeping copy gets no ticks until it is woken; 2.42 is
    // just past the due time.
    time.now = start + 2.42;
    small.motion->wake(); // what its timer does when due
    EXPECT_EQ(small.motion->tick().eyes, BotEyes::Open);
    EXPECT_EQ(small.motion->mood(), BotMood::Idle);
}

TEST_F(MascotMotion, PokesNeverRepeatAndTheFifthQuickOneIsDizzy)
{
    SteppedCopy lead(time, Bot::Echo, 96, 96);
    // The first poke takes 0.1 and gives boing. The second takes 0.1 again, turns the repeat down
    // and takes 0.3, which gives wobble. With the queue empty, later draws come from the fixed
    // walk.
    time.randoms = {0.1, 0.1, 0.3};
    lead.motion->poke(1);
    EXPECT_EQ(lead.motion->reaction(), BotReaction::Boing);
    lead.motion->poke(1);
    EXPECT_EQ(lead.motion->reaction(), BotReaction::Wobble) << "drawn again, not boing twice";
    // The first two pokes share one instant and three more follow 0.3 s apart, so all five fall
    // within 0.9 s.
    time.now += 0.3;
    lead.motion->poke(1);
    time.now += 0.3;
    lead.motion->poke(1);
    time.now += 0.3;
    lead.motion->poke(1);
    EXPECT_EQ(lead.motion->reaction(), BotReaction::Dizzy);
    runFrames(time, {&lead}, 0.5);
    EXPECT_EQ(lead.last.eyes, BotEyes::X);
    lead.motion->poke(1);
    EXPECT_NE(lead.motion->reaction(), BotReaction::Dizzy) << "the count starts again";
    runFrames(time, {&lead}, 4);
    EXPECT_TRUE(lead.motion->paused());
}

TEST_F(MascotMotion, ReactionsMoveAsTheirTableSays)
{
    SteppedCopy echo(time, Bot::Echo, 96, 96);
    echo.motion->react(BotReaction::Boing, 1);
    double top = 0;
    // One frame per call, because a copy keeps only its last pose and the peak would be lost in a
    // longer run.
    for (int i = 0; i < 60; ++i) {
        runFrames(time, {&echo}, 1.0 / 60);
        top = std::max(top, echo.last.y);
    }
    // The tolerance covers a peak that falls between two frames.
    EXPECT_NEAR(top, 0.2 * 1.6 * 1.0, 0.01) << "a boing rises 0.32 of the size";

    SteppedCopy tune(time, Bot::Tune, 96, 96);
    time.randoms = {0.9};
    // A poke at 0 gives no side, so the bot's own side decides the turn.
    tune.motion->poke(0);
    ASSERT_EQ(tune.motion->reaction(), BotReaction::Spin);
    runFrames(time, {&tune}, 0.35);
    EXPECT_LT(tune.last.spin, -0.3) << "tune's own side is the left: it turns counter-clockwise";
    // Echo got no frames while tune was spinning. Running both brings both to rest before the loop
    // below starts on echo.
    runFrames(time, {&tune, &echo}, 2);
    EXPECT_DOUBLE_EQ(tune.last.spin, 0);

    for (BotReaction kind : {BotReaction::Wobble, BotReaction::Squish, BotReaction::Nod,
                             BotReaction::Dizzy}) {
        // react() names the reaction directly, so no random number has to be queued. After 0.1 s
        // it still plays; 4 s later it is over, and as the mood was idle all along the copy
        // pauses.
        echo.motion->react(kind, -1);
        runFrames(time, {&echo}, 0.1);
        EXPECT_FALSE(echo.motion->paused());
        runFrames(time, {&echo}, 4);
        EXPECT_FALSE(echo.motion->reaction());
        EXPECT_TRUE(echo.motion->paused());
    }
}

TEST_F(MascotMotion, ReduceMotionJumpsToTargetsAndDrawsOneFrame)
{
    // Must come before the copy is made: environment() takes this flag by value, while the time is
    // read anew through the captured pointer.
    time.reduceMotion = true;
    SteppedCopy lead(time, Bot::Scope, 96, 96);
    lead.motion->setMood(BotMood::Surprised);
    const double start = time.now - 1000;
    runFrames(time, {&lead}, 0.5);
    // Thirty frames were on offer; the copy paused after drawing the first.
    EXPECT_EQ(lead.frames, 1);
    EXPECT_DOUBLE_EQ(lead.last.y, 0);
    EXPECT_DOUBLE_EQ(lead.last.sq, 0);
    ASSERT_TRUE(lead.motion->wakeAt());
    EXPECT_NEAR(*lead.motion->wakeAt(), start + 1.41, 1e-9) << "the mood still ends on time";

    lead.motion->setMood(BotMood::Thinking);
    runFrames(time, {&lead}, 0.1);
    EXPECT_DOUBLE_EQ(lead.last.gy, -1) << "the gaze jumps";
    EXPECT_DOUBLE_EQ(lead.last.lean, 0);
    EXPECT_TRUE(lead.motion->paused());
}

TEST_F(MascotMotion, InactiveApplicationSleepsEveryCopyWithoutWakeUps)
{
    SteppedCopy a(time, Bot::Watch, 96, 96);
    SteppedCopy b(time, Bot::Scout, 120, 120);
    a.motion->setMood(BotMood::Working);
    b.motion->setMood(BotMood::Excited);
    runFrames(time, {&a, &b}, 0.5);
    BotCenter::shared().setAppActive(false);
    settle();
    const int before = a.frames + b.frames;
    runFrames(time, {&a, &b}, 5);
    EXPECT_EQ(a.frames + b.frames, before + 2) << "each draws one more frame, then sleeps";
    EXPECT_FALSE(a.motion->wakeAt());
    EXPECT_FALSE(b.motion->wakeAt());
    BotCenter::shared().setAppActive(true);
    EXPECT_FALSE(a.motion->paused());
    EXPECT_FALSE(b.motion->paused());
}

TEST_F(MascotMotion, DebugLinesAndFrameReport)
{
    ASSERT_TRUE(BotMotion::debug());
    // Reading the report also clears the counts. The first call drops frames left by earlier
    // tests, so the second has none to tell of.
    BotCenter::frameReport();
    EXPECT_EQ(BotCenter::frameReport(), QStringLiteral("frames/5s: none"));
    SteppedCopy tune(time, Bot::Tune, 96, 96);
    // The size 24.7 shows that the label cuts the fraction off: rounding would give scope@25.
    SteppedCopy scope(time, Bot::Scope, 24.7, -1);
    testing::internal::CaptureStderr();
    scope.motion->setMood(BotMood::Happy);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "motion scope@24 setMood happy (showing idle)\n");
    tune.motion->setMood(BotMood::Working);
    runFrames(time, {&tune, &scope}, 0.1);
    // 0.1 s is six frames and the busy lead draws them all. The quiet copy may stop earlier, so
    // its number is taken from the copy itself. Scope is listed first although tune was registered
    // first.
    EXPECT_EQ(BotCenter::frameReport(),
              QStringLiteral("frames/5s: scope@24 happy=%1 tune@96 working=6").arg(scope.frames));
}
