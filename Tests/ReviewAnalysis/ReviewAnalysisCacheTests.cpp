/*
 * Saves analyses of app reviews into a scratch folder and reads them back, checking which file
 * each one lands in and when it still counts as current. A load asks only for an app and a
 * storefront, while a fresh lookup also takes the reviews and compares them and the prompt version
 * with what was saved. Each cache test has its own base folder, so no saved file carries over to
 * the next. The last test needs no files and checks how theme keys turn into display labels.
 */
#include "ReviewAnalysis/ReviewAnalysisCache.h"
#include "ReviewAnalysis/ReviewAnalysisPrompt.h"
#include "ReviewAnalysis/ReviewThemes.h"
#include "Support/Printers.h"
#include "Support/TestSupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace Orvane;

namespace {

const std::vector<ReviewInput> shown{{"1", 5, "Great", "Works", QString("1.0"), std::nullopt},
                                     {"2", 1, "Bad", "Crashes", std::nullopt, std::nullopt}};

// The creation time is fixed, so two calls with the same arguments give equal analyses, which the
// comparisons below rely on. The prompt version keeps its default, which has to be the current one
// for a fresh lookup to succeed.
ReviewAnalysis analysisOf(const std::vector<ReviewInput> &reviews, QString country = "gb")
{
    ReviewAnalysis a;
    a.appID = 42;
    a.country = std::move(country);
    a.createdAt = QDateTime::fromString("2025-03-09T10:00:00Z", Qt::ISODate);
    a.provider = "p";
    a.fingerprint = ReviewAnalysisPrompt::fingerprint(reviews);
    a.reviewCount = int(reviews.size());
    a.chunkCount = 1;
    return a;
}

} // namespace

TEST(ReviewAnalysisCache, OneFilePerAppAndUpperCasedStorefront)
{
    Testing::TempDir base;
    const QString folder = base.file("review-ai");
    EXPECT_EQ(ReviewAnalysisCache::directory(base.path()), folder);
    // Asking for the folder's path must not create it; the first save does.
    EXPECT_FALSE(QDir(folder).exists());

    const ReviewAnalysis analysis = analysisOf(shown);
    ReviewAnalysisCache::save(analysis, base.path());
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{"42-GB.json"});
    EXPECT_EQ(ReviewAnalysisCache::url(42, "gb", base.path()), folder + "/42-GB.json");
    for (const char *country : {"gb", "GB", "Gb"})
        EXPECT_EQ(ReviewAnalysisCache::load(42, country, base.path()), analysis) << country;
    EXPECT_EQ(ReviewAnalysisCache::load(43, "GB", base.path()), std::nullopt);
    EXPECT_EQ(ReviewAnalysisCache::load(42, "US", base.path()), std::nullopt);

    // The last save wins, whole.
    ReviewAnalysis newer = analysis;
    newer.provider = "q";
    ReviewAnalysisCache::save(newer, base.path());
    EXPECT_EQ(ReviewAnalysisCache::load(42, "GB", base.path())->provider, "q");
    // Hidden files are listed too, so a dot-named temporary file left by a save would show up
    // here.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"42-GB.json"});
}

TEST(ReviewAnalysisCache, FreshOnlyForTheCurrentPromptAndTheSameReviews)
{
    Testing::TempDir base;
    ReviewAnalysis old = analysisOf(shown);
    old.promptVersion = 1;
    ReviewAnalysisCache::save(old, base.path());
    EXPECT_EQ(ReviewAnalysisCache::fresh(42, "GB", shown, base.path()), std::nullopt);
    EXPECT_EQ(ReviewAnalysisCache::load(42, "GB", base.path()), old);

    // Same app and storefront, so this replaces the outdated analysis in 42-GB.json.
    ReviewAnalysisCache::save(analysisOf(shown), base.path());
    EXPECT_EQ(ReviewAnalysisCache::fresh(42, "gb", shown, base.path()), analysisOf(shown));
    std::vector<ReviewInput> edited = shown;
    // Still two reviews with the same ids and ratings: the changed text alone must change the
    // fingerprint.
    edited[1].text = "Crashes less";
    EXPECT_EQ(ReviewAnalysisCache::fresh(42, "GB", edited, base.path()), std::nullopt);
    EXPECT_TRUE(ReviewAnalysisCache::load(42, "GB", base.path()).has_value());
}

TEST(ReviewAnalysisCache, UnreadableFilesReadAsNoneAndStay)
{
    Testing::TempDir base;
    ReviewAnalysisCache::save(analysisOf(shown), base.path());
    const QString path = *ReviewAnalysisCache::url(42, "GB", base.path());
    const QByteArray whole = base.read("review-ai/42-GB.json");
    // Cut-off JSON, an empty file, and valid JSON that lacks the other fields.
    for (const QByteArray &bad :
         {whole.left(whole.size() / 2), QByteArray(""), QByteArray("{\"app_id\": 42}")}) {
        Testing::writeFile(path, bad);
        EXPECT_EQ(ReviewAnalysisCache::load(42, "GB", base.path()), std::nullopt);
        EXPECT_EQ(ReviewAnalysisCache::fresh(42, "GB", shown, base.path()), std::nullopt);
        EXPECT_TRUE(QFile::exists(path));
    }
}

TEST(ReviewAnalysisCache, AStorefrontCodeNeverBecomesAPath)
{
    Testing::TempDir base;
    // "GBR" would be harmless in a file name but is refused as well.
    for (const char *country : {"../../x", "g/b", "", "GBR", ".."}) {
        EXPECT_EQ(ReviewAnalysisCache::url(42, country, base.path()), std::nullopt) << country;
        EXPECT_THROW(ReviewAnalysisCache::save(analysisOf(shown, country), base.path()),
                     FileSystemError)
            << country;
        EXPECT_EQ(ReviewAnalysisCache::load(42, country, base.path()), std::nullopt);
    }
    // A refused save leaves nothing here, not even the review-ai folder.
    EXPECT_TRUE(QDir(base.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
}

TEST(ReviewAnalysisCache, SaveFailsWhenTheFolderCannotBeMade)
{
    Testing::TempDir base;
    // A plain file holding the folder's name makes creating it fail without relying on
    // permissions, which root would bypass.
    Testing::writeFile(base.file("review-ai"), "a file, not a folder");
    EXPECT_THROW(ReviewAnalysisCache::save(analysisOf(shown), base.path()), FileSystemError);
}

TEST(ReviewThemes, LabelsFromTheTableOrFromTheKey)
{
    // Without a table entry, underscores become spaces and only the first letter is raised:
    // "login_issues" gives "Login issues", and "already Upper" keeps its second capital.
    const std::pair<const char *, const char *> cases[] = {
        {"subscription", "Subscriptions and billing"},
        {"pricing", "Price"},
        {"ads", "Ads"},
        {"bugs_crashes", "Bugs and crashes"},
        {"missing_features", "Missing features"},
        {"data_loss_sync", "Sync and lost data"},
        {"support", "Support"},
        {"login_issues", "Login issues"},
        {"feature_request", "Feature request"},
        {"already Upper", "Already Upper"},
        {"", ""},
    };
    for (const auto &[key, label] : cases)
        EXPECT_EQ(ReviewThemes::label(key), QString(label)) << key;
    EXPECT_EQ(ReviewThemes::labels().size(), 7u);
}
