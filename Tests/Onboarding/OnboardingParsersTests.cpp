// The engine answers read into the first-run story: each card ready, and its fallback.
#include "EngineOnboarding/OnboardingParsers.h"
#include "Support/TestSupport.h"

#include <gtest/gtest.h>

using namespace Orvane;
using namespace Orvane::Testing;

namespace {

// Values are read leniently: the text "4.5" becomes a number, the number 2 in a list becomes text,
// and null is dropped from the list. The subtitle loses its outer spaces, tab and no-break space,
// and language codes are put in upper case. With both icons given, "icon" wins over "icon_small".
TEST(OnboardingParsers, ProfileReadsEveryMember)
{
    const std::optional<AppProfile> profile = OnboardingParsers::profile(json(R"({"app": {
        "name": "Pulse", "subtitle": " \t Heart rate\u00A0 ", "developer": "Beat Labs",
        "icon": "https://a/icon.png", "icon_small": "https://a/small.png", "category": "Health",
        "rating": "4.5", "rating_count": 1200, "screenshots": ["s1", 2, null, "s3"],
        "languages": ["en-US", 3, "de"], "ignored": true}})"));
    // Stops the test here if there is no profile, since the next line dereferences it.
    ASSERT_TRUE(profile);
    EXPECT_EQ(*profile, (AppProfile{"Pulse", "Heart rate", "Beat Labs", "https://a/icon.png",
                                    "Health", 4.5, 1200, {"s1", "2", "s3"}, {"EN-US", "3", "DE"}}));
}

TEST(OnboardingParsers, ProfileFallbacks)
{
    // A profile needs an "app" object with a name in it; a name at the top level or an app inside
    // an array gives none. Trimming leaves line breaks alone, so "\nLine\n" stays as it is.
    // "icon_small" steps in when "icon" is absent, but not when it is present as null. A rating
    // that isn't a number is dropped without losing the profile.
    const struct {
        const char *answer;
        std::optional<AppProfile> profile;
    } cases[] = {
        {R"({"app": {"subtitle": "x"}})", std::nullopt},
        {R"({"app": null})", std::nullopt},
        {R"([{"app": {"name": "A"}}])", std::nullopt},
        {R"({"name": "A"})", std::nullopt},
        // An empty name is a name; blank subtitles and a null icon are none.
        {R"({"app": {"name": "", "subtitle": "   ", "icon": null, "icon_small": "small"}})",
         AppProfile{"", std::nullopt, "", std::nullopt, std::nullopt, std::nullopt, std::nullopt, {}, {}}},
        {R"({"app": {"name": 42, "subtitle": "\nLine\n", "icon_small": "small", "rating": "n/a"}})",
         AppProfile{"42", "\nLine\n", "", "small", std::nullopt, std::nullopt, std::nullopt, {}, {}}},
    };
    // The answer is printed on failure, because the cases have no names.
    for (const auto &c : cases)
        EXPECT_EQ(OnboardingParsers::profile(json(c.answer)), c.profile) << c.answer;
}


// Wraps the value in an optional, so that the table of rewrite reasons can hold it directly.
std::optional<JSONValue> answer(const char *text)
{
    return json(text);
}

// The texts go into the JSON without escaping, so they must not contain quotes or backslashes.
QString findingJSON(const char *level, int impact, const char *field, const char *message)
{
    return QStringLiteral(R"({"rule": "r", "level": "%1", "impact": %2, "field": "%3", "message": "%4"})")
        .arg(level).arg(impact).arg(field).arg(message);
}

// The findings must already be JSON objects as text. An empty list gives "findings": [], which is
// still a valid answer.
JSONValue lintAnswer(int score, const QStringList &findings)
{
    return json(QStringLiteral(R"({"score": %1, "findings": [%2]})")
                    .arg(score).arg(findings.join(",")).toUtf8());
}

TEST(OnboardingParsers, ListingKeepsTheThreeFindingsThatMatterMost)
{
    // Five findings, two of them tips: tips go, the rest by impact (ties in engine order).
    const std::optional<ListingStory> five = OnboardingParsers::listing(lintAnswer(
        70, {findingJSON("tip", 90, "title", "t1"), findingJSON("warning", 10, "subtitle", "w1"),
             findingJSON("error", 50, "keywords", "e1"), findingJSON("warning", 50, "description", "w2"),
             findingJSON("tip", 80, "title", "t2")}));
    ASSERT_TRUE(five);
    // Impact decides the order, so w1 with 10 comes after the two with 50, though the engine sent
    // it first. The field names are turned into display labels.
    EXPECT_EQ(five->issues, (std::vector<ListingStory::Issue>{{"e1", "Keywords", "error"},
                                                              {"w2", "Description", "warning"},
                                                              {"w1", "Subtitle", "warning"}}));
    EXPECT_EQ(five->grade, "Needs work");
    // The counts cover all five findings, including the two tips that the list leaves out.
    EXPECT_EQ(std::tuple(five->errors, five->warnings, five->tips), std::tuple(1, 2, 2));

    // Three findings keep their tip.
    const std::optional<ListingStory> three = OnboardingParsers::listing(lintAnswer(
        90, {findingJSON("tip", 5, "title", "t"), findingJSON("warning", 1, "subtitle", "w"),
             findingJSON("error", 3, "keywords", "e")}));
    ASSERT_TRUE(three);
    EXPECT_EQ(three->issues.size(), 3u);
    // The tip has the highest impact, 5 against 3 and 1, so it leads; a level doesn't outrank
    // impact.
    EXPECT_EQ(three->issues.front().level, "tip");

    // The values sit on both sides of each boundary: 85 and up is healthy, 65 to 84 needs work,
    // and 64 is poor.
    const struct {
        int score;
        const char *grade;
    } grades[] = {{85, "Healthy"}, {84, "Needs work"}, {65, "Needs work"}, {64, "Poor"}};
    for (const auto &g : grades)
        EXPECT_EQ(OnboardingParsers::listing(lintAnswer(g.score, {}))->grade, g.grade) << g.score;

    // Without a score there is no story, even with a list of findings; an answer that is an array
    // gives none either.
    EXPECT_FALSE(OnboardingParsers::listing(json(R"({"findings": []})")));
    EXPECT_FALSE(OnboardingParsers::listing(json(R"([1])")));
}

// Seeds are lower-case pieces of the name, followed by pieces of the subtitle. The text is cut at
// colons, at spaced hyphens and at "and", so "Build routines and streaks" gives two seeds.
TEST(OnboardingParsers, RankSeeds)
{
    const struct {
        const char *name;
        std::optional<QString> subtitle;
        QStringList seeds;
    } cases[] = {
        {"Habit Tracker: Daily Goals", QString("Build routines and streaks"),
         {"habit tracker", "daily goals", "build routines", "streaks"}},
        // Three characters and four words are dropped; a repeat comes once; a fifth is cut.
        {"Abc - One two three four - Sleep", QString("sleep - Focus - Calm Mind - Breathe - Relax"),
         {"sleep", "focus", "calm mind", "breathe"}},
        {"Pulse", std::nullopt, {"pulse"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(OnboardingParsers::rankSeeds(c.name, c.subtitle), c.seeds) << c.name;
}

TEST(OnboardingParsers, PositionAndRankItems)
{
    const JSONValue results = json(R"({"results": [
        "x", {"app_id": 5}, {"app_id": "42"}, {"id": 9, "position": 7}, {"app_id": null, "id": 11}]})");
    // The entry has no position of its own, so its place counts from 1. The text "x" and the entry
    // for app 5 take places too, which makes this one third.
    EXPECT_EQ(OnboardingParsers::position(42, results), 3);
    // A position given in the entry wins over its place in the list, which would be 4.
    EXPECT_EQ(OnboardingParsers::position(9, results), 7);
    // A present "app_id" wins over "id", even when it does not read.
    EXPECT_EQ(OnboardingParsers::position(11, results), std::nullopt);
    EXPECT_EQ(OnboardingParsers::position(1, results), std::nullopt);
    // The answer must be an object with "results"; a bare array has no position to give.
    EXPECT_EQ(OnboardingParsers::position(1, json("[]")), std::nullopt);

    // An item needs a keyword and a position above 0. The 0 is dropped like a missing position,
    // while "12" as text is read as a number.
    EXPECT_EQ(OnboardingParsers::rankItems(json(R"({"results": [
        {"keyword": "a", "own_position": 3}, {"keyword": "b", "own_position": 0},
        {"keyword": "c"}, {"own_position": 2}, {"keyword": "d", "own_position": "12"}, 7]})")),
              (std::vector<RankStory::Item>{{"a", 3}, {"d", 12}}));
}

TEST(OnboardingParsers, Competitors)
{
    using C = CompetitorStory::Competitor;
    // The competitors field is empty when no story is expected.
    const struct {
        const char *name;
        const char *answer;
        std::optional<std::vector<C>> competitors;
    } cases[] = {
        {"own app, repeats and nameless entries are skipped",
         R"({"direct_recommendations": [{"app_id": 1, "name": "Own"}, {"app_id": "2", "name": "Two",
              "icon_small": "s", "rating": "4.5", "rating_count": 10}, {"id": 3}, {"id": 3, "name": "Three"},
              {"app_id": 2, "name": "Again"}, 5],
            "inferred_related": [{"id": 4, "name": "Four", "icon": null, "icon_small": "s"}],
            "related_apps": [{"id": 6, "name": "Six"}]})",
         std::vector<C>{{2, "Two", "s", std::nullopt, 4.5, 10}, {4, "Four", std::nullopt, std::nullopt, std::nullopt, std::nullopt}}},
        {"the recommendations alone decide, even empty",
         R"({"competitor_recommendations": [], "direct_recommendations": [{"id": 2, "name": "Two"}]})",
         std::nullopt},
        {"the first present inferred list decides, even when not a list",
         R"({"inferred_competitors": "none", "related_apps": [{"id": 2, "name": "Two"}]})", std::nullopt},
        {"only the user's app", R"({"competitor_recommendations": [{"id": 1, "name": "Own"}]})", std::nullopt},
    };
    for (const auto &c : cases) {
        // The 1 is the user's own app, which must never be listed, and the 10 is the most
        // competitors to keep. In the first case app 3 stays out although its second entry has a
        // name: the nameless entry before it already used up the id. The ids "2" and 2 count as
        // the same app. Since "inferred_related" is present, "related_apps" isn't read.
        const std::optional<CompetitorStory> story = OnboardingParsers::competitors(json(c.answer), 1, 10);
        if (!c.competitors) {
            EXPECT_FALSE(story) << c.name;
            // Moves on to the next case, as there is no story to dereference.
            continue;
        }
        ASSERT_TRUE(story) << c.name;
        EXPECT_EQ(story->competitors, *c.competitors) << c.name;
    }
    const std::optional<CompetitorStory> cut = OnboardingParsers::competitors(
        json(R"({"competitor_recommendations": [{"id": 2, "name": "A"}, {"id": 3, "name": "B"}]})"), 1, 1);
    ASSERT_TRUE(cut);
    // Two competitors are available, but the limit of 1 keeps the first alone.
    EXPECT_EQ(cut->competitors.size(), 1u);

    // The watch card takes the first competitor of the list, so the order of the story decides
    // whose name is shown.
    EXPECT_EQ(OnboardingParsers::watching(cut),
              (WatchStory{"A", std::nullopt, "A changed their subtitle"}));
    EXPECT_FALSE(OnboardingParsers::watching(std::nullopt));
    // A story that is present but has no competitors gives no watch card, the same as no story.
    EXPECT_FALSE(OnboardingParsers::watching(CompetitorStory{}));
}

TEST(OnboardingParsers, SharedWords)
{
    // Maps each other app to the number of words it shares with app 1. App 1 may be on either side
    // of a pair, and ids may be text. The repeated pair of 1 and 2 gives 2, not 1 + 2 = 3. A
    // "shared" that isn't a list counts as 0, and pairs without app 1 or with a missing side are
    // skipped.
    const std::map<std::int64_t, std::int64_t> expected{{2, 2}, {3, 1}, {4, 0}};
    EXPECT_EQ(OnboardingParsers::sharedWords(json(R"({"pairs": [
        {"a": 1, "b": 2, "shared": ["x"]}, {"a": "3", "b": 1, "shared": ["y"]},
        {"a": 1, "b": 4, "shared": "no"}, {"a": 2, "b": 3, "shared": ["z"]},
        {"a": 1, "shared": ["w"]}, {"a": 1, "b": 2, "shared": ["x", "v"]}, "junk"]})"), 1),
              expected);
}

TEST(OnboardingParsers, Gaps)
{
    // A gap needs at least two competitors and no position of the user's own. A boolean false in
    // "is_gap" rules an entry out, but the text "false" doesn't. The 3 at the end is the most gaps
    // to keep.
    const std::optional<GapStory> story = OnboardingParsers::gaps(json(R"({"results": [
        {"keyword": "one found", "competitors_found": 1, "score": 90},
        {"keyword": "ranked", "competitors_found": 4, "own_position": 12, "score": 90},
        {"keyword": "not a gap", "competitors_found": 4, "is_gap": false, "score": 90},
        {"keyword": "text false", "competitors_found": "3", "is_gap": "false", "score": 40,
         "best_competitor_position": 2,
         "top_results": [{"app_id": 7, "name": "Seven", "subtitle": "", "developer": "Dev",
                          "icon": "i", "rating": 4.5, "rating_count": "30", "screenshots": ["a", 1]},
                         {"app_id": 8, "name": "Eight", "developer": "Dev8", "icon_small": "s"},
                         {"id": 9, "name": "No app id"}, {"app_id": 10}]},
        {"keyword": "tie first", "competitors_found": 2, "own_position": null, "score": 70},
        {"keyword": "tie second", "competitors_found": 2, "score": 70},
        {"keyword": "no score", "competitors_found": 2}]})"), 3);
    ASSERT_TRUE(story);
    QStringList keywords;
    for (const GapStory::Gap &gap : story->gaps)
        keywords.append(gap.keyword);
    // Sorted by score from the highest, with equal scores in the order of the answer: 70, 70, 40.
    // The entry without a score doesn't push out one that has a score.
    EXPECT_EQ(keywords, QStringList({"tie first", "tie second", "text false"}));
    const GapStory::Gap &kept = story->gaps[2];
    EXPECT_EQ(kept.competitorsRanking, 3);
    EXPECT_EQ(kept.bestPosition, 2);
    // This entry has no "best_competitor_position", so the value stays empty and isn't 0.
    EXPECT_EQ(story->gaps[0].bestPosition, std::nullopt);
    // A result needs "app_id" and a name, so the entry with just "id" and the nameless one are
    // skipped. The third value is the subtitle when it is present, even if empty, and the
    // developer otherwise: "" for Seven, "Dev8" for Eight. Unlike the profile, an "icon_small"
    // doesn't stand in for a missing icon here.
    EXPECT_EQ(kept.results, (std::vector<GapStory::Result>{
                                {7, "Seven", "", "i", 4.5, 30, {"a", "1"}},
                                {8, "Eight", "Dev8", std::nullopt, std::nullopt, std::nullopt, {}}}));

    // When no entry passes the filters there is no story at all, not a story with an empty list.
    EXPECT_FALSE(OnboardingParsers::gaps(json(R"({"results": [{"keyword": "k", "competitors_found": 1}]})"), 5));
    EXPECT_FALSE(OnboardingParsers::gaps(json("{}"), 5));
}

TEST(OnboardingParsers, Rewrite)
{
    // A rewrite is shown when its status is "ready" and its text is neither empty nor equal to the
    // current subtitle. A missing "current" counts as an empty subtitle, so "New" still passes.
    // Added terms that are numbers are read as text.
    const struct {
        const char *answer;
        std::optional<RewriteStory> story;
    } cases[] = {
        {R"({"rewrite": {"status": "ready", "text": "Plant diary & Care", "adds_terms": ["care", 2]},
             "current": {"subtitle": "Plant diary"}})",
         RewriteStory{"subtitle", "Plant diary", "Plant diary & Care", {"care", "2"}}},
        {R"({"rewrite": {"status": "ready", "text": "New"}})", RewriteStory{"subtitle", "", "New", {}}},
        {R"({"rewrite": {"status": "pending", "text": "New"}})", std::nullopt},
        {R"({"rewrite": {"status": "ready", "text": ""}})", std::nullopt},
        {R"({"rewrite": {"status": "ready", "text": "Same"}, "current": {"subtitle": "Same"}})", std::nullopt},
        {R"({"current": {"subtitle": "Same"}})", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(OnboardingParsers::rewrite(json(c.answer)), c.story) << c.answer;

    // The reason used when there is no answer; the table below expects the same text for answers
    // that can't be explained further.
    const QString generic = OnboardingParsers::rewriteReason(std::nullopt);
    EXPECT_TRUE(generic.startsWith("I couldn't check your subtitle this time."));
    // Each known status has its own sentence. An unknown subtitle, an object without "rewrite" and
    // an array all fall back to the generic one.
    const struct {
        std::optional<JSONValue> answer;
        QString reason;
    } reasons[] = {
        {answer(R"({"rewrite": {"status": "full", "consider": ["tracker", "planner"]}})"),
         "Your subtitle already uses its space well, so I won't swap words out. Worth testing "
         "later: tracker, planner."},
        {answer(R"({"rewrite": {"status": "full"}})"),
         "Your subtitle already uses its space well, so I won't swap words out. Worth testing later: ."},
        {answer(R"({"rewrite": {"status": "no_words"}})"),
         "No clear missing word. Your listing already covers what similar apps say."},
        {answer(R"({"rewrite": {"status": "too_few_rivals"}})"),
         "I need at least two similar apps to compare wording, and I couldn't read that many."},
        {answer(R"({"rewrite": {"status": "subtitle_unknown"}})"), generic},
        {answer(R"({})"), generic},
        {answer(R"([1])"), generic},
    };
    for (const auto &r : reasons)
        EXPECT_EQ(OnboardingParsers::rewriteReason(r.answer), r.reason);
}

// Builds a reviews answer from plain texts. The titles are empty, so that the texts alone decide
// the result. The counts must be a JSON object as text; without them the answer has no "summary"
// key, which the reviews test uses for the case where nothing is counted.
JSONValue reviewsAnswer(const QStringList &texts, const char *counts = nullptr)
{
    JSONValue::Array reviews;
    for (const QString &text : texts)
        reviews.push_back(JSONValue::object({{"title", ""}, {"text", text}}));
    JSONValue::Object answer{{"reviews", JSONValue(reviews)}};
    if (counts)
        answer["summary"] = JSONValue::object({{"theme_counts_heuristic", json(counts)}});
    return JSONValue(answer);
}

TEST(OnboardingParsers, Reviews)
{
    const QStringList three{"a", "b", "c"};
    // Two reviews in all are too few, whatever the counts.
    EXPECT_FALSE(OnboardingParsers::reviews(reviewsAnswer({"a"}, R"({"ads": 9})"), reviewsAnswer({"b"})));
    // Three reviews with nothing counted and no praise.
    EXPECT_FALSE(OnboardingParsers::reviews(reviewsAnswer(three, R"({"ads": 0})"), std::nullopt));

    const std::optional<ReviewStory> story = OnboardingParsers::reviews(
        reviewsAnswer(three, R"({"ads": 4, "pricing": "4", "support": 9, "bugs_crashes": 2, "weather": 20})"),
        std::nullopt);
    ASSERT_TRUE(story);
    // The three highest counts are kept, so "bugs_crashes" with 2 is cut. "weather" has the
    // highest count but isn't a theme the parser shows. The "4" given as text ties with "ads",
    // which comes first.
    EXPECT_EQ(story->complaints, (std::vector<ReviewStory::Theme>{{"Support", 9}, {"Ads", 4}, {"Price", 4}}));
    // Without a positive answer there is nothing to take praise or a quote from.
    EXPECT_TRUE(story->praise.empty());
    EXPECT_EQ(story->reviewsRead, 3);
    EXPECT_FALSE(story->quote);

    // Every element counts as read, objects or not; the positive summary is not read.
    JSONValue::Array mixed{JSONValue(1), JSONValue("x")};
    const std::optional<ReviewStory> read = OnboardingParsers::reviews(
        reviewsAnswer({"z"}, R"({"data_loss_sync": 3})"),
        JSONValue(JSONValue::Object{{"reviews", JSONValue(mixed)}, {"summary", json(R"({"theme_counts_heuristic": {"ads": 50}})")}}));
    ASSERT_TRUE(read);
    // One review from the first answer and two elements from the second. Together they reach the
    // minimum of three.
    EXPECT_EQ(read->reviewsRead, 3);
    // The 50 for "ads" is in the second answer's summary, so it must not appear among the
    // complaints.
    EXPECT_EQ(read->complaints, (std::vector<ReviewStory::Theme>{{"Sync and lost data", 3}}));
}

TEST(OnboardingParsers, Praise)
{
    // The return type is a plain value, so the array is copied out and outlives the temporary
    // answer it came from.
    const auto reviews = [](const QStringList &texts) { return reviewsAnswer(texts)["reviews"].arrayValue(); };
    QStringList four(4, "So easy.");
    // Four reviews that praise the same thing are one too few for a theme.
    EXPECT_TRUE(OnboardingParsers::praise(reviews(four)).first.empty());

    QStringList texts = four;
    texts.append("Short but easy to use!");            // 22 characters: never the quote
    texts.append("Helpful and helps me every single day, truly");
    // Together with the long review above, these make seven that speak of help. That review
    // contains both "Helpful" and "helps" but counts once.
    for (int i = 0; i < 6; ++i)
        texts.append("It helped");
    const auto [themes, quote] = OnboardingParsers::praise(reviews(texts));
    // Ordered by count. The short review is the fifth about ease: too short to quote, yet enough
    // to bring that theme in.
    EXPECT_EQ(themes, (std::vector<ReviewStory::Theme>{{"It really helps", 7}, {"Easy to use", 5}}));
    EXPECT_EQ(quote, "Helpful and helps me every single day, truly");

    // The title can be the quote; a sentence of 24 characters is too short.
    JSONValue::Array titled;
    // Five reviews, the number a theme needs. The title is 25 characters long, just enough for a
    // quote, while the text is too short.
    for (int i = 0; i < 5; ++i)
        titled.push_back(JSONValue::object({{"title", "Really simple to set up x"}, {"text", "Simple app, ok"}}));
    // Goes to the front so that it would be the first choice if it were long enough. Its sentence
    // has 24 characters without the exclamation mark.
    titled.insert(titled.begin(), JSONValue::object({{"title", "It is so simple to use x!"}, {"text", ""}}));
    EXPECT_EQ(OnboardingParsers::praise(titled).second, "Really simple to set up x");
}

TEST(OnboardingParsers, Markets)
{
    // Dereferences the story unchecked, so it may be used just where a story is expected.
    const auto names = [](const std::optional<MarketStory> &story) {
        QStringList out;
        for (const auto &market : story->markets)
            out.append(market.name);
        return out;
    };
    // The home country can be given in lower case. The suggestions follow a fixed order, and the
    // limit cuts the list to four.
    EXPECT_EQ(names(OnboardingParsers::markets({"EN-US"}, "us", 4)),
              QStringList({"Japan", "Germany", "France", "Brazil"}));
    // Japan and Germany are left out because their languages are covered, and France because it is
    // the home country. The next ones in the order move up.
    EXPECT_EQ(names(OnboardingParsers::markets({"JA", "DE"}, "FR", 4)),
              QStringList({"Brazil", "South Korea", "Spain", "Italy"}));
    // Only the part before the hyphen counts, in any case, so pt-BR covers Brazil. "K" is not a
    // prefix match for Korean, so South Korea stays in.
    EXPECT_EQ(names(OnboardingParsers::markets({"ja", "pt-BR", "zh-Hans", "K"}, "de", 3)),
              QStringList({"France", "South Korea", "Spain"}));
    // With no languages known there is no story, because nothing tells which markets are already
    // covered.
    EXPECT_FALSE(OnboardingParsers::markets({}, "US", 4));
    const std::optional<MarketStory> all = OnboardingParsers::markets(
        {"JA", "DE", "FR", "PT", "KO", "ES", "IT", "TR", "ZH", "RU"}, "US", 4);
    ASSERT_TRUE(all);
    // Unlike the case without languages, covering every market gives a story whose list is empty,
    // so callers can tell the two apart.
    EXPECT_TRUE(all->markets.empty());
    EXPECT_EQ(OnboardingParsers::markets({"EN"}, "US", 1)->markets,
              (std::vector<MarketStory::Market>{{"JP", "Japan", "Japanese"}}));
}

} // namespace
