/*
 * Checks the onboarding flow model from the search for an app to the saved plan. The user picks an
 * app, begin() starts its story, the reveal gives way to the deck once profile and listing settle
 * or the cap is reached, and the finale offers keywords and competitors that startTracking()
 * saves. Most tests answer tool calls from a function and read what was sent in m_calls, while
 * m_story holds the story's requests open until a test answers or fails them. Others build a root
 * with an engine. Clearing m_calls just before an action limits the checks to that action.
 */
#include "OnboardingFixture.h"

#include "OnboardingStory/OnboardingPrefetch.h"
#include "EngineOnboarding/OnboardingSample.h"
#include "Onboarding/OnboardingFlowModel.h"
#include "Listing/ListingLintLoader.h"
#include "Rules/ListingLint.h"

namespace Orvane::Testing {
namespace {

using Stage = OnboardingFlowModel::Stage;

// Two usable rows and one without an app_id, which is dropped. The second has no category and is
// kept all the same, so a search gives 111 and 222.
const char weatherRows[] = R"({"results": [
    {"app_id": 111, "name": "Weather Pro", "developer": "Sky Labs", "category": "Weather"},
    {"app_id": 222, "name": "Rain Radar", "developer": "Cloud Co"},
    {"name": "No id, skipped"}]})";

class FlowModelTest : public OnboardingTest {
protected:
    // Builds a new state and model with GB as the storefront, the country the expected calls name.
    // Another call replaces the model, so a reference from an earlier call ends there.
    OnboardingFlowModel &attached(Answer answer = {})
    {
        AppState &state = standIn(std::move(answer));
        state.navigation().setStorefront("GB");
        m_model = std::make_unique<OnboardingFlowModel>(m_clock);
        m_model->attach(state, m_story);
        return *m_model;
    }

    // Returns only when the search has finished, so results, problem and calls can be read right
    // after it.
    void searchFor(const QString &text)
    {
        m_model->setQuery(text);
        await(m_model->search());
    }

    OnboardingApp someApp() const { return OnboardingApp(123456789, "Weather Pro", "Sky Labs", std::nullopt, "GB", false); }

    // Declared after the engine, so it goes first.
    std::unique_ptr<OnboardingFlowModel> m_model;
};

// The deck's listing card and the overview's health card show one check: the engine's, of the
// same app in the storefront's listing language. Over the same store answers they agree, before
// a sync and after one.
TEST_F(FlowModelTest, TheDeckAndTheOverviewScoreTheListingAlike)
{
    const std::int64_t own = 100000001;
    storeApps({own});
    m_root = makeRoot(true, host());
    AppState *app = m_root->appContext();
    ASSERT_TRUE(app);
    for (const char *moment : {"before a sync", "after a sync"}) {
        // A new model each time round, so the deck's listing is worked out again and not carried
        // over from before the sync.
        OnboardingFlowModel model(m_clock);
        model.attach(*m_root);
        AppRow row;
        row.id = own;
        row.name = "Pulse";
        model.choose(row);
        ASSERT_TRUE(waitUntil([&] { return model.snapshot().listing.isSettled(); }, 60000)) << moment;
        // Settled also covers a fallback, which has no score to compare, so ready is checked on
        // its own.
        ASSERT_TRUE(model.snapshot().listing.isReady()) << moment;
        const ListingStory &deck = *model.snapshot().listing.value();
        const ListingLint card = await(ListingLintLoader::load(app, own));
        EXPECT_EQ(deck.score, card.score) << moment;
        // The deck keeps three counts where the check keeps a list; their sum must be its length.
        EXPECT_EQ(deck.errors + deck.warnings + deck.tips, std::int64_t(card.findings.size())) << moment;
        // Comes after the comparison: the first round sees the state before any sync, the second
        // the state this call leaves.
        await(app->sync().syncNow());
    }
}

TEST_F(FlowModelTest, SearchesByNameOrByIdAndKeepsTheEnginesOrder)
{
    // Any tool but search_apps gets the details of one app, so the row that comes back also tells
    // which tool was asked.
    OnboardingFlowModel &model = attached([](const QString &tool, const JSONValue::Object &) {
        if (tool == "search_apps")
            return JSONValue::parse(QByteArray(weatherRows));
        return JSONValue::parse(QByteArray(R"({"app": {"app_id": 123456789, "name": "Found By Id", "developer": "Dev"}})"));
    });
    // Text is trimmed and searched by name. Five digits still count as a name, while nine digits,
    // or a store link holding them, are looked up as an ID. The ID is sent as a string without the
    // link around it.
    const struct {
        const char *typed;
        const char *tool;
        const char *arguments;
        QList<std::int64_t> rows;
    } cases[] = {
        {"  Weather ", "search_apps", R"({"keyword": "Weather", "country": "GB", "limit": 6})", {111, 222}},
        {"12345", "search_apps", R"({"keyword": "12345", "country": "GB", "limit": 6})", {111, 222}},
        {"123456789", "get_app_details", R"({"app": "123456789", "country": "GB", "include_page_data": false})",
         {123456789}},
        {"https://apps.apple.com/gb/app/x/id123456789", "get_app_details",
         R"({"app": "123456789", "country": "GB", "include_page_data": false})", {123456789}},
    };
    for (const auto &c : cases) {
        m_calls.clear();
        searchFor(c.typed);
        // Exactly one call: an ID lookup is not followed by a search for the same text.
        ASSERT_EQ(m_calls.size(), 1u) << c.typed;
        EXPECT_EQ(m_calls[0].first, c.tool) << c.typed;
        EXPECT_EQ(m_calls[0].second, JSONValue::parse(QByteArray(c.arguments))) << c.typed;
        QList<std::int64_t> ids;
        for (const AppRow &row : model.results())
            ids.append(row.id);
        EXPECT_EQ(ids, c.rows) << c.typed;
        EXPECT_FALSE(model.searching());
        EXPECT_EQ(model.searchProblem(), std::nullopt);
    }

    // Trimmed, this is one letter. The last case left a row behind, so the empty list below also
    // shows that a text too short to search clears old results.
    m_calls.clear();
    searchFor(" W ");
    EXPECT_TRUE(m_calls.empty()) << "one character searches nothing";
    EXPECT_TRUE(model.results().isEmpty());
    EXPECT_EQ(model.searchProblem(), std::nullopt);
}

TEST_F(FlowModelTest, FailedOrEmptyLookupsSayWhatToTry)
{
    // What decides is a tool error whose text has both "was not found" and "storefront". The code
    // APP_NOT_FOUND without the word storefront reads as a connection problem, and so do the right
    // words from a process that exited. Each answer is a function because most cases must throw
    // from inside the call.
    const struct {
        std::function<JSONValue()> answer;
        const char *problem;
    } cases[] = {
        {[] { return JSONValue::parse(QByteArray(R"({"results": []})")); },
         "Nothing by that name. Try the App Store link instead."},
        // Decided by the tool's words, in any letter case, with or without a code.
        {[]() -> JSONValue {
             throw EngineError::toolFailure("APP_NOT_FOUND", "App 123456789 was not found in the GB storefront.");
         },
         "That app wasn't found in the GB App Store. Check the link or try its name."},
        {[]() -> JSONValue { throw EngineError::tool("This app Was Not Found in this STOREFRONT."); },
         "That app wasn't found in the GB App Store. Check the link or try its name."},
        {[]() -> JSONValue { throw EngineError::toolFailure("APP_NOT_FOUND", "App 123456789 was not found."); },
         "I can't reach the App Store right now. Check your connection, or try the sample app."},
        {[]() -> JSONValue { throw EngineError::processExited("The app was not found in the storefront."); },
         "I can't reach the App Store right now. Check your connection, or try the sample app."},
        {[]() -> JSONValue { throw EngineError::toolFailure("RATE_LIMITED", "Slow down."); },
         "I can't reach the App Store right now. Check your connection, or try the sample app."},
        {[]() -> JSONValue { throw EngineError::timeout("search_apps"); },
         "I can't reach the App Store right now. Check your connection, or try the sample app."},
    };
    for (const auto &c : cases) {
        OnboardingFlowModel &model = attached([&](const QString &, const JSONValue::Object &) { return c.answer(); });
        // Every case types an ID, so the words about the name also show what a lookup says when
        // its answer holds no app.
        searchFor("123456789");
        EXPECT_EQ(model.searchProblem(), QString(c.problem));
        EXPECT_TRUE(model.results().isEmpty());
        EXPECT_FALSE(model.searching());
    }
}

TEST_F(FlowModelTest, WithoutAnEngineTheSearchSaysSoAndTheSampleStillPlays)
{
    // Built without an engine, so the search has to explain itself and cannot wait for an answer.
    m_root = makeRoot(false, host(), {});
    ASSERT_FALSE(m_root->requests().hasEngine());
    OnboardingFlowModel model(m_clock);
    model.attach(*m_root);
    model.setQuery("Weather");
    await(model.search());
    EXPECT_EQ(model.searchProblem(),
              QString("I can't start my research engine here. The sample app still works."));

    // Uses the same model after the failed search: the problem it left does not stop the sample.
    model.begin(OnboardingSample::app());
    settle();
    EXPECT_EQ(model.stage(), Stage::Deck) << "the sample's story is ready at once";
    EXPECT_TRUE(model.snapshot().isComplete());
}

TEST_F(FlowModelTest, TheRevealEndsWhenProfileAndListingSettleOrAfterTenSeconds)
{
    OnboardingFlowModel &model = attached();
    // Nobody answers this story's requests, so neither card settles and only the cap can end the
    // reveal.
    model.begin(someApp());
    settle();
    EXPECT_EQ(model.stage(), Stage::Reveal);
    EXPECT_EQ(model.revealProfile().name, "Weather Pro") << "the chosen app until the profile arrives";

    // Stops 10 ms short of the cap; the next 10 ms make the full 10 000.
    m_clock->advance(std::chrono::milliseconds(9990));
    EXPECT_EQ(model.stage(), Stage::Reveal);
    m_clock->advance(std::chrono::milliseconds(10));
    EXPECT_EQ(model.stage(), Stage::Deck) << "the cap";

    // A second story: the deck comes as soon as both cards have settled, and the cap is off.
    model.changeApp();
    EXPECT_EQ(model.stage(), Stage::Pick);
    EXPECT_FALSE(model.app().has_value());
    // Fails what is still open from the first story, so that none of it is waiting when the second
    // begins.
    m_story->failAll();
    m_story->calls.clear();
    model.begin(someApp());
    settle();
    model.enterDeck();
    EXPECT_EQ(model.stage(), Stage::Deck) << "Skip ahead";
    model.enterDeck();
    model.enterFinale();
    // In the deck a second enterDeck() changes nothing, and from the finale it must not lead back.
    // A press that arrives late therefore does no harm to the stage.
    model.enterDeck();
    EXPECT_EQ(model.stage(), Stage::Finale) << "a late skip never moves the flow";
}

TEST_F(FlowModelTest, ProfileReadyWithListingStillLoadingKeepsTheReveal)
{
    OnboardingFlowModel &model = attached();
    model.begin(someApp());
    settle();
    // Answers the profile alone. The assertion makes sure that a request was there to take the
    // answer, since the checks below depend on it.
    ASSERT_TRUE(m_story->answer("get_app_details",
                                R"({"app": {"app_id": 123456789, "name": "Weather Pro 2", "developer": "Sky"}})"));
    settle();
    ASSERT_TRUE(model.snapshot().profile.isReady());
    EXPECT_EQ(model.revealProfile().name, "Weather Pro 2");
    EXPECT_EQ(model.stage(), Stage::Reveal);
    m_story->failAll();
    settle();
    EXPECT_EQ(model.stage(), Stage::Deck) << "a fallen-back listing counts as settled";
    // The cap of this story would fall due here. With the deck already open it has nothing left to
    // do.
    m_clock->advance(std::chrono::milliseconds(10000));
    EXPECT_EQ(model.stage(), Stage::Deck);
}

TEST_F(FlowModelTest, NextWalksTheDeckThenEntersTheFinaleWithEverythingTicked)
{
    OnboardingFlowModel &model = attached();
    model.begin(OnboardingApp(OnboardingSample::app()));
    settle();
    // One before the last card: the first next() moves to index 7 and stays in the deck, the
    // second finds no card after it and leaves.
    model.setDeckIndex(6);
    model.next();
    EXPECT_EQ(model.deckIndex(), 7);
    EXPECT_EQ(model.stage(), Stage::Deck);
    model.next();
    EXPECT_EQ(model.stage(), Stage::Finale);
    ASSERT_FALSE(model.plan().keywords.empty());
    // Equal sizes stand for every item being ticked. The casts bring the two containers' size
    // types together.
    EXPECT_EQ(std::size_t(model.pickedKeywords().size()), model.plan().keywords.size());
    EXPECT_EQ(std::size_t(model.pickedCompetitors().size()), model.plan().competitors.size());

    const QString unticked = model.plan().keywords.front().id;
    model.setKeywordPicked(unticked, false);
    // Entering again rebuilds the ticks from the plan. A newer story that arrives during the
    // finale goes another way and keeps what was unticked.
    model.enterFinale();
    EXPECT_TRUE(model.pickedKeywords().contains(unticked)) << "a new visit ticks everything again";
}

TEST_F(FlowModelTest, TheSampleSavesNothing)
{
    OnboardingFlowModel &model = attached();
    model.begin(OnboardingSample::app());
    settle();
    model.enterFinale();
    // Drops the calls made on the way here, so the list shows what startTracking() alone sends.
    m_calls.clear();
    // True without a single call: the sample goes on to setup as if saved, and the user's apps
    // stay empty.
    EXPECT_TRUE(await(model.startTracking()));
    EXPECT_EQ(model.stage(), Stage::Setup);
    EXPECT_TRUE(m_calls.empty());
    EXPECT_TRUE(m_root->myApps().isEmpty());
}

// Any app the search finds can be chosen, a rival's too: it joins the user's apps pending, so
// the ownership check still runs. Competitors are watched before keywords; a failure reads as
// the user-facing text and a second try succeeds.
TEST_F(FlowModelTest, StartTrackingAddsTheAppPendingAndRetriesAfterAFailure)
{
    // Only the first watch_add fails. The function lowers the number, so the same answers serve
    // the failed press and the retry.
    int watchFailures = 1;
    OnboardingFlowModel &model = attached([&](const QString &tool, const JSONValue::Object &) -> JSONValue {
        if (tool == "watch_add" && watchFailures > 0) {
            --watchFailures;
            throw EngineError::toolFailure("UPSTREAM_UNAVAILABLE", "Apple's servers didn't answer.",
                                           "Wait a minute.");
        }
        return JSONValue(JSONValue::Object{});
    });
    // The app comes with DE, so the storefront checks below can tell the chosen app's country from
    // a default.
    model.begin(OnboardingApp(987654321, "Rival App", "Someone Else", QString("https://x/icon.png"), "DE", false));
    settle();
    OnboardingSnapshot story = OnboardingSample::snapshot();
    // Without a profile the saved name and icon can only come from the app that was chosen.
    story.profile = CardState<AppProfile>::fallback();
    model.apply(story);
    model.enterFinale();
    ASSERT_FALSE(model.plan().keywords.empty());
    // At least two rivals are needed to show that one failure doesn't stop the next.
    ASSERT_GE(model.plan().competitors.size(), 2u);
    const QString dropped = model.plan().keywords.back().id;
    // Unticks the last keyword, which must then be absent from what is sent.
    model.setKeywordPicked(dropped, false);

    m_calls.clear();
    EXPECT_FALSE(await(model.startTracking()));
    ASSERT_TRUE(model.saveProblem().has_value());
    EXPECT_EQ(*model.saveProblem(), "I couldn't save everything: " + model.plan().competitors.front().title
                                        + " wasn't saved. Apple's servers didn't answer. Wait a minute."
                                          " Try again, or skip for now.")
        << "the app by name, and the failure's own words, not its error JSON";
    // One call for each competitor and a single one for all keywords together; the failed call is
    // counted too.
    EXPECT_EQ(tools("watch_add").size(), qsizetype(model.plan().competitors.size() + 1))
        << "the other competitors and the keywords were still sent";
    EXPECT_FALSE(model.saving());
    EXPECT_EQ(model.stage(), Stage::Finale);

    // The app itself is added and selected even though this press failed as a whole.
    ASSERT_EQ(m_root->myApps().size(), 1);
    const SavedApp saved = m_root->myApps().front();
    EXPECT_EQ(saved.id, 987654321);
    EXPECT_EQ(saved.name, "Rival App") << "the chosen app's name while the profile fell back";
    EXPECT_EQ(saved.icon, std::optional<QString>("https://x/icon.png"));
    EXPECT_EQ(saved.unverified, std::optional<bool>(true));
    EXPECT_EQ(m_root->selectedAppID(), std::optional<std::int64_t>(987654321));
    ASSERT_NE(m_root->appContext(), nullptr);
    EXPECT_EQ(m_root->appContext()->navigation().storefront(), "DE");

    m_calls.clear();
    EXPECT_TRUE(await(model.startTracking()));
    EXPECT_EQ(model.stage(), Stage::Setup);
    EXPECT_EQ(model.saveProblem(), std::nullopt);
    // The app is found by its ID, so a retry does not make a second entry.
    EXPECT_EQ(m_root->myApps().size(), 1) << "selected again, not added twice";
    // Writes each watch_add as plain "app:" or "keyword:" entries, taking keywords from a list or
    // from a single field, so the order can be compared whichever form was sent.
    QStringList order;
    for (const auto &[tool, arguments] : m_calls) {
        if (tool != "watch_add")
            continue;
        const QString kind = arguments["kind"].string().value_or("");
        if (kind == "app")
            order.append("app:" + arguments["app_id"].string().value_or(""));
        else if (arguments["keywords"].isArray())
            for (const JSONValue &keyword : arguments["keywords"].arrayValue())
                order.append("keyword:" + keyword.string().value_or(""));
        else
            order.append("keyword:" + arguments["keyword"].string().value_or(""));
        EXPECT_EQ(arguments["country"].string(), std::optional<QString>("DE"));
    }
    // The retry sends the whole choice again, including rivals that went through before: first the
    // competitors in plan order, then the keywords without the dropped one.
    QStringList expected;
    for (const OnboardingPlan::Item &item : model.plan().competitors)
        expected.append("app:" + item.id);
    for (const OnboardingPlan::Item &item : model.plan().keywords) {
        if (item.id != dropped)
            expected.append("keyword:" + item.id);
    }
    EXPECT_EQ(order, expected);
}

// On the project's engine with the recorded store answers, which know the rivals 200000002 and
// 200000003 but not 999000111: the one it can't find is named, and neither the rival after it
// nor the keywords are held back by it.
TEST_F(FlowModelTest, ARivalTheStoreCannotFindIsNamedAndEverythingElseIsSaved)
{
    m_root = makeRoot(true);
    m_model = std::make_unique<OnboardingFlowModel>(m_clock);
    OnboardingFlowModel &model = *m_model;
    model.attach(*m_root, m_story);
    model.begin(OnboardingApp(100000001, "Pulse", "Pulse Labs", std::nullopt, "US", false));
    settle();
    OnboardingSnapshot story = OnboardingSample::snapshot();
    CompetitorStory rivals;
    // The unknown app stands in the middle, so a save that stopped at the first failure would lose
    // Tempo and show up below.
    rivals.competitors = {{200000002, "Stride"}, {999000111, "Gone Away"}, {200000003, "Tempo"}};
    story.competitors = CardState<CompetitorStory>::ready(rivals);
    model.apply(story);
    model.enterFinale();
    ASSERT_EQ(model.plan().competitors.size(), 3u);
    ASSERT_GE(model.plan().keywords.size(), 2u);
    // The plan's keywords in lower case, the form in which the tracked names are compared further
    // down.
    QSet<QString> keywords;
    for (const OnboardingPlan::Item &item : model.plan().keywords)
        keywords.insert(item.id.toLower());

    // Started but not awaited yet: a QCoro task runs at once up to its first wait, so the busy
    // flag can be seen while the save is under way.
    QCoro::Task<bool> saving = model.startTracking();
    EXPECT_TRUE(model.saving()) << "busy from the press until the engine has answered";
    // A task can only be moved, and after this the variable must not be used.
    EXPECT_FALSE(await(std::move(saving)));
    EXPECT_FALSE(model.saving());
    EXPECT_EQ(model.saveProblem(),
              std::optional<QString>("I couldn't save everything: Gone Away wasn't saved. App 999000111 was not found "
                                     "in the US storefront: Apple has no app with this ID in this country's App Store. "
                                     "Check the app ID and the storefront. Try again, or skip for now."));
    EXPECT_EQ(model.stage(), Stage::Finale);
    AppState *app = m_root->appContext();
    ASSERT_NE(app, nullptr);
    // Both known rivals were kept by the press that reported a failure; nothing is taken back
    // because of the third.
    EXPECT_EQ(await(app->requests().competitorIDs()), (QList<std::int64_t>{200000002, 200000003}));
    EXPECT_EQ(await(app->requests().trackedKeywordNames(100000001)), keywords);

    // Without its tick the next press goes through; what was saved is not added twice.
    model.setCompetitorPicked("999000111", false);
    // Sends the saved rivals and keywords again. The two lists below must come out the same as
    // after the first press.
    EXPECT_TRUE(await(model.startTracking()));
    EXPECT_EQ(model.stage(), Stage::Setup);
    EXPECT_EQ(model.saveProblem(), std::nullopt);
    EXPECT_EQ(await(app->requests().competitorIDs()), (QList<std::int64_t>{200000002, 200000003}));
    EXPECT_EQ(await(app->requests().trackedKeywordNames(100000001)), keywords);
    // Saving keywords leaves rank checks to do. Waiting for them means none is still pending when
    // the engine goes.
    ASSERT_TRUE(waitUntil([&] { return app->sync().pendingRankChecks() == 0; }, 60000));
}

// How what failed is named: an app by its title (by its id without one), a keyword in quotes,
// the items that failed alike together.
TEST(UnsavedWords, NamesEachFailedItemWithItsReason)
{
    // Packs an engine error as an exception pointer, the form in which the unsaved items carry
    // their reason.
    const auto failure = [](EngineError error) { return std::make_exception_ptr(error); };
    const std::exception_ptr missing =
        failure(EngineError::toolFailure("APP_NOT_FOUND", "App 5 was not found in the US storefront.", "Check the app ID."));
    const std::exception_ptr stopped = failure(EngineError::processExited("Engine unavailable"));
    // 7 has no entry and 8 has only a blank name; both fall back to the ID, as "App 7" and "App
    // 8".
    const QHash<std::int64_t, QString> names{{5, "Gone Away"}, {6, "Also Gone"}, {8, " "}};
    // The reason is quoted as it stands, so it speaks of App 5 even where 7 and 8 failed. In the
    // last case 5 has a reason of its own, while 6 and the two keywords share one and become a
    // single sentence, apps before keywords. One item takes "wasn't", several take "weren't".
    const struct {
        EngineRequests::Unsaved unsaved;
        const char *words;
    } cases[] = {
        {{{{5, missing}}, {}}, "Gone Away wasn't saved. App 5 was not found in the US storefront. Check the app ID."},
        {{{{7, missing}, {8, missing}}, {}},
         "App 7 and App 8 weren't saved. App 5 was not found in the US storefront. Check the app ID."},
        {{{{5, missing}, {6, stopped}}, {{"pulse", stopped}, {"step counter", stopped}}},
         "Gone Away wasn't saved. App 5 was not found in the US storefront. Check the app ID. Also Gone, \u201cpulse\u201d "
         "and \u201cstep counter\u201d weren't saved. The engine stopped unexpectedly. Engine unavailable."},
    };
    for (const auto &c : cases)
        EXPECT_EQ(OnboardingFlowModel::unsavedWords(c.unsaved, names), QString::fromUtf8(c.words));
}

TEST_F(FlowModelTest, InTheFinaleANewerStoryTicksNewItemsAndKeepsUnticks)
{
    OnboardingFlowModel &model = attached();
    model.begin(someApp());
    settle();
    OnboardingSnapshot story = OnboardingSample::snapshot();
    ASSERT_TRUE(story.competitors.value().has_value());
    CompetitorStory fewer = *story.competitors.value();
    // A copy, not a reference, because the next line erases this element from the list.
    const CompetitorStory::Competitor late = fewer.competitors.front();
    fewer.competitors.erase(fewer.competitors.begin());
    // The same story without its first competitor. The finale is entered on this one, so that
    // competitor is not in the plan yet.
    OnboardingSnapshot early = story;
    early.competitors = CardState<CompetitorStory>::ready(fewer);
    model.apply(early);
    model.enterFinale();
    const QString unticked = model.plan().keywords.front().id;
    model.setKeywordPicked(unticked, false);
    // The full story brings the missing competitor, which is new and comes in ticked. The unticked
    // keyword was already offered, so the user's choice about it stands.
    model.apply(story);
    EXPECT_TRUE(model.pickedCompetitors().contains(QString::number(late.id))) << "new items arrive ticked";
    EXPECT_FALSE(model.pickedKeywords().contains(unticked));
    EXPECT_EQ(model.stage(), Stage::Finale);
}

} // namespace
} // namespace Orvane::Testing
