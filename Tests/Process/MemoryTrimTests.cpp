// Giving freed memory back after large loads: only a release of a few megabytes asks for a trim,
// and the releases made before it starts share one.
#include "Support/MemoryTrim.h"

#include <gtest/gtest.h>

using namespace Orvane;

namespace {

TEST(MemoryTrim, OnlyLargeReleasesAskForATrim)
{
    const struct {
        std::size_t bytes;
        bool trims;
    } cases[] = {
        {0, false},
        {64 * 1024, false},
        {MemoryTrim::largeBytes - 1, false},
        {MemoryTrim::largeBytes, true},
        {std::size_t(512) << 20, true},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(MemoryTrim::worthTrimming(c.bytes), c.trims) << c.bytes;
        const std::int64_t before = MemoryTrim::trimsRun();
        MemoryTrim::released(c.bytes);
        MemoryTrim::waitForTrims();
#ifdef __GLIBC__
        EXPECT_EQ(MemoryTrim::trimsRun() - before, c.trims ? 1 : 0) << c.bytes;
#else
        EXPECT_EQ(MemoryTrim::trimsRun(), before) << "no trim without glibc";
#endif
    }

    // Releases before the trim has started are all given back by it.
    const std::int64_t before = MemoryTrim::trimsRun();
    MemoryTrim::released(MemoryTrim::largeBytes);
    MemoryTrim::released(MemoryTrim::largeBytes * 2);
    MemoryTrim::released(16);
    MemoryTrim::waitForTrims();
#ifdef __GLIBC__
    EXPECT_EQ(MemoryTrim::trimsRun() - before, 1);
#endif
}

} // namespace
