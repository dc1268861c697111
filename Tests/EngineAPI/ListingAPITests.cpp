// The own listing's typed calls: what goes on the wire and how answers are read.
#include "Engine/EngineError.h"
#include "EngineAPI/ListingAPI.h"
#include "RecordingEngine.h"
#include "Support/Printers.h"
#include "Support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Orvane;
using namespace Orvane::Testing;

namespace {

using namespace Orvane::ListingAPI;

// Brings calls with different answer types down to one signature for the table, by awaiting them
// and ignoring the result. Errors still pass through.
template <typename T> QCoro::Task<void> drop(QCoro::Task<T> task)
{
    co_await std::move(task);
}

// One answer that serves every row of the table: the two checks throw without a score, and the
// other calls accept an object whose keys they do not know.
const char *scored = R"({"score": 80, "findings": []})";

TEST(ListingAPI, RequestsGoOnTheWireInTheirOneEncoding)
{
    // Each row pairs a call with the tool and the exact arguments it must produce. The app id goes
    // in as a number and comes out as text throughout.
    const struct {
        const char *name;
        std::function<QCoro::Task<void>(EngineCaller)> call;
        const char *tool;
        const char *arguments;
    } cases[] = {
        {"listing: the id as text", [](EngineCaller e) { return drop(getMyListing(e, {42})); },
         "get_my_listing", R"({"app_id": "42"})"},
        {"versions",
         [](EngineCaller e) {
             // With no locale the key is left out altogether, not sent as null.
             return drop(listListingVersions(e, {42, 300, std::nullopt}));
         },
         "list_listing_versions", R"({"app_id": "42", "limit": 300})"},
        {"versions of a locale",
         [](EngineCaller e) {
             return drop(listListingVersions(e, {42, 300, QString("de-DE")}));
         },
         "list_listing_versions", R"({"app_id": "42", "limit": 300, "locale": "de-DE"})"},
        {"full check",
         [](EngineCaller e) {
             return drop(lintListing(e, {42, "en-GB"}));
         },
         "lint_listing", R"({"app_id": "42", "locale": "en-GB"})"},
        {"draft check: name as title, unknown fields left out",
         [](EngineCaller e) {
             // Shows three rules at once: name is sent as title, whats_new is dropped, and the
             // empty keywords value stays, so an emptied field is still checked as empty.
             return drop(lintDraft(e, {"en-US",
                                       {{"name", "Pulse"}, {"keywords", ""}, {"whats_new", "x"}},
                                       QString("42")}));
         },
         "lint_draft",
         R"({"locale": "en-US", "fields": {"title": "Pulse", "keywords": ""}, "app_id": "42"})"},
        {"draft check without an app",
         [](EngineCaller e) {
             // Without an app, app_id is absent from the arguments. The subtitle keeps its name,
             // as only name is renamed here.
             return drop(lintDraft(e, {"ja", {{"subtitle", "s"}}, std::nullopt}));
         },
         "lint_draft", R"({"locale": "ja", "fields": {"subtitle": "s"}})"},
        {"keyword field as typed",
         [](EngineCaller e) {
             // The spaces at both ends and after the comma must survive, since the value is sent
             // without trimming.
             return drop(setKeywordField(e, {42, " a, b "}));
         },
         "set_keyword_field", R"({"app_id": "42", "value": " a, b "})"},
        {"research: an empty comparison set is still sent",
         [](EngineCaller e) { return drop(suggestMetadata(e, {42, "de-DE", "de", {}})); },
         "suggest_metadata",
         R"({"app_id": "42", "locale": "de-DE", "country": "de", "competitor_ids": []})"},
        {"research: only the first nine competitors",
         [](EngineCaller e) {
             // Eleven ids go in and the first nine come out in the same order; "10" and "11" are
             // cut without an error.
             return drop(suggestMetadata(
                 e, {42, "en-US", "us", {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11"}}));
         },
         "suggest_metadata",
         R"({"app_id": "42", "locale": "en-US", "country": "us",
             "competitor_ids": ["1", "2", "3", "4", "5", "6", "7", "8", "9"]})"},
    };
    for (const auto &c : cases) {
        RecordingEngine engine;
        // Needed before the call: the rows for lint_listing and lint_draft would otherwise depend
        // on the engine's default answer having a score.
        engine.answerAll(json(scored));
        await(c.call(engine.caller()));
        ASSERT_EQ(engine.sent().size(), 1u) << c.name;
        EXPECT_EQ(engine.sent()[0].tool, c.tool) << c.name;
        EXPECT_EQ(engine.sent()[0].arguments, json(c.arguments)) << c.name;
    }
}

TEST(ListingAPI, AnswersReadWithTheirFallbacks)
{
    // Values from app_infos and versions end up in one map keyed by field name, which is why name
    // and keywords are both looked up in listing.values below.
    const MyListing listing =
        decodeMyListing(json(R"({"app": {"primary_locale": "en-US", "later": 1},
        "app_infos": [{"state": "READY_FOR_DISTRIBUTION", "fields": {"name": {"value": "Pulse"}, "subtitle": 7}}],
        "versions": [{"state": "READY_FOR_SALE", "fields": {"keywords": {"value": "steps,run"}}}], "new": true})"));
    EXPECT_EQ(listing.primaryLocale, QString("en-US"));
    EXPECT_EQ(listing.values.at("name"), "Pulse");
    EXPECT_EQ(listing.values.at("keywords"), "steps,run");
    EXPECT_FALSE(listing.values.contains("subtitle")) << "a field of another shape gives no value";
    // An "app" of the wrong type is treated like a missing one: the result is an empty listing,
    // not an error.
    EXPECT_EQ(decodeMyListing(json(R"({"app": []})")), MyListing{});
    EXPECT_EQ(decodeMyListing(json("{}")), MyListing{});

    // Versions: the snapshots before a change, undated ones and those without fields are left out.
    const ListingVersions versions = decodeListingVersions(json(R"({"versions": [
        {"phase": "before", "ts": "2026-06-02T10:00:00Z", "changed_fields": ["name"]},
        {"ts": 5, "changed_fields": ["name"]},
        {"ts": "2026-06-01T00:00:00Z", "changed_fields": [3]},
        {"ts": "2026-06-03T10:00:00Z", "changed_fields": ["subtitle", 1], "extra": {}}], "more": 1})"));
    // One of four entries is left. The first is a "before" snapshot, the second has a number as
    // its time, and the third names no field as text. In the last, the 1 is dropped and "subtitle"
    // stays.
    EXPECT_EQ(versions.changes,
              (QList<ListingChange>{
                  {QDateTime(QDate(2026, 6, 3), QTime(10, 0), Qt::UTC), {"subtitle"}}}));
    EXPECT_TRUE(decodeListingVersions(json(R"({"versions": "none"})")).changes.isEmpty());

    const std::optional<ListingLint> lint =
        decodeLint(json(R"({"score": "71", "locale": "en-US", "future": 1,
        "findings": [{"rule": "title_short", "level": "warning", "field": "title", "message": "m"}, {"level": "tip"}]})"));
    ASSERT_TRUE(lint);
    // The score arrived as the text "71", and numeric text is accepted.
    EXPECT_EQ(lint->score, 71);
    ASSERT_EQ(lint->findings.size(), 1u) << "a finding without its rule is skipped";
    EXPECT_EQ(lint->findings[0].rule, "title_short");
    // The score decides whether there is a result at all. Findings alone give none, and neither
    // does a score that is an object.
    EXPECT_FALSE(decodeLint(json(R"({"findings": []})")));
    EXPECT_FALSE(decodeLint(json(R"({"score": {}})")));
}

TEST(ListingAPI, ResearchComesBackUnchanged)
{
    RecordingEngine engine;
    const char *research = R"({"recommendations": [{"field": "subtitle"}], "extra": 1})";
    engine.answerAll(json(research));
    // The whole answer must come back as JSON, including the key extra, because nothing is decoded
    // into a type on the way.
    EXPECT_EQ(await(suggestMetadata(engine.caller(), {42, "en-US", "us", {}})), json(research));
}

TEST(ListingAPI, ResearchHandsItsProgressReporterToTheEngine)
{
    QStringList messages;
    // A hand-written engine is used here because the test must call the progress reporter from
    // inside the call. The captured list outlives the await below, so the reference stays valid.
    EngineCaller engine = [&messages](EngineCall call) -> QCoro::Task<JSONValue> {
        call.progress(1, 5, "Reading your listing…");
        co_return JSONValue::object({{"app_id", "42"}});
    };
    // The reporter is the last argument; the empty braces before it keep the default for the one
    // in between.
    const JSONValue answer = await(suggestMetadata(
        engine, {42, "en-US", "US", {}}, {},
        [&messages](qint64, qint64, const QString &message) { messages.append(message); }));
    EXPECT_EQ(answer["app_id"].string(), "42");
    // Exactly one entry proves that the reporter given to suggestMetadata is the one the engine
    // called, and that it was called once.
    EXPECT_EQ(messages, QStringList{"Reading your listing…"});
}

TEST(ListingAPI, AChecksAnswerWithoutAScoreFailsAsBefore)
{
    // Both checks share the rule, and the message must name the tool that failed, so the name is
    // also used to build the expected text.
    for (const char *tool : {"lint_listing", "lint_draft"}) {
        RecordingEngine engine;
        engine.answerAll(json(R"({"findings": []})"));
        // The exception is caught by hand because its text is examined as well as its type.
        // Another type of exception would pass this handler and fail the test.
        try {
            if (QLatin1String(tool) == QLatin1String("lint_listing"))
                await(lintListing(engine.caller(), {1, "en-US"}));
            else
                await(lintDraft(engine.caller(), {"en-US", {}, std::nullopt}));
            // Reached only when the call returned normally, which would otherwise let the test
            // pass without a check.
            ADD_FAILURE() << tool << " without a score succeeded";
        } catch (const EngineError &error) {
            // Compares the ending only, so the description may carry a prefix before the tool's
            // name.
            EXPECT_TRUE(error.description().endsWith(QString::fromLatin1(tool) + " returned no score"))
                << error.what();
        }
    }
}

} // namespace
