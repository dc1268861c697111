// The store data calls: what goes on the wire for each request, how each answer is read, and
// the rows of many apps when the store no longer knows some of them.
#include "EngineAPI/RecordingEngine.h"
#include "EngineAPI/StoreDataAPI.h"

#include "Engine/EngineError.h"
#include "EngineAPI/EngineAnswer.h"
#include "Support/TestSupport.h"

#include <QSet>

#include <gtest/gtest.h>

using namespace Orvane;
using namespace Orvane::Testing;

namespace {

// Drives the store data calls through a RecordingEngine and checks the requests sent, the decoded
// answers and the way long id lists are split and joined again. Each entry of the request table
// pairs a call, wrapped by drop() so that its result type does not matter, with the tool and
// arguments it must produce. The decoder tests skip the engine and pass JSON directly. For the
// tests with many apps, rowsFor() plays a store that does not know certain ids, so the merged rows
// and the not-found list can be compared with the ids asked for.
struct Sent {
    const char *name;
    std::function<QCoro::Task<void>(EngineCaller)> call;
    const char *tool;
    const char *arguments;
};

template <typename T> QCoro::Task<void> drop(QCoro::Task<T> task)
{
    co_await task;
}

TEST(StoreDataAPI, EachRequestGoesOutInItsOneEncoding)
{
    // Ids go out as text, also inside the compare list. The two "similar" cases show that
    // max_inferred is left out when unset, while include_inferred is sent even when false.
    const Sent cases[] = {
        {"details", [](EngineCaller e) { return drop(StoreDataAPI::appDetails(e, {500000001, "GB", false})); },
         "get_app_details", R"({"app": "500000001", "country": "GB", "include_page_data": false})"},
        {"details with page data", [](EngineCaller e) { return drop(StoreDataAPI::appDetails(e, {7, "US", true})); },
         "get_app_details", R"({"app": "7", "country": "US", "include_page_data": true})"},
        {"compare", [](EngineCaller e) { return drop(StoreDataAPI::compareApps(e, {{1, 2}, "US", 0})); },
         "compare_apps", R"({"apps": ["1", "2"], "country": "US", "description_chars": 0})"},
        {"search", [](EngineCaller e) { return drop(StoreDataAPI::searchApps(e, {"sleep", "DE", 6})); },
         "search_apps", R"({"keyword": "sleep", "country": "DE", "limit": 6})"},
        {"similar for the watch list",
         [](EngineCaller e) { return drop(StoreDataAPI::similarApps(e, {9, "US", true, 40})); },
         "get_similar_apps", R"({"app": "9", "country": "US", "include_inferred": true, "max_inferred": 40})"},
        {"similar for a comparison",
         [](EngineCaller e) { return drop(StoreDataAPI::similarApps(e, {9, "US", false, std::nullopt})); },
         "get_similar_apps", R"({"app": "9", "country": "US", "include_inferred": false})"},
        {"ownership", [](EngineCaller e) { return drop(StoreDataAPI::verifyOwnership(e, {42})); },
         "verify_app_ownership", R"({"app_id": "42"})"},
        {"capabilities", [](EngineCaller e) { return drop(StoreDataAPI::dataCapabilities(e)); },
         "get_data_capabilities", "{}"},
    };
    for (const Sent &c : cases) {
        RecordingEngine engine;
        await(c.call(engine.caller()));
        // Stops the test before an empty list of calls is indexed below.
        ASSERT_EQ(engine.sent().size(), 1u) << c.name;
        EXPECT_EQ(engine.sent()[0].tool, c.tool) << c.name;
        EXPECT_EQ(engine.sent()[0].arguments, json(c.arguments)) << c.name;
        EXPECT_EQ(engine.sent()[0].batchKey, std::nullopt) << c.name;
    }
}

TEST(StoreDataAPI, AnswersAreReadMemberByMember)
{
    // Details: the row, the saved app's texts and the profile; extra members are ignored.
    const StoreDataAPI::AppDetails details = StoreDataAPI::decodeAppDetails(json(R"({"app": {
        "app_id": 5, "name": "Dozy", "developer": "Labs", "icon": "https://i/a.png",
        "icon_small": "https://i/s.png", "category": "Health", "languages": ["EN", 4, "de"],
        "new_member": [1]}, "country": "US"})"));
    EXPECT_TRUE(details.found);
    // Fatal, since the row is dereferenced right after.
    ASSERT_TRUE(details.row);
    EXPECT_EQ(details.row->id, 5);
    EXPECT_EQ(details.row->icon, QString("https://i/s.png")) << "the row takes the small icon";
    EXPECT_EQ(details.icon, QString("https://i/a.png")) << "a saved app keeps the large one";
    EXPECT_EQ(details.name, QString("Dozy"));
    EXPECT_EQ(details.listIcon, QString("https://i/s.png"));
    // The number 4 is dropped, not turned into "4", and "EN" keeps its capitals.
    EXPECT_EQ(details.languages, (QStringList{"EN", "de"})) << "text elements only, as given";
    ASSERT_TRUE(details.profile);
    EXPECT_EQ(details.profile->category, QString("Health"));

    const StoreDataAPI::AppDetails none = StoreDataAPI::decodeAppDetails(json(R"({"country": "US"})"));
    // Comparing with a default value covers all compared members at once, so nothing may be filled
    // in when "app" is missing.
    EXPECT_EQ(none, StoreDataAPI::AppDetails{}) << "no app, nothing described";
    const StoreDataAPI::AppDetails notObject = StoreDataAPI::decodeAppDetails(json(R"({"app": "5"})"));
    EXPECT_FALSE(notObject.found);
    EXPECT_EQ(notObject.row, std::nullopt);
    const StoreDataAPI::AppDetails wrongTypes =
        StoreDataAPI::decodeAppDetails(json(R"({"app": {"app_id": "12", "name": true, "icon": 3}})"));
    // An id is enough for a row: this app has one although its name and icon are of the wrong
    // kind.
    EXPECT_EQ(wrongTypes.row->id, 12) << "an id as decimal text";
    EXPECT_EQ(wrongTypes.name, std::nullopt);
    EXPECT_EQ(wrongTypes.listIcon, std::nullopt);
    // A small icon that is there but not text means no icon, not the large one.
    EXPECT_EQ(StoreDataAPI::decodeAppDetails(json(R"({"app": {"icon_small": 1, "icon": "https://i/a.png"}})")).listIcon,
              std::nullopt);
    // With no "icon_small" key the large icon is used. The fallback depends on the key being
    // absent, not on its value being unusable.
    EXPECT_EQ(StoreDataAPI::decodeAppDetails(json(R"({"app": {"icon": "https://i/a.png"}})")).listIcon,
              QString("https://i/a.png"));
    EXPECT_EQ(wrongTypes.profile, std::nullopt) << "no profile without a text name";

    // Rows and the ids the store did not know, in order; rows without an id are skipped.
    const StoreDataAPI::ComparedApps compared = StoreDataAPI::decodeComparedApps(json(R"({
        "apps": [{"app_id": 2}, {"name": "no id"}, 7, {"id": "3"}], "not_found": [9, "8", "x"], "extra": 1})"));
    // "8" reads as a number, and "x" is no id and is left out.
    EXPECT_EQ(compared.notFound, (QList<std::int64_t>{9, 8}));
    // Of four elements the one without an id and the bare 7 are skipped. The last is found by "id"
    // because it has no "app_id".
    ASSERT_EQ(compared.apps.size(), 2);
    EXPECT_EQ(compared.apps[1].id, 3);
    EXPECT_EQ(StoreDataAPI::decodeComparedApps(json(R"({"apps": {}})")), StoreDataAPI::ComparedApps{});

    // Three elements give one row. "x" is no object, and the last one does not fall back to its
    // "id" of 2, since "app_id" is there and null.
    EXPECT_EQ(StoreDataAPI::decodeSearchResults(json(R"({"results": [{"app_id": 1}, "x", {"app_id": null, "id": 2}]})")).results.size(), 1)
        << "a present null id gives no row";
    EXPECT_TRUE(StoreDataAPI::decodeSearchResults(json("{}")).results.isEmpty());

    // Ownership: only a JSON true.
    EXPECT_EQ(StoreDataAPI::decodeOwnership(json(R"({"owned": true})")), (StoreDataAPI::Ownership{true, std::nullopt}));
    // The text "true" does not count as owned. The engine's message is kept, so the caller can
    // show why.
    EXPECT_EQ(StoreDataAPI::decodeOwnership(json(R"({"owned": "true", "message": "Not yours."})")),
              (StoreDataAPI::Ownership{false, QString("Not yours.")}));
    EXPECT_EQ(StoreDataAPI::decodeOwnership(json(R"({"owned": 1})")).owned, false);

    const StoreDataAPI::DataCapabilities sources = StoreDataAPI::decodeDataCapabilities(
        json(R"({"connections": [{"id": "asc", "configured": true}, {"name": "no id"}, {"id": "public"}]})"));
    // A connection needs an id, so the one with only a name is dropped. "public" stays although it
    // does not say whether it is configured.
    ASSERT_EQ(sources.connections.size(), 2);
    EXPECT_TRUE(sources.connections[0].configured);
    EXPECT_TRUE(StoreDataAPI::decodeDataCapabilities(json(R"({"connections": 3})")).connections.isEmpty());
}

TEST(StoreDataAPI, SimilarAppsKeepTheShapeTheEngineAnswered)
{
    const StoreDataAPI::SimilarApps inferred = StoreDataAPI::decodeSimilarApps(json(R"({"competitor_recommendations": [
        {"app_id": 1, "competitor_type": "direct", "relevance_evidence": {"reason": "ranks #1"}, "same_core_mechanic": true},
        {"name": "no id"}, {"app_id": 2}]})"));
    // An optional list: set when the answer has the key, unset when it has the older-looking
    // separate lists instead. Callers must tell these two shapes apart before reading the rows.
    ASSERT_TRUE(inferred.competitorRecommendations);
    ASSERT_EQ(inferred.competitorRecommendations->size(), 2);
    const StoreDataAPI::Recommendation &first = inferred.competitorRecommendations->front();
    EXPECT_EQ(first.competitorType, QString("direct"));
    EXPECT_EQ(first.reason, QString("ranks #1"));
    EXPECT_EQ(first.sameCoreMechanic, true);
    // A recommendation without evidence is kept, with its reason unset.
    EXPECT_EQ(inferred.competitorRecommendations->back().reason, std::nullopt);

    const StoreDataAPI::SimilarApps present = StoreDataAPI::decodeSimilarApps(json(R"({"competitor_recommendations": null})"));
    ASSERT_TRUE(present.competitorRecommendations) << "the key decides, whatever it holds";
    EXPECT_TRUE(present.competitorRecommendations->isEmpty());

    const StoreDataAPI::SimilarApps lists = StoreDataAPI::decodeSimilarApps(json(R"({
        "inferred_competitors": [{"app_id": 5}], "direct_recommendations": [{"app_id": 6}, {"id": 7}, {"app_id": "8"}]})"));
    // The key is absent here, so the list is unset, unlike the set but empty list that a null gave
    // above.
    EXPECT_FALSE(lists.competitorRecommendations);
    EXPECT_EQ(lists.inferred.size(), 1);
    EXPECT_EQ(lists.direct.size(), 3) << "rows take an \"id\" too";
    // Three direct rows give two ids: 7 came under "id" and is passed over, while "8" is read from
    // text. The ids therefore cannot be matched to the rows by index.
    EXPECT_EQ(lists.directIDs, (QList<std::int64_t>{6, 8})) << "the comparison reads only \"app_id\"";
}

TEST(StoreDataAPI, AnAnswerThatIsNoObjectFailsTheCall)
{
    RecordingEngine engine;
    // An array at the top level fails the call with an EngineError. That is stricter than a wrong
    // member inside an object, which merely reads as empty.
    engine.answerAll(json("[1, 2]"));
    EXPECT_THROW(await(StoreDataAPI::searchApps(engine.caller(), {"sleep", "US", 6})), EngineError);
    EXPECT_THROW(await(StoreDataAPI::dataCapabilities(engine.caller())), EngineError);
}

// Answers the two tools used for reading rows as a store would that lacks the unknown ids. A
// single-app request for such an id fails with APP_NOT_FOUND, while a comparison succeeds and
// lists it under "not_found". Tools other than the details call are treated as a comparison, so
// their arguments must hold "apps".
JSONValue rowsFor(const QString &tool, const JSONValue::Object &arguments, const QSet<std::int64_t> &unknown)
{
    // The ids arrive as text and are turned into numbers for the lookup. The result is
    // dereferenced unchecked, so a test may only send ids that can be read.
    const auto known = [&](const JSONValue &id) { return !unknown.contains(*EngineAnswer::appID(id)); };
    if (tool == "get_app_details") {
        const JSONValue id = arguments.at("app");
        if (!known(id))
            throw EngineError::toolFailure("APP_NOT_FOUND", "App was not found in the US storefront.");
        // The id goes back as the text it came in, which the decoders accept.
        return JSONValue::object({{"app", JSONValue::object({{"app_id", id}})}});
    }
    JSONValue::Array apps;
    JSONValue::Array missing;
    // Both lists keep the order of the request, which lets the tests compare whole lists.
    for (const JSONValue &id : arguments.at("apps").arrayValue()) {
        if (known(id))
            apps.push_back(JSONValue::object({{"app_id", id}}));
        else
            missing.push_back(id);
    }
    return JSONValue::object({{"apps", JSONValue(apps)}, {"not_found", JSONValue(missing)}});
}

// Reduces rows to their ids so that a check covers order and completeness without the other
// members.
QList<std::int64_t> idsOf(const QList<AppRow> &rows)
{
    QList<std::int64_t> ids;
    for (const AppRow &row : rows)
        ids.append(row.id);
    return ids;
}

TEST(StoreDataAPI, RowsOfManyAppsComeInRunsOfTenAndSkipAppsTheStoreNoLongerLists)
{
    // 21 ids make two full runs of ten and leave one over. That covers the full runs and the
    // single app at the end in one test.
    QList<std::int64_t> ids;
    for (std::int64_t id = 1; id <= 21; ++id)
        ids.append(id);
    // One unknown id, 4, falls in the first comparison and the other, 21, is the one left over, so
    // both ways of reporting a missing app are used.
    RecordingEngine engine([](const QString &tool, const JSONValue::Object &arguments) {
        return rowsFor(tool, arguments, {4, 21});
    });
    const StoreDataAPI::ComparedApps found = await(StoreDataAPI::appRows(engine.caller(), {ids, "US"}));
    // The runs are 1 to 10 and 11 to 20. The lone 21 is read with a details call instead of a
    // comparison of one app.
    EXPECT_EQ(engine.tools(), (QStringList{"compare_apps", "compare_apps", "get_app_details"}));
    EXPECT_EQ(engine.sent()[1].arguments["apps"].count(), 10u);
    QList<std::int64_t> expected = ids;
    expected.removeAll(4);
    expected.removeAll(21);
    // The 19 remaining rows must come back in the order asked for, across the joins between runs.
    EXPECT_EQ(idsOf(found.apps), expected);
    EXPECT_EQ(found.notFound, (QList<std::int64_t>{4, 21})) << "also the lone id the details call did not find";

    // Only an unknown app is skipped: any other failure fails the rows.
    RecordingEngine failing([](const QString &, const JSONValue::Object &) -> JSONValue {
        // Thrown for whichever tool is asked, so the test does not depend on how a single id is
        // read.
        throw EngineError::toolFailure("RATE_LIMITED", "The App Store is limiting requests.");
    });
    EXPECT_THROW(await(StoreDataAPI::appRows(failing.caller(), {{1}, "US"})), EngineError);

    RecordingEngine idle;
    EXPECT_TRUE(await(StoreDataAPI::appRows(idle.caller(), {{}, "US"})).apps.isEmpty());
    EXPECT_TRUE(idle.sent().empty()) << "no ids, no call";
}

TEST(StoreDataAPI, CompareAppsSplitsAtTheEnginesLimit)
{
    QList<std::int64_t> ids;
    for (std::int64_t id = 1; id <= 12; ++id)
        ids.append(id);
    RecordingEngine engine([](const QString &tool, const JSONValue::Object &arguments) {
        return rowsFor(tool, arguments, {12});
    });
    const StoreDataAPI::ComparedApps compared =
        await(StoreDataAPI::compareApps(engine.caller(), {ids, "US", 0}));
    ASSERT_EQ(engine.tools(), (QStringList{"compare_apps", "compare_apps"}));
    // Twelve ids split into ten and two. The second request must hold just the rest, in order and
    // still as text.
    EXPECT_EQ(engine.sent()[1].arguments["apps"], json(R"(["11", "12"])"));
    // The counts cover both answers joined: ten rows from the first, one from the second, and 12
    // reported as not found.
    EXPECT_EQ(compared.apps.size(), 11);
    EXPECT_EQ(compared.notFound, QList<std::int64_t>{12});
}

TEST(StoreDataAPI, FindingAnAppIsOneCallByIdOrByName)
{
    // Replies by tool name alone, so the rows that come back show which of the two ways was taken.
    RecordingEngine engine([](const QString &tool, const JSONValue::Object &) {
        if (tool == "get_app_details")
            return json(R"({"app": {"app_id": 123456, "name": "A"}})");
        return json(R"({"results": [{"app_id": 1}, 7, {"app_id": 2}]})");
    });
    // A query made of digits is taken as an app id and looked up directly; no search is sent.
    const QList<AppRow> byID = await(StoreDataAPI::findApps(engine.caller(), {"123456", "GB"}));
    ASSERT_EQ(byID.size(), 1);
    EXPECT_EQ(engine.sent()[0].tool, "get_app_details");
    // The lookup switches page data off explicitly, and the id stays text on the wire.
    EXPECT_EQ(engine.sent()[0].arguments, json(R"({"app": "123456", "country": "GB", "include_page_data": false})"));
    const QList<AppRow> byName = await(StoreDataAPI::findApps(engine.caller(), {"sleep", "US"}));
    // The bare 7 in the results is skipped, which leaves apps 1 and 2.
    EXPECT_EQ(byName.size(), 2) << "only objects";
    // The same engine served both queries, so index 1 being the search also shows that the lookup
    // by id made just one call.
    EXPECT_EQ(engine.sent()[1].tool, "search_apps");
    EXPECT_EQ(engine.sent()[1].arguments, json(R"({"keyword": "sleep", "country": "US", "limit": 6})"));

    RecordingEngine failing([](const QString &, const JSONValue::Object &) -> JSONValue {
        throw std::runtime_error("offline");
    });
    // A failure that is no EngineError must reach the caller as well. Turning it into an empty
    // list would look like a search without results.
    EXPECT_THROW(await(StoreDataAPI::findApps(failing.caller(), {"sleep", "US"})), std::runtime_error);
}

} // namespace
