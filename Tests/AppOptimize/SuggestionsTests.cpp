/*
 * Drives the research and targeting stores against a held engine, whose calls stay open until the
 * test answers or fails them by index, so overlapping runs can end in a chosen order. Tests with
 * an engine build the quiet state and a store, then plug the engine in, and calls count from 0 in
 * order of arrival. An index may be read or answered only after callsReach has seen that call.
 * Work that cannot end before its answer is started without being awaited. The remaining tests
 * check parsing and text helpers directly.
 */
#include "OptimizeFixture.h"

#include "Optimize/SuggestionsStore.h"
#include "Optimize/TargetingStore.h"

using namespace Orvane;
using namespace Orvane::Testing;

namespace {

// The time is only a label that tells which run's answer was kept; it need not be a date. The
// locale is en-GB whichever storefront asked.
QByteArray researchAt(const char *when)
{
    return QByteArray(R"({"researched_at": ")") + when + R"(", "targeting_context": {"locale": "en-GB", "fields": {}}, "recommendations": []})";
}

} // namespace

class Suggestions : public OptimizeTest {};

TEST_F(Suggestions, ARunKeepsItsStorefrontWhenTheUserSwitchesMidResearch)
{
    auto root = quietRoot();
    HeldEngine engine;
    SuggestionsStore store(root.get(), pulse);
    plug(*root, engine);
    store.autoStart();
    ASSERT_TRUE(callsReach(engine, 1));
    // The whole request is compared, so an extra argument fails too. competitor_ids is empty
    // because the quiet state's comparison set is.
    EXPECT_EQ(engine.arguments(0), json(R"({"app_id": "100000001", "country": "US", "locale": "en-US", "competitor_ids": []})"));

    root->navigation().setStorefront("GB");
    // The US call is still open here. Runs are tracked by storefront, so it must not keep this one
    // from starting.
    store.autoStart();
    ASSERT_TRUE(callsReach(engine, 2));
    EXPECT_EQ(engine.arguments(1)["country"].string(), "GB");
    EXPECT_EQ(engine.arguments(1)["locale"].string(), "en-GB");

    // The US answer arrives while GB is selected. Filing it under the current storefront instead
    // of the run's own would show US research as GB's.
    engine.answer(0, researchAt("us-time"));
    ASSERT_TRUE(waitUntil([&] { return !store.loading("US"); }));
    EXPECT_EQ(store.kept("US").researchedAt, "us-time") << "filed under the storefront the run began in";
    EXPECT_TRUE(store.loading("GB")) << "the other storefront's run goes on";
    EXPECT_FALSE(store.kept("GB").researchedAt);

    engine.answer(1, researchAt("gb-time"));
    ASSERT_TRUE(waitUntil([&] { return !store.loading("GB"); }));
    EXPECT_EQ(store.kept("GB").researchedAt, "gb-time");
    EXPECT_EQ(store.kept("US").researchedAt, "us-time");

    // Back on the first storefront, its research is there: nothing runs again.
    root->navigation().setStorefront("US");
    store.autoStart();
    // A call that should not come gives no condition to wait for, so the loop spins a while first;
    // counting at once could miss a call still queued.
    spinEventLoop(50);
    EXPECT_EQ(engine.calls().size(), 2u);
}

TEST_F(Suggestions, OnlyTheNewestRunDecidesWhetherResearchIsStillLoading)
{
    auto root = quietRoot();
    HeldEngine engine;
    SuggestionsStore store(root.get(), pulse);
    QStringList progress;
    // The engine reports progress before it answers.
    EngineCaller held = engine.caller();
    // Wraps the held engine to report progress on arrival. The callback may be empty, so it is
    // tested first, and it has to be used before the call is moved on.
    plug(*root, [held](EngineCall call) {
        if (call.progress)
            call.progress(1, 5, "Reading competitor listings (1 of 3)…");
        return held(std::move(call));
    });
    store.startResearch();
    ASSERT_TRUE(callsReach(engine, 1));
    ASSERT_TRUE(waitUntil([&] { return store.kept().progress == "Reading competitor listings (1 of 3)…"; }));
    // Unlike autoStart, which leaves finished research alone in the test above, startResearch
    // begins a new run even while one is open. Call 0 is now superseded by call 1.
    store.startResearch();
    ASSERT_TRUE(callsReach(engine, 2));

    // The superseded run ends late: the newer one is still loading and shows no error.
    engine.fail(0, EngineError::toolFailure("RATE_LIMITED", "The App Store is busy."));
    spinEventLoop(50);
    EXPECT_TRUE(store.loading());
    EXPECT_FALSE(store.error());

    // The cancellation comes first and a usable answer second, so the store holds a good result
    // and must still drop it.
    store.cancelResearch();
    engine.answer(1, researchAt("late"));
    ASSERT_TRUE(waitUntil([&] { return !store.loading(); }));
    EXPECT_TRUE(store.kept().cancelled);
    EXPECT_FALSE(store.error()) << "a cancellation is not a failure";
    EXPECT_FALSE(store.kept().researchedAt) << "a cancelled run's answer is dropped";
    // The mood tells the two endings apart: a cancelled run leaves Done, the failed run further
    // down leaves Idle.
    EXPECT_EQ(root->moods().moods().at(Bot::Tune).mood, BotMood::Done);

    // A failure of the newest run is shown.
    store.startResearch();
    ASSERT_TRUE(callsReach(engine, 3));
    // Index 2 is the third run's call; the count goes on across superseded and cancelled runs.
    engine.fail(2, EngineError::toolFailure("RATE_LIMITED", "The App Store is busy."));
    ASSERT_TRUE(waitUntil([&] { return !store.loading(); }));
    EXPECT_TRUE(store.error());
    EXPECT_EQ(root->moods().moods().at(Bot::Tune).mood, BotMood::Idle);
}

// The research lives on the state, the run with the panel that began it: a panel built anew
// after the old one went mid-run is not stuck loading, and researches again.
TEST_F(Suggestions, APanelBuiltAnewAfterOneLeftMidRunResearchesAgain)
{
    auto root = quietRoot();
    HeldEngine engine;
    {
        // The inner scope destroys this store while call 0 is open. The state and the engine
        // outlive it, so the engine stays plugged in for the next store.
        SuggestionsStore gone(root.get(), pulse);
        plug(*root, engine);
        gone.autoStart();
        ASSERT_TRUE(callsReach(engine, 1));
        EXPECT_TRUE(gone.loading());
    }
    SuggestionsStore store(root.get(), pulse);
    EXPECT_FALSE(store.loading());
    store.autoStart();
    ASSERT_TRUE(callsReach(engine, 2));
    // Call 0 belongs to the destroyed store and is answered first, so its result has every chance
    // to land wrongly. Only call 1 may end the new store's loading.
    engine.answer(0, researchAt("orphaned"));
    engine.answer(1, researchAt("fresh"));
    ASSERT_TRUE(waitUntil([&] { return !store.loading(); }));
    EXPECT_EQ(store.kept().researchedAt, "fresh");
    EXPECT_FALSE(store.error());
}

TEST_F(Suggestions, TheAnswerIsReadLenientlyAndOnlyHttpsSourcesBecomeLinks)
{
    SuggestionsStore::Kept kept;
    SuggestionsStore::store(kept, json(researchAnswer));
    EXPECT_EQ(kept.dataAsOf, "2026-12-19");
    EXPECT_EQ(kept.targeting.size(), 3u);
    // "miles" comes without used_by_others and counts as 0; the term is kept, not skipped.
    EXPECT_EQ(kept.gaps, (QList<SuggestionsStore::GapTerm>{{"calories", 2}, {"miles", 0}}));
    ASSERT_TRUE(kept.guidance);
    EXPECT_EQ(SuggestionsStore::sourceLinks(*kept.guidance), (QList<QUrl>{QUrl("https://developer.apple.com/app-store/search/")}));
    EXPECT_TRUE(SuggestionsStore::sourceLinks(json(R"({"sources": ["https:relative", "HTTPS://a.example/x", "ftp://a"]})")).size() == 1);

    // The same Kept is filled again, so values of the first answer must not survive. A null
    // context clears the old one, and recommendations that are an object and not an array give no
    // rows.
    SuggestionsStore::store(kept, json(R"({"targeting_context": null, "guidance": null, "recommendations": {}})"));
    EXPECT_FALSE(kept.targetingContext);
    ASSERT_TRUE(kept.guidance) << "a null guidance is still shown";
    EXPECT_TRUE(SuggestionsStore::sourceLinks(*kept.guidance).isEmpty());
    EXPECT_TRUE(kept.targeting.empty());
}

class Targeting : public OptimizeTest {
protected:
    // Parsed anew at each call. Index 0 is the subtitle suggestion, 1 the keywords and 2 the
    // title.
    JSONValue::Array rows() { return json(researchAnswer)["recommendations"].arrayValue(); }
    JSONValue context() { return json(researchAnswer)["targeting_context"]; }
};

TEST_F(Targeting, AProposalUnderReviewIsDiscardedWhenAnotherCandidateIsOpened)
{
    auto root = quietRoot();
    HeldEngine engine;
    TargetingStore store(root.get(), pulse.id, "scope-1", rows(), context());
    plug(*root, engine);
    const JSONValue title = rows()[2]["candidates"][0];
    store.review(title);
    EXPECT_EQ(store.selectedField(), "title");
    // One field has two names: the research and the draft check say "title", the change request
    // says "name". The store translates between them, and the arguments checked below show where.
    EXPECT_EQ(store.listingField(), "name");
    // Staging waits for engine answers that this test gives only later, so awaiting it here would
    // never return.
    Async::detach(store.stage());
    ASSERT_TRUE(callsReach(engine, 1));
    EXPECT_EQ(engine.calls()[0].tool, "lint_draft");
    EXPECT_EQ(engine.arguments(0)["fields"]["title"].string(), "Pulse Steps") << "checked under its own name";
    // A warning on the very field under review does not stop staging, so the proposal follows as
    // call 1.
    engine.answer(0, R"({"score": 95, "findings": [{"rule": "w", "level": "warning", "field": "title", "message": "Short."}]})");
    ASSERT_TRUE(callsReach(engine, 2)) << store.error().value_or("no error").toStdString();
    const JSONValue proposed = engine.arguments(1);
    EXPECT_EQ(proposed["fields"], json(R"({"name": "Pulse Steps"})"));
    // The expected context carries the listing's present value under the translated key; were it
    // still under "title", it would not match the field being changed.
    EXPECT_EQ(proposed["expected_context"]["name"].string(), "Pulse Fitness Tracker");
    EXPECT_FALSE(proposed["expected_context"].contains("title"));
    // The terms are compared without case: "Pulse Fitness Tracker" becomes "Pulse Steps", so pulse
    // is in both and goes unmentioned, steps is added, and fitness and tracker are removed.
    EXPECT_EQ(proposed["summary"].string(),
              "Research-informed draft. Adds: steps · Removes from field: fitness, tracker. Terms may remain in other fields. "
              "No ranking improvement predicted.");
    engine.answer(1, changeAnswer("chg_2"));
    ASSERT_TRUE(waitUntil([&] { return store.kept().staged.has_value(); }));

    // Opening another candidate drops the staged proposal at once, before the engine has confirmed
    // the discard.
    store.review(rows()[0]["candidates"][0]);
    EXPECT_FALSE(store.kept().staged);
    ASSERT_TRUE(callsReach(engine, 3)) << "the proposal nobody sees any more is discarded";
    EXPECT_EQ(engine.calls()[2].tool, "discard_change");
    EXPECT_EQ(engine.arguments(2), json(R"({"id": "chg_2"})"));
    engine.answer(2, changeAnswer("chg_2", "discarded"));
}

TEST_F(Targeting, OnlyErrorsOnTheReviewedFieldOrTheKeywordsBlockStaging)
{
    // `error` is read only for the cases that block. Messages are joined with a space and a
    // finding without one adds nothing, so "A.", none and "B." give "A. B."
    const struct {
        const char *name;
        const char *findings;
        bool blocks;
        const char *error;
    } cases[] = {
        {"an error on the keywords", R"([{"rule": "k", "level": "error", "field": "keywords", "message": "Too long."}])", true, "Too long."},
        {"errors on the field, one without message",
         R"([{"rule": "a", "level": "error", "field": "subtitle", "message": "A."}, {"rule": "b", "level": "error", "field": "subtitle"}, {"rule": "c", "level": "error", "field": "subtitle", "message": "B."}])",
         true, "A. B."},
        {"an error on another field", R"([{"rule": "t", "level": "error", "field": "title", "message": "No."}])", false, ""},
        {"a warning on the field", R"([{"rule": "w", "level": "warning", "field": "subtitle", "message": "Hm."}])", false, ""},
    };
    for (const auto &c : cases) {
        // Each case gets its own state, engine and scope, so nothing staged or failed carries over
        // and call indices start again at 0.
        auto root = quietRoot();
        HeldEngine engine;
        TargetingStore store(root.get(), pulse.id, QString("scope-") + c.name, rows(), context());
        plug(*root, engine);
        store.review(rows()[0]["candidates"][0]);
        Async::detach(store.stage());
        ASSERT_TRUE(callsReach(engine, 1)) << c.name;
        engine.answer(0, json(QByteArray(R"({"score": 50, "findings": )") + c.findings + "}"));
        if (c.blocks) {
            ASSERT_TRUE(waitUntil([&] { return !store.working(); })) << c.name;
            EXPECT_EQ(store.error(), QString(c.error)) << c.name;
            // Still one call: a blocked draft ends after its check, and no proposal is sent.
            EXPECT_EQ(engine.calls().size(), 1u) << c.name;
        } else {
            ASSERT_TRUE(callsReach(engine, 2)) << c.name;
            EXPECT_EQ(engine.calls()[1].tool, "propose_listing_change") << c.name;
            // The change is a string where an object is expected. Staging must still end, with a
            // general message in place of the engine's text.
            engine.answer(1, R"({"change": "unreadable"})");
            ASSERT_TRUE(waitUntil([&] { return !store.working(); })) << c.name;
            EXPECT_EQ(store.error(), QString("Couldn't prepare the change. Try again.")) << c.name;
        }
    }
}

TEST_F(Targeting, TermsAndCountersFollowTheEditedText)
{
    // Terms are lower-cased and split at hyphens, spaces and commas, and accented letters stay
    // part of a word.
    EXPECT_EQ(TargetingStore::tokens("Habit-Tracker for FOCUS, café"), (QSet<QString>{"habit", "tracker", "for", "focus", "café"}));
    auto root = quietRoot();
    TargetingStore store(root.get(), pulse.id, "scope-terms", rows(), JSONValue(JSONValue::Object{}));
    // The candidate names no field and the context is empty, so the store falls back to the
    // subtitle and en-US, and the id has nothing before its bar.
    store.review(json(R"({"text": "Steps"})"));
    EXPECT_EQ(TargetingStore::ideaID(json(R"({"text": "Steps"})")), "|Steps");
    EXPECT_EQ(store.selectedField(), "subtitle");
    EXPECT_EQ(store.locale(), "en-US");
    store.setText("Habit tracker for focus");
    // The edit is compared with the listing's text, which is missing here, and not with the
    // suggested "Steps"; so nothing is removed. The added terms are sorted, not in typed order.
    EXPECT_EQ(store.editDelta(), "Adds: focus, for, habit, tracker · Removes from field: none. Terms may remain in other fields.");
    EXPECT_EQ(TargetingStore::volumeLine(json(R"({"term": "run", "volume": null})")), "run: volume unavailable; no demand inferred.");
    // A missing term reads "Term" and a missing confidence "unknown"; the trailing space is part
    // of the expected line.
    EXPECT_EQ(TargetingStore::volumeLine(json(R"({"volume": {"score": 40, "band": "low"}})")),
              "Term: volume 40/100 · low · confidence unknown. ");
}
