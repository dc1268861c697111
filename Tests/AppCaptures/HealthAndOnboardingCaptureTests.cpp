// The listing-health and first-run captures on the built program: files from the committed
// checks (or the built-in sample app), light then dark, nothing in the user's folders, and a
// failure as one prefixed line with nothing written.
#include "CaptureLaunch.h"

#include "Shell/ListingHealthCapture.h"
#include "Shell/OnboardingCapture.h"

#include <QDateTime>
#include <QFile>
#include <QImage>

using namespace Orvane;
using namespace Orvane::Testing;

namespace {

// The trailing space belongs to the prefix, so a line longer than the prefix must carry some text
// of the cause.
const QString healthPrefix = "Listing health capture failed: ";
const QString onboardingPrefix = "Onboarding capture failed: ";

// The committed checks copied into a folder of the test's own, less any left out.
QString healthFolder(const TempDir &home, const QStringList &leaveOut = {})
{
    // This one folder is both input and output: the capture reads the checks from it and writes
    // its pictures beside them.
    const QString folder = home.file("health");
    QDir().mkpath(folder);
    // The list holds C strings, so each pass builds its own QString; a reference would gain
    // nothing.
    for (const QString name : {"overview.json", "optimize.json", "draft.json"}) {
        if (!leaveOut.contains(name))
            QFile::copy(sourceRoot() + "/Tests/AppCaptures/fixtures/listing-health/" + name, folder + "/" + name);
    }
    return folder;
}

// Sorting by name puts "-dark" before "-light", and the expected lists are written in that order.
// A folder that does not exist gives an empty list, the same as one without pictures.
QStringList pngs(const QString &folder) { return QDir(folder).entryList({"*.png"}, QDir::Files, QDir::Name); }

// The page behind each picture follows its appearance.
void expectAppearances(const QImage &light, const QImage &dark, const std::string &name)
{
    // A point near the corner is taken as page background. Grays run from 0 to 255, and the wide
    // gap between the two limits means a mid-gray page fails both. Callers assert the image sizes
    // first, so the point lies inside the picture.
    EXPECT_GT(qGray(light.pixel(2, 2)), 200) << name;
    EXPECT_LT(qGray(dark.pixel(2, 2)), 60) << name;
}

} // namespace

TEST(ListingHealthCapture, DrawsTheThreeChecksInAFixedWindowLightThenDark)
{
    ASSERT_TRUE(QFileInfo(stageDir() + "/bin/Orvane").isExecutable());
    TempDir home;
    const QString folder = healthFolder(home);
    const CaptureLaunch result = launchCapture(home, {{"ORVANE_CAPTURE_LISTING_LINT", folder}});
    EXPECT_EQ(result.status, 0);
    // A failed capture also exits with 0, so the status alone proves little; the absence of a
    // prefixed line is what shows success.
    EXPECT_TRUE(failureLines(result, healthPrefix).isEmpty()) << result.error.toStdString();
    EXPECT_EQ(pngs(folder), QStringList({"listing-health-dark.png", "listing-health-light.png"}));
    const QImage light(folder + "/listing-health-light.png");
    const QImage dark(folder + "/listing-health-dark.png");
    // These stop the test on a missing or wrongly sized picture, because the pixel reads below
    // need coordinates that exist.
    ASSERT_EQ(light.size(), QSize(1280, 980));
    ASSERT_EQ(dark.size(), QSize(1280, 980));
    expectAppearances(light, dark, "listing health");
    // Each column holds its check's panel: the card at the left, the full check at the right.
    EXPECT_NE(light.pixel(300, 200), light.pixel(2, 2)) << "the health card";
    // Differing from the corner pixel only shows that something is drawn at this point, not what
    // it is.
    EXPECT_NE(light.pixel(900, 200), light.pixel(2, 2)) << "the check panel";
    EXPECT_NE(dark.pixel(300, 500), dark.pixel(2, 2)) << "the draft check";
    // The copies go to the shots folder under the working directory, outside the test's own home.
    light.save(shotsFolder() + "/capture-listing-health-light.png");
    dark.save(shotsFolder() + "/capture-listing-health-dark.png");
    expectHomeUntouched(home, "listing health");
}

TEST(ListingHealthCapture, AMissingOrUnusableCheckStopsBeforeAnyFile)
{
    ASSERT_TRUE(QFileInfo(stageDir() + "/bin/Orvane").isExecutable());
    // An empty draft means that no replacement file is written. A null cause means that only the
    // presence of some text after the prefix is checked, as for the malformed JSON.
    struct FailureCase {
        const char *name;
        QStringList leaveOut;
        QByteArray draft;
        const char *cause;
    };
    // The overview and optimize checks are good in all three cases, so only the draft can cause
    // the failure. Each case leaves the committed draft out, and the last two write their own in
    // its place.
    const std::vector<FailureCase> cases = {
        // The read error of the file, after the first two were read.
        {"no draft.json", {"draft.json"}, {}, "No such file or directory"},
        {"draft not JSON", {"draft.json"}, "{ score", nullptr},
        {"draft without a score", {"draft.json"}, R"({"findings": []})", "render"},
    };
    for (const FailureCase &c : cases) {
        // A new home for each case keeps files from one run out of the next one's checks.
        TempDir home;
        const QString folder = healthFolder(home, c.leaveOut);
        if (!c.draft.isEmpty())
            writeFile(folder + "/draft.json", c.draft);
        const CaptureLaunch result = launchCapture(home, {{"ORVANE_CAPTURE_LISTING_LINT", folder}});
        EXPECT_EQ(result.status, 0) << c.name << ": the application still ends normally";
        const QStringList lines = failureLines(result, healthPrefix);
        // A fatal check, because the lines below index the first entry. More than one line fails
        // too: a failure must be reported once.
        ASSERT_EQ(lines.size(), 1) << c.name << ": " << result.error.toStdString();
        EXPECT_GT(lines[0].size(), healthPrefix.size()) << c.name << ": the cause follows the prefix";
        if (c.cause)
            EXPECT_TRUE(lines[0].contains(c.cause)) << c.name << ": " << lines[0].toStdString();
        // No picture at all, although two of the three checks were usable: a partial result is not
        // left behind.
        EXPECT_TRUE(pngs(folder).isEmpty()) << c.name;
        expectHomeUntouched(home, c.name);
    }
}

TEST(ListingHealthCapture, TheSavedAppComesFromTheCheck)
{
    // The fields fall back one by one. An id of "12ab" becomes 0 while the name beside it is kept,
    // a missing developer becomes empty, and without an app the name is "App".
    const struct {
        const char *name;
        const char *check;
        SavedApp app;
    } cases[] = {
        {"id as text", R"({"app": {"id": "1488120001", "name": "Brightnote", "developer": "Made-up Labs"}})",
         {1488120001, "Brightnote", "Made-up Labs"}},
        {"id as a whole number", R"({"app": {"id": 1488120001, "name": "Brightnote"}})", {1488120001, "Brightnote", ""}},
        {"no app", R"({"score": 80})", {0, "App", ""}},
        {"id not an integer", R"({"app": {"id": "12ab", "name": "Brightnote"}})", {0, "Brightnote", ""}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ListingHealthCapture::savedApp(JSONValue::parse(QByteArray(c.check))), c.app) << c.name;
}

TEST(OnboardingCapture, TheDeckFilterKeepsNamedPagesInFrameOrder)
{
    const QStringList frames = {"card-1-ready", "reveal", "screen-pick", "deck-1", "deck-2",
                                "deck-3",       "deck-8", "screen-finale"};
    // An absent filter and an empty one are opposites: std::nullopt keeps all the frames, "" keeps
    // none. Pieces are matched as text, not as numbers, so "03" does not name deck-3, and in "1,
    // 2" the second piece is " 2" with its space and matches nothing.
    const struct {
        const char *name;
        std::optional<QString> only;
        QStringList kept;
    } cases[] = {
        {"no filter", std::nullopt, frames},
        {"one page", "3", {"deck-3"}},
        {"frame order, not the filter's", "8,1", {"deck-1", "deck-8"}},
        {"empty", "", {}},
        {"only commas", ",", {}},
        // Pieces are not trimmed and name deck pages only.
        {"blank kept", "1, 2", {"deck-1"}},
        {"not a deck page", "screen-pick,03", {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(OnboardingCapture::kept(frames, c.only), c.kept) << c.name;
    // One sample for each kind of name: deck, screen, reveal and card. The full run below takes
    // its expected picture sizes from this same function, so these fixed numbers are what pins
    // them.
    EXPECT_EQ(OnboardingCapture::sizeFor("deck-4"), QSize(1280, 780));
    EXPECT_EQ(OnboardingCapture::sizeFor("screen-setup"), QSize(1000, 700));
    EXPECT_EQ(OnboardingCapture::sizeFor("reveal"), QSize(820, 420));
    EXPECT_EQ(OnboardingCapture::sizeFor("card-1-loading"), QSize(1100, 680));
}

TEST(OnboardingCapture, OnlyTheNamedDeckPagesAreWrittenLightThenDark)
{
    ASSERT_TRUE(QFileInfo(stageDir() + "/bin/Orvane").isExecutable());
    TempDir home;
    // The folder is not made here; the capture has to create it.
    const QString one = home.file("one");
    CaptureLaunch result =
        launchCapture(home, {{"ORVANE_CAPTURE_ONBOARDING", one}, {"ORVANE_CAPTURE_ONLY", "3"}});
    EXPECT_EQ(result.status, 0);
    EXPECT_TRUE(failureLines(result, onboardingPrefix).isEmpty()) << result.error.toStdString();
    EXPECT_EQ(pngs(one), QStringList({"deck-3-dark.png", "deck-3-light.png"}));
    const QImage light(one + "/deck-3-light.png");
    const QImage dark(one + "/deck-3-dark.png");
    ASSERT_EQ(light.size(), QSize(1280, 780));
    ASSERT_EQ(dark.size(), QSize(1280, 780));
    expectAppearances(light, dark, "deck-3");

    // Written in frame order within each appearance, light first.
    const QString two = home.file("two");
    result = launchCapture(home, {{"ORVANE_CAPTURE_ONBOARDING", two}, {"ORVANE_CAPTURE_ONLY", "8,1"}});
    EXPECT_EQ(result.status, 0) << result.error.toStdString();
    // The filter says "8,1", yet page 1 comes first in each appearance, and both light files come
    // before either dark one.
    const QStringList order = {"deck-1-light.png", "deck-8-light.png", "deck-1-dark.png", "deck-8-dark.png"};
    // The listing is sorted by name and cannot show the order of writing, so it only confirms the
    // count; the modification times below show the order.
    ASSERT_EQ(pngs(two).size(), 4) << pngs(two).join(' ').toStdString();
    // Starts at 1 because each file is compared with the one before it. The comparison is strict,
    // so equal times fail.
    for (qsizetype i = 1; i < order.size(); ++i) {
        EXPECT_LT(QFileInfo(two + "/" + order[i - 1]).lastModified(), QFileInfo(two + "/" + order[i]).lastModified())
            << order[i - 1].toStdString() << " before " << order[i].toStdString();
    }

    // A filter naming nothing writes nothing and still ends normally.
    const QString none = home.file("none");
    // The variable is set but empty, which selects no page. Leaving it unset, as the full run
    // does, selects every frame.
    result = launchCapture(home, {{"ORVANE_CAPTURE_ONBOARDING", none}, {"ORVANE_CAPTURE_ONLY", ""}});
    EXPECT_EQ(result.status, 0);
    EXPECT_TRUE(failureLines(result, onboardingPrefix).isEmpty()) << result.error.toStdString();
    EXPECT_TRUE(pngs(none).isEmpty());
    expectHomeUntouched(home, "onboarding");
}

TEST(OnboardingCapture, AFullRunWritesEveryFrameInItsOwnSize)
{
    ASSERT_TRUE(QFileInfo(stageDir() + "/bin/Orvane").isExecutable());
    TempDir home;
    // Made with its parents.
    const QString folder = home.file("out/first-run");
    // With no filter set, one launch draws 60 pictures, so it gets 300000 ms in place of the
    // default 120000.
    const CaptureLaunch result = launchCapture(home, {{"ORVANE_CAPTURE_ONBOARDING", folder}}, 300000);
    EXPECT_EQ(result.status, 0);
    EXPECT_TRUE(failureLines(result, onboardingPrefix).isEmpty()) << result.error.toStdString();
    // Built by hand rather than read from the capture, so a frame dropped there is noticed here:
    // 16 cards, 4 single frames, 8 deck pages and 2 closing screens make 30.
    QStringList frames;
    for (int n = 1; n <= 8; ++n)
        frames << QString("card-%1-ready").arg(n) << QString("card-%1-fallback").arg(n);
    frames << "card-1-loading" << "reveal" << "screen-pick" << "screen-reveal";
    for (int n = 1; n <= 8; ++n)
        frames << QString("deck-%1").arg(n);
    frames << "screen-finale" << "screen-setup";
    ASSERT_EQ(frames.size(), 30);
    // Two appearances of 30 frames. With each name loaded below, the exact count also rules out
    // extra pictures.
    EXPECT_EQ(pngs(folder).size(), 60);
    for (const QString &frame : frames) {
        const QImage light(folder + "/" + frame + "-light.png");
        const QImage dark(folder + "/" + frame + "-dark.png");
        // A missing file loads as a null image of size 0 by 0, so this check catches it as well.
        ASSERT_EQ(light.size(), OnboardingCapture::sizeFor(frame)) << frame.toStdString();
        ASSERT_EQ(dark.size(), OnboardingCapture::sizeFor(frame)) << frame.toStdString();
        expectAppearances(light, dark, frame.toStdString());
        light.save(shotsFolder() + "/capture-onboarding-" + frame + "-light.png");
        dark.save(shotsFolder() + "/capture-onboarding-" + frame + "-dark.png");
    }
    // The last light file comes before the first dark one.
    EXPECT_LT(QFileInfo(folder + "/screen-setup-light.png").lastModified(),
              QFileInfo(folder + "/card-1-ready-dark.png").lastModified());
    expectHomeUntouched(home, "onboarding");
}

TEST(OnboardingCapture, AnOutputFolderThatCannotBeMadeFailsAtTheFirstFile)
{
    ASSERT_TRUE(QFileInfo(stageDir() + "/bin/Orvane").isExecutable());
    TempDir home;
    // A regular file takes the folder's name, so no directory can be made there and no picture can
    // be written under it.
    writeFile(home.file("blocked"), "a file where the folder should be");
    const CaptureLaunch result =
        launchCapture(home, {{"ORVANE_CAPTURE_ONBOARDING", home.file("blocked")}, {"ORVANE_CAPTURE_ONLY", "2"}});
    EXPECT_EQ(result.status, 0);
    const QStringList lines = failureLines(result, onboardingPrefix);
    // One page in two appearances would be two files, but a single line is expected: the run stops
    // at the first failure instead of reporting each file.
    ASSERT_EQ(lines.size(), 1) << result.error.toStdString();
    EXPECT_GT(lines[0].size(), onboardingPrefix.size());
}
