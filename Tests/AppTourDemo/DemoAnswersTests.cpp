// The tour's demo answers, read back by the very decoders the screens use: a sample answer
// that a screen cannot decode shows an empty or failed screen in the tour.

#include "Engine/EngineClient.h"
#include "EngineAPI/CompetitorsAPI.h"
#include "EngineAPI/KeywordsAPI.h"
#include "EngineAPI/ListingAPI.h"
#include "EngineAPI/ListingHistoryAPI.h"
#include "EngineAPI/LocalizationAPI.h"
#include "EngineAPI/OpportunitiesAPI.h"
#include "EngineAPI/ResearchAPI.h"
#include "EngineAPI/ReviewsAPI.h"
#include "EngineAPI/StoreDataAPI.h"
#include "EngineAPI/TrackingAPI.h"
#include "EngineAPI/WorkflowsAPI.h"
#include "Support/Printers.h"
#include "Support/TestSupport.h"
#include "TourDemo/TourDemo.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <functional>
#include <set>

namespace Orvane::Testing {
namespace {

using Object = JSONValue::Object;

// The arguments default to an empty object, so a bare call shows what the tour says when a screen
// names no app, keyword or country. The result is raw JSON; the cases below either hand it to a
// screen's decoder or read its members directly.
JSONValue ask(const QString &tool, const Object &arguments = {})
{
    return TourDemo::answer(tool, arguments);
}

// Row order is kept, so comparing the result with a literal list checks the order as well as which
// apps are there.
QList<std::int64_t> idsOf(const QList<AppRow> &rows)
{
    QList<std::int64_t> ids;
    for (const AppRow &row : rows)
        ids.append(row.id);
    return ids;
}

// One call to the tour and the check of its answer. The check gets the undecoded JSON, so one case
// can run two decoders over the same answer when two screens share a tool.
struct ToolCase {
    const char *tool;
    Object arguments;
    // Decodes the answer as its screen does and checks what the screen shows.
    std::function<void(const JSONValue &)> check;
};

// The names here must be the same set that TourDemo::answeredTools() gives, since the test below
// compares the two. Adding an answer to the tour therefore needs a row here, and removing one
// means removing its row.
std::vector<ToolCase> toolCases()
{
    // The five sample apps in the order that the search and the chart list them. The lambdas that
    // use it capture a copy, because they are returned inside the vector and run after this local
    // is gone.
    const QList<std::int64_t> all{1000000001, 1000000002, 1000000003, 1000000004, 1000000005};
    return {
        {"watch_list", {}, [](const JSONValue &a) {
             const TrackingAPI::WatchList list = TrackingAPI::decodeWatchList(a);
             EXPECT_EQ(list.keywordsOf(TourDemo::appID, "US").size(), 5);
             EXPECT_EQ(list.appsIn("US"), (QList<std::int64_t>{1000000002, 1000000003}));
         }},
        {"get_keyword_history",
         TrackingAPI::arguments(TrackingAPI::HistoryRequest{"habit tracker", TourDemo::appID, "US"}),
         [](const JSONValue &a) {
             const TrackedKeyword history =
                 TrackingAPI::decodeHistory(a, "habit tracker", TourDemo::appID, "US");
             // A missing position becomes -1, which the expected list does not hold, so a point
             // that lost its rank fails the comparison instead of being skipped.
             QList<std::int64_t> positions;
             for (const RankPoint &point : history.points)
                 positions.append(point.position.value_or(-1));
             // The oldest point comes first: position 8 a week ago falls to 12 today, a drop,
             // since a larger number is a lower place.
             EXPECT_EQ(positions, (QList<std::int64_t>{8, 9, 9, 10, 10, 11, 11, 12}));
             // Guards the dereference on the next line. An ASSERT inside a lambda leaves only that
             // lambda, so the loop in the test still goes on to the next tool.
             ASSERT_TRUE(history.volume);
             EXPECT_EQ(history.volume->score, 52);
         }},
        {"get_app_details", StoreDataAPI::arguments(StoreDataAPI::AppDetailsRequest{1000000004, "US"}),
         [](const JSONValue &a) {
             const StoreDataAPI::AppDetails details = StoreDataAPI::decodeAppDetails(a);
             ASSERT_TRUE(details.found);
             EXPECT_EQ(details.name, "Routine Owl");
             // The same answer is read by a second decoder, so this one sample has to carry the
             // members that both of them look for.
             const ResearchAPI::Listing listing = ResearchAPI::decodeListing(a);
             EXPECT_TRUE(listing.found);
             EXPECT_EQ(listing.category, "Productivity");
         }},
        {"compare_apps", {{"apps", JSONValue::array({"1000000005", "word", "1000000002"})}},
         [](const JSONValue &a) {
             // The request asks for 1000000005, "word" and 1000000002. The text that is no id is
             // dropped, and the rest come back in the sample order, 2 before 5, not in the order
             // asked.
             EXPECT_EQ(idsOf(StoreDataAPI::decodeComparedApps(a).apps),
                       (QList<std::int64_t>{1000000002, 1000000005}));
         }},
        {"get_similar_apps", {}, [](const JSONValue &a) {
             EXPECT_EQ(idsOf(StoreDataAPI::decodeSimilarApps(a).inferred),
                       (QList<std::int64_t>{1000000004, 1000000005}));
         }},
        {"search_apps", {}, [all](const JSONValue &a) {
             const StoreDataAPI::SearchResults results = StoreDataAPI::decodeSearchResults(a);
             EXPECT_EQ(idsOf(results.results), all);
             // Positions count from 1, so index 2 holds position 3. QList::value() gives a default
             // row when the index is out of range, so a list that is too short fails here instead
             // of crashing.
             EXPECT_EQ(results.results.value(2).position, 3);
         }},
        {"get_top_apps", {}, [all](const JSONValue &a) {
             const ResearchAPI::AppList list = ResearchAPI::decodeAppList(a);
             EXPECT_EQ(idsOf(list.results), all);
             EXPECT_EQ(list.results.value(4).position, 5);
         }},
        {"analyze_keyword", {}, [](const JSONValue &a) {
             const KeywordsAPI::KeywordAnalysis analysis = KeywordsAPI::decodeKeywordAnalysis(a);
             EXPECT_EQ(analysis.difficulty.label, "moderate");
             // The size is asserted before indexing, because reading past the end of the list
             // would stop the whole test program rather than fail one case.
             ASSERT_EQ(analysis.apps.size(), 5);
             // The position is text in this decoded form, unlike the numeric position of the
             // search and chart rows.
             EXPECT_EQ(analysis.apps[0].position, "1");
             EXPECT_EQ(analysis.apps[0].titleMatch, "exact");
             EXPECT_EQ(analysis.apps[3].titleMatch, "none");
         }},
        {"get_keyword_suggestions", {}, [](const JSONValue &a) {
             const KeywordsAPI::KeywordSuggestions list = KeywordsAPI::decodeKeywordSuggestions(a);
             ASSERT_EQ(list.suggestions.size(), 4);
             EXPECT_EQ(list.suggestions[0].keyword, "habit tracker free");
         }},
        {"lint_listing", {}, [](const JSONValue &a) {
             const std::optional<ListingLint> lint = ListingAPI::decodeLint(a);
             ASSERT_TRUE(lint);
             EXPECT_EQ(lint->score, 72);
             ASSERT_EQ(lint->findings.size(), 2u);
             EXPECT_EQ(lint->findings[0].level, ListingLint::Level::Warning);
         }},
        {"lint_draft", {{"fields", JSONValue::object({{"subtitle", "anything"}})}},
         [](const JSONValue &a) {
             // Decoded by the same function as lint_listing, so a draft's findings must have the
             // same shape as those of the live listing.
             const std::optional<ListingLint> lint = ListingAPI::decodeLint(a);
             ASSERT_TRUE(lint);
             EXPECT_EQ(lint->findings.size(), 2u);
         }},
        {"list_new_competitors", {}, [](const JSONValue &a) {
             const CompetitorsAPI::NewCompetitors found = CompetitorsAPI::decodeNewCompetitors(a);
             ASSERT_EQ(found.candidates.size(), 1);
             EXPECT_EQ(found.candidates[0].name, "Routine Owl");
         }},
        {"list_competitor_changes", {}, [](const JSONValue &a) {
             const CompetitorsAPI::CompetitorChanges changes = CompetitorsAPI::decodeCompetitorChanges(a);
             ASSERT_EQ(changes.events.size(), 1);
             EXPECT_EQ(changes.events[0].afterText, "Habit tracker and streaks");
         }},
        {"get_app_reviews", {}, [](const JSONValue &a) {
             const ReviewsAPI::AppReviews reviews = ReviewsAPI::decodeAppReviews(a);
             ASSERT_EQ(reviews.reviews.size(), 5u);
             EXPECT_EQ(reviews.reviews[2].rating, 2);
             // The date is optional after decoding, so this fails when the sample's date is
             // missing or cannot be read.
             EXPECT_TRUE(reviews.reviews[0].date);
             // A second decoder reads the same answer and must find the same five reviews.
             EXPECT_EQ(ReviewsAPI::decodeRecentReviews(a).reviews.size(), 5u);
         }},
        {"get_my_listing", {}, [](const JSONValue &a) {
             const ListingAPI::MyListing listing = ListingAPI::decodeMyListing(a);
             // at() throws when the field is absent. The test's catch turns that into a failure
             // under this tool's name, so no separate check for presence is needed.
             EXPECT_EQ(listing.values.at("subtitle"), "Build daily routines");
             EXPECT_EQ(listing.values.at("keywords"), "streak,goals,morning,planner,reminder");
             EXPECT_EQ(listing.primaryLocale, "en-US");
         }},
        {"list_localizations", {}, [](const JSONValue &a) {
             EXPECT_EQ(ListingAPI::decodeLocalizations(a).locales.size(), 4u);
             // Two decoders again share one answer, and both must see four locales. The rows
             // checked by index also fix the order: the live locale first, the German storefront
             // second.
             const LocalizationAPI::Matrix matrix = LocalizationAPI::decodeMatrix(a);
             ASSERT_EQ(matrix.locales.size(), 4u);
             EXPECT_EQ(matrix.locales[1].storefront, "DE");
             EXPECT_EQ(matrix.locales[0].status, "live");
         }},
        {"get_localization_drafts", {}, [](const JSONValue &a) {
             const LocalizationAPI::Drafts drafts = LocalizationAPI::decodeDrafts(a);
             ASSERT_EQ(drafts.rows.size(), 2u);
             EXPECT_EQ(drafts.rows[0].locale, "de-DE");
             EXPECT_EQ(drafts.aiProvider, "Your AI (sample)");
         }},
        {"list_listing_versions", {}, [](const JSONValue &a) {
             const QList<ListingHistoryAPI::Version> versions = ListingHistoryAPI::decodeVersions(a);
             ASSERT_EQ(versions.size(), 2);
             EXPECT_EQ(versions[0].name, "Subtitle update");
             // The second version holds the subtitle "Grow better habits", while get_my_listing
             // answers "Build daily routines". The samples tell one story across tools, so a
             // changed subtitle has to be changed in each of them.
             EXPECT_EQ(versions[1].fields.at("subtitle").text, "Grow better habits");
             EXPECT_EQ(ListingAPI::decodeListingVersions(a).changes.size(), 2);
         }},
        {"diff_listing_versions", ListingHistoryAPI::arguments(ListingHistoryAPI::DiffRequest{7, 9}),
         [](const JSONValue &a) {
             const std::optional<ListingHistoryAPI::VersionDiff> diff = ListingHistoryAPI::decodeDiff(a);
             ASSERT_TRUE(diff);
             // Just one field differs between the two versions, and its new text is the subtitle
             // that get_my_listing answers.
             ASSERT_EQ(diff->fields.size(), 1);
             EXPECT_TRUE(diff->fields[0].changed);
             EXPECT_EQ(diff->fields[0].after, "Build daily routines");
         }},
        {"get_developer_apps", {}, [](const JSONValue &a) {
             const ResearchAPI::DeveloperApps apps = ResearchAPI::decodeDeveloperApps(a);
             EXPECT_EQ(idsOf(apps.apps), (QList<std::int64_t>{1000000001, 1000000004, 1000000005}));
             ASSERT_TRUE(apps.portfolio);
             // The most rated app is given by name and has to agree with the ids above: "Routine
             // Owl" is 1000000004 in get_app_details, one of the three listed.
             EXPECT_EQ(apps.portfolio->mostRatedApp, "Routine Owl");
         }},
        {"get_regional_pricing", {{"countries", JSONValue::array({"JP", "ZZ", "us"})}},
         [](const JSONValue &a) {
             const ResearchAPI::RegionalPricing pricing = ResearchAPI::decodeRegionalPricing(a);
             // Of "JP", "ZZ" and "us" only JP comes back. A code with no sample price and a code
             // in lower case are both left out, with no row standing in for them.
             ASSERT_EQ(pricing.storefronts.size(), 1);
             EXPECT_EQ(pricing.storefronts[0].country, "JP");
             EXPECT_EQ(pricing.storefronts[0].priceLocal, 800);
             // This compares the number exactly, with no tolerance, so a sample price worked out
             // by a conversion could miss 5.3 in its last digits.
             EXPECT_EQ(pricing.storefronts[0].priceUSD, 5.3);
         }},
        {"get_country_chart_map", {}, [](const JSONValue &a) {
             const ResearchAPI::CountryChartMap map = ResearchAPI::decodeCountryChartMap(a);
             ASSERT_EQ(map.countries.size(), 5);
             EXPECT_TRUE(map.countries[0].measured);
             EXPECT_EQ(map.countries[0].position, 42);
             EXPECT_EQ(map.countries[0].rivalPositions.value(1), 63);
             // The last country covers the other state of the map: not measured, and then with no
             // position at all rather than a zero.
             EXPECT_FALSE(map.countries[4].measured);
             EXPECT_FALSE(map.countries[4].position);
         }},
        {"compare_keyword_overlap", {}, [](const JSONValue &a) {
             const CompetitorsAPI::KeywordOverlapResult overlap = CompetitorsAPI::decodeKeywordOverlap(a);
             ASSERT_EQ(overlap.apps.size(), 3);
             EXPECT_EQ(overlap.apps[1].terms, (QStringList{"habit", "streak", "goals"}));
             EXPECT_FALSE(overlap.candidates.isEmpty());
         }},
        {"analyze_keywords_bulk", {{"keywords", JSONValue::array({"a", "b", "c"})}},
         [](const JSONValue &a) {
             const KeywordsAPI::BulkAnalysis bulk = KeywordsAPI::decodeBulkAnalysis(a);
             ASSERT_EQ(bulk.keywords.size(), 3);
             // The keywords "a", "b" and "c" each get a row, in the order asked: index 1 is "b",
             // and index 2, for "c", has difficulty 44 and opportunity 58.
             EXPECT_EQ(bulk.keywords[2].difficulty, 44);
             EXPECT_EQ(bulk.keywords[2].opportunity, 58);
             EXPECT_EQ(bulk.keywords[1].keyword, "b");
         }},
        {"find_opportunities", {}, [](const JSONValue &a) {
             const OpportunitiesAPI::IdeaAnswer idea = OpportunitiesAPI::decodeIdeaAnswer(a);
             ASSERT_EQ(idea.ranked.size(), 1);
             // The same keyword is the saved idea in the tour's starting state, which
             // DemoStateTests.cpp checks.
             EXPECT_EQ(idea.ranked[0].seed, "water reminder");
             EXPECT_EQ(idea.ranked[0].score, 68);
             EXPECT_EQ(idea.ranked[0].parts.size(), 4);
             EXPECT_EQ(idea.ranked[0].topApps.size(), 2);
         }},
        {"discover_niches", {}, [](const JSONValue &a) {
             const OpportunitiesAPI::Niches niches = OpportunitiesAPI::decodeNiches(a);
             ASSERT_EQ(niches.niches.size(), 2);
             EXPECT_EQ(niches.niches[1].keyword, "study timer");
             EXPECT_EQ(niches.niches[1].score, 55);
             EXPECT_EQ(niches.niches[1].difficulty, 49);
             // The count of exact matches is text here, while score and difficulty are numbers.
             EXPECT_EQ(niches.niches[0].exactMatches, "2");
         }},
        {"list_workflows", {}, [](const JSONValue &a) {
             const std::vector<JSONValue> workflows = WorkflowsAPI::decodeWorkflows(a);
             ASSERT_EQ(workflows.size(), 3u);
             EXPECT_EQ(workflows[2]["name"].string(), "Weekly ASO report");
         }},
        {"get_workflow_run", {{"run_id", "sample-keywords-run"}}, [](const JSONValue &a) {
             const std::optional<JSONValue> run = WorkflowsAPI::decodeRun(a);
             ASSERT_TRUE(run);
             // The run asked for is "sample-keywords-run", and the answer belongs to the workflow
             // "sample-keywords". A run id given as text thus leads to its own workflow, not to
             // the first one in the list.
             EXPECT_EQ((*run)["workflow_id"].string(), "sample-keywords");
         }},
        {"get_data_capabilities", {}, [](const JSONValue &a) {
             const StoreDataAPI::DataCapabilities capabilities = StoreDataAPI::decodeDataCapabilities(a);
             ASSERT_EQ(capabilities.connections.size(), 5);
             // App Store Connect reads as connected in the tour, here too.
             EXPECT_EQ(capabilities.connections[1].id, "asc");
             EXPECT_TRUE(capabilities.connections[1].configured);
             EXPECT_FALSE(capabilities.connections[2].configured);
         }},
    };
}

// Runs each case through the tour and its decoder, gathers the tool names on the way, and at the
// end compares them with the tour's own list. A failed EXPECT or an exception in one case does not
// keep the later cases from running.
TEST(TourDemoAnswers, EveryAnsweredToolDecodesAsItsScreenReadsIt)
{
    const std::vector<ToolCase> cases = toolCases();
    std::set<QString> covered;
    for (const ToolCase &c : cases) {
        // Adds the tool's name to each failure below, since the checks themselves do not say which
        // case they belong to.
        SCOPED_TRACE(c.tool);
        covered.insert(c.tool);
        const JSONValue answer = ask(c.tool, c.arguments);
        ASSERT_TRUE(answer.isObject());
        // The tour answers a name it does not know with an empty object. This stops such a case
        // here, before a decoder that accepts missing members could let it through.
        ASSERT_GT(answer.count(), 0u);
        try {
            c.check(answer);
        } catch (const std::exception &error) {
            // An exception that left the loop would end the test at the first bad sample. Reported
            // here, it costs one case and the rest still run.
            ADD_FAILURE() << "decoding threw: " << error.what();
        }
    }
    // Held in a local so that begin() and end() below come from one and the same list.
    const QStringList answered = TourDemo::answeredTools();
    // Equality of the sets works both ways: an answered tool with no case fails, and so does a
    // case for a tool that the tour does not list.
    EXPECT_EQ(covered, std::set<QString>(answered.begin(), answered.end()));
}

// A tool renamed in the engine would leave the tour answering the old name and every screen
// reading the new one empty: each name the tour answers is one the project's engine lists.
TEST(TourDemoAnswers, EveryAnsweredNameIsAToolOfTheEngine)
{
    const std::optional<EngineLocator> locator = projectEngine();
    ASSERT_TRUE(locator) << "the project's engine was not found";
    // The engine gets an empty data folder of its own. The declaration order matters: locals go in
    // reverse, so the client ends first, then the environment setting, and the folder last.
    TempDir data;
    ScopedEnv dataDir("ORVANE_DATA_DIR", data.path().toUtf8());
    EngineClient client(*locator, 60, [] { return EngineLocator::Environment(); });
    const QStringList tools = await(client.listTools());
    // The check runs one way only. The engine may list tools that the tour does not answer, and
    // those do not fail here.
    for (const QString &name : TourDemo::answeredTools())
        EXPECT_TRUE(tools.contains(name)) << name.toStdString();
}

// Names are matched exactly, so a known tool in another case counts as unknown. Tools that would
// change something get the same empty object as an empty name.
TEST(TourDemoAnswers, UnansweredNamesAndWritesGetAnEmptyObjectAndRecordNothing)
{
    // Taken before the calls, so that the last line can show that neither proposing nor applying a
    // change altered the sample listing.
    const JSONValue before = ask("get_my_listing");
    for (const char *tool : {"GET_MY_LISTING", "Watch_List", "propose_listing_change", "apply_change",
                             "watch_add", "track_keyword", "schedule_workflow", ""}) {
        SCOPED_TRACE(tool);
        const JSONValue answer = ask(tool, {{"app_id", "1000000001"}});
        EXPECT_TRUE(answer.isObject());
        EXPECT_EQ(answer.count(), 0u);
    }
    EXPECT_EQ(ask("get_my_listing"), before);
}

TEST(TourDemoAnswers, ArgumentsOfAnotherTypeFallBack)
{
    // These checks read the raw answer instead of a decoded one, because the point is which sample
    // was chosen and which members it has.
    struct Case {
        const char *tool;
        Object arguments;
        std::function<void(const JSONValue &)> check;
    };
    const std::vector<Case> cases{
        // A number instead of the text of an id, or a text that is no number: the demo app.
        {"get_app_details", {{"app", JSONValue(std::int64_t(1000000004))}}, [](const JSONValue &a) {
             // 1000000004 is a sample app and would be found as text, as the case table above
             // does. Given as a number it is passed over, and the demo app is answered.
             EXPECT_EQ(a["app"]["app_id"].intValue(), TourDemo::appID);
         }},
        {"get_app_details", {{"app", "owl"}}, [](const JSONValue &a) {
             EXPECT_EQ(a["app"]["app_id"].intValue(), TourDemo::appID);
         }},
        {"compare_apps", {{"apps", "1000000002"}}, [](const JSONValue &a) {
             // One id as plain text is not treated as a list with one entry, so no app is
             // compared.
             EXPECT_EQ(a["apps"].count(), 0u);
         }},
        {"analyze_keywords_bulk", {}, [](const JSONValue &a) {
             // The whole answer is compared: a single "keywords" member that holds an empty array,
             // not an empty object.
             EXPECT_EQ(a, JSONValue::object({{"keywords", JSONValue(JSONValue::Array())}}));
         }},
        // A run id that is a number: a "run" member, for the first workflow.
        {"get_workflow_run", {{"run_id", 4}}, [](const JSONValue &a) {
             EXPECT_EQ(a["run"]["workflow_id"].string(), "sample-watch");
         }},
        {"get_workflow_run", {}, [](const JSONValue &a) {
             // With no run_id the answer has another shape: a "runs" list with one entry instead
             // of a single "run".
             ASSERT_EQ(a["runs"].count(), 1u);
             EXPECT_EQ(a["runs"][0]["id"].string(), "sample-watch-run");
         }},
        {"get_keyword_history", {{"keyword", "goal planner"}}, [](const JSONValue &a) {
             // This keyword has a flat history of its own, which shows that the keyword argument
             // really picks the series.
             for (const JSONValue &point : a["series"][0]["points"].arrayValue())
                 EXPECT_EQ(point["position"].intValue(), 31);
         }},
        {"get_keyword_history", {{"keyword", 5}}, [](const JSONValue &a) {
             // A keyword that is not text gets the same curve as "habit tracker", from 8 down to
             // 12.
             EXPECT_EQ(a["series"][0]["points"][0]["position"].intValue(), 8);
             EXPECT_EQ(a["series"][0]["points"][7]["position"].intValue(), 12);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.tool);
        c.check(ask(c.tool, c.arguments));
    }
}

TEST(TourDemoAnswers, ManyKeywordHistoryFormAnswersEachKeywordAsked)
{
    // The tracking screens ask for all their keywords in one call.
    const TrackingAPI::HistoriesRequest request{{"daily routine", "unknown words"}, TourDemo::appID, "US"};
    // The decoder is given the request as well as the answer. The results are then checked in the
    // order of the request's keywords.
    const QList<TrackedKeyword> histories =
        TrackingAPI::decodeHistories(ask("get_keyword_history", TrackingAPI::arguments(request)), request);
    ASSERT_EQ(histories.size(), 2);
    // The number of points is asserted first, because front() and back() on an empty list are
    // undefined.
    ASSERT_EQ(histories[0].points.size(), 8);
    EXPECT_EQ(histories[0].points.front().position, 8);
    // "daily routine" climbs from 8 to 6, so it has a series of its own. "unknown words" ends at
    // 12 below, where the series for a keyword of the wrong type also ends.
    EXPECT_EQ(histories[0].points.back().position, 6);
    ASSERT_EQ(histories[1].points.size(), 8);
    EXPECT_EQ(histories[1].points.back().position, 12);
}

// The dates must be worked out when the question is asked; fixed dates in the samples would fail
// here as soon as they aged.
TEST(TourDemoAnswers, DatesFollowTheClock)
{
    const JSONValue history = ask("get_keyword_history", {{"keyword", "habit tracker"}});
    const QDateTime last = QDateTime::fromString(
        *history["series"][0]["points"][7]["ts"].string(), Qt::ISODate);
    const QDateTime first = QDateTime::fromString(
        *history["series"][0]["points"][0]["ts"].string(), Qt::ISODate);
    // secsTo() gives 0 when either date is invalid, so without this line an unreadable date would
    // pass the next check.
    ASSERT_TRUE(last.isValid());
    // Five seconds leave room for the time that passes between the answer and this reading of the
    // clock.
    EXPECT_LE(std::abs(last.secsTo(QDateTime::currentDateTimeUtc())), 5);
    // Eight daily points span seven days, 7 * 86400 = 604800 seconds.
    EXPECT_EQ(first.secsTo(last), 7 * 86400);
    const QDateTime next = QDateTime::fromString(
        *ask("list_workflows")["workflows"][0]["next_run_at"].string(), Qt::ISODate);
    EXPECT_GT(next, QDateTime::currentDateTimeUtc());
}

} // namespace
} // namespace Orvane::Testing
