// The change batch calls and the language listing: what goes on the wire and how answers read.
#include "EngineAPI/ChangeBatchAPI.h"
#include "EngineAPI/ListingAPI.h"
#include "Engine/EngineError.h"
#include "RecordingEngine.h"
#include "Support/LocaleName.h"
#include "Support/Printers.h"
#include "Support/TestSupport.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <functional>

using namespace Orvane;
using namespace Orvane::Testing;

namespace {

// Awaits a task and throws its value away, so that calls with different result types fit the one
// std::function signature in the table below. The task is taken by value and moved, so it lives in
// this coroutine's frame until the wait is over.
template <typename T> QCoro::Task<void> drop(QCoro::Task<T> task)
{
    co_await std::move(task);
}

// A call that returns QCoro::Task<void> matches both overloads, and overload resolution picks this
// one because it is not a template.
QCoro::Task<void> drop(QCoro::Task<> task)
{
    co_await std::move(task);
}

TEST(ChangeBatchAPI, RequestsGoOnTheWireInTheirOneEncoding)
{
    using namespace ChangeBatchAPI;
    // The null marketing_url has to arrive as a JSON null, so a call that dropped null members
    // would fail the propose case. The lambda there captures its own copy of the array.
    JSONValue::Array items{json(R"({"app_id": "42", "locale": "en-US", "fields": {"subtitle": "New", "marketing_url": null}})")};
    const struct {
        const char *name;
        // The caller is a parameter, so the table can be built before any engine exists and the
        // loop can hand each case a new one.
        std::function<QCoro::Task<void>(EngineCaller)> call;
        const char *tool;
        // Parsed before the comparison, so spacing does not count but an extra or missing member
        // does. The limits 10 and 200 are defaults, since the requests in those cases do not set
        // them. An absent summary leaves its member out, while a blank one, an empty revision map
        // and an empty candidate list are all still sent.
        const char *arguments;
    } cases[] = {
        {"recent", [](EngineCaller e) { return drop(listChangeBatches(e, {})); }, "list_change_batches",
         R"({"limit": 10})"},
        {"one batch", [](EngineCaller e) { return drop(getChangeBatch(e, {"b1"})); }, "get_change_batch",
         R"({"change_batch_id": "b1", "limit": 200})"},
        {"propose with a summary as given",
         [items](EngineCaller e) { return drop(propose(e, {items, QString("  ")})); },
         "propose_bulk_listing_change",
         R"({"items": [{"app_id": "42", "locale": "en-US", "fields": {"subtitle": "New", "marketing_url": null}}],
             "summary": "  "})"},
        {"propose nothing without summary", [](EngineCaller e) { return drop(propose(e, {{}, std::nullopt})); },
         "propose_bulk_listing_change", R"({"items": []})"},
        {"discard", [](EngineCaller e) { return drop(discard(e, {"b1"})); }, "discard_change_batch",
         R"({"change_batch_id": "b1"})"},
        {"apply with revisions",
         [](EngineCaller e) { return drop(runStep(e, {Step::Apply, "b1", "bulk-b1-0A1B2C3D", {{"c1", "r7"}}})); },
         "apply_change_batch",
         R"({"change_batch_id": "b1", "batch_id": "bulk-b1-0A1B2C3D", "expected_revisions": {"c1": "r7"}})"},
        {"retry without revisions sends an empty object",
         [](EngineCaller e) { return drop(runStep(e, {Step::Retry, "b1", "s", {}})); }, "retry_change_batch",
         R"({"change_batch_id": "b1", "batch_id": "s", "expected_revisions": {}})"},
        {"undo", [](EngineCaller e) { return drop(runStep(e, {Step::Undo, "b1", "s", {}})); }, "undo_change_batch",
         R"({"change_batch_id": "b1", "batch_id": "s", "expected_revisions": {}})"},
        {"cancel a step", [](EngineCaller e) { return drop(cancelStep(e, "bulk-b1-0A1B2C3D")); }, "cancel_batch",
         R"({"batch_id": "bulk-b1-0A1B2C3D"})"},
        {"listing of one language",
         [](EngineCaller e) { return drop(ListingAPI::getMyListing(e, {42, QString("de-DE")})); }, "get_my_listing",
         R"({"app_id": "42", "locale": "de-DE"})"},
        {"languages with no candidates",
         [](EngineCaller e) { return drop(ListingAPI::listLocalizations(e, {42, "us", {}})); }, "list_localizations",
         R"({"app_id": "42", "country": "us", "candidates": []})"},
    };
    // Each case gets its own engine, so the count of one below covers that case's call alone and
    // also catches a call that sends twice.
    for (const auto &c : cases) {
        RecordingEngine engine;
        await(c.call(engine.caller()));
        // Must be an ASSERT, because the next lines index the first element. It ends the whole
        // test, so cases after a failing one do not run.
        ASSERT_EQ(engine.sent().size(), 1u) << c.name;
        EXPECT_EQ(engine.sent()[0].tool, c.tool) << c.name;
        EXPECT_EQ(engine.sent()[0].arguments, json(c.arguments)) << c.name;
    }
}

TEST(ChangeBatchAPI, StepIDsAndRevisionsComeFromTheBatch)
{
    // The ID carries the batch id unchanged, underscore included, followed by eight uppercase hex
    // digits.
    const QString id = ChangeBatchAPI::newStepID("b_9");
    EXPECT_TRUE(QRegularExpression("^bulk-b_9-[0-9A-F]{8}$").match(id).hasMatch()) << id.toStdString();
    // Two IDs for the same batch must differ, so the ending cannot be derived from the batch id
    // alone.
    EXPECT_NE(id, ChangeBatchAPI::newStepID("b_9"));

    const std::optional<BulkEdit::Batch> batch = BulkEdit::Batch::decode(json(R"({"id": "b", "status": "pending",
        "changes": [{"id": "c1", "status": "pending", "revision": "r1"}, {"id": "c2", "status": "pending"}]})"));
    ASSERT_TRUE(batch);
    // Change c2 has no revision, so it is absent from the map instead of being paired with an
    // empty text.
    EXPECT_EQ(ChangeBatchAPI::expectedRevisions(*batch), (std::map<QString, QString>{{"c1", "r1"}}));
}

TEST(ChangeBatchAPI, AnswersReadLeniently)
{
    using namespace ChangeBatchAPI;
    // The batch sits under a "batch" member. An id and a status are enough here; the list of
    // changes may be missing.
    EXPECT_EQ(decodeBatch(json(R"({"batch": {"id": "b1", "status": "applied"}})"))->status, "applied");
    EXPECT_EQ(decodeBatch(json(R"({})")), std::nullopt) << "missing";
    EXPECT_EQ(decodeBatch(json(R"({"batch": "b1"})")), std::nullopt) << "wrong type";
    EXPECT_EQ(decodeBatch(json(R"({"batch": {"status": "pending"}})")), std::nullopt) << "no id";

    // Of four elements two survive: b1 has no status and 3 is no object, while the unknown member
    // of b2 does no harm. The remaining batches keep the order of the answer.
    const std::vector<BulkEdit::Batch> batches = decodeBatches(json(R"({"batches": [
        {"id": "b2", "status": "pending", "future": 1}, {"id": "b1"}, 3, {"id": "b0", "status": "applied"}]})"));
    ASSERT_EQ(batches.size(), 2u) << "elements that are no batch are left out";
    EXPECT_EQ(batches[0].id, "b2");
    EXPECT_EQ(batches[1].id, "b0");
    // An object where the list belongs reads as an empty list, not as a failure.
    EXPECT_TRUE(decodeBatches(json(R"({"batches": {}})")).empty());

    RecordingEngine engine;
    // Lenient reading ends at the outermost level: the answer itself must be an object, and an
    // array makes the step throw.
    engine.answerAll(json("[]"));
    EXPECT_THROW(await(runStep(engine.caller(), {Step::Apply, "b", "s", {}})), EngineError)
        << "an answer that is no object fails the step";
}

TEST(ChangeBatchAPI, ALanguageListingReadsItsLanguagesAccessAndLocales)
{
    const ListingAPI::MyListing listing = ListingAPI::decodeMyListing(json(R"({
        "app": {"primary_locale": "en-US"}, "languages": ["de-DE", 7, {}], "unavailable_fields": ["keywords"],
        "field_access": {"promotional_text": {"can_update": true, "requires_new_version": false, "goes_live": "now"},
                         "subtitle": {"reason": "no flag"}},
        "versions": [{"state": "PREPARE_FOR_SUBMISSION", "fields": {"keywords": {"value": "a,b"}}}]})"));
    // A number in the list is turned into text, so 7 becomes "7", while the object is dropped.
    EXPECT_EQ(listing.languages, (QStringList{"de-DE", "7"}));
    EXPECT_EQ(listing.unavailableFields, QStringList{"keywords"});
    ASSERT_EQ(listing.fieldAccess.size(), 1u) << "an entry without can_update is dropped";
    // This flag comes from "goes_live": "now" in the entry.
    EXPECT_TRUE(listing.fieldAccess.at("promotional_text").goesLiveNow);

    // The raw string needs the j delimiter because the text contains a parenthesis followed by a
    // quote, after "Germany", which would end a plain R"( literal early.
    const ListingAPI::Localizations locales = ListingAPI::decodeLocalizations(json(R"j({"locales": [
        {"locale": "de-DE", "name": "German (Germany)", "status": "public_localized"},
        {"locale": "fr-FR", "status": "somewhere"}, {"name": "no code"}, "x", {"locale": "ja", "status": "live"}]})j"));
    // Five elements go in and three come out: the one without a locale code and the bare text are
    // dropped. An unknown status does not drop its element.
    ASSERT_EQ(locales.locales.size(), 3u);
    // Both "public_localized" and "live" count as existing; the unknown status "somewhere" does
    // not.
    EXPECT_TRUE(locales.locales[0].exists());
    EXPECT_FALSE(locales.locales[1].exists());
    EXPECT_EQ(locales.locales[1].name, std::nullopt);
    EXPECT_TRUE(locales.locales[2].exists());
}

TEST(LocaleName, EnglishNamesOfKnownCodesAndNothingForOthers)
{
    const struct {
        const char *code;
        // No value means the code has no English name. A known language is not enough: "en-QQ"
        // must give nothing, not fall back to plain "English".
        std::optional<QString> name;
    } cases[] = {
        {"de-DE", QString("German (Germany)")},
        {"pt-BR", QString("Portuguese (Brazil)")},
        {"ja", QString("Japanese")},
        {"zh-Hans", QString("Chinese (Simplified)")},
        {"xx-YY", std::nullopt},
        {"en-QQ", std::nullopt},
        {"", std::nullopt},
        {"not a code", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(englishLocaleName(c.code), c.name) << c.code;
}

} // namespace
