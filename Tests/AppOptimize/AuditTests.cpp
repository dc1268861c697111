/*
 * Checks how an audit answer becomes suggestions, how the user's decisions on them become a
 * checked draft, and how that draft becomes a staged proposal. The first tests call the static
 * functions of AuditModel and the SavedAuditDraft coding with plain values. The Audit tests run a
 * PortfolioAuditStore over a HeldEngine, where each call waits for its answer and is addressed by
 * its position in the order of calls. A run sends lint_listing and then suggest_metadata; a
 * decision starts a debounced check of the draft, and staging, possible only after that check,
 * sends propose_listing_change. The last test runs the same audit over the real engine.
 */
#include "OptimizeFixture.h"

#include "Optimize/AuditModel.h"
#include "Storage/UserDefaults.h"

#include <QClipboard>
#include <QGuiApplication>

using namespace Orvane;
using namespace Orvane::Testing;
using Decision = AuditSuggestion::Decision;

namespace {

// The field serves as the id as well, so two suggestions made here for one field would share an
// id. The text before, the reason and the evidence stay empty.
AuditSuggestion suggestionFor(const QString &field, const QString &after, Decision decision)
{
    return {field, field, QString(), QString(), {}, after, decision};
}

} // namespace

TEST(AuditModel, ASuggestionIsBuiltFromTheFirstCandidateOnly)
{
    // The subtitle is the text a candidate is compared with. The title is a number, so the context
    // holds a value that isn't text too.
    const JSONValue context = json(R"({"fields": {"subtitle": "Steps and runs", "title": 5}})");
    const struct {
        const char *name;
        const char *recommendation;
        // No value means that no suggestion may come out. An empty string is different: the
        // suggestion exists, but nothing was given as its reason. In the first case the message,
        // the purpose and the uncertainty are joined with spaces.
        std::optional<QString> why;
        // In the first case, two listing entries and four volume entries give five lines. The
        // empty listing falls back to "Competitor", a null volume is stated as missing, a volume
        // without a band is called an "estimate", and the last entry, with neither term nor
        // volume, gives no line.
        QStringList evidence;
    } cases[] = {
        {"reasons and evidence in order",
         R"({"finding": {"message": "Rivals say calories."},
             "candidates": [{"field": "subtitle", "text": "Steps and calories", "purpose": "Adds a word.", "uncertainty": "Untested.",
                             "evidence": [{"name": "Stride", "title": "Stride", "subtitle": "Calories"}, {}],
                             "term_volume": [{"term": "fitness", "volume": null},
                                             {"term": "fitness", "volume": {"band": "high", "confidence": "medium"}},
                                             {"term": "steps", "volume": {"explanation": "From searches."}}, {"volume": null}]}]})",
         QString("Rivals say calories. Adds a word. Untested."),
         {"Stride listing text: Stride · Calories", "Competitor listing text: ",
          "fitness: no search-volume estimate available",
          "fitness: high search-volume estimate, medium confidence; no monthly count",
          "steps: estimate search-volume estimate — From searches.; no monthly count"}},
        {"a finding without a message", R"({"finding": {}, "candidates": [{"field": "subtitle", "text": "S"}]})", QString(), {}},
        {"no finding", R"({"candidates": [{"field": "subtitle", "text": "S"}]})", std::nullopt, {}},
        {"a first candidate without text, a later one with",
         R"({"finding": {}, "candidates": [{"field": "subtitle"}, {"field": "subtitle", "text": "S"}]})", std::nullopt, {}},
        {"no candidates", R"({"finding": {}, "candidates": []})", std::nullopt, {}},
    };
    for (const auto &c : cases) {
        const std::optional<AuditSuggestion> made = AuditModel::suggestion(json(c.recommendation), context);
        // Asserted, because *c.why below would be undefined for a suggestion made where none is
        // expected.
        ASSERT_EQ(made.has_value(), c.why.has_value()) << c.name;
        if (!made)
            continue;
        EXPECT_EQ(made->why, *c.why) << c.name;
        EXPECT_EQ(made->evidence, c.evidence) << c.name;
        // Taken from the context under the candidate's field, not from the recommendation, which
        // has no such text.
        EXPECT_EQ(made->before, "Steps and runs") << c.name;
        EXPECT_EQ(made->decision, Decision::Pending) << c.name;
    }
}

TEST(AuditModel, TheNotesOfARunSayWhatItDidNotAssess)
{
    const AuditModel::Reading connected = AuditModel::read(json(researchAnswer), "en-GB", "Health score uses a heuristic.", false);
    // The order is part of the result: the answer's own note, the health sentence passed in, then
    // the fixed notes. The private keyword note is absent because the last argument is false.
    EXPECT_EQ(connected.notes, (QStringList{"Two competitor listings were read.", "Health score uses a heuristic.",
                                            AuditModel::rankingsNote, AuditModel::noVolumeNote}));
    // The locale named in the answer wins over the "en-GB" passed in; the bare answer below names
    // none and falls back to it.
    EXPECT_EQ(connected.listingLocale, "en-US");
    EXPECT_EQ(connected.source, "app_store_connect");

    // Neither a context nor candidates: the private keyword, no volume and no competitors.
    const AuditModel::Reading bare = AuditModel::read(json(R"({"recommendations": "none"})"), "en-GB", "Health.", true);
    // Recommendations that are a string instead of a list count as none, and the reading goes on.
    // The private keyword note comes first here, since the last argument is true.
    EXPECT_EQ(bare.notes, (QStringList{AuditModel::privateKeywordNote, "Health.", AuditModel::rankingsNote,
                                       AuditModel::noVolumeNote, AuditModel::noCompetitorsNote}));
    EXPECT_EQ(bare.listingLocale, "en-GB");
    EXPECT_FALSE(bare.listingFields.has_value());

    const AuditModel::Reading volume = AuditModel::read(
        json(R"({"recommendations": [{"candidates": [{"term_volume": [{"term": "a", "volume": {"band": "low"}}]}]}]})"), "en-US", "H.", false);
    // One term with a band is enough to drop the note about missing volumes.
    EXPECT_FALSE(volume.notes.contains(AuditModel::noVolumeNote));
}

TEST(AuditModel, TwoSuggestionsForOneFieldKeepIdentitiesOfTheirOwn)
{
    const AuditModel::Reading reading = AuditModel::read(json(R"({"recommendations": [
        {"finding": {}, "candidates": [{"field": "keywords", "text": "a,b"}]},
        {"finding": {}, "candidates": [{"field": "keywords", "text": "a"}]}]})"), "en-US", "H.", false);
    ASSERT_EQ(reading.suggestions.size(), 2);
    EXPECT_EQ(reading.suggestions[0].id, "keywords");
    // Only the id gets the suffix, to tell the two rows apart. The field stays "keywords", since
    // that is the name the listing knows.
    EXPECT_EQ(reading.suggestions[1].id, "keywords#2");
    EXPECT_EQ(reading.suggestions[1].field, "keywords");
}

TEST(AuditModel, TheCheckedDraftIsWhatStagingLeavesAndClashesAreRefused)
{
    // The keywords are a number here and whats_new is text, and neither appears in the draft
    // expected below.
    const std::optional<JSONValue> listing = json(R"({"title": "Pulse", "subtitle": "Steps", "keywords": 4, "whats_new": "x"})");
    const QList<AuditSuggestion> list{suggestionFor("name", "Pulse Run", Decision::Accepted),
                                      suggestionFor("subtitle", "Steps and runs", Decision::Rejected),
                                      suggestionFor("keywords", "run,steps", Decision::Pending)};
    // The accepted name replaces the title, while the rejected subtitle leaves "Steps" in place.
    // The pending keywords add nothing, although they have a text.
    EXPECT_EQ(AuditModel::checkedDraft(listing, list), (std::map<QString, QString>{{"title", "Pulse Run"}, {"subtitle", "Steps"}}))
        << "only accepted text overlays the listing, the name under the check's key";
    // The same change goes by "title" in the check and by "name" in staging, so the two maps can't
    // be swapped.
    EXPECT_EQ(AuditModel::staging(list).fields, (std::map<QString, QString>{{"name", "Pulse Run"}}));
    EXPECT_FALSE(AuditModel::staging(list).clash);

    // "title" and "name" both mean the app's name. With both accepted the fields come back empty,
    // so neither text wins, and the clash says which two collide.
    const AuditModel::Staging clash = AuditModel::staging(
        {suggestionFor("title", "Pulse Run", Decision::Accepted), suggestionFor("name", "Pulse Go", Decision::Accepted)});
    EXPECT_TRUE(clash.fields.empty());
    ASSERT_TRUE(clash.clash);
    EXPECT_TRUE(clash.clash->contains("“title” and “name”")) << clash.clash->toStdString();

    // Only 1 takes the singular, so 0 reads as a plural. With the second argument true the count
    // isn't mentioned at all.
    EXPECT_EQ(AuditModel::stageTitle(1, false), "Stage 1 accepted change");
    EXPECT_EQ(AuditModel::stageTitle(3, false), "Stage 3 accepted changes");
    EXPECT_EQ(AuditModel::stageTitle(0, false), "Stage 0 accepted changes");
    EXPECT_EQ(AuditModel::stageTitle(2, true), "Add accepted suggestions to draft");
}

TEST(AuditModel, TheSavedDraftRoundTripsAndAnUnknownDecisionIsRefused)
{
    // Coded once without a source and once with one, so that a missing source comes back as
    // missing and not as an empty text.
    SavedAuditDraft draft{std::nullopt, {"A note."}, {suggestionFor("subtitle", "S", Decision::Accepted)}};
    // Two entries, so the comparison also covers their order.
    draft.suggestions[0].evidence = {"One", "Two"};
    EXPECT_EQ(SavedAuditDraft::decode(draft.encode()), draft);
    draft.source = "app_store_connect";
    EXPECT_EQ(SavedAuditDraft::decode(draft.encode()), draft);

    // Three ways to be unreadable: a decision that isn't known, a suggestion without its new text,
    // and a draft without notes. In each case the whole draft is refused, and no default fills the
    // gap.
    for (const char *bad : {R"({"notes": [], "suggestions": [{"id": "s", "field": "s", "before": "", "why": "", "evidence": [], "after": "", "decision": "maybe"}]})",
                            R"({"notes": [], "suggestions": [{"id": "s", "field": "s", "before": "", "why": "", "evidence": [], "decision": "pending"}]})",
                            R"({"suggestions": []})"})
        EXPECT_FALSE(SavedAuditDraft::decode(json(bad))) << bad;
}

TEST(AuditModel, TheCopyExportHoldsTheAcceptedSuggestionsWithSortedKeys)
{
    const QByteArray text = AuditModel::copyExport(
        {suggestionFor("title", "Pulse Run", Decision::Accepted), suggestionFor("subtitle", "S", Decision::Rejected)});
    // Compared as parsed JSON, so spacing doesn't matter. The rejected subtitle is missing, and
    // the text before and the text after are exported as "current" and "proposed".
    EXPECT_EQ(json(text), json(R"([{"current": "", "evidence": [], "field": "title", "proposed": "Pulse Run", "why": ""}])"));
    // The comparison above doesn't prove the order of the keys in the text, so their positions are
    // compared.
    EXPECT_LT(text.indexOf("current"), text.indexOf("evidence"));
    EXPECT_TRUE(text.contains("\n    ")) << "pretty-printed";
}

class Audit : public OptimizeTest {
protected:
    // Runs the audit to the research answer: the listing check, then the research.
    void answerRun(HeldEngine &engine, std::size_t from, const char *research = researchAnswer)
    {
        // from is the index of the run's first call, so a run from 1 uses calls 1 and 2. Each call
        // is waited for before it is answered, because the research goes out only after the check
        // has its answer. A failed assertion leaves this helper but not the test that called it.
        ASSERT_TRUE(callsReach(engine, from + 1));
        ASSERT_EQ(engine.calls()[from].tool, "lint_listing");
        engine.answer(from, cleanLint);
        ASSERT_TRUE(callsReach(engine, from + 2));
        ASSERT_EQ(engine.calls()[from + 1].tool, "suggest_metadata");
        engine.answer(from + 1, research);
    }
};

TEST_F(Audit, TheCheckLooksAtExactlyWhatStagingSends)
{
    auto root = quietRoot();
    auto clock = std::make_shared<ManualClock>();
    // Declared after the root and before the store, so the store goes first, and the engine
    // cancels what is still waiting while the root is alive.
    HeldEngine engine;
    PortfolioAuditStore store(root.get(), pulse, std::nullopt, clock);
    plug(*root, engine);
    // The task isn't awaited: the run needs answers that this body gives in the following lines.
    store.runAudit();
    answerRun(engine, 0);
    ASSERT_TRUE(waitUntil([&] { return store.kept().ran; }));
    ASSERT_EQ(store.kept().suggestions.size(), 3);

    store.setDecision("subtitle", Decision::Accepted);
    store.setDecision("title", Decision::Accepted);
    store.setDecision("keywords", Decision::Rejected);
    EXPECT_FALSE(store.canStage()) << "nothing checked yet";
    // The three decisions above fall within one wait, as the clock hasn't moved between them, so
    // they lead to a single check.
    clock->advance(PortfolioAuditStore::debounce);
    ASSERT_TRUE(callsReach(engine, 3));
    EXPECT_EQ(engine.calls().size(), 3u) << "one check for the edits in a row";
    const JSONValue checked = engine.arguments(2);
    // Title and subtitle are the accepted texts. The keywords are those of the listing, because
    // their suggestion was rejected, and the description passes through unchanged.
    EXPECT_EQ(checked["fields"], json(R"({"title": "Pulse Steps", "subtitle": "Steps, runs and calories",
                                          "keywords": "fitness,tracker", "description": "Pulse tracks."})"))
        << "the rejected keyword text is not part of what is checked";
    // A warning doesn't stop staging; the error on a field at the end of this test does.
    engine.answer(2, R"({"score": 80, "findings": [{"rule": "r", "level": "warning", "field": "subtitle", "message": "Long."}]})");
    ASSERT_TRUE(waitUntil([&] { return store.canStage(); }));

    // Detached, because awaiting it here would wait for an answer that is given only a few lines
    // further down.
    Async::detach(store.stageAccepted());
    ASSERT_TRUE(callsReach(engine, 4));
    ASSERT_EQ(engine.calls()[3].tool, "propose_listing_change");
    const JSONValue staged = engine.arguments(3);
    // Only the accepted fields are proposed. The keywords and the description were part of the
    // check but have no change to send.
    EXPECT_EQ(staged["fields"], json(R"({"name": "Pulse Steps", "subtitle": "Steps, runs and calories"})"));
    EXPECT_EQ(staged["summary"].string(), AuditModel::stageSummary);
    EXPECT_EQ(staged["locale"].string(), "en-US");
    engine.answer(3, changeAnswer("chg_1"));
    ASSERT_TRUE(waitUntil([&] { return store.kept().staged.has_value(); }));

    // Any decision afterwards needs a new check before another staging.
    store.setDecision("keywords", Decision::Accepted);
    // The earlier check no longer fits the draft, so staging is closed at once, before the new
    // check has even gone out.
    EXPECT_FALSE(store.canStage());
    clock->advance(PortfolioAuditStore::debounce);
    ASSERT_TRUE(callsReach(engine, 5));
    // Now that the suggestion is accepted, its text takes the place of the listing's keywords in
    // the check.
    EXPECT_EQ(engine.arguments(4)["fields"]["keywords"].string(), "fitness,tracker,calories");
    engine.answer(4, R"({"score": 60, "findings": [{"rule": "k", "level": "error", "field": "keywords", "message": "Too long."}]})");
    ASSERT_TRUE(waitUntil([&] { return store.kept().draftLint.has_value(); }));
    EXPECT_TRUE(store.draftHasFieldErrors());
    EXPECT_FALSE(store.canStage());
}

TEST_F(Audit, TwoAcceptedSuggestionsForTheAppNameAreNotStaged)
{
    auto root = quietRoot();
    auto clock = std::make_shared<ManualClock>();
    HeldEngine engine;
    PortfolioAuditStore store(root.get(), pulse, std::nullopt, clock);
    plug(*root, engine);
    store.runAudit();
    // Two recommendations aim at the same name under different fields, so their ids differ and
    // both can be accepted.
    answerRun(engine, 0, R"({"targeting_context": {"fields": {"title": "Pulse"}}, "recommendations": [
        {"finding": {}, "candidates": [{"field": "title", "text": "Pulse Run"}]},
        {"finding": {}, "candidates": [{"field": "name", "text": "Pulse Go"}]}]})");
    ASSERT_TRUE(waitUntil([&] { return store.kept().ran; }));
    store.setDecision("title", Decision::Accepted);
    store.setDecision("name", Decision::Accepted);
    clock->advance(PortfolioAuditStore::debounce);
    ASSERT_TRUE(callsReach(engine, 3));
    engine.answer(2, R"({"score": 100, "findings": []})");
    // The check finds nothing wrong and staging is allowed; the clash is discovered only when
    // staging begins.
    ASSERT_TRUE(waitUntil([&] { return store.canStage(); }));
    // Can be awaited, since the clash ends it before any call that would need an answer.
    await(store.stageAccepted());
    EXPECT_EQ(engine.calls().size(), 3u) << "nothing proposed";
    ASSERT_TRUE(store.kept().stageError);
    EXPECT_TRUE(store.kept().stageError->contains("Accept only one of them")) << store.kept().stageError->toStdString();
}

TEST_F(Audit, DecisionsSurviveARelaunchButAnAppliedDraftIsNotStoredAgain)
{
    // The clock and the engine outlive the three blocks, each of which stands for one launch with
    // a root and a store of its own. The list of calls therefore keeps growing, and later blocks
    // take their indexes from its current size.
    auto clock = std::make_shared<ManualClock>();
    HeldEngine engine;
    QString key;
    {
        auto root = quietRoot();
        PortfolioAuditStore store(root.get(), pulse, std::nullopt, clock);
        plug(*root, engine);
        key = store.draftKey();
        // The key is made of the app's id, the storefront and the locale, so drafts for other apps
        // or languages don't overwrite each other.
        EXPECT_EQ(key, "portfolioAuditDraft.100000001.US.en-US");
        store.runAudit();
        answerRun(engine, 0);
        ASSERT_TRUE(waitUntil([&] { return store.kept().ran; }));
        store.setDecision("subtitle", Decision::Accepted);
        // The block ends without moving the clock, so both edits must be stored when they are made
        // and not when the check runs.
        store.setAfter("keywords", "fitness,calories");
    }
    {
        auto root = quietRoot();
        PortfolioAuditStore store(root.get(), pulse, std::nullopt, clock);
        plug(*root, engine);
        // Restores the stored run without asking the engine for a new one.
        store.appear();
        ASSERT_TRUE(store.kept().ran);
        ASSERT_EQ(store.kept().suggestions.size(), 3);
        EXPECT_EQ(store.kept().suggestions[0].decision, Decision::Accepted);
        EXPECT_EQ(store.kept().suggestions[1].after, "fitness,calories");
        EXPECT_EQ(store.kept().source, "app_store_connect");
        EXPECT_FALSE(store.kept().draftLint) << "a restored draft is checked again before staging";

        // The check comes back clean, the subtitle is staged and then applied.
        const std::size_t check = engine.calls().size();
        // Nothing has been edited since the restore, so no decision has started the wait, and it
        // is started here.
        store.scheduleDraftLint();
        clock->advance(PortfolioAuditStore::debounce);
        ASSERT_TRUE(callsReach(engine, check + 1));
        engine.answer(check, R"({"score": 100, "findings": []})");
        ASSERT_TRUE(waitUntil([&] { return store.canStage(); }));
        Async::detach(store.stageAccepted());
        ASSERT_TRUE(callsReach(engine, check + 2));
        engine.answer(check + 1, changeAnswer("chg_7"));
        ASSERT_TRUE(waitUntil([&] { return store.kept().staged.has_value(); }));
        // Read before the proposal is marked as applied, so that exactly one step up can be told
        // apart from two.
        const std::int64_t revision = root->connections().ascRevision();
        // Puts the proposal into the list of changes as already applied, and the store has to
        // notice that by itself.
        store.changes().seed(*StagedChange::decode(changeAnswer("chg_7", "applied")["change"]));
        ASSERT_TRUE(waitUntil([&] { return root->connections().ascRevision() == revision + 1; }));
        ASSERT_TRUE(callsReach(engine, check + 3)) << "the card's status refresh";
        engine.answer(check + 2, changeAnswer("chg_7", "applied"));
        // The refresh reports the same applied state a second time. That nothing more happens
        // can't be waited for as a condition, so the loop runs for a while to let a second step
        // show up.
        spinEventLoop(50);
        EXPECT_EQ(root->connections().ascRevision(), revision + 1) << "once per proposal";
        EXPECT_TRUE(store.accepted().isEmpty()) << "what went live is not offered for staging again";
        EXPECT_FALSE(store.canStage());

        // The panel comes on screen again with the kept list: what went live is not a draft.
        store.appear();
        const std::optional<JSONValue> saved = root->defaults()->value(key);
        ASSERT_TRUE(saved);
        const std::optional<SavedAuditDraft> draft = SavedAuditDraft::decode(*saved);
        ASSERT_TRUE(draft);
        QStringList fields;
        for (const AuditSuggestion &left : draft->suggestions)
            fields.append(left.field);
        // The subtitle has left the saved list, while the other two stay in their order, whether
        // decided or not.
        EXPECT_EQ(fields, (QStringList{"keywords", "title"}));

        // Still in the same run, the next staging carries only what is not live yet.
        store.setDecision("title", Decision::Accepted);
        const std::size_t recheck = engine.calls().size();
        clock->advance(PortfolioAuditStore::debounce);
        ASSERT_TRUE(callsReach(engine, recheck + 1));
        engine.answer(recheck, R"({"score": 100, "findings": []})");
        ASSERT_TRUE(waitUntil([&] { return store.canStage(); }));
        Async::detach(store.stageAccepted());
        ASSERT_TRUE(callsReach(engine, recheck + 2));
        ASSERT_EQ(engine.calls()[recheck + 1].tool, "propose_listing_change");
        EXPECT_EQ(engine.arguments(recheck + 1)["fields"], json(R"({"name": "Pulse Steps"})"))
            << "the applied subtitle is not staged a second time";
        engine.answer(recheck + 1, changeAnswer("chg_9"));
        // Waits for the new id, because a staged value may still be there from chg_7 and would end
        // the wait too early.
        ASSERT_TRUE(waitUntil([&] { return store.kept().staged && store.kept().staged->id == "chg_9"; }));
        // Taken back so that the title isn't accepted after the relaunch; the next block expects
        // the keywords alone.
        store.setDecision("title", Decision::Pending);
    }
    {
        // Relaunched: the next staging carries only what is not live yet.
        auto root = quietRoot();
        PortfolioAuditStore store(root.get(), pulse, std::nullopt, clock);
        plug(*root, engine);
        store.appear();
        EXPECT_EQ(store.kept().suggestions.size(), 2) << "the applied subtitle is not restored";
        store.setDecision("keywords", Decision::Accepted);
        const std::size_t check = engine.calls().size();
        clock->advance(PortfolioAuditStore::debounce);
        ASSERT_TRUE(callsReach(engine, check + 1));
        engine.answer(check, R"({"score": 100, "findings": []})");
        ASSERT_TRUE(waitUntil([&] { return store.canStage(); }));
        Async::detach(store.stageAccepted());
        ASSERT_TRUE(callsReach(engine, check + 2));
        ASSERT_EQ(engine.calls()[check + 1].tool, "propose_listing_change");
        // This is the text typed in the first block, so the edit has come through two relaunches.
        EXPECT_EQ(engine.arguments(check + 1)["fields"], json(R"({"keywords": "fitness,calories"})"))
            << "the applied subtitle is not staged a second time";
        engine.answer(check + 1, changeAnswer("chg_8"));
        ASSERT_TRUE(waitUntil([&] { return store.kept().staged.has_value(); }));
    }
}

TEST_F(Audit, AFailedResearchAfterACheckKeepsTheHealthAndSaysWhy)
{
    auto root = quietRoot();
    HeldEngine engine;
    PortfolioAuditStore store(root.get(), pulse, std::nullopt, std::make_shared<ManualClock>());
    plug(*root, engine);
    store.runAudit();
    ASSERT_TRUE(callsReach(engine, 1));
    engine.answer(0, cleanLint);
    ASSERT_TRUE(callsReach(engine, 2));
    engine.fail(1, EngineError::toolFailure("RATE_LIMITED", "The App Store is busy."));
    ASSERT_TRUE(waitUntil([&] { return !store.loading(); }));
    // The listing check alone makes the run count. The failed research turns into a note, not into
    // an error that would hide the health result.
    EXPECT_TRUE(store.kept().ran);
    EXPECT_FALSE(store.error());
    ASSERT_EQ(store.kept().notes.size(), 1);
    EXPECT_TRUE(store.kept().notes[0].startsWith("Some listing or competitor information couldn’t be loaded. "));

    // Both calls fail: nothing to show but the failure.
    store.runAudit();
    // The second run's calls are 2 and 3. The research is still asked after its check has failed,
    // so both have to be failed.
    ASSERT_TRUE(callsReach(engine, 3));
    engine.fail(2, EngineError::toolFailure("RATE_LIMITED", "The App Store is busy."));
    ASSERT_TRUE(callsReach(engine, 4));
    engine.fail(3, EngineError::toolFailure("RATE_LIMITED", "The App Store is busy."));
    ASSERT_TRUE(waitUntil([&] { return !store.loading(); }));
    // The failed run also takes away what the first one kept, including its note, so no old result
    // stands beside the error.
    EXPECT_FALSE(store.kept().ran);
    EXPECT_TRUE(store.error());
    EXPECT_TRUE(store.kept().notes.isEmpty());
}

// The audit is kept on the state, the run with the panel that began it: a panel built anew
// after the old one went mid-audit is not stuck loading, and its own run is the one shown.
TEST_F(Audit, APanelBuiltAnewAfterOneLeftMidAuditIsNotStuckLoading)
{
    auto root = quietRoot();
    HeldEngine engine;
    {
        PortfolioAuditStore gone(root.get(), pulse, std::nullopt, std::make_shared<ManualClock>());
        plug(*root, engine);
        gone.runAudit();
        ASSERT_TRUE(callsReach(engine, 1));
        EXPECT_TRUE(gone.loading());
    }
    // Built over the same root, so it sees what the first panel left on the state. It must not
    // take over that panel's loading.
    PortfolioAuditStore store(root.get(), pulse, std::nullopt, std::make_shared<ManualClock>());
    EXPECT_FALSE(store.loading());
    store.runAudit();
    ASSERT_TRUE(callsReach(engine, 2));
    // The late answer belongs to the first panel's check. Its run must end here; going on would
    // add a research call and make four instead of three.
    engine.answer(0, cleanLint);
    // Call 0 is the orphaned one, so the new run begins at 1.
    answerRun(engine, 1);
    ASSERT_TRUE(waitUntil([&] { return store.kept().ran; }));
    EXPECT_EQ(engine.calls().size(), 3u) << "the orphaned run asked nothing more";
    EXPECT_FALSE(store.loading());
    EXPECT_FALSE(store.error());
}

TEST_F(Audit, OverTheRealEngineWithTheRecordedStore)
{
    auto root = makeRoot(true);
    // Saved before the store is built, under the app's id. The term given twice and the space
    // after a comma must come back unchanged in the suggestion's text before.
    root->defaults()->set("keywordField.100000001", JSONValue("steps, walking,steps"));
    PortfolioAuditStore store(root.get(), pulse);
    // Awaited here, unlike above, because the engine gives its own answers.
    await(store.runAudit(), 120);
    const PortfolioAuditStore::Kept &kept = store.kept();
    // The message is built only if the assertion fails, which is when there is an error to read.
    ASSERT_FALSE(store.error()) << store.error()->text.toStdString();
    ASSERT_TRUE(kept.ran);
    ASSERT_TRUE(kept.lint);
    // The listing comes from the public store here, not from App Store Connect as in the answers
    // used above.
    EXPECT_EQ(kept.source, "public_store");
    QStringList fields;
    for (const AuditSuggestion &suggestion : kept.suggestions)
        fields.append(suggestion.id);
    // Asserted, since first() on an empty list is undefined.
    ASSERT_FALSE(fields.isEmpty()) << "the saved keyword field's findings become suggestions";
    EXPECT_EQ(fields.first(), "keywords");
    EXPECT_EQ(kept.suggestions.first().before, "steps, walking,steps");
    // Expected because the keywords come from the saved field, which the public listing doesn't
    // show.
    EXPECT_TRUE(kept.notes.contains(AuditModel::privateKeywordNote));
    EXPECT_TRUE(kept.notes.contains(AuditModel::noVolumeNote)) << kept.notes.join("\n").toStdString();
    EXPECT_TRUE(kept.notes.contains("Health score uses Heuristic score, not an Apple metric.")) << kept.notes.join("\n").toStdString();
    // The note about volumes directly follows the one about rankings, the same order as in the
    // reading test above.
    EXPECT_EQ(kept.notes.indexOf(AuditModel::rankingsNote) + 1, kept.notes.indexOf(AuditModel::noVolumeNote));
    EXPECT_TRUE(root->defaults()->value(store.draftKey()).has_value()) << "the run's list is saved";
}
