// Routes, the chat's control sheet, the mirroring between the root and the current child, the
// requests screens hand each other, and the change signal.
#include "StateTestSupport.h"

#include <QSignalSpy>

#include <array>

using namespace Orvane;
using namespace Orvane::Testing;

namespace {

// Checks that the root state and the child state of the selected app show the same screen and
// storefront, and that the other children are left alone. The fixture stores apps 7 and 8 and
// builds a root on them with 7 selected. The tests write through the root or a child, then read
// back both sides and both kinds of store: standard() for the root and suite(id) for one app.
// Which child is current decides nearly everything, because only that one is mirrored. The last
// test needs no state and checks the fixed tables behind Route.
class Navigation : public StateTest {
protected:
    void SetUp() override
    {
        // The apps have to be stored before the root is made, because the root builds its child
        // states and its first selection from them.
        storeApps({7, 8});
        m_root = makeRoot();
        // A fatal check in SetUp keeps the test body from running, so no test goes on with a
        // current child other than 7.
        ASSERT_EQ(m_root->selectedAppID(), 7);
    }

    // Looked up again on each call, so it still gives the right state after a test has replaced
    // m_root. An id without a child state throws instead of giving a null pointer.
    AppState *child(std::int64_t id) { return m_root->contexts().at(id); }
    // A missing key reads as a default JSONValue, so a comparison with a route name fails as an
    // ordinary expectation. Tests that mean "nothing is stored" ask contains() instead.
    JSONValue storedRoute(const std::shared_ptr<UserDefaults> &defaults)
    {
        return defaults->value("route").value_or(JSONValue());
    }

    // Owns the child states as well: pointers from child() must not be used once this is reset.
    std::unique_ptr<AppState> m_root;
};

TEST_F(Navigation, TheRootAndTheCurrentChildShowTheSameScreen)
{
    // Written on the root, the route has to reach four places: the root, child 7, the standard
    // store and the suite of 7. The next step does the same from the child's side.
    m_root->navigation().setRoute(Route::Keywords);
    EXPECT_EQ(child(7)->navigation().route(), Route(Route::Keywords));
    EXPECT_EQ(storedRoute(standard()), JSONValue("keywords"));
    EXPECT_EQ(storedRoute(suite(7)), JSONValue("keywords"));

    child(7)->navigation().setRoute(Route::Reviews);
    EXPECT_EQ(m_root->navigation().route(), Route(Route::Reviews));
    EXPECT_EQ(storedRoute(standard()), JSONValue("reviews"));

    // Clearing is mirrored too, and it removes the key from both stores rather than storing a
    // null.
    m_root->navigation().setRoute(std::nullopt);
    EXPECT_EQ(child(7)->navigation().route(), std::nullopt);
    EXPECT_FALSE(standard()->contains("route"));
    EXPECT_FALSE(suite(7)->contains("route"));

    // The storefront follows the same rule.
    child(7)->navigation().setStorefront("JP");
    EXPECT_EQ(m_root->navigation().storefront(), "JP");
    EXPECT_EQ(standard()->value("storefront"), JSONValue("JP"));
    EXPECT_EQ(suite(7)->value("storefront"), JSONValue("JP"));
}

TEST_F(Navigation, AChildThatIsNotCurrentKeepsToItself)
{
    // From here 8 is the current child, so 7 is a background state whose writes must not reach the
    // root.
    m_root->setSelectedAppID(8);
    m_root->navigation().setRoute(Route::Keywords);
    child(7)->navigation().setRoute(Route::Settings);
    child(7)->navigation().setStorefront("FR");
    child(7)->openChatControls(ChatControlFeature::Apps);
    child(7)->navigation().setDetailAppID(5);
    EXPECT_EQ(m_root->navigation().route(), Route(Route::Keywords));
    // "US" is the storefront the root started with; the "FR" set on child 7 stayed there.
    EXPECT_EQ(m_root->navigation().storefront(), "US");
    EXPECT_EQ(m_root->navigation().chatControls(), std::nullopt);
    EXPECT_EQ(m_root->navigation().detailAppID(), std::nullopt);
    // Asking for the sheet from a background child leaves none open on either side, the child
    // included.
    EXPECT_EQ(child(7)->navigation().chatControls(), std::nullopt);
}

TEST_F(Navigation, EachAppReopensOnItsOwnScreenWithTheSharedStorefront)
{
    m_root->navigation().setRoute(Route::Competitors);
    m_root->navigation().setStorefront("GB");
    // Written straight into the suite while 8 is not selected, as if an earlier session had left
    // app 8 on its own screen and in another storefront.
    suite(8)->set("route", JSONValue("reviews"));
    suite(8)->set("storefront", JSONValue("CA"));
    m_root->setSelectedAppID(8);
    EXPECT_EQ(m_root->navigation().route(), Route(Route::Reviews));
    // The two values travel in opposite directions on activation. The route comes up from the app,
    // so the root moves from competitors to reviews, while the storefront goes down from the root,
    // so "GB" replaces the "CA" stored for app 8.
    EXPECT_EQ(child(8)->navigation().storefront(), "GB");
    EXPECT_EQ(suite(8)->value("storefront"), JSONValue("GB"));

    // Back to 7, which was left on the competitors.
    m_root->setSelectedAppID(7);
    EXPECT_EQ(m_root->navigation().route(), Route(Route::Competitors));
}

TEST_F(Navigation, AChildNeverChangesItsOwnApp)
{
    // The child passes the selection to the root and keeps its own id. No child state exists for
    // 99, so the root ends up with a selected id but a null appContext().
    child(7)->setSelectedAppID(99);
    EXPECT_EQ(child(7)->selectedAppID(), 7);
    EXPECT_EQ(m_root->selectedAppID(), 99);
    EXPECT_EQ(m_root->appContext(), nullptr);

    // Child 7 is not current at this point, and its request to select another app still reaches
    // the root.
    child(7)->setSelectedAppID(8);
    EXPECT_EQ(m_root->selectedAppID(), 8);
    EXPECT_EQ(m_root->appContext(), child(8));
}

TEST_F(Navigation, NavigatingWhileTheSheetIsOpenChangesTheSheet)
{
    // Opening the sheet also moves the root to the chat, the screen the sheet belongs to.
    m_root->openChatControls(ChatControlFeature::Keywords);
    EXPECT_EQ(m_root->navigation().route(), Route(Route::Chat));
    EXPECT_EQ(m_root->navigation().chatControls(),
              ChatControlFeature(ChatControlFeature::Keywords));

    // With the sheet open, a route names the page of the sheet: Keywords becomes Competitors
    // there, while the route itself stays on the chat for the root, the child and both stores.
    m_root->navigation().setRoute(Route::Competitors);
    EXPECT_EQ(m_root->navigation().route(), Route(Route::Chat));
    EXPECT_EQ(m_root->navigation().chatControls(),
              ChatControlFeature(ChatControlFeature::Competitors));
    EXPECT_EQ(child(7)->navigation().route(), Route(Route::Chat));
    EXPECT_EQ(storedRoute(standard()), JSONValue("chat"));
    EXPECT_EQ(storedRoute(suite(7)), JSONValue("chat"));

    // The chat has no page in the sheet, so navigating to it closes the sheet. The same request
    // for Competitors then changes the real route.
    m_root->navigation().setRoute(Route::Chat);
    EXPECT_EQ(m_root->navigation().chatControls(), std::nullopt);
    m_root->navigation().setRoute(Route::Competitors);
    EXPECT_EQ(m_root->navigation().route(), Route(Route::Competitors));
    EXPECT_EQ(child(7)->navigation().route(), Route(Route::Competitors));
}

// A redirected navigation must mirror and store the route it ended on (the chat), not the one
// it was asked for: passing that on would send the pair bouncing it back and forth for ever.
TEST_F(Navigation, ARedirectNeverBouncesBetweenTheRootAndTheChild)
{
    // The root's sheet is open; the child has none (the root's is never copied down).
    m_root->navigation().setRoute(Route::Chat);
    // This sheet exists on the root alone, so child 7 has nothing of its own to redirect with if a
    // plain route were handed down to it.
    m_root->navigation().setChatControls(ChatControlFeature::Reviews);
    m_root->navigation().setRoute(Route::Competitors);
    EXPECT_EQ(m_root->navigation().route(), Route(Route::Chat));
    EXPECT_EQ(child(7)->navigation().route(), Route(Route::Chat));
    EXPECT_EQ(m_root->navigation().chatControls(),
              ChatControlFeature(ChatControlFeature::Competitors));
    EXPECT_EQ(storedRoute(standard()), JSONValue("chat"));
    EXPECT_EQ(storedRoute(suite(7)), JSONValue("chat"));

    // The child's sheet, copied up to the root, redirected from the child's side.
    m_root->navigation().setRoute(Route::Overview);
    // Asking for Overview above only turned the page of the root's open sheet. The child now opens
    // a sheet of its own, which replaces the root's page with Keywords.
    child(7)->navigation().setChatControls(ChatControlFeature::Keywords);
    EXPECT_EQ(m_root->navigation().chatControls(),
              ChatControlFeature(ChatControlFeature::Keywords));
    // Both sides hold a sheet now, so the redirect has to end the same on each: route on the chat,
    // page on Opportunities.
    child(7)->navigation().setRoute(Route::Opportunities);
    EXPECT_EQ(child(7)->navigation().route(), Route(Route::Chat));
    EXPECT_EQ(m_root->navigation().route(), Route(Route::Chat));
    EXPECT_EQ(child(7)->navigation().chatControls(),
              ChatControlFeature(ChatControlFeature::Opportunities));
    EXPECT_EQ(m_root->navigation().chatControls(),
              ChatControlFeature(ChatControlFeature::Opportunities));
    EXPECT_EQ(storedRoute(standard()), JSONValue("chat"));
    EXPECT_EQ(storedRoute(suite(7)), JSONValue("chat"));
}

TEST_F(Navigation, SheetsAreCopiedUpFromTheCurrentChildOnly)
{
    child(7)->navigation().setDetailAppID(55);
    EXPECT_EQ(m_root->navigation().detailAppID(), 55);
    // The copy goes one way: the root takes 66 for itself and the child keeps its 55.
    m_root->navigation().setDetailAppID(66);
    EXPECT_EQ(child(7)->navigation().detailAppID(), 55);

    // Opening the sheet from the current child opens it on the root.
    child(7)->openChatControls(ChatControlFeature::Settings);
    EXPECT_EQ(m_root->navigation().chatControls(),
              ChatControlFeature(ChatControlFeature::Settings));
    EXPECT_EQ(m_root->navigation().route(), Route(Route::Chat));

    // Activation closes both sheets.
    m_root->setSelectedAppID(8);
    EXPECT_EQ(m_root->navigation().chatControls(), std::nullopt);
    EXPECT_EQ(m_root->navigation().detailAppID(), std::nullopt);
}

TEST_F(Navigation, AddingAnAppAndTheTourGoThroughTheRoot)
{
    m_root->navigation().setRoute(Route::Keywords);
    // The child hands the flow to the root, which drops its selection and the stored key, has no
    // current child any more and leaves Keywords for Overview.
    child(7)->beginAddingApp();
    EXPECT_EQ(m_root->selectedAppID(), std::nullopt);
    EXPECT_FALSE(standard()->contains("selectedAppID"));
    EXPECT_EQ(m_root->appContext(), nullptr);
    EXPECT_TRUE(m_root->navigation().addingApp());
    EXPECT_EQ(m_root->navigation().route(), Route(Route::Overview));

    // Selecting an app ends the add-an-app flow.
    m_root->setSelectedAppID(7);
    EXPECT_FALSE(m_root->navigation().addingApp());

    child(7)->replayTour();
    EXPECT_TRUE(m_root->navigation().tourRequested());
    // Started from the child, yet the flag is raised on the root only; the child's own stays
    // false.
    child(7)->startAppTour();
    EXPECT_TRUE(m_root->navigation().appTourActive());
    EXPECT_FALSE(child(7)->navigation().appTourActive());
}

TEST_F(Navigation, RequestsAreKeptInTheSuiteOfTheStateTheyAreSetOn)
{
    child(7)->navigation().setReviewsAppRequest(123);
    // An app id is stored as a JSON number, not as text, under "request." followed by the
    // request's name.
    EXPECT_EQ(suite(7)->value("request.reviewsAppRequest"), JSONValue(123));
    EXPECT_TRUE(suite(7)->value("request.reviewsAppRequest")->isNumber());
    child(7)->navigation().setReviewsAppRequest(std::nullopt);
    EXPECT_FALSE(suite(7)->contains("request.reviewsAppRequest"));

    // Four requests of two kinds: the discover and developer ones are written to the suite, the
    // listing impact and integration ones live in memory only.
    child(7)->navigation().setDiscoverRequest("meditation");
    child(7)->navigation().setDeveloperRequest("Acme");
    child(7)->navigation().setListingImpactRequest(ListingImpactRequest{7, 3, "US"});
    child(7)->navigation().setIntegrationRequest("asc");
    EXPECT_EQ(suite(7)->value("request.discoverRequest"), JSONValue("meditation"));
    EXPECT_FALSE(standard()->contains("request.discoverRequest"));

    // A request not yet taken up is there again at the next start; in-memory ones are not.
    m_root.reset();
    // The old root was reset first because a plain assignment would build the new root while the
    // old one was still alive on the same stores.
    m_root = makeRoot();
    EXPECT_EQ(child(7)->navigation().discoverRequest(), "meditation");
    EXPECT_EQ(child(7)->navigation().developerRequest(), "Acme");
    EXPECT_EQ(child(7)->navigation().listingImpactRequest(), std::nullopt);
    EXPECT_EQ(child(7)->navigation().integrationRequest(), std::nullopt);
}

TEST_F(Navigation, ChangesAreReportedOncePerTurnAndOnlyWhenSomethingDiffers)
{
    // Lets signals still pending from SetUp go out before the spies are attached, so the counts
    // start from the test's own writes.
    spinEventLoop(0);
    QSignalSpy navigation(&m_root->navigation(), &AppNavigation::changed);
    QSignalSpy storefront(&m_root->navigation(), &AppNavigation::storefrontChanged);
    QSignalSpy connections(&m_root->connections(), &Connections::changed);
    QSignalSpy apps(m_root.get(), &AppState::appsChanged);
    const auto counts = [&] {
        return std::array{navigation.count(), storefront.count(), connections.count(), apps.count()};
    };
    m_root->navigation().setPaletteVisible(true);
    m_root->navigation().setStorefront("IT");
    m_root->connections().setAscRevision(3);
    // The setters only schedule their signals; nothing is emitted before the event loop runs.
    EXPECT_EQ(counts(), (std::array<qsizetype, 4>{0, 0, 0, 0}));
    ASSERT_TRUE(waitUntil([&] { return navigation.count() == 1; }));
    // One more turn gives a surplus second signal the chance to show up before the counts are
    // compared.
    spinEventLoop(0);
    // The palette and the storefront changed together, yet changed() came once.
    // storefrontChanged() came beside it, and the list of apps was not touched.
    EXPECT_EQ(counts(), (std::array<qsizetype, 4>{1, 1, 1, 0}));

    // Each of these values is already in place, so the counts must stay as they were.
    m_root->navigation().setPaletteVisible(true);
    m_root->connections().setAscRevision(3);
    m_root->connections().setProvidersError(std::nullopt);
    spinEventLoop(0);
    EXPECT_EQ(counts(), (std::array<qsizetype, 4>{1, 1, 1, 0}));
}

TEST(Routes, RawValuesTitlesAndGroups)
{
    EXPECT_EQ(Route::allCases().size(), 12u);
    EXPECT_EQ(Route::fromRawValue("scheduledTasks"), Route(Route::ScheduledTasks));
    // Raw values are matched with their case: routes start in lower case, while the groups below
    // start with a capital.
    EXPECT_EQ(Route::fromRawValue("Overview"), std::nullopt);
    EXPECT_EQ(RouteGroup::fromRawValue("workspace"), std::nullopt);
    EXPECT_EQ(RouteGroup::fromRawValue("Intelligence"), RouteGroup(RouteGroup::Intelligence));
    EXPECT_EQ(Route(Route::Keywords).title(), "Keywords & ASO");
    EXPECT_EQ(Route(Route::Ads).title(), "Apple Ads");
    EXPECT_EQ(Route(Route::Research).title(), "App Research");
    for (Route route : Route::allCases()) {
        // Reading a route's id back must give the same route, otherwise a stored screen would be
        // lost at the next start.
        EXPECT_EQ(Route::fromRawValue(route.id()), route);
        EXPECT_EQ(route.isComingSoon(), route == Route::Analytics || route == Route::Ads);
        // Every screen but the chat can also be shown in the chat's control sheet.
        EXPECT_EQ(ChatControlFeature::fromRawValue(route.id()).has_value(), route != Route::Chat);
    }
    EXPECT_EQ(Route(Route::ScheduledTasks).group(), RouteGroup(RouteGroup::Workspace));
    EXPECT_EQ(Route(Route::Opportunities).group(), RouteGroup(RouteGroup::Intelligence));
    EXPECT_EQ(Route(Route::Ads).group(), RouteGroup(RouteGroup::Business));
    EXPECT_EQ(Route(Route::Settings).group(), RouteGroup(RouteGroup::Setup));
}

} // namespace
