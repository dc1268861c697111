// The launch modes that end the process, run on the built program: each one this build cannot
// carry out says so on standard error and exits with status 2, without opening the window or
// touching the user's data.
#include "Shell/LaunchMode.h"
#include "Support/TestSupport.h"

#include <QDir>
#include <QProcess>

#include <gtest/gtest.h>

using namespace Orvane;
using namespace Orvane::Testing;

namespace {

struct ExitCase {
    const char *name;
    QStringList arguments;
    std::vector<std::pair<QString, QString>> environment;
    const char *message;
};

TEST(LaunchProcess, ModesOfLaterWorkExitWithAMessage)
{
    const QString program = stageDir() + "/bin/Orvane";
    ASSERT_TRUE(QFileInfo(program).isExecutable()) << program.toStdString();
    const std::vector<ExitCase> cases = {
        {"self-check", {"--verify-integration-storage", "abc"}, {{"ORVANE_CAPTURE_PAYWALLS", "1"}},
         "--verify-integration-storage"},
        {"clean-up", {"--cleanup-integration-verification", "abc"}, {},
         "--cleanup-integration-verification"},
        {"first capture",
         {"--cleanup-integration-verification"},
         {{"ORVANE_CAPTURE_ONBOARDING", "1"}, {"ORVANE_CAPTURE_CONVERSION", ""}},
         "ORVANE_CAPTURE_CONVERSION"},
        {"walk", {}, {{"ORVANE_ONBOARDING_WALK", "1"}}, "ORVANE_ONBOARDING_WALK"},
    };
    for (const ExitCase &c : cases) {
        TempDir home;
        QProcessEnvironment environment;
        environment.insert("PATH", "/usr/bin:/bin");
        environment.insert("HOME", home.path());
        environment.insert("XDG_CONFIG_HOME", home.file("config"));
        environment.insert("XDG_DATA_HOME", home.file("data"));
        environment.insert("XDG_CACHE_HOME", home.file("cache"));
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        for (const auto &[name, value] : c.environment)
            environment.insert(name, value);
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(program, c.arguments);
        ASSERT_TRUE(process.waitForFinished(60000)) << c.name;
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << c.name;
        EXPECT_EQ(process.exitCode(), LaunchMode::unavailableExitStatus) << c.name;
        const QString error = QString::fromLocal8Bit(process.readAllStandardError());
        EXPECT_TRUE(error.contains(c.message)) << c.name << ": " << error.toStdString();
        EXPECT_TRUE(error.contains("not available in this build")) << c.name;
        EXPECT_TRUE(process.readAllStandardOutput().isEmpty()) << c.name;
        EXPECT_FALSE(QFileInfo::exists(home.file("data/Orvane"))) << c.name << ": no data folder made";
    }
}

} // namespace
