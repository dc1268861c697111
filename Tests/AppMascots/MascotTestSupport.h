#pragma once

#include "Kit/BotCenter.h"
#include "Kit/BotMotion.h"
#include "Support/Gui/GuiTestSupport.h"
#include "Support/Gui/ManualTime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <memory>

namespace Orvane::Testing {

// A clock and a random source moved by the test.
struct FakeBotTime {
    double now = 1000;
    std::deque<double> randoms; // handed out first, then a fixed walk over [0, 1)
    double walk = 0;
    bool reduceMotion = false;

    BotMotion::Environment environment()
    {
        return {[this] { return now; },
                [this] {
                    if (randoms.empty()) {
                        walk = std::fmod(walk + 0.37, 1.0);
                        return walk;
                    }
                    const double r = randoms.front();
                    randoms.pop_front();
                    return r;
                },
                reduceMotion};
    }
};

// One copy stepped frame by frame as a view would: a frame is drawn only while not paused.
struct SteppedCopy {
    SteppedCopy(FakeBotTime &time, Bot bot, double size, double priority)
        : time(time), motion(std::make_unique<BotMotion>(bot, size, time.environment()))
    {
        BotCenter::shared().registerCopy(motion.get(), priority);
    }
    ~SteppedCopy() { BotCenter::shared().unregisterCopy(motion.get()); }

    FakeBotTime &time;
    std::unique_ptr<BotMotion> motion;
    BotPose last;
    int frames = 0;
};

// Moves time on in 60 Hz frames, drawing every copy that is not paused; returns frames drawn.
int runFrames(FakeBotTime &time, std::initializer_list<SteppedCopy *> copies, double seconds);

class MascotTest : public testing::Test {
protected:
    void SetUp() override
    {
        testApplication();
        BotCenter::shared().setAppActive(true);
        settle();
    }
    void TearDown() override
    {
        BotCenter::shared().setAppActive(true);
        settle();
    }
    FakeBotTime time;
};

} // namespace Orvane::Testing
