// The release tools' and the search-metadata reads' typed calls: the wire and the answers.
#include "EngineAPI/MetadataAPI.h"
#include "EngineAPI/ReleaseAPI.h"
#include "RecordingEngine.h"
#include "Support/Printers.h"
#include "Support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Orvane;
using namespace Orvane::Testing;

namespace {

// Tests the typed release and metadata calls from both ends. The request table runs a call against
// a RecordingEngine and compares the recorded tool and arguments with literal JSON, while the
// other tests hand literal JSON straight to the decode functions. The calls return tasks of
// different types, so drop() awaits one and discards its result, which lets a single table hold
// them all. With no answer set the engine replies with an empty object, so the request cases check
// what was sent and not what came back.
template <typename T> QCoro::Task<void> drop(QCoro::Task<T> task)
{
    // The task is a by-value parameter, so it stays alive in this coroutine's frame until the call
    // has finished. An exception from the call is rethrown here and passes on to the awaiting
    // test.
    co_await std::move(task);
}

TEST(ReleaseAPI, RequestsGoOnTheWireWithTheAppIDAsText)
{
    const struct {
        const char *name;
        std::function<QCoro::Task<void>(EngineCaller)> call;
        const char *tool;
        const char *arguments;
    } cases[] = {
        {"status",
         [](EngineCaller e) { return drop(ReleaseAPI::getReleaseStatus(e, {123})); },
         "get_release_status", R"({"app_id": "123"})"},
        {"create: spaces and tabs trimmed, nothing else",
         [](EngineCaller e) {
             // Both ends lose their blanks, so " \t1.0.1 \t" goes out as "1.0.1".
             // QString::trimmed() would also strip a line feed, which the next case rules out.
             return drop(ReleaseAPI::createAppVersion(e, {123, QString(" \t1.0.1 \t")}));
         },
         "create_app_version", R"({"app_id": "123", "version": "1.0.1"})"},
        {"create: a line feed is not trimmed",
         [](EngineCaller e) { return drop(ReleaseAPI::createAppVersion(e, {123, "1.2\n"})); },
         "create_app_version", R"({"app_id": "123", "version": "1.2\n"})"},
        {"submit",
         [](EngineCaller e) { return drop(ReleaseAPI::submitForReview(e, {123, "v-9", "b-45"})); },
         "submit_for_review", R"({"app_id": "123", "version_id": "v-9", "build_id": "b-45"})"},
        {"analysis",
         [](EngineCaller e) { return drop(MetadataAPI::analyzeMetadata(e, {123, "DE"})); },
         "analyze_metadata", R"({"app_id": "123", "country": "DE"})"},
        {"keyword field",
         [](EngineCaller e) { return drop(MetadataAPI::readKeywordField(e, {123})); },
         "get_my_listing", R"({"app_id": "123"})"},
    };
    for (const auto &c : cases) {
        RecordingEngine engine;
        await(c.call(engine.caller()));
        // A fatal check, because the lines below index the first recorded call. It also fails when
        // a request is sent twice.
        ASSERT_EQ(engine.sent().size(), 1u) << c.name;
        EXPECT_EQ(engine.sent()[0].tool, c.tool) << c.name;
        EXPECT_EQ(engine.sent()[0].arguments, json(c.arguments)) << c.name;
    }
}

TEST(ReleaseAPI, StatusReadsEveryMemberWithItsFallback)
{
    const std::optional<ReleaseAPI::ReleaseStatus> full = ReleaseAPI::decodeStatus(json(R"({
        "status": {"step": "submit", "next_step": "Submit it.", "later": true,
          "live": {"id": "L", "version": "1.3", "state": "READY_FOR_SALE"},
          "next": {"id": "N", "state": "PREPARE_FOR_SUBMISSION",
                   "build": {"id": "b1", "number": 45, "version": "1.4", "uploaded": "2026-03-01T10:00:00Z"}},
          "release_notes": [{"locale": "en-US", "text": "Fixes"}, {"text": "no locale"}, {"locale": "de-DE"}],
          "blockers": ["Release notes missing for de-DE", 3, null],
          "builds": [{"number": "1"}, {"id": "b2"}], "other_builds": "x",
          "suggested_version": 1.4}})"));
    ASSERT_TRUE(full);
    EXPECT_EQ(full->step, "submit");
    EXPECT_EQ(full->nextStep, "Submit it.");
    // The live version has no "build" in the answer, so its last member stays unset.
    EXPECT_EQ(full->live, (ReleaseAPI::Version{"L", "1.3", "READY_FOR_SALE", std::nullopt}));
    ASSERT_TRUE(full->next);
    EXPECT_EQ(full->next->version, "?") << "a version without its number";
    EXPECT_EQ(full->next->build,
              (ReleaseAPI::Build{"b1", QString("45"), QString("1.4"), QString("2026-03-01T10:00:00Z")}))
        << "a number reads as its text";
    // Three notes go in and two come out: the one without a locale is dropped, while de-DE without
    // a text stays with an empty one.
    EXPECT_EQ(full->releaseNotes,
              (QList<ReleaseAPI::ReleaseNote>{{"en-US", "Fixes"}, {"de-DE", ""}}));
    // The number 3 becomes text and the null is skipped.
    EXPECT_EQ(full->blockers, (QStringList{"Release notes missing for de-DE", "3"}));
    // The build with only a number is dropped for lack of an id; "b2" is kept with its other
    // members unset.
    EXPECT_EQ(full->builds, (QList<ReleaseAPI::Build>{{"b2", {}, {}, {}}}));
    EXPECT_TRUE(full->otherBuilds.isEmpty());
    EXPECT_EQ(full->suggestedVersion, "1.4");

    // Here "status" is an object but its members are unusable: a live version without an id, text
    // for "next" and an object for the notes. Each falls back to its default and the answer still
    // decodes.
    const std::optional<ReleaseAPI::ReleaseStatus> bare = ReleaseAPI::decodeStatus(json(
        R"({"status": {"live": {"version": "1.0"}, "next": "N", "release_notes": {}}})"));
    ASSERT_TRUE(bare);
    EXPECT_EQ(*bare, ReleaseAPI::ReleaseStatus{}) << "versions without an id are none";

    // Only "status" itself decides whether there is a result: when it is missing, null or an
    // array, nothing is returned.
    for (const char *without : {R"({})", R"({"status": null})", R"({"status": [1]})"})
        EXPECT_FALSE(ReleaseAPI::decodeStatus(json(without))) << without;
}

TEST(MetadataAPI, AnalysisAndKeywordFieldRead)
{
    // In the list of terms 7 reads as "7" and the empty object is left out.
    EXPECT_EQ(MetadataAPI::decodeAnalysis(json(R"({"title": "Pulse", "subtitle": "Steps",
        "lengths": {"subtitle_chars": 5, "subtitle_limit": 30},
        "description_terms_not_in_title_or_subtitle": ["sleep", 7, {}]})")),
              (MetadataAPI::Analysis{"Pulse", QString("Steps"), 5, 30, {"sleep", "7"}}));
    EXPECT_EQ(MetadataAPI::decodeAnalysis(json(R"({"title": null})")), MetadataAPI::Analysis{})
        << "no subtitle on the storefront reads as none";

    // The editable version first, then the live one, then the first listed.
    const struct {
        const char *name;
        const char *answer;
        // Filled in the order keywords, locale, version number. In the first case
        // PREPARE_FOR_SUBMISSION wins although READY_FOR_SALE is listed before it, giving "next"
        // and 1.4. A missing locale or a null keyword value reads as empty text, a missing version
        // number as none.
        MetadataAPI::KeywordField expected;
    } cases[] = {
        {"editable listed after live",
         R"({"locale": "en-US", "versions": [
             {"state": "READY_FOR_SALE", "version": "1.3", "fields": {"keywords": {"value": "live"}}},
             {"state": "PREPARE_FOR_SUBMISSION", "version": "1.4", "fields": {"keywords": {"value": "next"}}}]})",
         {"next", "en-US", QString("1.4")}},
        {"only a distribution version",
         R"({"versions": [{"state": "READY_FOR_DISTRIBUTION", "fields": {"keywords": {"value": "a,b"}}}]})",
         {"a,b", "", std::nullopt}},
        {"other states: the first",
         R"({"locale": "de-DE", "versions": [{"state": "IN_REVIEW", "version": "2", "fields": {"keywords": {"value": "x"}}},
             {"version": "1", "fields": {"keywords": {"value": "y"}}}]})",
         {"x", "de-DE", QString("2")}},
        {"a null value", R"({"versions": [{"state": "REJECTED", "fields": {"keywords": {"value": null}}}]})",
         {"", "", std::nullopt}},
        {"no versions", R"({"locale": "en-US"})", {"", "en-US", std::nullopt}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MetadataAPI::decodeKeywordField(json(c.answer)), c.expected) << c.name;
}

} // namespace
