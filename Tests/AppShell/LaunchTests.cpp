// The launch modes that end the process, run on the built program: the credential self-check's
// two halves, the first requested capture and the onboarding walk run instead of the window,
// without touching the user's data.
#include "Shell/LaunchMode.h"
#include "Support/TestSupport.h"

#include <QDir>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace Orvane;
using namespace Orvane::Testing;

namespace {

using Launch = AppRun;

Launch launch(const TempDir &home, const QStringList &arguments,
              const std::vector<std::pair<QString, QString>> &extra)
{
    std::vector<std::pair<QString, QString>> variables{{"QT_QPA_PLATFORM", "offscreen"}};
    variables.insert(variables.end(), extra.begin(), extra.end());
    return runStagedApp(home, arguments, variables, 60000);
}

TEST(LaunchProcess, TheFirstCaptureInLaunchOrderRuns)
{
    ASSERT_TRUE(QFileInfo(stageDir() + "/bin/Orvane").isExecutable());
    // A lone flag without its token is no self-check; the listing editor capture comes before
    // the onboarding one, and its empty fixture path fails on its own line.
    TempDir home;
    const Launch result = launch(home, {"--cleanup-integration-verification"},
                                 {{"ORVANE_CAPTURE_ONBOARDING", "1"}, {"ORVANE_CAPTURE_BULK_EDIT", ""}});
    EXPECT_EQ(result.status, 0) << result.error.toStdString();
    EXPECT_EQ(result.error.split('\n', Qt::SkipEmptyParts).filter("capture").size(), 1) << result.error.toStdString();
    EXPECT_TRUE(result.error.contains("Bulk edit capture failed: ")) << result.error.toStdString();
    EXPECT_TRUE(result.output.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(home.file("data/Orvane"))) << "no data folder made";
}

TEST(LaunchProcess, TheSelfCheckHalvesRunInsteadOfTheWindow)
{
    ASSERT_TRUE(QFileInfo(stageDir() + "/bin/Orvane").isExecutable());
    TempDir home;
    // A token that is not a UUID fails the check before anything is stored, and the check wins
    // over a requested capture.
    Launch result = launch(home, {"--verify-integration-storage", "abc"},
                           {{"ORVANE_CAPTURE_PAYWALLS", "1"}});
    EXPECT_EQ(result.status, 1);
    EXPECT_FALSE(result.error.contains("not available")) << result.error.toStdString();

    // The clean-up prints nothing and says by its status whether the namespace is gone.
    const QString token = QStringLiteral("0b6f1d8e-3c1a-4e7b-9d2f-5a8c7e6b4d31");
    result = launch(home, {"--cleanup-integration-verification", token}, {});
    EXPECT_EQ(result.status, 0) << result.error.toStdString();
    EXPECT_TRUE(result.output.isEmpty());
    result = launch(home, {"--cleanup-integration-verification", "not-a-uuid"}, {});
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(result.output.isEmpty());
}

TEST(LaunchProcess, TheOnboardingWalkPrintsItsReportAndExitsZero)
{
    ASSERT_TRUE(QFileInfo(stageDir() + "/bin/Orvane").isExecutable());
    TempDir home;
    Launch result = launch(home, {}, {{"ORVANE_ONBOARDING_WALK", "sample"}, {"ORVANE_WALK_COUNTRY", "gb"}});
    EXPECT_EQ(result.status, 0) << result.error.toStdString();
    QStringList lines = result.output.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 24) << result.output.toStdString();
    EXPECT_TRUE(lines[0].startsWith("settled in ") && lines[0].endsWith("s, complete=true"));
    EXPECT_EQ(lines.filter(QRegularExpression("^  \\w+: ready$")).size(), 9);
    EXPECT_EQ(lines.back(), "  tools called: []");

    // Against the engine over the recorded answers: it works in the data folder the variable
    // names, and the walk says so.
    const QString data = home.file("walk-data");
    result = launch(home, {}, {{"ORVANE_ONBOARDING_WALK", "100000001"}, {"ORVANE_WALK_TIMEOUT", "45"},
                               {"ORVANE_DATA_DIR", data},
                               {"ASO_STORE_FIXTURES", sourceRoot() + "/engine/test/fixtures/store"}});
    EXPECT_EQ(result.status, 0) << result.error.toStdString();
    lines = result.output.split('\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty()) << result.error.toStdString();
    EXPECT_TRUE(lines.contains("  profile: ready")) << result.output.toStdString();
    EXPECT_EQ(lines.back(), "  data folder: " + data);
    EXPECT_TRUE(QFileInfo::exists(data + "/aso.db"));
    EXPECT_FALSE(QFileInfo::exists(home.file("data/Orvane"))) << "the default data folder stays untouched";
}

} // namespace
