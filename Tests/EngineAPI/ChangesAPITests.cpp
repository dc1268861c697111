// The staged-change tools' typed calls: what goes on the wire and how answers are read.
#include "Engine/EngineError.h"
#include "EngineAPI/ChangesAPI.h"
#include "RecordingEngine.h"
#include "Support/Printers.h"
#include "Support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Orvane;
using namespace Orvane::Testing;

namespace {

using namespace Orvane::ChangesAPI;

// Lets the calls share one table signature by discarding their results, since the table checks
// only what was sent. An exception from the awaited task still passes through to the test.
template <typename T> QCoro::Task<void> drop(QCoro::Task<T> task)
{
    co_await std::move(task);
}

// A complete change that decodes. The tests below copy it and alter one member at a time, so
// whatever is removed or changed here also has to suit their expectations of id, revision and app
// id.
const char *changeJSON =
    R"({"id": "chg_1", "revision": "r2", "kind": "listing", "status": "pending",
    "app_id": "42", "rows": [], "warnings": [], "next_step": "Apply it."})";

// Holds the change in both shapes, alone under "change" and in a list under "changes", so one
// canned answer serves the single-change calls as well as listChanges.
JSONValue answerWithChange()
{
    return JSONValue::object(
        {{"change", json(changeJSON)}, {"changes", JSONValue::array({json(changeJSON)})}});
}

TEST(ChangesAPI, RequestsGoOnTheWireInTheirOneEncoding)
{
    const struct {
        const char *name;
        std::function<QCoro::Task<void>(EngineCaller)> call;
        const char *tool;
        const char *arguments;
    } cases[] = {
        {"propose: the id as text, an empty locale left out",
         [](EngineCaller e) {
             // The locale is an optional that holds an empty text, not an empty optional. It is
             // still left off the wire, just as if no locale had been given.
             return drop(proposeListingChange(
                 e, {42, {{"keywords", "a,b"}}, QString("Keywords."), QString()}));
         },
         "propose_listing_change",
         R"({"app_id": "42", "fields": {"keywords": "a,b"}, "summary": "Keywords."})"},
        {"propose in a locale",
         [](EngineCaller e) {
             // Here the summary is the absent one, and no "summary" member is sent, not even as
             // null.
             return drop(proposeListingChange(
                 e, {42, {{"whats_new", "Fixes"}}, std::nullopt, QString("de-DE")}));
         },
         "propose_listing_change",
         R"({"app_id": "42", "fields": {"whats_new": "Fixes"}, "locale": "de-DE"})"},
        {"propose with the texts the draft was written against",
         [](EngineCaller e) {
             ProposeListingChangeRequest request{42, {{"name", "Pulse"}}, std::nullopt, std::nullopt};
             // Unlike an empty locale, the empty subtitle is sent: it says that the field was
             // empty when the draft was written, which is different from not mentioning the field.
             request.expectedContext = {{"name", "Pulse Fit"}, {"subtitle", ""}};
             return drop(proposeListingChange(e, request));
         },
         "propose_listing_change",
         R"({"app_id": "42", "fields": {"name": "Pulse"}, "expected_context": {"name": "Pulse Fit", "subtitle": ""}})"},
        {"list by id",
         [](EngineCaller e) {
             // Only the ids are sent; the absent app id and limit leave no members behind.
             return drop(listChanges(e, {{"chg_1"}, std::nullopt, std::nullopt}));
         },
         "list_changes", R"({"ids": ["chg_1"]})"},
        {"list by app, the id as text",
         [](EngineCaller e) {
             // The empty id list is left out too, so it is not sent as a filter that matches
             // nothing. The app id travels as the text "42" but the limit as a number.
             return drop(listChanges(e, {{}, 42, 30}));
         },
         "list_changes", R"({"app_id": "42", "limit": 30})"},
        {"apply all, no revision",
         [](EngineCaller e) {
             // With no revision, no chosen fields and no overrides, just the id goes out. An empty
             // "fields" list must not be sent in place of the missing member.
             return drop(applyChange(e, {"chg_1", {}, {}, {}}));
         },
         "apply_change", R"({"id": "chg_1"})"},
        {"apply some rows with edits",
         [](EngineCaller e) {
             // The chosen fields keep the order in which they were given, and the edited text for
             // one of them travels separately under "overrides".
             return drop(applyChange(
                 e,
                 {"chg_1", QString("r2"), QStringList{"keywords", "name"}, {{"keywords", "x"}}}));
         },
         "apply_change",
         R"({"id": "chg_1", "expected_revision": "r2", "fields": ["keywords", "name"], "overrides": {"keywords": "x"}})"},
        {"retry",
         [](EngineCaller e) {
             return drop(retryChange(e, {"chg_1", "r2"}));
         },
         "retry_change", R"({"id": "chg_1", "expected_revision": "r2"})"},
        {"refresh", [](EngineCaller e) { return drop(refreshChange(e, {"chg_1"})); },
         "refresh_change", R"({"id": "chg_1"})"},
        {"undo", [](EngineCaller e) { return drop(undoChange(e, {"chg_1"})); }, "undo_change",
         R"({"id": "chg_1"})"},
        {"recover", [](EngineCaller e) { return drop(recoverChange(e, {"chg_1"})); },
         "recover_change", R"({"id": "chg_1"})"},
        {"discard", [](EngineCaller e) { return drop(discardChange(e, {"chg_1"})); },
         "discard_change", R"({"id": "chg_1"})"},
    };
    for (const auto &c : cases) {
        RecordingEngine engine;
        // The calls decode their answer as well as send, and a proposal throws when the answer has
        // no change. Without this line such a case would fail before its request is compared.
        engine.answerAll(answerWithChange());
        await(c.call(engine.caller()));
        // Guards the indexing below and shows that one call sends one request.
        ASSERT_EQ(engine.sent().size(), 1u) << c.name;
        EXPECT_EQ(engine.sent()[0].tool, c.tool) << c.name;
        EXPECT_EQ(engine.sent()[0].arguments, json(c.arguments)) << c.name;
    }
}

TEST(ChangesAPI, AnswersReadWithTheirFallbacks)
{
    // Works on a copy of a valid change, so the added member is the single difference from a
    // change that decodes.
    JSONValue::Object extra = json(changeJSON).objectValue();
    extra.insert_or_assign("later_member", JSONValue(true));
    const std::optional<StagedChange> change =
        decodeChange(JSONValue::object({{"change", JSONValue(extra)}, {"x", 1}}));
    // Also protects the dereferences below, which need a value.
    ASSERT_TRUE(change) << "members the app does not know are ignored";
    EXPECT_EQ(change->id, "chg_1");
    EXPECT_EQ(change->revision, QString("r2"));
    EXPECT_EQ(change->appId, "42");

    JSONValue::Object wrong = json(changeJSON).objectValue();
    // The app id must be text: the number 42 is refused, not converted to "42".
    wrong.insert_or_assign("app_id", JSONValue(42));
    JSONValue::Object missing = json(changeJSON).objectValue();
    // A missing next_step alone is enough to refuse the whole change.
    missing.erase("next_step");
    EXPECT_FALSE(decodeChange(JSONValue::object({{"change", JSONValue(wrong)}})))
        << "the staged change decodes strictly";
    EXPECT_FALSE(decodeChange(JSONValue::object({{"change", JSONValue(missing)}})));
    EXPECT_FALSE(decodeChange(json("{}")));

    // Strictness applies to each element, not to the list: the change with the numeric app id and
    // the bare text are skipped, and the valid one between them is still returned.
    const std::vector<StagedChange> list = decodeChanges(JSONValue::object(
        {{"changes", JSONValue::array({JSONValue(wrong), json(changeJSON), JSONValue("x")})}}));
    ASSERT_EQ(list.size(), 1u) << "undecodable elements are skipped";
    EXPECT_EQ(list[0].id, "chg_1");
    EXPECT_TRUE(decodeChanges(json(R"({"changes": {}})")).empty());

    // An action answered without a change reads as none; a proposal without one fails.
    RecordingEngine engine;
    engine.answerAll(json(R"({"change": null})"));
    // A null change is a normal answer for an action, so the result is empty and nothing is
    // thrown.
    EXPECT_EQ(await(undoChange(engine.caller(), {"chg_1"})), std::nullopt);
    // Written as try and catch instead of EXPECT_THROW because the message has to be inspected as
    // well.
    try {
        await(proposeListingChange(engine.caller(),
                                   {42, {{"keywords", "a"}}, std::nullopt, std::nullopt}));
        // Reached only when the call returns normally.
        ADD_FAILURE() << "a proposal without its change succeeded";
    } catch (const EngineError &error) {
        // The message must name the tool, so that a failure can be traced to its call.
        EXPECT_TRUE(QString::fromUtf8(error.what()).contains("propose_listing_change"))
            << error.what();
    }
    // Replaces the earlier answer on the same engine. An action may come back without a change,
    // but its answer still has to be an object.
    engine.answerAll(json("[]"));
    EXPECT_THROW(await(discardChange(engine.caller(), {"chg_1"})), EngineError)
        << "an answer that is no object";
}

} // namespace
