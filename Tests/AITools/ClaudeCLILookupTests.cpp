#include "AI/ClaudeCLI.h"
#include "Support/FakeTools.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

using namespace Orvane;

// The process-wide lookup can run once per program, so this is its only test: nothing else in
// this program asks for ClaudeCLI::binary. Repeated in the same program, it finds the answer of
// its first run kept.
TEST(ClaudeCLILookup, LoginShellRunsOffTheMainThreadOnce)
{
    static std::optional<QString> firstAnswer;
    if (firstAnswer) {
        EXPECT_TRUE(ClaudeCLI::lookupFinished());
        EXPECT_EQ(ClaudeCLI::binary(), firstAnswer);
        return;
    }
    Testing::TempDir dir;
    Testing::ScopedEnv home("HOME", dir.file("home").toUtf8());
    Testing::ScopedEnv path("PATH", dir.file("empty").toUtf8());
    const QString tool = dir.file("elsewhere/claude");
    Testing::writeExecutable(tool, "#!/bin/sh\n");
    // The login shell answers only once the test lets it.
    const QString go = dir.file("go");
    Testing::writeExecutable(dir.file("shell"),
                             QString("#!/bin/sh\nwhile [ ! -e '%1' ]; do sleep 0.01; done\n"
                                     "echo '%2'\n")
                                 .arg(go, tool)
                                 .toUtf8());
    Testing::ScopedEnv shell("SHELL", dir.file("shell").toUtf8());

    // On the main thread the first answer comes at once, without waiting for the shell.
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(ClaudeCLI::binary(), std::nullopt);
    EXPECT_FALSE(ClaudeCLI::lookupFinished());
    EXPECT_LT(clock.elapsed(), ClaudeCLI::loginShellTimeoutMs);
    Testing::writeFile(go, {});

    EXPECT_EQ(Testing::await(ClaudeCLI::locate()), tool);
    firstAnswer = tool;
    EXPECT_TRUE(ClaudeCLI::lookupFinished());
    EXPECT_EQ(ClaudeCLI::binary(), tool);
    // Worked out once: a changed environment does not change the answer.
    Testing::ScopedEnv otherShell("SHELL", "/bin/sh");
    EXPECT_EQ(ClaudeCLI::binary(), tool);
}
