// The research and opportunity stores over an engine that answers when the test says: stale
// answers, failures and their wording, the storefront check, the map's markers and numbers
// that are not finite.
#include "AppResearch/OpportunitiesFixture.h"

#include "AppResearch/CountriesView.h"
#include "AppResearch/CountryComparisonStore.h"
#include "AppResearch/CountryRankingsStore.h"
#include "AppResearch/DeveloperStore.h"
#include "AppResearch/DeveloperView.h"
#include "AppResearch/DiscoverStore.h"
#include "AppResearch/DiscoverView.h"
#include "AppResearch/RankingsView.h"
#include "AppResearch/ResearchPage.h"
#include "AppResearch/WorldMap.h"
#include "Competitors/AppRowsTable.h"
#include "Kit/AsyncButton.h"
#include "Kit/HField.h"
#include "Kit/ThemedLabel.h"
#include "Opportunities/AppDetailSheet.h"
#include "Opportunities/AppDetailStore.h"
#include "Opportunities/NicheExplorerView.h"
#include "Opportunities/NicheStore.h"
#include "Opportunities/OpportunitiesPage.h"
#include "Opportunities/SavedIdeasView.h"
#include "Opportunities/ValidateIdeaView.h"
#include "Opportunities/ValidateStore.h"
#include "Overview/GetStartedView.h"
#include "State/AppState.h"

#include <QLineEdit>
#include <QUrl>

#include <cmath>
#include <deque>
#include <limits>

#include <gtest/gtest.h>

using namespace Orvane;
using namespace Orvane::Testing;

namespace {

// Builds a search reply with one row per id: {7, 8} gives {"results": [{"app_id": 7},{"app_id":
// 8}]}, and an empty list gives an empty array.
const char *rowsOf(std::initializer_list<int> ids)
{
    // The returned pointer leads into a string held here, so the caller frees nothing. A deque
    // keeps its elements in place when more are pushed at the end, so pointers from earlier calls
    // stay good while later calls add replies; a vector could move them.
    static std::deque<std::string> kept;
    std::string text = R"({"results": [)";
    bool first = true;
    for (int id : ids) {
        text += (first ? "" : ",") + std::string(R"({"app_id": )") + std::to_string(id) + "}";
        first = false;
    }
    text += "]}";
    kept.push_back(text);
    return kept.back().c_str();
}

// Keeps the order of the rows, so a comparison with its result checks the order as well as which
// apps are there.
QList<std::int64_t> idsOf(const QList<AppRow> &rows)
{
    QList<std::int64_t> ids;
    for (const AppRow &row : rows)
        ids.append(row.id);
    return ids;
}

using Stores = OpportunitiesTest;

// Starts two searches before either is answered, then answers them in reverse. The index given to
// the engine is the order in which the calls went out: 0 is "sleep", 1 is "sleep sounds".
TEST_F(Stores, AnAnswerOvertakenInItsStorefrontIsDropped)
{
    AppState &state = standIn({});
    HeldEngine engine;
    engine.plugInto(state);
    DiscoverStore search(state, DiscoverStore::Mode::Search);
    search.setQuery("sleep");
    Completion<> first = search.run();
    search.setQuery("sleep sounds");
    Completion<> second = search.run();
    // Both calls must be out before the first answer; otherwise the runs would simply follow each
    // other and nothing would be overtaken.
    ASSERT_TRUE(waitUntil([&] { return engine.calls().size() == 2; }));
    EXPECT_EQ(JSONValue(engine.calls()[1].arguments), json(R"({"keyword": "sleep sounds", "country": "US", "limit": 50})"));

    engine.answer(1, rowsOf({2}));
    ASSERT_TRUE(waitUntil([&] { return second.isDone(); }));
    // The overtaken run still completes, so code waiting on it is not left hanging; only its rows
    // are thrown away.
    engine.answer(0, rowsOf({1}));
    ASSERT_TRUE(waitUntil([&] { return first.isDone(); }));
    // Gives updates that are still posted a turn, so that a wrong late overwrite would show in the
    // checks below.
    QCoreApplication::processEvents();
    EXPECT_EQ(idsOf(search.rows()), QList<std::int64_t>{2}) << "the older answer, arriving last, is not shown";
    EXPECT_FALSE(search.loading());
    EXPECT_EQ(search.lastQuery(), QString("sleep sounds"));

    // A run of another storefront goes on beside it and lands where it began.
    DiscoverStore charts(state, DiscoverStore::Mode::Charts);
    Completion<> us = charts.run();
    ASSERT_TRUE(waitUntil([&] { return engine.calls().size() == 3; }));
    EXPECT_EQ(engine.calls()[2].tool, "get_top_apps");
    // The storefront changes while the US charts call is still out. rows() follows the storefront
    // now in the navigation, so the same search store reads as empty for GB and has its row again
    // once US is back.
    state.navigation().setStorefront("GB");
    EXPECT_TRUE(search.rows().isEmpty()) << "GB has its own search rows";
    engine.answer(2, rowsOf({7, 8}));
    ASSERT_TRUE(waitUntil([&] { return us.isDone(); }));
    // The charts answer came while GB was selected, yet it is found under US: a run files its
    // answer under the storefront it started in.
    state.navigation().setStorefront("US");
    EXPECT_EQ(idsOf(charts.rows()), (QList<std::int64_t>{7, 8}));
    EXPECT_EQ(idsOf(search.rows()), QList<std::int64_t>{2}) << "search and charts keep apart";
}

// "Add as My App" fails where the storefront's searches fail, and a new try shows the
// failure again even with the same text.
TEST_F(Stores, AddingAnAppNotOwnedShowsWhyInItsStorefront)
{
    // Only the ownership check gets a reply with content; every other tool gets an empty object.
    AppState &state = standIn([](const QString &tool, const JSONValue::Object &) {
        return tool == "verify_app_ownership" ? json(R"({"owned": false, "message": "App 9 is someone else's."})")
                                              : JSONValue(JSONValue::Object{});
    });
    DiscoverStore search(state, DiscoverStore::Mode::Search);
    std::optional<std::uint64_t> first;
    for (int attempt = 0; attempt < 2; ++attempt) {
        const Completion<> added = search.addMyApp(9);
        ASSERT_TRUE(waitUntil([&] { return added.isDone(); }));
        ASSERT_TRUE(search.error());
        EXPECT_TRUE(search.error()->text.contains("App 9 is someone else's.")) << search.error()->text.toStdString();
        // On the first pass `first` is empty, so any occurrence differs from it. On the second
        // pass the text is the same as before, and only a new occurrence number tells the repeated
        // failure from the one already shown.
        EXPECT_NE(search.error()->occurrence, first);
        first = search.error()->occurrence;
    }
    EXPECT_TRUE(state.myApps().isEmpty());
    state.navigation().setStorefront("GB");
    EXPECT_FALSE(search.error()) << "another storefront has its own failures";
}

// An engine stand-in for adding apps: 7 is the user's, 9 is not. `duringFirst` runs while the
// first add waits for its ownership check, as a second press would.
std::function<JSONValue(const QString &, const JSONValue::Object &)> owningSeven(std::function<void()> &duringFirst)
{
    return [&duringFirst](const QString &tool, const JSONValue::Object &arguments) {
        const auto id = arguments.find("app_id");
        // The id is compared as text, as the arguments carry it. A missing id, or any other than
        // "7", counts as not owned.
        const bool seven = id != arguments.end() && id->second.string() == QString("7");
        if (tool == "verify_app_ownership") {
            // The hook is emptied before it is called. It starts another add, whose own ownership
            // check enters this lambda again; with the hook still set, that check would start yet
            // another add, and so on without end.
            if (duringFirst)
                std::exchange(duringFirst, nullptr)();
            return seven ? json(R"({"owned": true})") : json(R"({"owned": false, "message": "App 9 is someone else's."})");
        }
        if (tool == "get_app_details")
            return json(R"({"app": {"name": "Seven", "developer": "Dev"}})");
        return JSONValue(JSONValue::Object{});
    };
}

// Two adds in quick succession each run to their end: the one the user owns is added, the other's
// failure shows.
TEST_F(Stores, AddAsMyAppTwiceInQuickSuccessionRunsBoth)
{
    std::function<void()> duringFirst;
    AppState &state = standIn(owningSeven(duringFirst));
    DiscoverStore search(state, DiscoverStore::Mode::Search);
    std::optional<Completion<>> second;
    duringFirst = [&] { second = search.addMyApp(9); };
    const Completion<> first = search.addMyApp(7);
    // Set without any waiting: the ownership check of 7 is reached before addMyApp(7) returns, so
    // the second add has started by now.
    ASSERT_TRUE(second);
    // Waits for both, since either add may be the last to end. One success and one failure then
    // stand side by side in the same store.
    ASSERT_TRUE(waitUntil([&] { return first.isDone() && second->isDone(); }));
    EXPECT_EQ(m_tools.count("verify_app_ownership"), 2) << "the second press is not refused";
    ASSERT_EQ(state.myApps().size(), 1);
    EXPECT_EQ(state.myApps().first().id, 7);
    ASSERT_TRUE(search.error());
    EXPECT_TRUE(search.error()->text.contains("App 9 is someone else's.")) << search.error()->text.toStdString();
}

// On the get-started page the "Add" button waits while an add runs, but submitting the field
// starts another; each runs to its end.
TEST_F(Stores, SubmittingTheAddFieldWhileAnAddRunsStartsAnother)
{
    std::function<void()> duringFirst;
    AppState &state = standIn(owningSeven(duringFirst));
    AddAppPanel panel(state);
    bool buttonWaited = false;
    duringFirst = [&] {
        // Noted inside the hook because only there is the first add known to be waiting. Once the
        // wait below ends the panel is no longer busy, so the state could not be checked
        // afterwards.
        buttonWaited = panel.busy() && !panel.addButton()->isEnabled();
        panel.field()->setText("9");
        // Emits the field's own signal, which does not pass through the disabled button and needs
        // no focus or key events.
        emit panel.field()->lineEdit()->returnPressed();
    };
    panel.field()->setText("7");
    emit panel.field()->lineEdit()->returnPressed();
    // All three conditions are needed: 7 added, the failure of 9 shown and the panel idle.
    // Stopping at the first of them could leave the other add unfinished.
    ASSERT_TRUE(waitUntil([&] { return state.myApps().size() == 1 && panel.error() && !panel.busy(); }));
    EXPECT_TRUE(buttonWaited) << "the button waits while an add runs";
    EXPECT_EQ(m_tools.count("verify_app_ownership"), 2) << "the field's second submit is not refused";
    EXPECT_EQ(state.myApps().first().id, 7);
    EXPECT_TRUE(panel.error()->contains("App 9 is someone else's.")) << panel.error()->toStdString();
}

// Several ways lead to the detail sheet, and they meet in one place: the app id in the navigation
// state. The test reads that id and needs no sheet on screen.
TEST_F(Stores, ScreensOpenTheDetailSheetByItsID)
{
    AppState &state = standIn({});
    HeldEngine engine;
    engine.plugInto(state);
    DiscoverStore search(state, DiscoverStore::Mode::Search);
    search.setQuery("https://apps.apple.com/us/app/dozy/id500000001");
    const Completion<> opened = search.run();
    // Done without waiting: the id is read from the link's "id500000001" part and put into the
    // navigation inside run() itself.
    EXPECT_TRUE(opened.isDone());
    EXPECT_EQ(state.navigation().detailAppID(), 500000001);
    EXPECT_TRUE(engine.calls().empty()) << "a link never reaches the engine";
    // Digits followed by a word are not taken as an id, so this text goes to the engine as a
    // search.
    search.setQuery("500000001 sleep");
    search.run();
    ASSERT_TRUE(waitUntil([&] { return engine.calls().size() == 1; })) << "with a word it is searched";

    // Cleared so that the next way in starts with no sheet open and has to set the id itself.
    state.navigation().setDetailAppID(std::nullopt);
    DiscoverView charts(state, true);
    emit charts.table()->activated(42);
    EXPECT_EQ(state.navigation().detailAppID(), 42);

    state.navigation().setDetailAppID(std::nullopt);
    ValidateStore validate(state);
    validate.openDetails(7);
    EXPECT_EQ(state.navigation().detailAppID(), 7);
}

// The two cases share the query and differ in the failure code. APP_NOT_FOUND is reworded with the
// query and the storefront's name; another failure keeps its own text, since it does not say that
// the developer is missing.
TEST_F(Stores, ADeveloperLookupSaysNotFoundOnlyWhenNothingWasFound)
{
    AppState &state = standIn({});
    struct Case {
        const char *text;
        EngineError failure;
        const char *expected;
    };
    const Case cases[] = {
        {"xyz", EngineError::toolFailure("APP_NOT_FOUND", "No app xyz"), "No developer found for “xyz” in United States."},
        {"xyz", EngineError::toolFailure("RATE_LIMITED", "The App Store is limiting requests."),
         "The App Store is limiting requests."},
    };
    for (const Case &c : cases) {
        // A new engine and store for each case: the calls count from 0 again, and no error from
        // the case before can satisfy the checks.
        HeldEngine engine;
        engine.plugInto(state);
        DeveloperStore store(state);
        store.setQuery(c.text);
        Completion<> done = store.run();
        ASSERT_TRUE(waitUntil([&] { return engine.calls().size() == 1; }));
        engine.fail(0, c.failure);
        ASSERT_TRUE(waitUntil([&] { return done.isDone(); }));
        ASSERT_TRUE(store.error()) << c.expected;
        // Looks for the expected words anywhere in the message, so text around them does not
        // matter.
        EXPECT_NE(store.error()->text.indexOf(QString(c.expected)), -1) << store.error()->text.toStdString();
        EXPECT_EQ(engine.calls().size(), 1u) << "a text with letters gets no second call";
        EXPECT_FALSE(store.result());
    }

    // A number is tried as a developer id once the app lookup fails, whatever the failure.
    HeldEngine engine;
    engine.plugInto(state);
    DeveloperStore store(state);
    // The spaces are trimmed before the app lookup, which gets "+284" as typed. The developer
    // lookup gets the number that was read from it, so the plus sign is gone: "284".
    store.setQuery(" +284 ");
    Completion<> done = store.run();
    ASSERT_TRUE(waitUntil([&] { return engine.calls().size() == 1; }));
    EXPECT_EQ(JSONValue(engine.calls()[0].arguments), json(R"({"app": "+284", "country": "US", "limit": 100})"));
    engine.fail(0, EngineError::processExited("gone"));
    ASSERT_TRUE(waitUntil([&] { return engine.calls().size() == 2; }));
    EXPECT_EQ(JSONValue(engine.calls()[1].arguments), json(R"({"developer_id": "284", "country": "US", "limit": 100})"));
    // Neither listed app has a name, and app 4 has no rating count either, so the tiles have to
    // cope with gaps in the answer.
    engine.answer(1, R"({"developer_name": "Labs", "apps": [{"app_id": 3, "rating_count": 5}, {"app_id": 4}]})");
    ASSERT_TRUE(waitUntil([&] { return done.isDone(); }));
    ASSERT_TRUE(store.result());
    EXPECT_EQ(store.developerName(), "Labs");
    EXPECT_EQ(store.tiles()[0].value, "2") << "no portfolio: the listed apps are counted";
    EXPECT_EQ(store.tiles()[1].detail, QString("Most rated: —"));
}

TEST_F(Stores, ACountryComparisonNeedsAStorefront)
{
    AppState &state = standIn({});
    HeldEngine engine;
    engine.plugInto(state);
    CountryComparisonStore store(state);
    store.setIdText("500000001");
    // An id is enough here because a new store already has storefronts chosen.
    EXPECT_TRUE(store.canCompare());
    // Toggling a chosen storefront takes it out, so none is left after the loop although the id is
    // still set.
    for (const QString &code : store.chosen())
        store.toggle(code);
    EXPECT_FALSE(store.canCompare());
    // What a banner retry runs: it says so instead of sending a comparison of nothing.
    const Completion<> done = store.run();
    EXPECT_TRUE(done.isDone());
    ASSERT_TRUE(store.error());
    EXPECT_EQ(store.error()->text, "Choose at least one storefront");
    EXPECT_TRUE(engine.calls().empty());

    // JP and DE, in whichever order ticked, go out in preset order with DE as the base; a
    // storefront priced as not sold gets no details call.
    store.toggle("JP");
    store.toggle("DE");
    Completion<> compared = store.run();
    // The pricing call goes out alone. Its answer says where the app is listed, and the details
    // calls depend on that.
    ASSERT_TRUE(waitUntil([&] { return engine.calls().size() == 1; }));
    EXPECT_EQ(JSONValue(engine.calls()[0].arguments),
              json(R"({"app_id": "500000001", "countries": ["DE", "JP"], "base": "DE"})"));
    // DE is listed with all three prices and JP is not listed, so one details call must follow,
    // for DE.
    engine.answer(0, R"({"storefronts": [{"country": "DE", "listed": true, "price_local": 4.99, "currency": "EUR",
                          "price_usd": 5.40, "ppp_adjusted_price_intl_usd_estimate": 3.1},
                         {"country": "JP", "listed": false}]})");
    ASSERT_TRUE(waitUntil([&] { return engine.calls().size() == 2; }));
    EXPECT_EQ(engine.calls()[1].tool, "get_app_details");
    // The details add to the prices but are not required: the comparison completes and the price
    // row of DE stays.
    engine.fail(1, EngineError::processExited("gone"));
    ASSERT_TRUE(waitUntil([&] { return compared.isDone(); }));
    EXPECT_EQ(engine.calls().size(), 2u);
    ASSERT_EQ(store.rows().size(), 2);
    EXPECT_EQ(CountryComparisonStore::price(store.rows()[1]), "Not sold");
    // Checks the end of the text: 5.40 and 3.1 both come out with two decimals, the first from
    // price_usd and the second from the PPP estimate.
    EXPECT_TRUE(CountryComparisonStore::price(store.rows()[0]).endsWith(" · ≈$5.40 · PPP est. $3.10"));
    EXPECT_EQ(store.storeLink(store.rows()[1]), std::nullopt);
    EXPECT_FALSE(store.error()) << "a silent details failure leaves no error";
}

// The first half checks single markers against decoded rows, the second the order and summary of a
// loaded store, and the last part the hit test of the map widget.
TEST_F(Stores, MapMarkersForMeasuredUnrankedAndUnmeasuredRows)
{
    // The status decides before the position does. DE is pending, so its position 9 is ignored and
    // it reads as not measured; FR is measured without a position, so it is "not in chart". FR
    // also has no name, and its tooltip falls back to the code.
    const ResearchAPI::CountryChartMap map = ResearchAPI::decodeCountryChartMap(json(R"({"countries": [
        {"country": "US", "name": "United States", "status": "measured", "app_position": 3},
        {"country": "FR", "status": "measured"},
        {"country": "DE", "name": "Germany", "status": "pending", "app_position": 9},
        {"country": "LU", "status": "measured", "app_position": 1},
        {"country": "us", "status": "measured"}]})"));
    struct Case {
        int row;
        ColorPair color;
        const char *tooltip;
    };
    const Case cases[] = {{0, Theme::success, "United States: #3"},
                          {1, Theme::warning, "FR: not in chart"},
                          {2, Theme::muted, "Germany: not measured"}};
    for (const Case &c : cases) {
        const WorldMap::Marker marker = RankingsView::marker(map.countries[c.row]);
        EXPECT_EQ(marker.color, c.color) << c.tooltip;
        EXPECT_EQ(marker.tooltip, c.tooltip);
    }
    // The point holds longitude first and latitude second, with west negative: 98° west, 39°
    // north.
    EXPECT_EQ(RankingsView::marker(map.countries[0]).lonLat, QPointF(-98, 39));

    AppState &state = standIn([&](const QString &tool, const JSONValue::Object &) {
        return tool == "get_country_chart_map" ? JSONValue::parse(QByteArray(R"({"countries": [
            {"country": "US", "status": "measured", "app_position": 5}, {"country": "BR", "name": "Brazil"},
            {"country": "AT", "name": "austria"}, {"country": "GB", "status": "measured", "app_position": 2},
            {"country": "FR", "status": "measured"}, {"country": "LU", "status": "measured", "app_position": 1}]})"))
                                               : JSONValue(JSONValue::Object{});
    });
    CountryRankingsStore store(state);
    // Setting the app id is enough to start the load; there is no separate run to call.
    store.setAppID(500000001);
    ASSERT_TRUE(waitUntil([&] { return store.rows().size() == 6; }));
    QStringList order;
    for (const ResearchAPI::CountryRank &row : store.orderedRows())
        order.append(row.country);
    // Ranked rows come first by position (LU 1, GB 2, US 5), then the measured row without one
    // (FR), then the unmeasured ones. "austria" stands before "Brazil", where a plain comparison
    // of the names would put the capital B first.
    EXPECT_EQ(order, (QStringList{"LU", "GB", "US", "FR", "AT", "BR"}));
    // FR counts as measured although it has no rank; AT and BR, which have no status, are the two
    // not measured.
    EXPECT_EQ(store.summary(), "4 measured · 2 not measured");
    QStringList pinned;
    for (const ResearchAPI::CountryRank &row : store.pinnedRows())
        pinned.append(row.country);
    EXPECT_FALSE(pinned.contains("LU")) << "a country without coordinates is listed but has no marker";

    // The map puts a marker where the projection says, and finds it there.
    WorldMap mapView;
    // The widget is never shown and gets no size from a layout, so it is set here before a point
    // is projected.
    mapView.resize(660, 400);
    mapView.setMarkers({RankingsView::marker(map.countries[0])});
    const QPointF at = mapView.project({-98, 39});
    ASSERT_TRUE(mapView.markerAt(at));
    EXPECT_EQ(mapView.markerAt(at)->code, "US");
    // A point 30 pixels off in both directions, about 42 pixels away, is beyond the marker's
    // reach.
    EXPECT_FALSE(mapView.markerAt(at + QPointF(30, 30)));
}

TEST_F(Stores, CardsFromNumbersThatAreNotFinite)
{
    // An infinite score and one with no integer part that fits: neither stops a card.
    const double inf = std::numeric_limits<double>::infinity();
    // The replies are built from values instead of parsed text because JSON has no way to write
    // infinity or NaN.
    AppState &state = standIn([inf](const QString &tool, const JSONValue::Object &) {
        if (tool == "discover_niches")
            return JSONValue::object({{"niches", JSONValue::array({JSONValue::object(
                {{"keyword", "sleep"}, {"opportunity_score", inf}, {"difficulty_estimate", 1e300},
                 {"demand", JSONValue::object({{"proxy_estimate", -inf}})},
                 {"evidence", JSONValue::object({{"exact_title_matches", 1e300}})}})})}});
        return JSONValue::object({{"ranked", JSONValue::array(
            {JSONValue::object({{"seed", "focus"}, {"score", std::nan("")},
                                {"factors", JSONValue::array({JSONValue::object({{"component", "demand"}, {"score", 1e300}})})}}),
             JSONValue::object({{"seed", "calm"}, {"score", 1e300}})})}});
    });
    // The views take their input from these saved defaults, so they are set before the views are
    // built; nothing is typed in this test.
    state.defaults()->set("lastNicheSeeds", JSONValue("sleep"));
    state.defaults()->set("lastValidateSeeds", JSONValue("focus, calm"));
    state.defaults()->set("lastValidateInputKind", JSONValue("keywords"));

    NicheExplorerView niches(state, {});
    Completion<> explored = niches.store()->run();
    ASSERT_TRUE(waitUntil([&] { return explored.isDone(); }));
    // The cards are filled after the run completes, so the posted work gets a turn before the
    // labels are looked up.
    QCoreApplication::processEvents();
    ASSERT_EQ(niches.store()->niches().size(), 1);
    const OpportunitiesAPI::Niche niche = niches.store()->niches()[0];
    EXPECT_EQ(niche.score, std::nullopt) << "an infinite score reads as missing";
    EXPECT_EQ(niche.exactMatches, "—") << "no integer part that fits, and no text";
    // The label is found by its object name, which the cards must keep for this lookup to work.
    auto *nicheScore = niches.cards()->findChild<ThemedLabel *>("score");
    ASSERT_TRUE(nicheScore);
    EXPECT_EQ(nicheScore->text(), "—");
    // Two different causes, one dash: the difficulty 1e300 is finite but fits no integer, and the
    // demand is minus infinity.
    EXPECT_EQ(NicheStore::summary(niche), "Difficulty —, demand —");

    ValidateIdeaView validate(state);
    Completion<> validated = validate.store()->run();
    ASSERT_TRUE(waitUntil([&] { return validated.isDone(); }));
    QCoreApplication::processEvents();
    const QList<ThemedLabel *> scores = validate.cards()->findChildren<ThemedLabel *>("score");
    const QList<ThemedLabel *> verdicts = validate.cards()->findChildren<ThemedLabel *>("verdict");
    ASSERT_EQ(scores.size(), 2);
    EXPECT_EQ(scores[0]->text(), "—");
    // NaN reads as no score at all, so there is no verdict to give. The score 1e300 of the second
    // card is a real, high number: its verdict stays "Promising" although the number itself cannot
    // be shown.
    EXPECT_EQ(verdicts[0]->text(), "Not enough data");
    EXPECT_EQ(scores[1]->text(), "—") << "a finite score too large for an integer";
    EXPECT_EQ(verdicts[1]->text(), "Promising");
    EXPECT_EQ(ValidateStore::summary(validate.store()->screen().results[1]), "Promising · score — · unknown");
}

TEST_F(Stores, TheDetailSheetWordsAMissingAppAndOpensOnlyStoreLinks)
{
    AppState &state = standIn({});
    // Covers two ways in which an app can be missing: the tool fails with APP_NOT_FOUND, or it
    // answers without an "app" object. Both must end in the same sentence, not in the tool's own
    // text.
    for (const char *code : {"APP_NOT_FOUND", ""}) {
        HeldEngine engine;
        engine.plugInto(state);
        AppDetailStore store(state, 5);
        Completion<> done = store.load();
        ASSERT_TRUE(waitUntil([&] { return engine.calls().size() == 1; }));
        EXPECT_EQ(JSONValue(engine.calls()[0].arguments), json(R"({"app": "5", "country": "US"})"));
        if (*code)
            engine.fail(0, EngineError::toolFailure(code, "App 5 was not found"));
        else
            engine.answer(0, R"({"country": "US"})");
        ASSERT_TRUE(waitUntil([&] { return done.isDone(); }));
        ASSERT_TRUE(store.error()) << code;
        EXPECT_EQ(store.error()->text, "No details came back for this app. It may not be available in United States.");
    }

    struct Case {
        const char *url;
        bool opens;
    };
    // A link opens only with https and exactly one of the two store hosts. The refused ones each
    // break one part of that: plain http, another scheme, a host that merely begins with the
    // store's name, a user name before the host, and no scheme at all.
    const Case cases[] = {
        {"https://apps.apple.com/us/app/id5", true},       {"https://itunes.apple.com/app/id5", true},
        {"http://apps.apple.com/us/app/id5", false},       {"javascript:alert(1)", false},
        {"file:///etc/passwd", false},                      {"https://apps.apple.com.example.com/id5", false},
        {"https://user@apps.apple.com/id5", false},         {"apps.apple.com/us/app/id5", false},
    };
    // Strict parsing makes Qt reject a malformed link; the tolerant mode would try to repair it
    // and so test another text than the one in the table.
    for (const Case &c : cases)
        EXPECT_EQ(AppDetailStore::isStoreURL(QUrl(c.url, QUrl::StrictMode)), c.opens) << c.url;

    HeldEngine engine;
    engine.plugInto(state);
    AppDetailStore store(state, 9);
    Completion<> done = store.load();
    ASSERT_TRUE(waitUntil([&] { return engine.calls().size() == 1; }));
    // The raw string needs its own delimiter, since the link ends in )" and that would close a
    // plain one early.
    engine.answer(0, R"json({"app": {"app_id": 1, "rating": 4.62, "rating_count": 1234, "size_bytes": 2147483648,
                                "languages_count": 12, "url": "javascript:open()"},
                        "monetization": {"model": "in_app_purchase"}})json");
    ASSERT_TRUE(waitUntil([&] { return done.isDone(); }));
    EXPECT_FALSE(store.error());
    EXPECT_EQ(store.storeURL(), std::nullopt);
    // Reading a label that is not there gives an empty string, so a missing fact shows up as a
    // failed comparison and not as a crash.
    std::map<QString, QString> facts;
    for (const AppDetailStore::Fact &fact : store.facts())
        facts[fact.label] = fact.value;
    // The rating is cut to one decimal and the count shortened: 4.62 with 1234 ratings gives "4.6
    // (1.2K)".
    EXPECT_EQ(facts["Rating"], "4.6 (1.2K)");
    // A megabyte is 1,048,576 bytes here: 2147483648 bytes are 2048 MB, which the same shortening
    // writes as "2.0K".
    EXPECT_EQ(facts["Size"], "2.0K MB");
    EXPECT_EQ(facts["Languages"], "12");
    EXPECT_EQ(facts["Monetization"], "In App Purchase");
    EXPECT_EQ(facts["App ID"], "9") << "the sheet's own id, not the answer's";
    EXPECT_EQ(facts["Price"], "—");
}

} // namespace

namespace {

TEST_F(Stores, TheExportWritesTheTableAsShown)
{
    AppState &state = standIn([](const QString &, const JSONValue::Object &) {
        // The rows come out of table order and each brings its own gap: one has a fractional count
        // and a price of 0, one has no position and a count beyond any integer, one is marked free
        // without a price.
        return JSONValue::parse(QByteArray(R"({"results": [
            {"app_id": 3, "position": 2, "name": "=Sum, Inc", "developer": "D", "category": "C", "rating": 4,
             "rating_count": 1200.7, "price": 0, "last_updated": "2026-01-02T03:04:05.678Z"},
            {"app_id": 4, "name": "No rank", "rating_count": 1e300},
            {"app_id": 5, "position": 1, "name": "First", "free": true}]})"));
    });
    // Chosen before the run, because the rows belong to the storefront and its code becomes part
    // of the file name.
    state.navigation().setStorefront("DE");
    DiscoverStore charts(state, DiscoverStore::Mode::Charts);
    Completion<> done = charts.run();
    ASSERT_TRUE(waitUntil([&] { return done.isDone(); }));
    EXPECT_EQ(charts.exportName(), "orvane-apps-DE.csv");
    const QStringList lines = charts.csv().split('\n');
    ASSERT_EQ(lines.size(), 5) << "a header, three records and the final line feed";
    EXPECT_EQ(lines[0], "position,app_id,name,developer,category,rating,rating_count,price,last_updated");
    EXPECT_TRUE(lines[1].startsWith("1,5,First,")) << "in table order: by position, missing ones last";
    // The leading = gets an apostrophe so that a spreadsheet takes the name as text, and the comma
    // then puts the field in quotes. The count 1200.7 is cut to 1200, not rounded to 1201; a price
    // of 0 reads "Free", and the milliseconds are dropped from the date.
    EXPECT_EQ(lines[2], "2,3,\"'=Sum, Inc\",D,C,4.0,1200,Free,2026-01-02T03:04:05Z");
    // The two kinds of gap differ: a missing developer or category is written as the dash of the
    // table, a missing number as an empty field.
    EXPECT_TRUE(lines[3].startsWith(",4,No rank,—,—,,,")) << "a count with no whole-number form is left empty";
}

TEST_F(Stores, TheComparisonTableSortsByItsHeaders)
{
    AppState &state = standIn([](const QString &tool, const JSONValue::Object &arguments) {
        if (tool == "get_regional_pricing")
            return JSONValue::parse(QByteArray(R"({"storefronts": [{"country": "US", "listed": true, "price_usd": 2.99},
                {"country": "GB", "listed": true, "price_usd": 3.5}, {"country": "CA", "listed": true}]})"));
        // Each details call is answered by its country: 50 ratings for US, 900 for GB, none for
        // CA. The description is the country code, so no two texts are the same.
        const QString country = *JSONValue(arguments)["country"].string();
        const int count = country == "US" ? 50 : (country == "GB" ? 900 : 0);
        return JSONValue::object({{"app", JSONValue::object({{"rating_count", count}, {"name", "N"}, {"description", country}})}});
    });
    CountryComparisonStore store(state);
    store.setIdText("7");
    // Unticks everything but US, GB and CA, so that three rows with known numbers are left.
    for (const QString &code : store.chosen()) {
        if (code != "US" && code != "GB" && code != "CA")
            store.toggle(code);
    }
    Completion<> done = store.run();
    ASSERT_TRUE(waitUntil([&] { return done.isDone(); }));
    auto order = [&] {
        QStringList codes;
        for (const CountryComparisonStore::Row &row : store.shownRows())
            codes.append(row.country);
        return codes;
    };
    using Key = CountryComparisonStore::SortKey;
    EXPECT_EQ(order(), (QStringList{"GB", "US", "CA"})) << "most ratings first";
    // The first press on Price puts the highest first: 3.50 for GB, 2.99 for US, then CA, which is
    // listed but has no dollar price.
    store.sortBy(Key::Price);
    EXPECT_EQ(order(), (QStringList{"GB", "US", "CA"})) << "no dollar price sorts last";
    // A second press on the same header turns the whole order round, so the row without a price
    // now comes first.
    store.sortBy(Key::Price);
    EXPECT_EQ(order(), (QStringList{"CA", "US", "GB"}));
    // A new header starts in its own direction: Storefront begins ascending, where Price began
    // with the highest.
    store.sortBy(Key::Storefront);
    EXPECT_EQ(order(), (QStringList{"CA", "GB", "US"}));
    // CA has no ratings and drops out, while the order by storefront stays as it was chosen.
    store.setShow(CountryComparisonStore::Show::Rated);
    EXPECT_EQ(order(), (QStringList{"GB", "US"}));
    EXPECT_EQ(store.statistic("With ratings"), "2 / 3") << "the statistics count every row";
    // The US row is not counted as matching itself, or this would be 1.
    EXPECT_EQ(store.statistic("Same text as US"), "0") << "the texts differ";
}

TEST_F(Stores, ALongSearchTermTextIsOfferedAgainAsADescription)
{
    AppState &state = standIn({});
    // Tries both sides of the limit for one search term: 60 characters stay a search term, 61 are
    // too long and come back as the description.
    for (int length : {60, 61}) {
        state.defaults()->set("lastValidateSeeds", JSONValue(QString(length, 'a')));
        // Emptied on every pass, so that a description can come only from the long search term.
        state.defaults()->set("lastValidateDescription", JSONValue(""));
        ValidateStore store(state);
        store.appear();
        EXPECT_EQ(store.description().size(), length == 61 ? 61 : 0) << length;
    }
    // Input refused by the check sends nothing and says why.
    state.defaults()->set("lastValidateInputKind", JSONValue("keywords"));
    // Both terms have a single character, one below the minimum of two.
    state.defaults()->set("lastValidateSeeds", JSONValue("a, b"));
    ValidateStore store(state);
    const Completion<> done = store.run();
    // Complete at once, with no event loop turn in between, because the check comes before any
    // call is made.
    EXPECT_TRUE(done.isDone());
    ASSERT_TRUE(store.error());
    EXPECT_EQ(store.error()->text, "Each search term must be 2–60 characters. Choose Idea description for a longer explanation.");
    EXPECT_FALSE(m_tools.contains("find_opportunities"));
}

} // namespace
