/*
 * Checks how the shared bot center picks one leading copy for each bot, and when it signals a
 * change. Copies register through their motion, and losing the lead copy hands the lead to another
 * and wakes it.
 */
#include "MascotTestSupport.h"

#include <QSignalSpy>

using namespace Orvane;
using namespace Orvane::Testing;

using MascotCenter = MascotTest;

TEST_F(MascotCenter, HighestNonNegativePriorityLeads)
{
    BotCenter &center = BotCenter::shared();
    // Held by pointer so that it can be destroyed in the middle of the test, which is what gives
    // up the lead.
    auto big = std::make_unique<SteppedCopy>(time, Bot::Echo, 96, 96);
    SteppedCopy small(time, Bot::Echo, 24, 24);
    SteppedCopy other(time, Bot::Tune, 48, 48);
    EXPECT_TRUE(center.isLead(big->motion.get()));
    EXPECT_FALSE(center.isLead(small.motion.get()));
    EXPECT_TRUE(center.isLead(other.motion.get())) << "each bot has its own lead";

    runFrames(time, {big.get(), &small, &other}, 0.5);
    // The smaller copy must be paused first, or the later check that it woke up would prove
    // nothing.
    ASSERT_TRUE(small.motion->paused());
    QSignalSpy changed(&center, &BotCenter::changed);
    big.reset();
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(center.isLead(small.motion.get()));
    EXPECT_FALSE(small.motion->paused()) << "a change of lead wakes every copy";

    center.registerCopy(small.motion.get(), -1);
    EXPECT_EQ(center.lead(Bot::Echo), nullptr) << "a negative priority never leads";
    center.registerCopy(small.motion.get(), 5);
    EXPECT_TRUE(center.isLead(small.motion.get())) << "registering again replaces the priority";
    changed.clear();
    center.registerCopy(small.motion.get(), 7);
    EXPECT_EQ(changed.count(), 0) << "no wake-up when the lead stays";
}

TEST_F(MascotCenter, StartRunsOnce)
{
    BotCenter &center = BotCenter::shared();
    center.start();
    center.start();
    EXPECT_TRUE(center.started());
    QSignalSpy changed(&center, &BotCenter::changed);
    // After two starts one change must still give exactly one signal.
    center.setAppActive(false);
    EXPECT_FALSE(center.appActive());
    EXPECT_EQ(changed.count(), 1);
}
