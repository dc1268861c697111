// The capture modes run on the built program against the committed fixtures: each writes its
// PNGs next to the fixture, light then dark, exits 0, and leaves the user's settings and data
// folders unmade. A failure is one prefixed line on standard error and no file.
#include "CaptureLaunch.h"
#include "Support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>

#include <gtest/gtest.h>

using namespace Orvane::Testing;

namespace {

QString fixture(const QString &name) { return sourceRoot() + "/Tests/AppCaptures/fixtures/" + name; }

// A copy of the fixture in its own folder, where the mode writes.
QString placed(const TempDir &folder, const QString &name)
{
    const QString target = folder.file("out/" + name);
    QDir().mkpath(QFileInfo(target).absolutePath());
    QFile::copy(fixture(name), target);
    return target;
}


struct ModeCase {
    const char *variable;
    const char *fixture;
    // Each picture's stem and width.
    std::vector<std::pair<QString, int>> shots;
};

} // namespace

TEST(CaptureModes, EachModeWritesItsPNGsLightThenDark)
{
    ASSERT_TRUE(QFileInfo(stageDir() + "/bin/Orvane").isExecutable());
    const std::vector<ModeCase> cases = {
        {"ORVANE_CAPTURE_CONVERSION", "conversion.json", {{"conversion", 1280}}},
        {"ORVANE_CAPTURE_PAYWALLS",
         "paywalls.json",
         {{"paywalls-ready", 1280}, {"paywalls-empty", 1280}, {"paywalls-partial", 1280}, {"paywalls-stale", 1280}}},
        // The editor's grid with the review under it, and the applied batch's results.
        {"ORVANE_CAPTURE_BULK_EDIT", "bulk-edit.json", {{"bulk-edit", 1320}, {"bulk-results", 1100}}},
        // Drawn at twice its 1100-point width, with no window.
        {"ORVANE_CAPTURE_COMPETITOR_TIMELINE", "timeline.json", {{"timeline", 2200}}},
        {"ORVANE_CAPTURE_LISTING_HISTORY", "listing-history.json", {{"history", 1280}}},
        // Over the demo state, whose suites and folder must land in the run's own sandbox.
        // A titled window of fixed size over the frozen page: the task list and the review.
        {"ORVANE_CAPTURE_WORKFLOWS", "workflows.json", {{"scheduled-tasks", 1240}, {"scheduled-approval", 1240}}},
        {"ORVANE_CAPTURE_NEW_COMPETITORS", "new-competitors.json", {{"new-competitors", 1864}}},
    };
    const QString shots = shotsFolder();
    for (const ModeCase &c : cases) {
        TempDir home;
        const QString path = placed(home, c.fixture);
        const CaptureLaunch result = launchCapture(home, {{c.variable, path}});
        EXPECT_EQ(result.status, 0) << c.variable;
        EXPECT_TRUE(result.error.isEmpty() || !result.error.contains("failed")) << result.error.toStdString();
        for (const auto &[stem, width] : c.shots) {
            const QImage light(home.file("out/" + stem + "-light.png"));
            const QImage dark(home.file("out/" + stem + "-dark.png"));
            ASSERT_FALSE(light.isNull()) << stem.toStdString();
            ASSERT_FALSE(dark.isNull()) << stem.toStdString();
            EXPECT_EQ(light.width(), width) << stem.toStdString();
            EXPECT_GT(light.height(), 300) << stem.toStdString() << ": the content sets the height";
            // The page background follows the appearance.
            EXPECT_GT(qGray(light.pixel(2, 2)), 200) << stem.toStdString();
            EXPECT_LT(qGray(dark.pixel(2, 2)), 60) << stem.toStdString();
            light.save(shots + "/capture-" + stem + "-light.png");
            dark.save(shots + "/capture-" + stem + "-dark.png");
        }
        expectHomeUntouched(home, c.variable);
    }
}

TEST(CaptureModes, AFailureIsOnePrefixedLineAndNoFile)
{
    ASSERT_TRUE(QFileInfo(stageDir() + "/bin/Orvane").isExecutable());
    TempDir home;
    QDir().mkpath(home.file("out"));
    QFile bad(home.file("out/bad.json"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write(R"({"status": 3})");
    bad.close();
    QFile broken(home.file("out/broken.json"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("{ not json");
    broken.close();

    struct FailureCase {
        const char *name;
        const char *variable;
        QString value;
        const char *prefix;
        // The whole cause, where the mode names it.
        const char *cause = nullptr;
    };
    const std::vector<FailureCase> cases = {
        {"missing fixture", "ORVANE_CAPTURE_CONVERSION", home.file("out/missing.json"), "Conversion capture failed: "},
        {"not JSON", "ORVANE_CAPTURE_PAYWALLS", home.file("out/broken.json"), "Paywalls capture failed: "},
        {"does not decode", "ORVANE_CAPTURE_CONVERSION", home.file("out/bad.json"), "Conversion capture failed: "},
        {"editor fixture without its members", "ORVANE_CAPTURE_BULK_EDIT", home.file("out/bad.json"),
         "Bulk edit capture failed: ", "fixture"},
        {"missing history fixture", "ORVANE_CAPTURE_LISTING_HISTORY", home.file("out/missing.json"),
         "Listing history capture failed: "},
    };
    for (const FailureCase &c : cases) {
        const CaptureLaunch result = launchCapture(home, {{c.variable, c.value}});
        EXPECT_EQ(result.status, 0) << c.name << ": the application still ends normally";
        const QStringList lines = result.error.split('\n', Qt::SkipEmptyParts).filter(c.prefix);
        ASSERT_EQ(lines.size(), 1) << c.name << ": " << result.error.toStdString();
        EXPECT_GT(lines[0].size(), QString(c.prefix).size()) << c.name << ": the cause follows the prefix";
        if (c.cause)
            EXPECT_EQ(lines[0], QString(c.prefix) + c.cause) << c.name;
        EXPECT_TRUE(QDir(home.file("out")).entryList({"*.png"}).isEmpty()) << c.name;
    }
    expectHomeUntouched(home, "failures");
}

TEST(CaptureModes, OnlyTheFirstRequestedModeRuns)
{
    ASSERT_TRUE(QFileInfo(stageDir() + "/bin/Orvane").isExecutable());
    TempDir home;
    const QString paywalls = placed(home, "paywalls.json");
    const QString conversion = placed(home, "conversion.json");
    const CaptureLaunch result = launchCapture(home, {{"ORVANE_CAPTURE_CONVERSION", conversion},
                                        {"ORVANE_CAPTURE_PAYWALLS", paywalls},
                                        {"ORVANE_ONBOARDING_WALK", "sample"}});
    EXPECT_EQ(result.status, 0) << result.error.toStdString();
    EXPECT_TRUE(QFileInfo::exists(home.file("out/paywalls-stale-dark.png")));
    EXPECT_FALSE(QFileInfo::exists(home.file("out/conversion-light.png")));
}

TEST(CaptureModes, TheClientSetUpCaptureMakesItsFolderAndAWindowSizedShot)
{
    ASSERT_TRUE(QFileInfo(stageDir() + "/bin/Orvane").isExecutable());
    TempDir home;
    const QString folder = home.file("shots/nested/mcp");
    CaptureLaunch result = launchCapture(home, {{"ORVANE_CAPTURE_MCP_SETUP", folder}});
    EXPECT_EQ(result.status, 0) << result.error.toStdString();
    for (const char *label : {"light", "dark"}) {
        const QImage shot(folder + "/mcp-setup-" + label + ".png");
        ASSERT_FALSE(shot.isNull()) << label;
        EXPECT_EQ(shot.size(), QSize(1120, 900)) << label;
        shot.save(shotsFolder() + "/capture-mcp-setup-" + label + ".png");
    }
    expectHomeUntouched(home, "client set-up");

    // A regular file where the folder should be: one line, nothing written.
    QFile blocker(home.file("blocked"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    result = launchCapture(home, {{"ORVANE_CAPTURE_MCP_SETUP", home.file("blocked")}});
    EXPECT_EQ(result.status, 0);
    EXPECT_TRUE(result.error.contains("MCP setup capture failed: ")) << result.error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(home.file("blocked/mcp-setup-light.png")));
}
