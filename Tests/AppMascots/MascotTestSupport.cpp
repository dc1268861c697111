/*
 * Moves the shared fake time on by 1/60 s per frame, ticks each copy that is not paused, then
 * calls settle(); 0.5 s makes 30 frames.
 */
#include "MascotTestSupport.h"

namespace Orvane::Testing {

int runFrames(FakeBotTime &time, std::initializer_list<SteppedCopy *> copies, double seconds)
{
    // Counts frames over all copies: two unpaused copies add 2 per step.
    int drawn = 0;
    const int n = int(std::lround(seconds * 60));
    for (int i = 0; i < n; ++i) {
        time.now += 1.0 / 60;
        for (SteppedCopy *copy : copies) {
            if (copy->motion->paused())
                continue;
            copy->last = copy->motion->tick();
            ++copy->frames;
            ++drawn;
        }
        settle();
    }
    return drawn;
}

} // namespace Orvane::Testing
