// The changes proposed in chat: what the list asks the engine, the cards of what it answers,
// the empty note, and a failed refresh that keeps the cards.
#include "AppState/StateTestSupport.h"
#include "Changes/ChangeCard.h"
#include "Changes/ChangeStore.h"
#include "ChatScreen/ChatChangesView.h"
#include "Kit/AsyncButton.h"
#include "Support/Gui/GuiTestSupport.h"
#include "Support/HeldEngine.h"

#include <QTest>

using namespace Orvane;
using namespace Orvane::Testing;

namespace {

// The sample reply below writes this number out as text, so a new value has to be entered in both
// places.
constexpr std::int64_t appID = 500000001;

// Two entries in one reply: the first is complete, the second has everything its list row needs
// except an `id`. The card test answers with both and expects a single card, which shows that one
// bad entry is dropped without losing its neighbour.
const char *twoEntries = R"json({"changes": [
    {"id": "chg_1", "revision": "r1", "kind": "listing", "status": "proposed",
     "app_id": "500000001", "app_name": "Pulse", "locale": "en-US", "locale_name": "English (U.S.)",
     "summary": "Sharper keywords",
     "rows": [{"field": "keywords", "label": "Keywords", "before": "steps,walk",
               "after": "steps,walking,pedometer", "max": 100, "goes_live": "after_review",
               "where": "Version 2.4 (Prepare for Submission)"}],
     "warnings": [], "next_step": "Review the keywords, then apply.", "created_at": "2026-12-01",
     "expires_at": "2026-12-15"},
    {"revision": "r1", "kind": "listing", "status": "proposed", "rows": []}]})json";

// Works on an engine that holds its calls open: each request stays unanswered until the test
// answers or fails it by index, so the loading state can be looked at for as long as needed.
class ChatChanges : public StateTest {
protected:
    void SetUp() override
    {
        testApplication();
        installLightLook();
        storeApps({appID});
        root = makeStandInRoot(engine.caller());
        app = root->appContext();
        // A fatal failure in SetUp makes gtest skip the test body, so the tests can use `app`
        // without checking it again.
        ASSERT_NE(app, nullptr);
    }
    // The theme is shared by the whole process. A test that stops on an ASSERT after switching to
    // dark would otherwise hand that look to the next one.
    void TearDown() override { Theme::shared().setPreference(AppearancePreference::Light); }

    // The calls of "list_changes" made so far (the cards' own status reads are left out).
    std::vector<size_t> listCalls() const
    {
        // Holds positions in `engine.calls()`, oldest first, so `listCalls().back()` is the newest
        // list request and can be passed straight to `answer` or `fail`.
        std::vector<size_t> found;
        for (size_t i = 0; i < engine.calls().size(); ++i)
            if (engine.calls()[i].tool == "list_changes" && !engine.calls()[i].arguments.contains("ids"))
                found.push_back(i);
        return found;
    }

    void settle()
    {
        // Handling one event can post another, so a few rounds run; the fixed count keeps the wait
        // bounded even if something keeps posting.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    // Declared before `root`, and so destroyed after it: the root was made with this engine's
    // caller. `app` is borrowed from the root and is not deleted here.
    HeldEngine engine;
    std::unique_ptr<AppState> root;
    AppState *app = nullptr;
};

} // namespace

TEST(ChatChangesRequest, TheAppGoesAsADecimalTextBesideTheLimit)
{
    EXPECT_EQ(JSONValue(ChangesAPI::arguments(ChatChangesStore::request(std::nullopt))),
              JSONValue::object({{"limit", 100}}));
    // The id is larger than 32 bits can hold, so a narrowing on the way to the text would show up
    // as other digits.
    EXPECT_EQ(JSONValue(ChangesAPI::arguments(ChatChangesStore::request(1234567890123))),
              JSONValue::object({{"limit", 100}, {"app_id", "1234567890123"}}));
}

TEST_F(ChatChanges, OneValidProposalMakesOneCardAndAFailedRefreshKeepsIt)
{
    ChatChangesView view(*app, nullptr);
    view.resize(900, 700);
    view.show();
    settle();
    // Exactly one request for a screen that was both built and shown; a second one here would mean
    // it loads twice.
    ASSERT_EQ(listCalls().size(), 1u);
    EXPECT_EQ(JSONValue(engine.calls()[listCalls()[0]].arguments),
              JSONValue::object({{"limit", 100}, {"app_id", QString::number(appID)}}));
    EXPECT_TRUE(view.showsProgress());
    EXPECT_FALSE(view.refreshButton()->isEnabled());
    EXPECT_FALSE(view.showsEmptyNote()) << "not while loading";

    engine.answer(listCalls()[0], twoEntries);
    settle();
    EXPECT_FALSE(view.showsProgress());
    EXPECT_TRUE(view.refreshButton()->isEnabled());
    EXPECT_FALSE(view.showsEmptyNote());
    ASSERT_EQ(view.cards().size(), 1) << "the entry without an id is left out";
    // Kept for the comparison at the end, where the same address proves the card survived the
    // failed refresh and was not rebuilt from equal data.
    ChangeCard *card = view.cards()[0];
    EXPECT_EQ(card->change().id, "chg_1");
    EXPECT_TRUE(view.changes()->loaded().contains("chg_1")) << "seeded into the cards' store";
    Theme::shared().setPreference(AppearancePreference::Dark);
    renderToPNG(view, "chat-changes-dark", {900, 700});
    Theme::shared().setPreference(AppearancePreference::Light);
    renderToPNG(view, "chat-changes-light", {900, 700});

    view.refreshButton()->click();
    settle();
    ASSERT_EQ(listCalls().size(), 2u);
    engine.fail(listCalls()[1], EngineError::tool("The engine stopped.", std::nullopt));
    settle();
    EXPECT_TRUE(view.store()->error().has_value());
    EXPECT_FALSE(view.showsEmptyNote()) << "no empty note while an error is set";
    ASSERT_EQ(view.cards().size(), 1) << "the earlier cards stay";
    EXPECT_EQ(view.cards()[0], card) << "the same card, with the user's choices";
}

TEST_F(ChatChanges, NoProposalsShowTheNoteAndAnotherAppReadsAgain)
{
    // The root's selection changes; an app's own state always has its one app.
    ChatChangesView view(*root, nullptr);
    view.show();
    settle();
    // Each pass answers the open request and then clicks refresh, which opens the request the next
    // pass answers. An empty list, a reply without the key and an object where the list belongs
    // all lead to the same empty note.
    for (const char *answer : {R"({"changes": []})", R"({"other": 1})", R"({"changes": {"id": "x"}})"}) {
        SCOPED_TRACE(answer);
        engine.answer(listCalls().back(), answer);
        settle();
        EXPECT_TRUE(view.showsEmptyNote());
        EXPECT_TRUE(view.cards().isEmpty());
        view.refreshButton()->click();
        settle();
    }
    engine.answer(listCalls().back(), R"({"changes": []})");
    settle();

    // Counted here because the loop above has already made several requests; just the difference
    // caused by the new selection matters.
    const size_t before = listCalls().size();
    root->setSelectedAppID(std::nullopt);
    settle();
    ASSERT_EQ(listCalls().size(), before + 1) << "a new selection reads again";
    EXPECT_EQ(JSONValue(engine.calls()[listCalls().back()].arguments), JSONValue::object({{"limit", 100}}));
    engine.answer(listCalls().back(), R"({"changes": []})");
    settle();
}
