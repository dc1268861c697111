// Giving freed memory back after large loads: only a release of a few megabytes asks for a trim,
// the releases made before it starts share one, and a program's end doesn't wait for one.
#include "Support/MemoryTrim.h"
#include "Support/Printers.h"
#include "Support/TestSupport.h"

#include <QProcess>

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

// Each end is a program of its own (Programs/MemoryTrimEnd.cpp) whose pending trim would not
// start for a day, and whose walk lasts until the end has begun: what it prints shows what the
// end dropped and what it waited for.
TEST(MemoryTrim, AnEndDropsThePendingTrimAndWaitsOnlyForAWalkUnderWay)
{
#ifndef __GLIBC__
    GTEST_SKIP() << "no trims without glibc";
#endif
    const QStringList droppedAtOnce{"application ending", "application gone: 0 run, 1 dropped"};
    const struct {
        const char *name;
        QStringList arguments;
        QStringList lines;
    } cases[] = {
        {"pending, the event loop never run", {"pending"}, droppedAtOnce},
        {"pending, after the event loop quit", {"pending", "loop"}, droppedAtOnce},
        // The walk under way ends, and the trim asked for during it is dropped.
        {"walking", {"walking"},
         {"walk started", "application ending", "walk ended", "application gone: 1 run, 1 dropped"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QProcess program;
        program.start(QStringLiteral(ORVANE_TEST_BINARY_DIR "/OrvaneMemoryTrimEnd"), c.arguments);
        ASSERT_TRUE(program.waitForStarted());
        ASSERT_TRUE(program.waitForFinished(60000)) << "the end is waiting for the trim";
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
        EXPECT_EQ(QString::fromUtf8(program.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts), c.lines);
    }
}

} // namespace
