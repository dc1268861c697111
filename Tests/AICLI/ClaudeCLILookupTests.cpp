#include "AI/ClaudeCLI.h"
#include "CLITestSupport.h"

#include <QElapsedTimer>
#include <QFile>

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
    dir.write("elsewhere/claude", "#!/bin/sh\n");
    QFile::setPermissions(tool, QFile::ReadOwner | QFile::ExeOwner);
    dir.write("shell", QString("#!/bin/sh\n/bin/sleep 1\necho '%1'\n").arg(tool).toUtf8());
    QFile::setPermissions(dir.file("shell"), QFile::ReadOwner | QFile::ExeOwner);
    Testing::ScopedEnv shell("SHELL", dir.file("shell").toUtf8());

    // On the main thread the first answer comes at once, without waiting for the shell.
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(ClaudeCLI::binary(), std::nullopt);
    EXPECT_FALSE(ClaudeCLI::lookupFinished());
    EXPECT_LT(clock.elapsed(), 500);

    EXPECT_EQ(CLITesting::run(ClaudeCLI::locate()), tool);
    firstAnswer = tool;
    EXPECT_TRUE(ClaudeCLI::lookupFinished());
    EXPECT_EQ(ClaudeCLI::binary(), tool);
    // Worked out once: a changed environment does not change the answer.
    Testing::ScopedEnv otherShell("SHELL", "/bin/sh");
    EXPECT_EQ(ClaudeCLI::binary(), tool);
}
