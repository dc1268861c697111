// Every research and opportunity screen drawn offscreen over stand-in answers, light and dark,
// and the detail sheet opened from the search field of the real window.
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
#include "AppWidgets/SectionPage.h"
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
#include "State/AppState.h"
#include "Support/Gui/ScreenFit.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <map>

using namespace Orvane;
using namespace Orvane::Testing;

namespace {

// Drives the real pages and their stores with fixed JSON records, then checks the texts, tabs,
// saved ideas and handed-over requests that come out. Each test passes standIn a function that
// looks the record up here by tool name alone, so the query, the storefront and the app id in a
// call make no difference to the answer. Stores deliver over later turns of the event loop, which
// is why the tests wait on a store's state before they look at widgets. A view is taken from its
// page's content() after the tab has been chosen, because the content belongs to the current tab.
const char *answerFor(const QString &tool)
{
    // Search and charts share one record. Its third row has no position, price or update date, so
    // rows with gaps are drawn too.
    if (tool == "search_apps" || tool == "get_top_apps")
        return R"({"results": [
            {"app_id": 1, "position": 1, "name": "Dozy: Sleep Sounds", "developer": "Orvane Labs", "category": "Health & Fitness",
             "rating": 4.6, "rating_count": 12400, "price": 0, "free": true, "last_updated": "2026-11-02T10:00:00Z"},
            {"app_id": 2, "position": 2, "name": "Lumen - Sleep Tracker", "developer": "Lumen Inc", "category": "Health & Fitness",
             "rating": 4.3, "rating_count": 52000, "price": 2.99, "currency": "USD", "last_updated": "2026-09-12T10:00:00Z"},
            {"app_id": 3, "name": "Night Owl Radio", "developer": "Owl", "category": "Music", "rating": 3.9, "rating_count": 400}]})";
    // The portfolio figures agree with the two apps listed: 12400 and 800 ratings make 13200, with
    // one free and one paid app. Keep them in step when changing a row.
    if (tool == "get_developer_apps")
        return R"({"developer_name": "Orvane Labs", "apps": [
            {"app_id": 1, "name": "Dozy: Sleep Sounds", "category": "Health & Fitness", "rating": 4.6, "rating_count": 12400, "free": true},
            {"app_id": 4, "name": "Tally Budget", "category": "Finance", "rating": 4.1, "rating_count": 800, "price": 4.99, "currency": "USD"}],
            "portfolio": {"app_count": 2, "categories": {"Health & Fitness": 1, "Finance": 1}, "total_rating_count": 13200,
                          "most_rated_app": "Dozy: Sleep Sounds", "free_apps": 1, "paid_apps": 1,
                          "earliest_release": "2019-03-01T00:00:00Z", "latest_release": "2025-06-01T00:00:00Z"}})";
    // The countries are given only as codes, yet the screen test looks for "Germany" and "Japan",
    // so the names have to be filled in by the program. Japan is not listed and has no price, and
    // must still appear.
    if (tool == "get_regional_pricing")
        return R"({"storefronts": [{"country": "US", "listed": true, "price_local": 2.99, "currency": "USD", "price_usd": 2.99},
            {"country": "DE", "listed": true, "price_local": 2.99, "currency": "EUR", "price_usd": 3.24, "ppp_adjusted_price_intl_usd_estimate": 2.7},
            {"country": "JP", "listed": false}]})";
    // Covers a country with a position, one measured without finding the app, one not measured,
    // and one with a position but no date or competitors. The screen test looks for the United
    // Kingdom and Germany, the two without a position.
    if (tool == "get_country_chart_map")
        return R"({"countries": [{"country": "US", "name": "United States", "status": "measured", "app_position": 12,
              "observed_at": "2026-12-18T10:00:00Z", "competitors": [{"position": 3}]},
            {"country": "GB", "name": "United Kingdom", "status": "measured", "observed_at": "2026-12-18T10:00:00Z", "competitors": [{"position": null}]},
            {"country": "DE", "name": "Germany", "status": "not_measured"}, {"country": "JP", "name": "Japan", "status": "measured", "app_position": 40}]})";
    // The first niche is complete and the second lacks volume and evidence. The first one's
    // difficulty of 41 and demand of 58 come back in the summary of the idea saved from it.
    if (tool == "discover_niches")
        return R"({"niches": [{"keyword": "sleep sounds", "opportunity_score": 62.4, "difficulty_estimate": 41, "difficulty_label": "moderate",
            "demand": {"proxy_estimate": 58, "verdict": "some_demand"}, "volume": {"band": "medium", "score": 55},
            "evidence": {"weak_incumbents": [1, 2], "outdated_established_apps": [1], "recent_entrants_gaining_ratings": [],
                         "exact_title_matches": 3, "top_apps": [{"app_id": 1, "name": "Dozy", "rating_count": 1200}, {"app_id": 2, "name": "Lumen"}],
                         "review_sample": [{"theme_counts_heuristic": {"crashes": 5, "too_many_ads": 3}}]}},
            {"keyword": "white noise", "opportunity_score": 38, "difficulty_label": "hard", "demand": {"proxy_estimate": 30, "verdict": "low"}}]})";
    // The last factor has no score on purpose of the record's shape: a factor may come without
    // one. The 72.4 and the "hard" label feed the saved idea's summary.
    if (tool == "find_opportunities")
        return R"({"search_terms": ["focus timer"], "ranked": [{"seed": "focus timer", "score": 72.4, "confidence": "medium",
            "factors": [{"component": "demand", "score": 72}, {"component": "ease", "score": 64}, {"component": "complaints", "score": 40},
                        {"component": "market_activity", "score": 20}, {"component": "differentiation"}],
            "evidence": {"top_apps": [{"id": 1, "name": "Focus: Timer & Tasks", "rating_count": 9000}, {"id": 2, "name": "To-Do List"}],
                         "difficulty_label": "hard", "reviews_sampled": 40, "low_star_reviews": 9,
                         "complaint_summary": [{"theme": "bugs_crashes", "low_star_mentions": 4}], "pricing": {"free": 8, "paid": 2}}}]})";
    // The newest version's notes and the subtitle are among the texts the detail sheet is searched
    // for, so changing them here means changing them there.
    if (tool == "get_app_details")
        return R"({"app": {"app_id": 1, "name": "Dozy: Sleep Sounds", "subtitle": "Sleep sounds and stories", "developer": "Orvane Labs",
            "url": "https://apps.apple.com/us/app/id1", "rating": 4.62, "rating_count": 1234, "price": 0, "free": true,
            "category": "Health & Fitness", "version": "2.1", "languages_count": 12, "content_rating": "4+", "min_os_version": "16.0",
            "last_updated": "2026-11-02T10:00:00Z", "release_date": "2020-01-15T08:00:00Z", "size_bytes": 157286400,
            "description": "Dozy helps you fall asleep with calm sounds and short bedtime stories."},
            "monetization": {"model": "freemium", "in_app_purchases": [{"name": "Dozy Plus", "price": "$4.99"}]},
            "version_history": [{"version": "2.1", "date": "2026-11-02T10:00:00Z", "notes": "New rain sounds."},
                                {"version": "2.0", "date": "2026-08-01T10:00:00Z", "notes": "A fresh look."}]})";
    // A tool without a record gets an empty object, not an error. A screen that starts calling a
    // new tool would therefore just lack data until a record is added above.
    return "{}";
}

using Screens = OpportunitiesTest;

// Every text a screen shows now: its visible labels and buttons and the cells of its visible
// tables and lists.
QString shownText(QWidget &screen)
{
    QStringList texts;
    for (QLabel *label : screen.findChildren<QLabel *>()) {
        // isVisibleTo asks whether the widget would show if the screen itself were shown. Widgets
        // hidden inside the screen, or inside a hidden parent, are left out, while the screen need
        // not be on display.
        if (label->isVisibleTo(&screen))
            texts.append(label->text());
    }
    for (QAbstractButton *button : screen.findChildren<QAbstractButton *>()) {
        if (button->isVisibleTo(&screen))
            texts.append(button->text());
    }
    // A table's headers are item views on the same model, so a cell's text can be collected more
    // than once. That does no harm to a search for contained text, but this result is not fit for
    // counting.
    for (QAbstractItemView *view : screen.findChildren<QAbstractItemView *>()) {
        // A view may have no model yet, and the model is dereferenced just below.
        if (!view->isVisibleTo(&screen) || !view->model())
            continue;
        const QAbstractItemModel &model = *view->model();
        // Cells are read from the model and not from the picture, so rows scrolled out of sight
        // count as well. Only top-level rows are walked, and column titles are not included.
        for (int row = 0; row < model.rowCount(); ++row) {
            for (int column = 0; column < model.columnCount(); ++column)
                texts.append(model.data(model.index(row, column), Qt::DisplayRole).toString());
        }
    }
    // The line break between texts keeps a search from matching across the end of one label and
    // the start of the next.
    return texts.join(u'\n');
}

// All tabs share one state, and the order of the opportunity tabs matters: Explore and Validate
// each save an idea, and Saved then has to show both.
TEST_F(Screens, EveryScreenDrawsLightAndDark)
{
    AppState &state = standIn([](const QString &tool, const JSONValue::Object &) {
        return JSONValue::parse(QByteArray(answerFor(tool)));
    });
    // These stored inputs stand in for typing. The stores run below without being handed a query,
    // so the values have to be in place before the pages are built.
    state.defaults()->set("lastDiscoverQuery", JSONValue("sleep"));
    state.defaults()->set("lastDeveloperQuery", JSONValue("Orvane Labs"));
    state.defaults()->set("ResearchView.idText", JSONValue("1"));
    state.defaults()->set("lastNicheSeeds", JSONValue("sleep"));
    state.defaults()->set("lastValidateSeeds", JSONValue("focus timer"));
    state.defaults()->set("lastValidateInputKind", JSONValue("keywords"));

    ResearchPage research(state);
    for (ResearchPage::Tab tab : {ResearchPage::Tab::Search, ResearchPage::Tab::Charts, ResearchPage::Tab::Developers,
                                  ResearchPage::Tab::Countries, ResearchPage::Tab::Rankings}) {
        // The tab must be set before content() is read. A tab added to this loop also needs an
        // entry in the expected map, since at() throws for a missing key.
        research.setTab(tab);
        research.resize(1100, 760);
        research.show();
        QWidget *content = research.page()->content();
        // Five tabs need four branches, as Search and Charts both use DiscoverView. Developers and
        // Countries have to be run explicitly, Rankings starts once it is given an app id, and the
        // DiscoverView tabs load by themselves.
        if (auto *developers = qobject_cast<DeveloperView *>(content)) {
            Completion<> done = developers->store()->run();
            // Waiting turns the event loop so the answer can arrive. The assertion leaves the test
            // at once if it never does, instead of checking a half-filled screen.
            ASSERT_TRUE(waitUntil([&] { return done.isDone(); }));
        } else if (auto *countries = qobject_cast<CountriesView *>(content)) {
            Completion<> done = countries->store()->run();
            ASSERT_TRUE(waitUntil([&] { return done.isDone(); }));
        } else if (auto *rankings = qobject_cast<RankingsView *>(content)) {
            rankings->store()->setAppID(1);
            ASSERT_TRUE(waitUntil([&] { return !rankings->store()->rows().isEmpty(); }));
        } else if (auto *discover = qobject_cast<DiscoverView *>(content)) {
            ASSERT_TRUE(waitUntil([&] { return !discover->store()->rows().isEmpty(); }));
        }
        QCoreApplication::processEvents();
        // Each tab shows what its answer holds.
        static const std::map<ResearchPage::Tab, QStringList> expected{
            {ResearchPage::Tab::Search, {"Dozy: Sleep Sounds", "Lumen - Sleep Tracker", "Night Owl Radio"}},
            {ResearchPage::Tab::Charts, {"Dozy: Sleep Sounds", "Lumen - Sleep Tracker"}},
            {ResearchPage::Tab::Developers, {"Orvane Labs", "Tally Budget"}},
            {ResearchPage::Tab::Countries, {"Germany", "Japan"}},
            {ResearchPage::Tab::Rankings, {"United Kingdom", "Germany"}},
        };
        // The rows follow the store's answer a turn or two later.
        for (const QString &text : expected.at(tab))
            EXPECT_TRUE(waitUntil([&] { return shownText(research).contains(text); }))
                << ResearchPage::title(tab).toStdString() << " lacks " << text.toStdString() << " in:\n"
                << shownText(research).toStdString();
        // The tab's title becomes part of the file name in lower case with hyphens, so a title
        // like "Top Charts" gives "research-top-charts", to which shootBoth adds "-light" and
        // "-dark". It returns to the light theme afterwards, so the next tab starts from the same
        // look.
        shootBoth(research, "research-" + ResearchPage::title(tab).toLower().replace(' ', '-'));
    }
    // Each setTab is remembered in the defaults, so the value left is the last tab of the loop.
    // Reordering that loop changes this expectation.
    EXPECT_EQ(state.defaults()->value("researchTab"), JSONValue("Rankings"));

    OpportunitiesPage opportunities(state);
    for (OpportunitiesPage::Tab tab : {OpportunitiesPage::Tab::Explore, OpportunitiesPage::Tab::Validate,
                                       OpportunitiesPage::Tab::Saved}) {
        opportunities.setTab(tab);
        opportunities.resize(1100, 760);
        opportunities.show();
        QWidget *content = opportunities.page()->content();
        if (auto *niches = qobject_cast<NicheExplorerView *>(content)) {
            Completion<> done = niches->store()->run();
            ASSERT_TRUE(waitUntil([&] { return done.isDone(); }));
            // Taking the first niche is valid only after the run has finished and filled the list.
            // The idea saved here is used by the Saved tab and by the summary checks further down.
            niches->store()->save(niches->store()->niches()[0]);
        } else if (auto *validate = qobject_cast<ValidateIdeaView *>(content)) {
            Completion<> done = validate->store()->run();
            ASSERT_TRUE(waitUntil([&] { return done.isDone(); }));
            // Saves the second idea, under the keyword "focus timer", again only once the results
            // are in.
            validate->store()->save(validate->store()->screen().results[0]);
        }
        QCoreApplication::processEvents();
        static const std::map<OpportunitiesPage::Tab, QStringList> expected{
            {OpportunitiesPage::Tab::Explore, {"sleep sounds"}},
            {OpportunitiesPage::Tab::Validate, {"focus timer"}},
            {OpportunitiesPage::Tab::Saved, {"sleep sounds", "focus timer"}},
        };
        for (const QString &text : expected.at(tab))
            EXPECT_TRUE(waitUntil([&] { return shownText(opportunities).contains(text); }))
                << OpportunitiesPage::title(tab).toStdString() << " lacks " << text.toStdString() << " in:\n"
                << shownText(opportunities).toStdString();
        shootBoth(opportunities, "opportunities-" + OpportunitiesPage::title(tab).toLower().replace(' ', '-'));
    }
    // The count is asserted first because both entries are then read by index.
    ASSERT_EQ(state.ideas().ideas().size(), 2);
    // "focus timer" is expected first. It was saved later and its record also has the higher
    // score, 72.4 against 62.4, so this check alone does not tell newest first from best first.
    // The score is shown as 72, without its fraction.
    EXPECT_EQ(state.ideas().ideas()[0].summary, "Promising · score 72 · hard to get found");
    EXPECT_EQ(state.ideas().ideas()[1].summary, "Difficulty 41, demand 58");

    // The sheet fetches app 1 on its own, and content() stays null until the details are there.
    AppDetailSheet sheet(state, 1);
    sheet.show();
    ASSERT_TRUE(waitUntil([&] { return sheet.content() != nullptr; }));
    QCoreApplication::processEvents();
    for (const char *text : {"Dozy: Sleep Sounds", "Sleep sounds and stories", "Orvane Labs", "New rain sounds."})
        EXPECT_TRUE(waitUntil([&] { return shownText(sheet).contains(text); }))
            << "the sheet lacks " << text << " in:\n" << shownText(sheet).toStdString();
    shootBoth(sheet, "app-detail-sheet", QSize(860, 900));
}

// In the room the window gives a page at its least size, the rankings' controls, the map's key
// and its caption all fit: nothing lies past the right edge.
TEST_F(Screens, RankingsFitTheLeastWindow)
{
    AppState &state = standIn([](const QString &tool, const JSONValue::Object &) {
        return JSONValue::parse(QByteArray(answerFor(tool)));
    });
    // The page does not get the whole window of 980 by 641. The helper works out the room left for
    // it, and an empty size would make the fit check meaningless, hence the assertion after it.
    const QSize least = shellContentSize(state, QSize(980, 641));
    ASSERT_FALSE(least.isEmpty());
    ResearchPage research(state);
    research.setTab(ResearchPage::Tab::Rankings);
    research.resize(least);
    research.show();
    auto *rankings = qobject_cast<RankingsView *>(research.page()->content());
    ASSERT_TRUE(rankings);
    rankings->store()->setAppID(1);
    // Rows alone are not enough to go on: the layout is judged only when loading has ended too.
    ASSERT_TRUE(waitUntil([&] { return !rankings->store()->rows().isEmpty() && !rankings->store()->loading(); }));
    QCoreApplication::processEvents();
    renderToPNG(research, "research-rankings-980x641", least);
    std::vector<QWidget *> parts{rankings->reloadButton(), rankings->caption()};
    // Only the legend's direct children are taken, so each entry is measured as a whole and its
    // inner widgets are not reported again.
    for (QWidget *entry : rankings->legend()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        parts.push_back(entry);
    for (QWidget *part : parts) {
        // The helper returns the reason a part cannot be reached, or nothing when it fits. Using
        // EXPECT lets one run report every part that does not fit.
        const std::optional<QString> why = whyNotReachable(*part, research);
        EXPECT_FALSE(why) << why.value_or("").toStdString();
    }
}

// Follows a keyword from the saved list into a validation that nobody starts by hand: there is no
// call to run() here.
TEST_F(Screens, ASavedIdeaHandsItsKeywordToValidation)
{
    AppState &state = standIn([](const QString &tool, const JSONValue::Object &) {
        return JSONValue::parse(QByteArray(answerFor(tool)));
    });
    SavedIdea idea;
    idea.keyword = "focus timer";
    idea.country = "US";
    idea.score = 49.99;
    idea.saved = QDateTime::currentDateTimeUtc();
    state.ideas().save(idea);
    // The tab is stored by its title and must be set before the page is built, because the page
    // opens on it without a setTab call.
    state.defaults()->set("opportunitiesTab", JSONValue("Saved Ideas"));
    OpportunitiesPage page(state);
    page.resize(1000, 700);
    page.show();
    EXPECT_EQ(page.tab(), OpportunitiesPage::Tab::Saved);
    // The tab turns within this call, so it is checked without waiting. Only the results arrive
    // later.
    page.validate("focus timer");
    EXPECT_EQ(page.tab(), OpportunitiesPage::Tab::Validate);
    auto *validate = qobject_cast<ValidateIdeaView *>(page.page()->content());
    ASSERT_TRUE(validate);
    ASSERT_TRUE(waitUntil([&] { return !validate->store()->screen().results.isEmpty(); }));
    // The request is cleared once used; if it stayed, it could be taken up a second time.
    EXPECT_EQ(state.navigation().validateRequest(), std::nullopt) << "taken once";
    EXPECT_EQ(validate->store()->seeds(), "focus timer");
    EXPECT_EQ(validate->store()->inputKind(), OpportunityInput::Kind::Keywords);
    // standIn notes the name of each tool it is asked for, which shows that the results came from
    // a call to the engine.
    EXPECT_TRUE(m_tools.contains("find_opportunities"));
}

TEST_F(Screens, HandedOverRequestsTurnTheResearchPageToTheirTab)
{
    AppState &state = standIn([](const QString &tool, const JSONValue::Object &) {
        return JSONValue::parse(QByteArray(answerFor(tool)));
    });
    // Starting on Countries makes both later tab changes visible, since neither target is the tab
    // already open.
    state.defaults()->set("researchTab", JSONValue("Countries"));
    ResearchPage page(state);
    page.resize(1000, 700);
    page.show();
    EXPECT_EQ(page.tab(), ResearchPage::Tab::Countries);

    // An App Store search from elsewhere: the search tab takes the word over and searches.
    state.navigation().setDiscoverRequest(QString("sleep"));
    // Unlike validate() in the test above, setting a request gives no promise that the tab has
    // turned on return, so the test waits for it before casting the content.
    ASSERT_TRUE(waitUntil([&] { return page.tab() == ResearchPage::Tab::Search; }));
    auto *search = qobject_cast<DiscoverView *>(page.page()->content());
    ASSERT_TRUE(search);
    ASSERT_TRUE(waitUntil([&] { return !search->store()->rows().isEmpty(); }));
    EXPECT_EQ(search->store()->query(), "sleep");
    EXPECT_EQ(state.navigation().discoverRequest(), std::nullopt);

    // "See Developer's Apps" on a row: the developers tab looks the app's developer up.
    search->store()->seeDeveloperApps(1);
    // The content is fetched again after the turn, because the developers view now takes the place
    // of the search view. The old pointer is not used from here on.
    ASSERT_TRUE(waitUntil([&] { return page.tab() == ResearchPage::Tab::Developers; }));
    auto *developers = qobject_cast<DeveloperView *>(page.page()->content());
    ASSERT_TRUE(developers);
    ASSERT_TRUE(waitUntil([&] { return developers->store()->result().has_value(); }));
    // The query handed over is the app's id as text, not the developer's name, and the lookup
    // starts without a call to run().
    EXPECT_EQ(developers->store()->query(), "1");
    EXPECT_EQ(state.navigation().developerRequest(), std::nullopt) << "taken once";
    // The subtitle depends on the tab and storefront passed in and not on the current ones: the
    // page is on Developers here, and the code "DE" is spelled out as Germany.
    EXPECT_EQ(page.subtitle(ResearchPage::Tab::Charts, "DE"), "Top free, paid and grossing apps in Germany.");
}

} // namespace
