// Own apps by id and competitors, through the project's engine with the recorded store answers,
// and through scripted answers where the engine cannot give them (an account that owns the app).
#include "Engine/EngineError.h"
#include "Storage/StoredForm.h"
#include "StateTestSupport.h"

#include <QSignalSpy>

using namespace Orvane;
using namespace Orvane::Testing;

namespace {

// Drives the requests that add own apps, confirm pending ones, watch competitors and fetch listing
// rows, then checks myApps(), the selection and the stored form. makeRoot(true) puts the project's
// engine behind the state; makeRoot(false, ...) puts a scripted function there that logs each call
// in m_calls. Adding an app needs two good answers, one on ownership and one with the listing.
// Failures surface as exceptions from await(), so the tests catch them and then check that nothing
// was added.
const std::int64_t ownApp = 100000001;
// An app the recorded store knows, unlike 999999999, which the tests use as the unknown one.
const std::int64_t competitor = 200000002;

// Holds no root of its own: each test makes the one it needs, with its own answers, engine or
// delay.
class OwnApps : public StateTest {
protected:
    // Scripted answers that count the calls per tool.
    AppState::Demo scripted(std::map<QString, JSONValue> answers)
    {
        // The answers are captured by copy because the parameter is gone by the time a tool is
        // called. The fixture is captured by pointer, which holds because the roots are locals of
        // the test body and are destroyed before it.
        return [this, answers](const QString &tool, const JSONValue::Object &arguments) {
            // The tool name comes first, then a space and the serialized arguments, so a test can
            // pick calls out by name and compare their arguments as text.
            m_calls.append(tool + u' ' + JSONValue(arguments).serialize());
            const auto found = answers.find(tool);
            // A tool without a scripted answer gets an empty object, not an error. The test
            // without a listing relies on this.
            return found == answers.end() ? JSONValue(JSONValue::Object{}) : found->second;
        };
    }
    QStringList m_calls;
};

TEST_F(OwnApps, AnOwnedAppIsAddedWithItsListingAndSelected)
{
    const auto root = makeRoot(false, std::nullopt,
                               scripted({{"verify_app_ownership", JSONValue::parse(QByteArray(R"({"owned":true})"))},
                                         {"get_app_details", JSONValue::parse(QByteArray(R"({"app":{"developer":"Labs","icon":"https://x/i.png"}})"))}}));
    await(root->requests().accounts().addMyApp(123));
    ASSERT_EQ(root->myApps().size(), 1);
    // The scripted listing carries no name, so the app is called "App 123" after its id. The last
    // field is empty because ownership was confirmed, so the app is not pending.
    EXPECT_EQ(root->myApps().first(), (SavedApp{123, "App 123", "Labs", QString("https://x/i.png"), std::nullopt}));
    EXPECT_EQ(root->selectedAppID(), 123);
    // The whole text is compared: the id travels as a string and the country is the state's
    // current storefront.
    EXPECT_EQ(m_calls.filter("get_app_details").first(),
              R"(get_app_details {"app":"123","country":"US","include_page_data":false})");
    EXPECT_TRUE(m_calls.filter("verify_app_ownership").first().contains(R"("app_id":"123")"));
}

// An owned app whose listing does not come back is not silently dropped: the caller hears why.
TEST_F(OwnApps, AnOwnedAppWithoutAListingFailsWithAClearMessage)
{
    // Only ownership is scripted; the listing request falls through to the empty object.
    const auto root = makeRoot(false, std::nullopt,
                               scripted({{"verify_app_ownership", JSONValue::parse(QByteArray(R"({"owned":true})"))}}));
    try {
        await(root->requests().accounts().addMyApp(123));
        FAIL() << "added nothing and succeeded";
    } catch (const OrvaneError &error) {
        const UserFacingError words = UserFacingError::from(error);
        EXPECT_TRUE(words.message().contains("no listing for app 123 in the US storefront"))
            << words.message();
    }
    EXPECT_TRUE(root->myApps().isEmpty());
}

TEST_F(OwnApps, OwnershipIsOnlyAJSONTrue)
{
    // False, a missing key, the text "true" and the number 1 are all refused. A lenient conversion
    // to bool would let some of them pass.
    for (const char *answer : {R"({"owned":false})", R"({})", R"({"owned":"true"})", R"({"owned":1})"}) {
        const auto root = makeRoot(false, std::nullopt,
                                   scripted({{"verify_app_ownership", JSONValue::parse(QByteArray(answer))}}));
        try {
            await(root->requests().accounts().addMyApp(123));
            // Unlike FAIL(), this records the failure without leaving the test, so the remaining
            // answers are still tried.
            ADD_FAILURE() << answer << " counted as owned";
        } catch (const AccountRequests::AppOwnershipError &error) {
            EXPECT_EQ(error.description(), "App 123 isn't in your App Store Connect account.") << answer;
        }
        EXPECT_TRUE(root->myApps().isEmpty());
    }
}

// Without App Store Connect the real engine says so, and that is what the user reads.
TEST_F(OwnApps, TheEngineRefusesAnAppWithoutAConnectedAccount)
{
    const auto root = makeRoot(true);
    try {
        await(root->requests().accounts().addMyApp(ownApp));
        FAIL() << "added without an account";
    } catch (const AccountRequests::AppOwnershipError &error) {
        // The engine's own reason is passed on here, not the "isn't in your App Store Connect
        // account" text of a plain refusal.
        EXPECT_TRUE(error.description().contains("App Store Connect isn't connected")) << error.description();
        EXPECT_EQ(UserFacingError::from(error).title, "Connect your account");
    }
    EXPECT_TRUE(root->myApps().isEmpty());
}

// A pending app stays pending until a connected account confirms it; its icon is filled in
// from the store when the state starts.
TEST_F(OwnApps, PendingAppsWaitForTheAccountAndIconsAreFilledIn)
{
    // Stored before the root is made, with no icon and the pending flag set, so the state starts
    // with an app that needs both.
    standard()->set("myApps", StoredForm::encodeList(QList<SavedApp>{
                                  SavedApp{ownApp, "Pulse", "Labs", std::nullopt, true}}));
    const auto root = makeRoot(true);
    ASSERT_TRUE(waitUntil([&] { return root->myApps().first().icon.has_value(); }));
    EXPECT_TRUE(root->myApps().first().icon->startsWith("https://"));

    await(root->requests().accounts().verifyPendingApps());
    EXPECT_EQ(root->myApps().first().unverified, true) << "checked while not connected";
    // This only tells the state that an account is connected. The check now goes out, but the
    // engine still does not confirm the app, so the flag must stay.
    root->connections().setAscConnected(true);
    await(root->requests().accounts().verifyPendingApps());
    EXPECT_EQ(root->myApps().first().unverified, true) << "the engine's answer is not owned";

    // A second root on the same standard store finds the app still pending, this time with an
    // answer that confirms it.
    const auto confirmed = makeRoot(false, std::nullopt,
                                    scripted({{"verify_app_ownership", JSONValue::parse(QByteArray(R"({"owned":true})"))}}));
    confirmed->connections().setAscConnected(true);
    await(confirmed->requests().accounts().verifyPendingApps());
    // Confirmation clears the flag to empty rather than to false, in memory and in the stored
    // list.
    EXPECT_EQ(confirmed->myApps().first().unverified, std::nullopt);
    EXPECT_EQ(StoredForm::decodeList<SavedApp>(*standard()->value("myApps"))->first().unverified,
              std::nullopt);
}

TEST_F(OwnApps, CompetitorsArePerStorefrontAndUnknownAppsAreRefused)
{
    storeApps({ownApp});
    const auto root = makeRoot(true);
    AppState *app = root->appContext();
    ASSERT_NE(app, nullptr);
    await(app->requests().addCompetitor(competitor));
    // The second add of the same id must neither fail nor produce a duplicate.
    await(app->requests().addCompetitor(competitor));
    EXPECT_EQ(await(app->requests().competitorIDs()), (QList<std::int64_t>{competitor}));

    try {
        await(app->requests().addCompetitor(999999999));
        FAIL() << "an unknown app was watched";
    } catch (const EngineError &error) {
        EXPECT_EQ(error.code(), "APP_NOT_FOUND");
    }
    // The refused add left the list as it was.
    EXPECT_EQ(await(app->requests().competitorIDs()).size(), 1);

    // The list belongs to the storefront: it is empty in GB, and the entry made in US can only be
    // removed after switching back.
    app->navigation().setStorefront("GB");
    EXPECT_TRUE(await(app->requests().competitorIDs()).isEmpty());
    app->navigation().setStorefront("US");
    await(app->requests().removeCompetitor(competitor));
    EXPECT_TRUE(await(app->requests().competitorIDs()).isEmpty());
}

TEST_F(OwnApps, RowsComeInTheirOrderTenAtATime)
{
    const auto root = makeRoot(true);
    EXPECT_TRUE(await(root->requests().appRows({})).isEmpty());
    const QList<AppRow> one = await(root->requests().appRows({competitor}));
    ASSERT_EQ(one.size(), 1);
    EXPECT_EQ(one.first().id, competitor);
    // The ids are deliberately out of numeric order, so rows sorted by id would fail the
    // comparison.
    const QList<AppRow> rows = await(root->requests().appRows({200000003, ownApp, competitor}));
    QList<std::int64_t> ids;
    for (const AppRow &row : rows)
        ids.append(row.id);
    EXPECT_EQ(ids, (QList<std::int64_t>{200000003, ownApp, competitor}));
    // An app the store does not know gives no row, alone as among others.
    EXPECT_TRUE(await(root->requests().appRows({999999999})).isEmpty());
    EXPECT_EQ(await(root->requests().appRows({999999999, competitor})).size(), 1);

    // Chunks of ten: 21 ids are two comparisons and one lookup.
    const auto counted = makeRoot(false, std::nullopt, scripted({}));
    QList<std::int64_t> many;
    for (int i = 1; i <= 21; ++i)
        many.append(i);
    // The rows do not matter here, since each scripted answer is empty; only the logged calls do.
    // 21 ids split into 10, 10 and 1, and the single one is looked up rather than compared.
    await(counted->requests().appRows(many));
    EXPECT_EQ(m_calls.filter("compare_apps").size(), 2);
    EXPECT_EQ(m_calls.filter("get_app_details").size(), 1);
}

// Removing an app whose engine is answering a call ends that call with an error; nothing
// touches the removed state afterwards.
TEST_F(OwnApps, RemovingAnAppWhileItsCallIsInFlight)
{
    AppState::Host slow = host();
    // Keeps the store's answers back long enough for both calls to be open still when the app is
    // removed.
    slow.engineExtras["ASO_STORE_FIXTURE_DELAY_MS"] = "400";
    storeApps({ownApp, competitor});
    const auto root = makeRoot(true, slow);
    // The removal destroys this state, and a QPointer turns null when that happens, where a raw
    // pointer would dangle.
    QPointer<AppState> app = root->appContext();
    ASSERT_NE(app, nullptr);
    auto rows = app->requests().appRows({competitor});
    auto sync = app->sync().syncNow();
    root->removeMyApp(ownApp);
    // The two calls end differently: the row request throws, while the sync finishes without an
    // exception.
    EXPECT_THROW(await(std::move(rows)), EngineError);
    await(std::move(sync));
    ASSERT_TRUE(waitUntil([&] { return app.isNull(); }));
    EXPECT_EQ(root->myApps().size(), 1);
    // With the selected app gone, the selection moves to the one that is left.
    EXPECT_EQ(root->selectedAppID(), competitor);
}

} // namespace
