// The onboarding walk: its switches, its report, and whole walks over the sample, an offline
// engine and the project's engine with the recorded store answers.
#include "EngineOnboarding/OnboardingSample.h"
#include "OnboardingStory/OnboardingWalk.h"
#include "Support/TestSupport.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cstdio>

using namespace Orvane;
using namespace Orvane::Testing;

namespace {

// Holds just the given pairs, so variables set in the test run's own environment can't reach the
// switch tests. An empty value still counts as a set variable, which one of the cases below relies
// on.
QProcessEnvironment environment(const std::vector<std::pair<QString, QString>> &variables)
{
    QProcessEnvironment env;
    for (const auto &[name, value] : variables)
        env.insert(name, value);
    return env;
}

// Covers how the variables become options and how the options become an app.
// ORVANE_ONBOARDING_WALK alone decides whether a walk is requested: a country without it requests
// nothing.
TEST(OnboardingWalk, Switches)
{
    EXPECT_FALSE(OnboardingWalk::requested(environment({{"ORVANE_WALK_COUNTRY", "gb"}})));

    // Target and timeout are text from the environment. The country comes out in capitals (gb
    // gives GB) and is US when unset. A missing or unreadable timeout gives 20, so "abc" does not
    // cancel the walk, and an empty target is still a request.
    const struct {
        std::vector<std::pair<QString, QString>> variables;
        QString target;
        QString country;
        double timeout;
    } cases[] = {
        {{{"ORVANE_ONBOARDING_WALK", "sample"}}, "sample", "US", 20},
        {{{"ORVANE_ONBOARDING_WALK", "123"}, {"ORVANE_WALK_COUNTRY", "gb"}, {"ORVANE_WALK_TIMEOUT", "2.5"}},
         "123", "GB", 2.5},
        {{{"ORVANE_ONBOARDING_WALK", ""}, {"ORVANE_WALK_TIMEOUT", "abc"}}, "", "US", 20},
        // Negative ones are passed on; the prefetch clamps them.
        {{{"ORVANE_ONBOARDING_WALK", "1"}, {"ORVANE_WALK_TIMEOUT", "-4"}}, "1", "US", -4},
    };
    for (const auto &c : cases) {
        const std::optional<OnboardingWalk::Options> options = OnboardingWalk::requested(environment(c.variables));
        // Stops the test here on an empty optional, because the lines below dereference it.
        ASSERT_TRUE(options);
        EXPECT_EQ(options->target, c.target);
        EXPECT_EQ(options->country, c.country);
        EXPECT_EQ(options->timeout, c.timeout);
    }

    // The whole target has to be a number to become an id: "12x" gives 0, not 12, and so do a word
    // and an empty target.
    const struct {
        QString target;
        std::int64_t id;
    } apps[] = {{"123", 123}, {"offline", 0}, {"12x", 0}, {"", 0}};
    for (const auto &a : apps) {
        const OnboardingApp app = OnboardingWalk::app({a.target, "GB", 20});
        // The whole app is compared, so a walk app differs from target to target by its id alone,
        // and the country is carried over from the options.
        EXPECT_EQ(app, OnboardingApp(a.id, "walk", "", std::nullopt, "GB", false)) << a.target.toStdString();
    }
    // The word sample is a special target: it gives the sample's own app instead of a walk app
    // with id 0.
    EXPECT_EQ(OnboardingWalk::app({"sample", "GB", 20}), OnboardingSample::app());
}

// Compares the complete report, so the order of the lines, their indentation and their wording are
// all fixed here. The time is printed with one decimal, which turns 0.04 into 0.0s, and an empty
// tool list still prints its line with empty brackets.
TEST(OnboardingWalk, TheSampleReport)
{
    const QStringList lines = OnboardingWalk::report(OnboardingSample::snapshot(), 0.04, {});
    const QStringList expected{
        "settled in 0.0s, complete=true",
        "  profile: ready",
        "  listing: ready",
        "  ranks: ready",
        "  competitors: ready",
        "  gaps: ready",
        "  rewrite: ready",
        "  reviews: ready",
        "  markets: ready",
        "  watching: ready",
        "  app: Leaf Journal | subtitle: Plant diary | rating: Optional(4.6) | languages: 2",
        "  listing: 68 Needs work; [\"The subtitle is short. You have room for 14 more characters.\", "
        "\"The keyword field repeats words already in your title.\", \"The name has no word people "
        "search for.\"]",
        "  ranks: [\"plant diary #3\", \"garden journal #9\", \"watering reminder #17\", \"plant tracker #24\"]",
        "  gaps: [\"plant care reminder\", \"plant identifier\", \"garden planner\"]",
        "  rewrite subtitle: 'Plant diary' -> 'Plant diary & Care Planner'",
        "  competitors: [\"Sprout Pal\", \"Greenly\", \"Pot & Petal\", \"Fernwise\"]",
        "  reviews: complaints [\"Sync and lost data\", \"Subscriptions and billing\", \"Bugs and crashes\"]; "
        "praise [\"It really helps\", \"Easy to use\", \"Design and look\"]",
        "  markets: [\"Japan\", \"France\", \"Brazil\", \"South Korea\"]",
        "  quote: The watering reminders helped me keep every plant alive",
        "  PLAN Fix: Subtitle | The subtitle is short. You have room for 14 more characters.",
        "  PLAN Test a new subtitle | \u201CPlant diary & Care Planner\u201D adds care, planner, used by similar apps.",
        "  PLAN Go after \u201Cplant care reminder\u201D | 4 similar apps show up for it. You don't yet.",
        "  PLAN keywords: [\"plant care reminder\", \"plant identifier\", \"garden planner\", \"plant diary\", "
        "\"garden journal\", \"watering reminder\", \"plant tracker\"]",
        "  tools called: []",
    };
    EXPECT_EQ(lines, expected);
}

TEST(OnboardingWalk, ReportDetails)
{
    // Starts with each card on its fallback and replaces a few, so each check below belongs to one
    // replaced or untouched card. The single loading card is enough to make the report say
    // complete=false.
    OnboardingSnapshot s = OnboardingSnapshot::allFallback();
    s.listing = CardState<ListingStory>::loading();
    // The name has quotes and a tab because the app line prints text as it is, while bracketed
    // lists escape it. The rank keyword below shows the other half: its quotes and its backslash
    // each gain a backslash, and the position follows inside the same quotes.
    s.profile = CardState<AppProfile>::ready(
        {"A \"quoted\"\tname", std::nullopt, "", std::nullopt, std::nullopt, 4.0, std::nullopt, {}, {}});
    s.reviews = CardState<ReviewStory>::ready({{}, {{"Easy to use", 5}}, 9, std::nullopt});
    s.ranks = CardState<RankStory>::ready({{{"say \"hi\"\\", 2}}});
    const QStringList lines = OnboardingWalk::report(s, 12.36, {"lint_listing", "get_app_details"});
    EXPECT_EQ(lines[0], "settled in 12.4s, complete=false");
    EXPECT_EQ(lines[2], "  listing: LOADING");
    EXPECT_EQ(lines[6], "  rewrite: fallback");
    EXPECT_TRUE(lines.contains("  app: A \"quoted\"\tname | subtitle: none | rating: Optional(4.0) | languages: 0"));
    EXPECT_TRUE(lines.contains("  ranks: [\"say \\\"hi\\\"\\\\ #2\"]"));
    EXPECT_TRUE(lines.contains("  reviews: complaints []; praise [\"Easy to use\"]"));
    EXPECT_TRUE(lines.contains("  no rewrite: no reason"));
    // The reviews above carry no quote, and then the line is left out altogether instead of being
    // printed empty.
    EXPECT_FALSE(lines.join("\n").contains("quote:"));
    EXPECT_EQ(lines.back(), "  tools called: [\"lint_listing\", \"get_app_details\"]");

    // The rewrite card is still a fallback. Its reason replaces the words "no reason" that the
    // first report printed.
    s.rewriteReason = "Why not.";
    // The reverse of the first profile: a subtitle and a language are present and the rating is
    // missing, which prints as nil without the Optional wrapper.
    s.profile = CardState<AppProfile>::ready({"B", "Sub", "", std::nullopt, std::nullopt, std::nullopt,
                                              std::nullopt, {}, {"EN"}});
    const QStringList again = OnboardingWalk::report(s, 0, {});
    EXPECT_TRUE(again.contains("  no rewrite: Why not."));
    EXPECT_TRUE(again.contains("  app: B | subtitle: Sub | rating: nil | languages: 1"));
}

// The lines a walk prints.
QStringList walked(OnboardingWalk::Options options, std::optional<QString> bundle = std::nullopt)
{
    // The folder holds the output file and goes when this function returns, so the text is read
    // back before then.
    TempDir dir;
    std::FILE *out = std::fopen(dir.file("out.txt").toLocal8Bit().constData(), "w+");
    if (!out) {
        ADD_FAILURE() << "no output file";
        return {};
    }
    // The walk writes to the file while it is awaited, so the file may be closed only after this
    // returns.
    await(OnboardingWalk::walk(std::move(options), std::move(bundle), out), 120);
    // Closing flushes what the C library still buffers. Reading the file before this could miss
    // the last lines.
    std::fclose(out);
    // Dropping empty parts removes the piece after the final line feed, so the last element is the
    // last line the walk printed.
    return QString::fromUtf8(dir.read("out.txt")).split('\n', Qt::SkipEmptyParts);
}

TEST(OnboardingWalk, OfflineEveryCardFallsBack)
{
    const QStringList lines = walked({"offline", "GB", 20});
    // Guards the indexed lines below: the settled line, nine cards and the closing lines have to
    // be there.
    ASSERT_GE(lines.size(), 12);
    EXPECT_TRUE(lines[0].endsWith("complete=true")) << lines[0].toStdString();
    for (int i = 1; i <= 9; ++i)
        EXPECT_TRUE(lines[i].endsWith(": fallback")) << lines[i].toStdString();
    // The walk app is named "walk": one search for it.
    EXPECT_TRUE(lines.back().startsWith("  tools called: [")) << lines.back().toStdString();
    // Looks for the names anywhere in the line, so the order of the calls is left open.
    for (const char *tool : {"get_app_details", "lint_listing", "get_app_reviews", "get_similar_apps", "\"search_apps\""})
        EXPECT_TRUE(lines.back().contains(tool)) << tool;
    EXPECT_FALSE(lines.back().contains("suggest_metadata"));
    EXPECT_TRUE(lines.contains("  PLAN Track your first keywords | Rankings need a few days of history before "
                               "they say anything useful."));
}

// Gives each test its own home and data folder and the recorded store answers. The members are
// built in the order written, so the folder has to stay first: the variables take their paths from
// it. They are destroyed in reverse, so the folder outlives the variables that point into it.
class RealEngineWalk : public testing::Test {
protected:
    TempDir m_home;
    ScopedEnv m_homeVariable{"HOME", m_home.path().toUtf8()};
    // Names a folder that the fixture does not create. The sample test depends on that, since it
    // takes a missing folder as proof that no engine ran.
    ScopedEnv m_dataDir{"ORVANE_DATA_DIR", m_home.file("data").toUtf8()};
    ScopedEnv m_fixtures{"ASO_STORE_FIXTURES", (sourceRoot() + "/engine/test/fixtures/store").toUtf8()};
};

TEST_F(RealEngineWalk, TheRecordedAppsStoryInTheChosenDataFolder)
{
    const QStringList lines = walked({"100000001", "US", 60});
    ASSERT_GE(lines.size(), 12) << lines.join("\n").toStdString();
    EXPECT_TRUE(lines[0].endsWith("complete=true")) << lines.join("\n").toStdString();
    // Five of the nine cards have to be ready with the recorded answers. The other four are not
    // checked, beyond the walk being complete.
    for (const char *card : {"profile", "listing", "competitors", "watching", "markets"})
        EXPECT_TRUE(lines.contains(QStringLiteral("  %1: ready").arg(card))) << card << "\n" << lines.join("\n").toStdString();
    // Searched in the joined text because the tool line is not the last one here: the data folder
    // line follows it. The two leading names show that the first two calls both ask for app
    // details.
    EXPECT_TRUE(lines.join("\n").contains("  tools called: [\"get_app_details\", \"get_app_details\""));
    EXPECT_TRUE(lines.join("\n").contains("\"discover_competitor_keywords\""));
    // Its reads were written into the data folder the variable chose, and the walk says which.
    EXPECT_EQ(lines.back(), "  data folder: " + m_home.file("data"));
    EXPECT_TRUE(QFile::exists(m_home.file("data/aso.db")));
}

TEST_F(RealEngineWalk, TheSampleStartsNoEngine)
{
    const QStringList lines = walked({"sample", "GB", 20});
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines[0].endsWith("complete=true"));
    // The tool line comes last, so a walk over the sample prints no data folder line, and the
    // missing folder below agrees.
    EXPECT_EQ(lines.back(), "  tools called: []");
    EXPECT_FALSE(QFile::exists(m_home.file("data")));
}

// With the checkout variable and the bundle both pointing at paths that don't exist, the walk
// prints one line and no report. This holds even for the sample, which calls no tool.
TEST_F(RealEngineWalk, NoEngineSaysSoAlone)
{
    ScopedEnv repo("ORVANE_REPO", m_home.file("no-checkout").toUtf8());
    EXPECT_EQ(walked({"sample", "US", 20}, m_home.file("no-bundle")), QStringList{"engine not found"});
}

} // namespace
