/*
 * Plays the showcase through its scripted steps and checks each bot's mood, lead and reaction. Two
 * times must move together: the manual clock wakes the waiting sequence, while time.now is what
 * the motions read.
 */
#include "MascotTestSupport.h"

#include "Kit/BotShowcase.h"
#include "Kit/BotView.h"

using namespace Orvane;
using namespace Orvane::Testing;
using namespace std::chrono_literals;

using MascotShowcase = MascotTest;

TEST_F(MascotShowcase, WalksTheStepsAndFifthQuickPokeIsDizzy)
{
    auto clock = std::make_shared<ManualClock>();
    auto showcase = std::make_unique<BotShowcase>(nullptr, clock, time.environment());
    const QImage image = renderToPNG(*showcase, QStringLiteral("mascots-showcase"), {1000, 560});
    EXPECT_EQ(showcase->stepIndex(), 0);
    EXPECT_EQ(showcase->moodToken(), 0);

    clock->advance(1500ms);
    EXPECT_EQ(showcase->moodToken(), 1);
    // Through the mood steps: each hands its mood to every bot with a new token.
    const auto steps = BotShowcase::defaultSteps();
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(showcase->stepIndex(), i);
        for (BotView *bot : showcase->bots())
            EXPECT_TRUE(BotCenter::shared().isLead(&bot->motion())) << "each leads its bot";
        if (steps[size_t(i)].mood != BotMood::Idle) {
            EXPECT_EQ(showcase->bots()[0]->motion().mood(), steps[size_t(i)].mood);
        }
        // The motions' time moves first, so whatever advance() wakes already sees the new time.
        time.now += steps[size_t(i)].seconds;
        clock->advance(std::chrono::milliseconds(qRound64(steps[size_t(i)].seconds * 1000)));
    }
    // Steps 10 to 12: one poke each, never the same reaction twice in a row.
    std::optional<BotReaction> last;
    for (int i = 9; i < 12; ++i) {
        EXPECT_EQ(showcase->stepIndex(), i);
        const auto now = showcase->bots()[1]->motion().reaction();
        ASSERT_TRUE(now);
        EXPECT_NE(now, last);
        last = now;
        time.now += 0.12;
        clock->advance(120ms);
        time.now += 1.4;
        clock->advance(1400ms);
    }
    // Step 13: the fourth of its pokes is the fifth tap within 2.6 s.
    EXPECT_EQ(showcase->stepIndex(), 12);
    // The step pokes on entry and then every 120 ms. At p == 3 the last 2.6 s hold four of its
    // pokes and that of step 12, 1.52 + 0.36 = 1.88 s ago; step 11's is 3.4 s old and no longer
    // counts.
    for (int p = 1; p < 5; ++p) {
        time.now += 0.12;
        clock->advance(120ms);
        if (p == 3) {
            for (BotView *bot : showcase->bots())
                EXPECT_EQ(bot->motion().reaction(), BotReaction::Dizzy);
        }
    }
    // Dizzy started the count again, so the next poke draws an ordinary reaction.
    EXPECT_NE(showcase->bots()[0]->motion().reaction(), BotReaction::Dizzy);
    // Three single pokes and five in the last step.
    EXPECT_EQ(showcase->pokeToken(), 8);

    showcase.reset();
    clock->advance(10s);
    EXPECT_EQ(clock->sleepers(), 0) << "the sequence ends with the screen";
}
