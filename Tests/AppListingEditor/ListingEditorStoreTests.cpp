// The listing editor's store over a recording engine: the draft, loading languages, and the
// change batch from proposal through review, apply, retry and undo.
#include "AppState/StateTestSupport.h"
#include "Engine/EngineError.h"
#include "EngineAPI/RecordingEngine.h"
#include "Listing/ListingEditorStore.h"
#include "Support/Printers.h"
#include "Support/TestSupport.h"

#include <QApplication>

#include <algorithm>

#include <gtest/gtest.h>

using namespace Orvane;
using namespace Orvane::Testing;

namespace {

// Runs the store against engines whose answers the test controls, then checks the calls that went
// out and the state left behind. The first suite answers from a map of tool to JSON and awaits a
// step to its end. The later suites hold an answer on a Completion, so a test can look at the
// store, cancel, start other work or switch apps while a call is open. An app and the state's
// requests have to be set before a store can reach an engine. Calls reach the engine in order, so
// many checks compare the list of tools sent, often after clearing the record first.
constexpr std::int64_t appID = 42;

// The fixture gives this answer to a proposal whatever reason was sent, so the batch's summary is
// "Spring" even after propose(""). Tests steer apply() by that: a reason of "Spring" applies b1
// directly, while "Summer" stages the edits again. The child's id and revision come back as
// expected_revisions {"c1": "r1"}.
const char *pendingBatch = R"({"batch": {"id": "b1", "status": "pending", "summary": "Spring",
    "changes": [{"id": "c1", "status": "pending", "revision": "r1", "app_id": "42", "locale": "en-US",
                 "rows": [{"field": "subtitle", "label": "Subtitle", "before": "Old", "after": "New"}]}]}})";

// The subtitle "Old" agrees with the "before" of the pending batch, so the edit to "New" is the
// change the batch describes. The text names no language of its own, so it serves a load of de-DE
// as well as en-US.
const char *myListing = R"({"languages": ["de-DE", "en-US"],
    "app_infos": [{"state": "PREPARE_FOR_SUBMISSION", "fields": {"name": {"value": "Pulse"}, "subtitle": {"value": "Old"}}}]})";

// The store bound to a state whose engine is the recording one.
class ListingEditorStoreTest : public StateTest {
protected:
    ListingEditorStoreTest()
    {
        // The app and the requests come first because a store without requests ends its steps with
        // an error instead of calling the engine.
        m_store.setApp(SavedApp{appID, QStringLiteral("Pulse")});
        m_store.setRequests(&m_root->requests());
        // Every field is a column of the page's grid.
        QStringList keys;
        for (const BulkEdit::Field &field : BulkEdit::fields())
            keys.append(field.key);
        // The store's default columns leave out "name", which tests below read from a row, so the
        // grid gets the full set of keys.
        m_store.setGrid(BulkEdit::Grid(keys, {}));
    }

    // Answers by tool; a tool in `m_failing` fails with its own message.
    void script(std::map<QString, QString> answers)
    {
        // The handler looks in the members at the time of each call. A test can therefore change
        // m_answers or m_failing halfway and the next call follows it, with no second script().
        // Scripting replaces the answers but leaves m_failing as it was.
        m_answers = std::move(answers);
        m_engine.answer([this](const QString &tool, const JSONValue::Object &) {
            // Failure is checked before the answers, so a tool with a scripted answer can be made
            // to fail and later restored by emptying m_failing. The message built here is the text
            // that the error checks expect.
            if (m_failing.contains(tool))
                throw EngineError::tool(tool + QStringLiteral(" failed"));
            const auto found = m_answers.find(tool);
            // A tool without a script succeeds with an empty object, so a test needs to script
            // just the answers it depends on.
            return found == m_answers.end() ? json("{}") : json(found->second.toUtf8());
        });
    }

    void settle()
    {
        QApplication::processEvents();
        QApplication::processEvents();
    }

    // en-US loaded with its subtitle edited.
    void loadAndEdit()
    {
        // The load has to finish before the edit, since a language that isn't loaded takes no
        // edits.
        await(loading(m_store.loadLocale("en-US")));
        m_store.edit("en-US", "subtitle", "New");
        ASSERT_EQ(m_store.changedCount(), 1);
    }

    // Turns a Completion into a task that await() can run. The parameter is taken by value so that
    // the coroutine's frame keeps its own copy while suspended, even when the caller passed a
    // temporary.
    static QCoro::Task<> loading(Completion<> done) { co_await done; }

    // Declared before m_root, whose initializer calls m_engine.caller(); members are initialized
    // in the order they are declared.
    RecordingEngine m_engine;
    std::unique_ptr<AppState> m_root = makeStandInRoot(m_engine.caller());
    std::map<QString, QString> m_answers;
    std::set<QString> m_failing;
    // Last of the members, so it is destroyed first, while the state whose requests it points to
    // still exists.
    ListingEditorStore m_store;
};

TEST_F(ListingEditorStoreTest, StartsWithItsDefaultsAndRestoresOnlyItsOwnAppsDraft)
{
    // A separate store, because the fixture's own already has an app and a wider grid and would
    // not show the defaults.
    ListingEditorStore fresh;
    EXPECT_EQ(fresh.locales(), QStringList{"en-US"});
    EXPECT_EQ(fresh.columns(), (QStringList{"subtitle", "keywords", "promotional_text"}));
    EXPECT_TRUE(fresh.grid().rows.empty());
    EXPECT_FALSE(fresh.batch());

    // Declared ahead of the environment override and the workspace, so the directory outlives both
    // of them.
    TempDir dir;
    ScopedEnv config{"XDG_CONFIG_HOME", dir.file("config").toUtf8()};
    const AppWorkspace workspace(appID, dir.file("data"), QStringLiteral("app.test.workspace"));
    // Restoring takes this draft apart. App "7" goes from the app ids along with its row. In the
    // row for "42", " Old \n" trims to "Old", which equals the current subtitle and is dropped,
    // while "run" has no current value to match and stays.
    ListingEditorStore::Draft saved{{"42", "7"}, {"en-US", "de-DE"}, {"keywords"},
        BulkEdit::Grid({"subtitle", "keywords"},
                       {{"42", "Pulse", "en-US", {{"subtitle", "Old"}}, {{"subtitle", " Old \n"}, {"keywords", "run"}}},
                        {"7", "Other", "en-US", {}, {{"subtitle", "Theirs"}}}})};
    workspace.saveDraft(saved, ListingEditorStore::draftKey);

    // Configuring without a workspace leaves the store open to a later one. The first real
    // workspace then binds it for good, as the second one further down shows.
    fresh.configure(std::nullopt);
    EXPECT_FALSE(fresh.isBound());
    fresh.configure(workspace);
    EXPECT_EQ(fresh.appIDs(), std::set<QString>{"42"});
    EXPECT_EQ(fresh.locales(), (QStringList{"en-US", "de-DE"}));
    ASSERT_EQ(fresh.grid().rows.size(), 1u) << "another app's rows are dropped";
    EXPECT_EQ(fresh.grid().rows[0].edits, (BulkEdit::Values{{"keywords", "run"}}))
        << "an edit equal to the current value once trimmed is dropped";
    EXPECT_EQ(workspace.loadDraft<ListingEditorStore::Draft>(ListingEditorStore::draftKey), saved)
        << "restoring writes nothing";

    // The reason is not part of the draft, so changing it leaves the saved copy equal to the
    // original, dropped rows included. The column change after it is what first writes.
    fresh.setReason("why");
    EXPECT_EQ(workspace.loadDraft<ListingEditorStore::Draft>(ListingEditorStore::draftKey), saved);
    fresh.setColumns({"name"});
    // The draft is read back with no turn of the event loop in between, so setColumns() has to
    // save before it returns.
    EXPECT_EQ(workspace.loadDraft<ListingEditorStore::Draft>(ListingEditorStore::draftKey)->columns, QStringList{"name"});

    const AppWorkspace other(7, dir.file("data"), QStringLiteral("app.test.workspace"));
    fresh.configure(other);
    fresh.setColumns({"keywords"});
    EXPECT_FALSE(other.loadDraft<ListingEditorStore::Draft>(ListingEditorStore::draftKey))
        << "a bound store never moves to another workspace";
    EXPECT_EQ(workspace.loadDraft<ListingEditorStore::Draft>(ListingEditorStore::draftKey)->columns,
              QStringList{"keywords"});
}

// The account's listing is asked first, and the public page is used where that fails. Success from
// the second source counts as a load without an error; an error is reported when neither has text
// for the language.
TEST_F(ListingEditorStoreTest, LoadsALanguageFromTheAccountElseThePublicPage)
{
    script({{"get_my_listing", myListing}});
    await(loading(m_store.loadLocale("en-US")));
    EXPECT_EQ(m_store.grid().rows.at(0).current.at("subtitle"), "Old");
    EXPECT_TRUE(m_store.loaded().contains("en-US"));
    EXPECT_EQ(m_store.languages(), (QStringList{"de-DE", "en-US"}));
    // Clearing empties the record of calls but keeps the scripted answers, so an empty record
    // afterwards means that nothing new was sent.
    m_engine.clear();
    await(loading(m_store.loadLocale("en-US")));
    EXPECT_TRUE(m_engine.sent().empty()) << "a loaded language is not fetched again";

    m_failing = {"get_my_listing"};
    // The keywords are in this answer to show that they are not taken from a public page: the row
    // ends up with two current values, name and subtitle, not three.
    m_answers["list_localizations"] = R"({"locales": [{"locale": "de-DE", "name": "Deutsch", "status": "public_localized",
        "fields": {"name": "Pulse DE", "subtitle": "Schritte", "keywords": "ignored"}}]})";
    await(loading(m_store.selectLocale("de-DE")));
    EXPECT_EQ(m_store.locale(), "de-DE");
    EXPECT_EQ(m_store.row()->current, (BulkEdit::Values{{"name", "Pulse DE"}, {"subtitle", "Schritte"}}));
    EXPECT_TRUE(m_store.publicLocales().contains("de-DE"));
    EXPECT_TRUE(m_store.missingCoverage());
    EXPECT_FALSE(m_store.error());
    EXPECT_EQ(m_store.languageName("de-DE"), "Deutsch");

    // Here the second source answers, but has no entry for French. The message joins the
    // language's name, the first source's failure and a sentence saying that no text was found.
    m_answers["list_localizations"] = R"({"locales": []})";
    await(loading(m_store.selectLocale("fr-FR")));
    ASSERT_TRUE(m_store.error());
    EXPECT_EQ(m_store.error()->text, "Couldn't load French (France). get_my_listing failed "
                                     "No listing text is available for this language.");
    EXPECT_FALSE(m_store.loaded().contains("fr-FR"));
    m_store.edit("fr-FR", "subtitle", "Typed");
    EXPECT_EQ(m_store.changedCount(), 0) << "a language not loaded takes no edits";
}

TEST_F(ListingEditorStoreTest, AFirstVisitEditsThePrimaryLanguage)
{
    script({{"get_my_listing", R"({"app": {"primary_locale": "de-DE"}})"}});
    await(m_store.adoptPrimaryLocale());
    // The request carries the app alone, without a locale, because the language is what the answer
    // is meant to supply.
    EXPECT_EQ(m_engine.sent().at(0).arguments, json(R"({"app_id": "42"})"));
    EXPECT_EQ(m_store.locales(), QStringList{"de-DE"});
    EXPECT_EQ(m_store.locale(), "de-DE");

    await(loading(m_store.loadLocale("de-DE")));
    m_engine.clear();
    // A different primary language is scripted so that a second adoption would show. The draft has
    // its language by now, so the call returns before asking the engine.
    m_answers["get_my_listing"] = R"({"app": {"primary_locale": "fr-FR"}})";
    await(m_store.adoptPrimaryLocale());
    EXPECT_TRUE(m_engine.sent().empty()) << "a draft with languages keeps them";
    EXPECT_EQ(m_store.locale(), "de-DE");
}

TEST_F(ListingEditorStoreTest, ALoadClearsOnlyLoadFailures)
{
    script({{"get_my_listing", myListing}});
    loadAndEdit();
    // Matches the batch's summary, so apply() goes straight to the apply step and does not stage
    // the edits again.
    m_store.setReason("Spring");
    m_answers["propose_bulk_listing_change"] = pendingBatch;
    await(m_store.propose(m_store.reason()));
    // Both calls fail in turn: the apply, then the re-read of the batch that follows a failed
    // step. The error shown is from the later of the two.
    m_failing = {"apply_change_batch", "get_change_batch"};
    await(m_store.apply());
    ASSERT_TRUE(m_store.error());
    EXPECT_EQ(m_store.error()->text, "get_change_batch failed") << "the re-read's failure replaces the step's";

    await(loading(m_store.selectLocale("de-DE")));
    EXPECT_TRUE(m_store.loaded().contains("de-DE"));
    ASSERT_TRUE(m_store.error()) << "loading a language keeps the apply failure";
    EXPECT_EQ(m_store.error()->text, "get_change_batch failed");

    // With both sources failing, each language in the refresh fails. The languages load in order,
    // en-US and then de-DE, so the message left at the end is the German one.
    m_failing = {"get_my_listing", "list_localizations"};
    await(loading(m_store.refresh()));
    EXPECT_TRUE(m_store.error()->text.startsWith("Couldn't load German (Germany).")) << "the last failure stands";
    m_failing = {};
    // The load failure covered the step's failure without erasing it, so the earlier text shows
    // again once the languages load.
    await(loading(m_store.refresh()));
    ASSERT_TRUE(m_store.error()) << "a successful load clears its own failure, not the apply's";
    EXPECT_EQ(m_store.error()->text, "get_change_batch failed");
}

TEST_F(ListingEditorStoreTest, ProposesReviewsAndAppliesTheReviewedBatch)
{
    script({{"get_my_listing", myListing}, {"propose_bulk_listing_change", pendingBatch}});
    loadAndEdit();
    await(m_store.propose("   "));
    // The summary goes out exactly as typed, blanks included. Trimming matters later, when apply()
    // compares the reason with the batch's summary.
    EXPECT_EQ(m_engine.sent().back().arguments,
              json(R"({"items": [{"app_id": "42", "locale": "en-US", "fields": {"subtitle": "New"}}], "summary": "   "})"));
    EXPECT_TRUE(m_store.reviewing());
    EXPECT_FALSE(m_store.running());

    m_store.setReason(" Spring \n");
    m_answers["apply_change_batch"] = R"({"batch": {"id": "b1", "status": "applied", "summary": "Spring",
        "changes": [{"id": "c1", "status": "applied", "app_id": "42", "locale": "en-US",
                     "rows": [{"field": "subtitle", "before": "Old", "after": "New"}]}]}})";
    m_answers["list_change_batches"] = R"({"batches": [{"id": "b1", "status": "applied"}]})";
    bool changedListing = false;
    // Connected before apply() starts, so a signal sent at any moment of the step is caught.
    QObject::connect(&m_store, &ListingEditorStore::listingChanged, [&] { changedListing = true; });
    m_engine.clear();
    await(m_store.apply());
    ASSERT_EQ(m_engine.tools(), (QStringList{"apply_change_batch", "list_change_batches"}))
        << "a reason equal to the summary once trimmed applies at once";
    const JSONValue &sent = m_engine.sent()[0].arguments;
    // Two ids travel with an apply: change_batch_id names the reviewed batch, and batch_id names
    // this run of it. The run's id starts with "bulk-", the batch's id and a dash; the rest is
    // left unchecked. Cancelling refers to the run's id.
    EXPECT_EQ(sent["change_batch_id"], json(R"("b1")"));
    EXPECT_EQ(sent["expected_revisions"], json(R"({"c1": "r1"})"));
    EXPECT_TRUE(sent["batch_id"].string()->startsWith("bulk-b1-"));
    EXPECT_EQ(m_store.batch()->status, "applied");
    EXPECT_EQ(m_store.grid().rows[0].current.at("subtitle"), "New");
    EXPECT_TRUE(m_store.grid().rows[0].edits.empty()) << "the applied text is the current value now";
    EXPECT_EQ(m_store.changedCount(), 0);
    EXPECT_FALSE(m_store.running());
    EXPECT_FALSE(m_store.progress());
    EXPECT_FALSE(m_store.runID());
    EXPECT_EQ(m_store.recent().size(), 1u);
    EXPECT_TRUE(changedListing);
}

TEST_F(ListingEditorStoreTest, AChangedReasonStagesAgainThenAppliesTheNewBatch)
{
    script({{"get_my_listing", myListing}, {"propose_bulk_listing_change", pendingBatch}});
    loadAndEdit();
    await(m_store.propose(""));
    m_store.setReason("Summer");
    // The new batch has ids and a revision of its own, so the arguments of the apply call show
    // which batch was written: b2 with {"c9": "r9"}, not b1 with {"c1": "r1"}.
    m_answers["propose_bulk_listing_change"] = R"({"batch": {"id": "b2", "status": "pending", "summary": "Summer",
        "changes": [{"id": "c9", "status": "pending", "revision": "r9", "app_id": "42", "locale": "en-US"}]}})";
    m_answers["apply_change_batch"] = R"({"batch": {"id": "b2", "status": "applied", "summary": "Summer"}})";
    m_engine.clear();
    await(m_store.apply());
    // The old batch is discarded before the new one is proposed, so the two are not pending
    // together.
    ASSERT_EQ(m_engine.tools(), (QStringList{"discard_change_batch", "propose_bulk_listing_change",
                                             "apply_change_batch", "list_change_batches"}))
        << "the edits go again under the new reason, and that batch is applied";
    EXPECT_EQ(m_engine.sent()[0].arguments["change_batch_id"], json(R"("b1")"));
    EXPECT_EQ(m_engine.sent()[1].arguments["summary"], json(R"("Summer")"));
    EXPECT_EQ(m_engine.sent()[2].arguments["change_batch_id"], json(R"("b2")"));
    EXPECT_EQ(m_engine.sent()[2].arguments["expected_revisions"], json(R"({"c9": "r9"})"));
    EXPECT_FALSE(m_store.reviewing());
    EXPECT_EQ(m_store.batch()->status, "applied");
    EXPECT_FALSE(m_store.running());
}

TEST_F(ListingEditorStoreTest, AFailedReplanForgetsTheBatchAndClosesTheReview)
{
    script({{"get_my_listing", myListing}, {"propose_bulk_listing_change", pendingBatch}});
    loadAndEdit();
    // Staging again has two calls that can fail, and each round breaks one of them. Both have to
    // end the same way, with no batch left and nothing applied.
    for (const char *failing : {"discard_change_batch", "propose_bulk_listing_change"}) {
        // The proposal that sets up the round must succeed, so the failure from the round before
        // is lifted first.
        m_failing = {};
        await(m_store.propose(""));
        ASSERT_TRUE(m_store.reviewing());
        m_store.setReason("Summer");
        m_failing = {failing};
        m_engine.clear();
        await(m_store.apply());
        EXPECT_FALSE(m_store.batch()) << failing << ": the review ends without a batch";
        EXPECT_FALSE(m_store.reviewing()) << failing;
        EXPECT_EQ(m_store.error()->text, QString(failing) + " failed");
        EXPECT_FALSE(m_store.running()) << failing;
        EXPECT_FALSE(m_engine.tools().contains("apply_change_batch")) << failing << ": nothing is applied";
        m_store.setReason("");
    }

    m_failing = {};
    await(m_store.propose(""));
    // The same call fails here as in the first round, but as a discard asked for directly. No new
    // batch was to replace this one, so it stays pending while the review closes.
    m_failing = {"discard_change_batch"};
    await(m_store.discard());
    EXPECT_EQ(m_store.batch()->status, "pending") << "a failed discard of its own keeps the batch";
    EXPECT_FALSE(m_store.reviewing());
}

TEST_F(ListingEditorStoreTest, AFailedStepRereadsTheBatchAndFoldsInWhatWasWritten)
{
    script({{"get_my_listing", myListing}, {"propose_bulk_listing_change", pendingBatch}});
    loadAndEdit();
    m_store.setReason("Spring");
    await(m_store.propose("Spring"));
    m_store.edit("en-US", "keywords", "typed later");
    m_failing = {"apply_change_batch"};
    // One child has mixed results. The subtitle was applied, so "New" becomes the current value
    // and its edit goes. The keywords failed, so "run" is not taken as current and "typed later"
    // remains an edit. The second child has no locale and so matches no row.
    m_answers["get_change_batch"] = R"({"batch": {"id": "b1", "status": "partial",
        "changes": [{"id": "c1", "status": "partial", "app_id": "42", "locale": "en-US",
                     "rows": [{"field": "subtitle", "before": "Old", "after": "New"},
                              {"field": "keywords", "before": "", "after": "run"}],
                     "result": {"fields": {"subtitle": {"status": "applied"},
                                           "keywords": {"status": "failed", "error": "Timed out"}}}},
                    {"id": "c2", "status": "applied", "app_id": "42",
                     "rows": [{"field": "name", "after": "Nowhere"}]}]}})";
    await(m_store.apply());
    EXPECT_EQ(m_store.error()->text, "apply_change_batch failed");
    EXPECT_EQ(m_store.batch()->status, "partial");
    const BulkEdit::Row &row = m_store.grid().rows[0];
    EXPECT_EQ(row.current.at("subtitle"), "New");
    EXPECT_EQ(row.edits, (BulkEdit::Values{{"keywords", "typed later"}})) << "a later edit is kept";
    EXPECT_NE(row.value("name"), "Nowhere") << "a child without a locale changes nothing";
    EXPECT_FALSE(m_store.running());
    EXPECT_FALSE(m_store.progress());
    // The record still holds the load and the proposal, so just the last three calls are compared:
    // the failed step, the re-read, then the list of recent batches.
    EXPECT_EQ(m_engine.tools().mid(m_engine.tools().size() - 3),
              (QStringList{"apply_change_batch", "get_change_batch", "list_change_batches"}));

    m_failing = {};
    // For a reverted change the row's "before" is what is live again, so the current subtitle goes
    // from "New" back to "Old".
    m_answers["undo_change_batch"] = R"({"batch": {"id": "b1", "status": "reverted",
        "changes": [{"id": "c1", "status": "reverted", "app_id": "42", "locale": "en-US",
                     "rows": [{"field": "subtitle", "before": "Old", "after": "New"}]}]}})";
    await(m_store.undo());
    EXPECT_EQ(m_store.grid().rows[0].current.at("subtitle"), "Old");
    // Second from the end, because one more call follows the undo.
    EXPECT_EQ(m_engine.sent()[m_engine.sent().size() - 2].tool, "undo_change_batch");
}

TEST_F(ListingEditorStoreTest, CancellingNamesTheRunningStepOnly)
{
    script({{"propose_bulk_listing_change", pendingBatch}});
    m_store.cancel();
    EXPECT_TRUE(m_engine.sent().empty()) << "no step runs";
    // Has neither an app nor requests. Its steps must finish with an error, since an await on a
    // step that waited for an engine would not return.
    ListingEditorStore noEngine;
    await(noEngine.propose("x"));
    EXPECT_EQ(noEngine.error()->text, "The Orvane engine isn't running.");
    await(noEngine.apply());
    EXPECT_EQ(noEngine.error()->text, "The Orvane engine isn't running.");
}

} // namespace

namespace {

// Stores over states whose engine is a test's own.
class ListingEditorStoreSteps : public StateTest {};
class ListingEditorStoreLoads : public StateTest {};

// A step that the engine holds until the test answers it, reporting progress meanwhile.
TEST_F(ListingEditorStoreSteps, ProgressAndCancelNameTheRunningStep)
{
    std::vector<std::pair<QString, JSONValue>> sent;
    Completion<JSONValue> answerApply;
    // The record is captured by reference for the test to read, the Completion by value. Copies of
    // a Completion share one outcome, so resolving the test's copy wakes the coroutine waiting on
    // another.
    EngineCaller engine = [&sent, answerApply](EngineCall call) -> QCoro::Task<JSONValue> {
        sent.emplace_back(call.tool, JSONValue(call.arguments));
        if (call.tool == QStringLiteral("apply_change_batch")) {
            call.progress(1, 2, QStringLiteral("Applying Pulse (en-US): 1 of 2 done"));
            // Copied into the coroutine's frame before suspending: captures live in the lambda
            // object, not in the frame, and are const in a lambda that isn't mutable.
            Completion<JSONValue> held = answerApply;
            co_return co_await held;
        }
        co_return json(call.tool == QStringLiteral("propose_bulk_listing_change") ? pendingBatch : "{}");
    };
    const std::unique_ptr<AppState> root = makeStandInRoot(engine);
    ListingEditorStore store;
    store.setApp(SavedApp{appID, QStringLiteral("Pulse")});
    store.setRequests(&root->requests());
    await(store.propose(""));
    store.setReason("Spring");

    // Not awaited, because the engine holds the answer until the test resolves it further down.
    store.apply();
    ASSERT_TRUE(store.running());
    EXPECT_EQ(*store.running(), "apply_change_batch");
    // The engine has already reported 1 of 2 by now, but reports arrive through the event loop.
    // Until it turns, the store shows the progress it set itself.
    EXPECT_EQ(store.progress()->note, "Applying\u2026");
    EXPECT_EQ(store.progress()->total, 1);
    EXPECT_TRUE(waitUntil([&] { return store.progress()->done == 1; }));
    EXPECT_EQ(*store.progress(), (ListingEditorStore::Progress{1, 2, "Applying Pulse (en-US): 1 of 2 done"}));

    store.cancel();
    store.cancel();
    // The four calls are the proposal, the apply and the two cancels, so index 1 below is the
    // apply whose run id the cancels must repeat.
    EXPECT_TRUE(waitUntil([&] { return sent.size() == 4; }));
    const QString stepID = *sent[1].second["batch_id"].string();
    EXPECT_EQ(store.runID(), stepID);
    EXPECT_EQ(sent[2].first, "cancel_batch");
    EXPECT_EQ(sent[2].second, JSONValue(JSONValue::Object{{"batch_id", JSONValue(stepID)}}));
    EXPECT_EQ(sent[3].second, sent[2].second) << "each press asks again for the same step";
    EXPECT_TRUE(store.running()) << "the step ends when the engine answers it";

    answerApply.resolve(json(R"({"batch": {"id": "b1", "status": "cancelled", "changes": [
        {"id": "c1", "status": "pending", "app_id": "42", "locale": "en-US"}]}})"));
    EXPECT_TRUE(waitUntil([&] { return !store.running(); }));
    EXPECT_EQ(store.batch()->status, "cancelled");
    EXPECT_TRUE(store.batch()->canRetry()) << "the children it never reached can still be written";
    EXPECT_FALSE(store.progress());
    EXPECT_FALSE(store.runID());
}

// One step at a time: a retry, undo, discard or new proposal pressed while a step runs sends
// nothing, and the step's late progress after its answer changes nothing.
TEST_F(ListingEditorStoreSteps, AStepRunsAloneAndItsLateProgressIsDropped)
{
    QStringList sent;
    Completion<JSONValue> answerApply;
    // Keeps the step's progress callback beyond the call, so that the test can report through it
    // after the answer.
    EngineCall::Progress report;
    EngineCaller engine = [&sent, &report, answerApply](EngineCall call) -> QCoro::Task<JSONValue> {
        sent.append(call.tool);
        if (call.tool == QStringLiteral("apply_change_batch")) {
            report = call.progress;
            Completion<JSONValue> held = answerApply;
            co_return co_await held;
        }
        co_return json(call.tool == QStringLiteral("propose_bulk_listing_change") ? pendingBatch : "{}");
    };
    const std::unique_ptr<AppState> root = makeStandInRoot(engine);
    ListingEditorStore store;
    store.setApp(SavedApp{appID, QStringLiteral("Pulse")});
    store.setRequests(&root->requests());
    await(store.propose(""));
    store.setReason("Spring");
    store.apply();
    ASSERT_EQ(sent.size(), 2);
    // These awaits return although the apply is still held, so a step refused for this reason ends
    // at once and is not queued behind the running one.
    await(store.retry());
    await(store.undo());
    await(store.discard());
    await(store.propose(""));
    EXPECT_EQ(sent, (QStringList{"propose_bulk_listing_change", "apply_change_batch"}));
    EXPECT_EQ(*store.running(), "apply_change_batch");

    answerApply.resolve(json(R"({"batch": {"id": "b1", "status": "applied", "changes": []}})"));
    // Waits for the batch and not for running() to clear, so that the late report goes out as soon
    // as the answer is known to have been taken.
    ASSERT_TRUE(waitUntil([&] { return store.batch() && store.batch()->status == "applied"; }));
    ASSERT_TRUE(report);
    report(1, 2, QStringLiteral("late"));
    EXPECT_TRUE(waitUntil([&] { return !store.running(); }));
    // One more turn of the event loop gives a queued report the chance to arrive before the
    // checks.
    QCoreApplication::processEvents();
    EXPECT_FALSE(store.progress());
    EXPECT_FALSE(store.error());
}

} // namespace

namespace {

// An engine whose "get_my_listing" answers wait until the test releases them, per language.
struct HeldListings {
    // Pairs of tool and locale in the order sent, with an empty locale for a call that has none.
    std::vector<std::pair<QString, QString>> sent;
    // An entry is created by whichever side asks for it first, the engine call or answer(). A
    // resolved entry stays resolved, so tests clear the map before loading a language a second
    // time; otherwise that load would be answered at once with the old text.
    std::map<QString, Completion<JSONValue>> held;

    EngineCaller caller()
    {
        // The lambda keeps a pointer to this object, so a test declares the object ahead of the
        // state and the store that call through it.
        return [this](EngineCall call) -> QCoro::Task<JSONValue> {
            const QString locale = call.arguments.contains("locale") ? *JSONValue(call.arguments)["locale"].string() : QString();
            sent.emplace_back(call.tool, locale);
            if (call.tool != QStringLiteral("get_my_listing"))
                co_return json("{}");
            Completion<JSONValue> answer = held[locale];
            co_return co_await answer;
        };
    }
    void answer(const QString &locale, const QString &subtitle)
    {
        held[locale].resolve(json(QStringLiteral(R"({"app_infos": [{"state": "PREPARE_FOR_SUBMISSION",
            "fields": {"subtitle": {"value": "%1"}}}]})").arg(subtitle).toUtf8()));
    }
    int count(const QString &locale) const
    {
        // Counts from the start of the test, not since the last clear of `held`: a first load and
        // a refresh of the same language give 2.
        return int(std::count(sent.begin(), sent.end(), std::pair<QString, QString>("get_my_listing", locale)));
    }
};

TEST_F(ListingEditorStoreLoads, LanguagesLoadSideBySideAndARefreshOutlivesAPick)
{
    HeldListings engine;
    const std::unique_ptr<AppState> root = makeStandInRoot(engine.caller());
    ListingEditorStore store;
    store.setApp(SavedApp{appID, QStringLiteral("Pulse")});
    store.setRequests(&root->requests());
    store.setLocales({"en-US", "de-DE"});

    Completion<> english = store.loadLocale("en-US");
    // Asks for a forced load while the first is still open. It joins that one instead of sending a
    // second call, and both completions finish on the same answer.
    Completion<> again = store.loadLocale("en-US", true);
    Completion<> german = store.selectLocale("de-DE");
    EXPECT_EQ(engine.count("en-US"), 1) << "one load of a language at a time";
    EXPECT_EQ(engine.count("de-DE"), 1) << "picking a language while another loads asks for it at once";
    EXPECT_TRUE(store.loading());

    engine.answer("de-DE", "Schritte");
    EXPECT_TRUE(waitUntil([&] { return german.isDone(); }));
    EXPECT_TRUE(store.loaded().contains("de-DE"));
    EXPECT_TRUE(store.loading()) << "en-US is still on its way";
    engine.answer("en-US", "Steps");
    EXPECT_TRUE(waitUntil([&] { return english.isDone() && again.isDone(); }));
    EXPECT_TRUE(store.loaded().contains("en-US")) << "the earlier language's answer is not dropped";
    EXPECT_FALSE(store.loading());
    EXPECT_EQ(store.grid().rows.size(), 2u);

    // "Refresh" goes through every language, one after another; a pick meanwhile ends nothing.
    engine.held.clear();
    Completion<> refreshed = store.refresh();
    EXPECT_EQ(engine.count("en-US"), 2);
    EXPECT_EQ(engine.count("de-DE"), 1) << "one language after another";
    // The pick's own completion is ignored, since the test follows the refresh. French is answered
    // before English, so the pick finishes in the middle of the refresh.
    store.selectLocale("fr-FR");
    EXPECT_EQ(engine.count("fr-FR"), 1);
    engine.answer("fr-FR", "Pas");
    engine.answer("en-US", "Steps and runs");
    // German is asked for after the English answer has been taken in, which needs turns of the
    // event loop, hence the wait before it is answered.
    EXPECT_TRUE(waitUntil([&] { return engine.count("de-DE") == 2; })) << "the refresh goes on after the pick";
    engine.answer("de-DE", "Schritte und Läufe");
    EXPECT_TRUE(waitUntil([&] { return refreshed.isDone(); }));
    EXPECT_FALSE(store.loading());
    // Keyed by language so that the comparison does not depend on the order of the rows.
    std::map<QString, QString> subtitles;
    for (const BulkEdit::Row &row : store.grid().rows)
        subtitles[row.locale] = row.current.at("subtitle");
    EXPECT_EQ(subtitles, (std::map<QString, QString>{{"de-DE", "Schritte und Läufe"}, {"en-US", "Steps and runs"},
                                                      {"fr-FR", "Pas"}}));
}

// Moving to another app drops the loads for the one before unheard, and nothing waits on them.
TEST_F(ListingEditorStoreLoads, MovingToAnotherAppDropsItsLoads)
{
    HeldListings engine;
    const std::unique_ptr<AppState> root = makeStandInRoot(engine.caller());
    ListingEditorStore store;
    store.setApp(SavedApp{appID, QStringLiteral("Pulse")});
    store.setRequests(&root->requests());
    Completion<> english = store.loadLocale("en-US");
    EXPECT_TRUE(store.isLoading("en-US"));

    store.setApp(SavedApp{7, QStringLiteral("Other")});
    EXPECT_FALSE(store.loading());
    // The completion ends before the engine has answered, so a caller waiting on the abandoned
    // load is released by the change of app itself.
    EXPECT_TRUE(waitUntil([&] { return english.isDone(); }));
    engine.answer("en-US", "Steps");
    // Lets the late answer travel all the way to the store first; without these turns the check
    // below would pass before it had arrived.
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_FALSE(store.loaded().contains("en-US")) << "the other app's answer is not taken";

    // The same language for the new app is a load of its own.
    engine.held.clear();
    Completion<> again = store.loadLocale("en-US");
    // The count covers both apps: one call for the abandoned load and one for the new app.
    EXPECT_EQ(engine.count("en-US"), 2);
    engine.answer("en-US", "Theirs");
    EXPECT_TRUE(waitUntil([&] { return again.isDone(); }));
    EXPECT_TRUE(store.loaded().contains("en-US"));
}

} // namespace
