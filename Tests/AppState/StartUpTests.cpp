// Creating the root and its children: what is read back, and every failure ending as a text on
// the state rather than an exception.
#include "Chat/ChatStore.h"
#include "Engine/EngineError.h"
#include "Secrets/IntegrationCredentialStore.h"
#include "Secrets/IntegrationSecrets.h"
#include "StateTestSupport.h"
#include "Support/LockHolder.h"
#include "Support/ToolCalls.h"

using namespace Orvane;
using namespace Orvane::Testing;

namespace {

// Builds app states over a temporary data folder and settings and checks what a fresh root reads
// back, and how a start that goes wrong shows up in its problem texts. Tests first write settings
// or files, then call makeRoot, because the constructor is what reads them, opens the selected
// app's child and runs the upgrade. With its default arguments makeRoot starts no engine, and
// calls then fail with the text below. Hosts are copied from the fixture and altered to choose the
// engine layout, version and background sync. Children are checked against their root, since they
// share its problems.
const QString disabled =
    QStringLiteral("The engine stopped unexpectedly. Engine disabled for storage tests");

// The error a call fails with, which must be the engine's "not running" kind.
template <typename T> QString failureOf(QCoro::Task<T> &&task)
{
    // EngineError is caught first because handlers are tried in order, and a std::exception
    // handler ahead of it would take any error derived from that class. Every other outcome
    // records a test failure and returns an empty text, so the caller's comparison with a real
    // message fails as well.
    try {
        await(std::move(task));
    } catch (const EngineError &error) {
        EXPECT_EQ(error.kind(), EngineError::Kind::ProcessExited);
        return error.description();
    } catch (const std::exception &error) {
        ADD_FAILURE() << "another error: " << error.what();
        return {};
    }
    ADD_FAILURE() << "the call succeeded";
    return {};
}

class StartUp : public StateTest {};

TEST_F(StartUp, FirstStartWithEmptySettings)
{
    // An id is stored while no apps are. The state must drop the selection and also remove the
    // key, not just ignore it.
    standard()->set("selectedAppID", JSONValue(42));
    const auto root = makeRoot();
    EXPECT_EQ(root->navigation().route(), Route(Route::Overview));
    EXPECT_EQ(root->navigation().storefront(), "US");
    EXPECT_TRUE(root->myApps().isEmpty());
    EXPECT_EQ(root->selectedAppID(), std::nullopt);
    EXPECT_FALSE(standard()->contains("selectedAppID"));
    EXPECT_EQ(root->appContext(), nullptr);
    EXPECT_TRUE(root->contexts().empty());
    EXPECT_EQ(root->engineProblem(), disabled);
    EXPECT_EQ(root->upgradeProblem(), std::nullopt);
    EXPECT_EQ(root->credentialWarning(), std::nullopt);
    EXPECT_EQ(failureOf(toolCall(*root, "watch_list", {})), disabled);
}

TEST_F(StartUp, ReadsBackTheRouteStorefrontAndRepairsTheSelection)
{
    // The stored text is not always the route's name in code: "discover" reads back as
    // Route::Research.
    standard()->set("route", JSONValue("discover"));
    standard()->set("storefront", JSONValue("DE"));
    standard()->set("selectedAppID", JSONValue(42));
    storeApps({7});
    const auto root = makeRoot();
    EXPECT_EQ(root->navigation().route(), Route(Route::Research));
    EXPECT_EQ(root->navigation().storefront(), "DE");
    // 42 is not among the apps, so the first app is selected, stored and opened.
    EXPECT_EQ(root->selectedAppID(), 7);
    EXPECT_EQ(standard()->value("selectedAppID"), JSONValue(7));
    ASSERT_NE(root->appContext(), nullptr);
    EXPECT_EQ(root->appContext(), root->contexts().at(7));
    EXPECT_EQ(root->appContext()->workspace()->appID(), 7);
    // This test writes no storefront to app 7's own settings, so the child takes "DE" from the
    // root and the value ends up in the app's suite too.
    EXPECT_EQ(root->appContext()->navigation().storefront(), "DE");
    EXPECT_EQ(suite(7)->value("storefront"), JSONValue("DE"));
}

TEST_F(StartUp, AnUnknownRouteOpensTheOverviewOrTheRootsScreen)
{
    standard()->set("route", JSONValue("Overview"));
    // This root is a temporary that is gone after the check, so the settings can be changed for
    // the next one.
    EXPECT_EQ(makeRoot()->navigation().route(), Route(Route::Overview));

    standard()->set("route", JSONValue("keywords"));
    // The child's own route is unreadable, so it falls back to the root's "keywords" and not to
    // the overview.
    suite(7)->set("route", JSONValue("nowhere"));
    storeApps({7});
    const auto root = makeRoot();
    EXPECT_EQ(root->appContext()->navigation().route(), Route(Route::Keywords));
}

TEST_F(StartUp, UndecodableStoredValuesReadAsAbsent)
{
    // The entry has an id and a name but lacks the other text that storeApps gives each app, and
    // the list then reads as empty.
    standard()->set("myApps", JSONValue::parse(QByteArray(R"([{"id":7,"name":"A"}])")));
    EXPECT_TRUE(makeRoot()->myApps().isEmpty());

    storeApps({7});
    // Three values of the wrong shape follow: a date that is no date, a text where a list belongs,
    // and a text where a number belongs. The keyword request after them is well formed and must
    // still be read, which shows that one bad key does not spoil the others.
    suite(7)->set("lastSync", JSONValue::parse(QByteArray(R"({"date":"yesterday"})")));
    suite(7)->set("savedIdeas", JSONValue("[]"));
    suite(7)->set("request.reviewsAppRequest", JSONValue("123"));
    suite(7)->set("request.keywordRequest", JSONValue("photo"));
    const auto root = makeRoot();
    AppState *child = root->appContext();
    EXPECT_EQ(child->sync().lastSync(), std::nullopt);
    EXPECT_TRUE(child->ideas().ideas().isEmpty());
    EXPECT_EQ(child->navigation().reviewsAppRequest(), std::nullopt);
    EXPECT_EQ(child->navigation().keywordRequest(), "photo");
    // The root never reads requests back.
    standard()->set("request.keywordRequest", JSONValue("photo"));
    EXPECT_EQ(makeRoot()->navigation().keywordRequest(), std::nullopt);
}

TEST_F(StartUp, AMissingEngineIsTheEngineProblem)
{
    // An empty repository folder and no bundled resources leave no engine to find. The reset is
    // needed because host() fills in the staged layout when the build made one.
    TempDir empty;
    ScopedEnv repo("ORVANE_REPO", empty.path().toUtf8());
    AppState::Host noBundle = host();
    noBundle.bundleResources.reset();
    storeApps({7});
    const auto root = makeRoot(true, noBundle);
    ASSERT_TRUE(root->engineProblem());
    EXPECT_TRUE(root->engineProblem()->startsWith("Engine not found: ")) << *root->engineProblem();
    EXPECT_FALSE(root->requests().hasEngine());
    // Here engineProblem() holds the bare "Engine not found: " text and the prefix appears only on
    // the failed call. In the disabled and failed upgrade cases the prefix is already part of
    // engineProblem().
    EXPECT_EQ(failureOf(toolCall(*root, "watch_list", {})),
              "The engine stopped unexpectedly. " + *root->engineProblem());
    // The call above failed without a client ever being created.
    EXPECT_EQ(root->gateway().existingEngine(), nullptr);
    EXPECT_EQ(root->appContext()->engineProblem(), root->engineProblem());
    // Batches never carry the recorded problem.
    EXPECT_EQ(failureOf(batchCall(*root, "watch_sync", {}, "sync")),
              "The engine stopped unexpectedly. Engine unavailable");
    EXPECT_TRUE(root->sync().batchProgress().empty());
    // No upgrade ran, so the update integration got no hook either.
    EXPECT_FALSE(m_updater.stopEngine());
}

TEST_F(StartUp, AFailedCredentialMoveIsTheCredentialWarning)
{
    m_data.write("credentials.json", "{ not json");
    const auto root = makeRoot(true);
    bool announced = false;
    // Connecting after construction is early enough only because the failed move is announced
    // later; a signal sent from inside the constructor would be missed and the wait would fail.
    QObject::connect(root.get(), &AppState::problemsChanged, [&] { announced = true; });
    ASSERT_TRUE(waitUntil([&] { return announced; }));
    EXPECT_EQ(root->credentialWarning(), IntegrationCredentialStore::migrationFailedText());
    // A failed move leaves the old file in place, so the credentials in it are not lost.
    EXPECT_TRUE(QFileInfo::exists(m_data.file("credentials.json")));
    EXPECT_EQ(root->engineProblem(), std::nullopt);
}

// The agent holds the secret file's lock: a state is made at once, and the legacy credentials
// move once the lock is free, announced as a change of the state.
TEST_F(StartUp, CreatingAStateNeverWaitsForTheSecretFilesLock)
{
    m_data.write("credentials.json",
                 R"({"revenuecat": {"secret_key": "sk_startup_move", "project_id": "p1"}})");
    // Held through a pointer so that the lock can be released in the middle of the test, while the
    // root is alive.
    auto holder = std::make_unique<LockHolder>(m_data.file("secrets.json.lock"));
    const auto root = makeRoot(true);
    EXPECT_TRUE(QFileInfo::exists(m_data.file("credentials.json")));
    EXPECT_EQ(root->credentialWarning(), std::nullopt);
    EXPECT_EQ(root->navigation().route(), Route(Route::Overview));

    holder.reset();
    ASSERT_TRUE(waitUntil([&] { return !QFileInfo::exists(m_data.file("credentials.json")); }));
    EXPECT_EQ(root->credentialWarning(), std::nullopt);
    // After the move, the key from the old file is among the secrets that redact() replaces.
    EXPECT_EQ(IntegrationSecrets::redact("key sk_startup_move"), "key [REDACTED]");
}

TEST_F(StartUp, AFailedUpgradeLeavesEveryStateWithoutAnEngine)
{
    AppState::Host installed = host();
    // With exit code 1 the layout's "migrate" prints {"error":"schema is damaged"} first, and that
    // text has to reach upgradeProblem().
    installed.bundleResources = makeLayout(m_data, 1) + "/share/orvane";
    installed.version = AppVersion{"2.0", "20"};
    storeApps({7, 8});
    const auto root = makeRoot(true, installed);

    ASSERT_TRUE(root->upgradeProblem());
    EXPECT_TRUE(root->upgradeProblem()->contains("schema is damaged")) << *root->upgradeProblem();
    const QString expected = "The engine stopped unexpectedly. " + *root->upgradeProblem();
    EXPECT_EQ(root->engineProblem(), expected);
    EXPECT_FALSE(root->requests().hasEngine());
    // The version file is written only when the upgrade goes through, so a failure must leave none
    // behind.
    EXPECT_FALSE(QFileInfo::exists(m_data.file("last-app-version.json")));
    EXPECT_EQ(failureOf(toolCall(*root, "watch_list", {})), expected);

    // App 7 is already open from the start, while 8 is switched to here. Both must report the
    // root's problem and refuse calls with the same text.
    for (std::int64_t id : {7, 8}) {
        root->setSelectedAppID(id);
        AppState *child = root->appContext();
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(child->upgradeProblem(), root->upgradeProblem());
        EXPECT_EQ(child->engineProblem(), expected);
        EXPECT_FALSE(child->requests().hasEngine());
        EXPECT_EQ(failureOf(toolCall(*child, "watch_list", {})), expected);
    }
    EXPECT_FALSE(m_updater.stopEngine());
}

TEST_F(StartUp, AFailedReRegistrationAfterTheUpgradeCountsAsAnUpgradeProblem)
{
    const QString layout = makeLayout(m_data, 0);
    // This fake puts its folder ahead of the fixture's own fake on PATH, so its systemctl is the
    // one that runs. It and the registration are declared before the root and therefore outlive
    // it, which matters because the host keeps a plain pointer to the registration.
    FakeSystemctl systemctl;
    BackgroundSync background(layoutOf(layout), m_config.file("systemd/user"),
                              UserDefaults::atPath(m_config.file("background.json")),
                              systemctl.runner());
    AppState::Host installed = host();
    installed.bundleResources = layout + "/share/orvane";
    installed.version = AppVersion{"2.0", "20"};
    installed.backgroundSync = &background;
    // Registered by an older build: the stored fingerprint no longer matches.
    await(background.setEnabled(true));
    UserDefaults::atPath(m_config.file("background.json"))
        ->set(BackgroundSync::fingerprintKey(), JSONValue("older"));
    // Cleared so that the list compared below holds only what the start itself ran.
    systemctl.commands.clear();
    // Set after setEnabled(true), which would otherwise fail too. The key is matched as a prefix:
    // "enable" catches "enable --now ..." but neither "is-enabled ..." nor "disable --now ...".
    systemctl.failures["enable"] = "Failed to enable unit: Access denied";

    const auto root = makeRoot(true, installed);
    EXPECT_EQ(root->upgradeProblem(),
              "Background sync couldn't restart after the app changed: systemctl --user enable "
              "--now app.orvane.Orvane.agent.timer failed: Failed to enable unit: Access denied. "
              "Turn it off and on in Settings → Sync.");
    EXPECT_FALSE(root->requests().hasEngine());
    // The upgrade itself went through.
    EXPECT_TRUE(QFileInfo::exists(m_data.file("last-app-version.json")));
    // The order matters: the timer is found enabled, turned off, and only then registered again,
    // and the refused "enable" is followed by a clean-up.
    EXPECT_EQ(systemctl.commands,
              QStringList({"is-enabled app.orvane.Orvane.agent.timer",
                           "disable --now app.orvane.Orvane.agent.timer", "daemon-reload",
                           "daemon-reload", "enable --now app.orvane.Orvane.agent.timer",
                           // the units it wrote are gone again, and systemd is told
                           "daemon-reload"}));
    EXPECT_FALSE(QFileInfo::exists(background.timerFile()));
}

TEST_F(StartUp, TheUpgradeRunsOnlyForTheInstalledLayoutWithAVersion)
{
    // Migrating with this layout would fail, so an empty upgradeProblem() proves that the upgrade
    // was never tried.
    const QString failing = makeLayout(m_data, 1) + "/share/orvane";
    AppState::Host noVersion = host();
    noVersion.bundleResources = failing;
    const auto unversioned = makeRoot(true, noVersion);
    EXPECT_EQ(unversioned->upgradeProblem(), std::nullopt);
    EXPECT_EQ(unversioned->gateway().engineLocator()->node, failing + "/node");

    // The opposite case has a version but no installed layout. The engine is still found, and no
    // version file is written.
    AppState::Host development = host();
    development.bundleResources.reset();
    development.version = AppVersion{"2.0", "20"};
    const auto fromCheckout = makeRoot(true, development);
    EXPECT_EQ(fromCheckout->upgradeProblem(), std::nullopt);
    EXPECT_TRUE(fromCheckout->requests().hasEngine());
    EXPECT_FALSE(QFileInfo::exists(m_data.file("last-app-version.json")));
}

TEST_F(StartUp, TheInstalledEngineMigratesAndGetsTheStopHook)
{
    if (!QFileInfo::exists(stagedResources() + "/engine/server.mjs"))
        GTEST_SKIP() << "the build staged no install layout";
    AppState::Host installed = host();
    installed.version = AppVersion{"2.0", "20"};
    const auto root = makeRoot(true, installed);
    EXPECT_EQ(root->upgradeProblem(), std::nullopt);
    EXPECT_EQ(root->engineProblem(), std::nullopt);
    EXPECT_TRUE(QFileInfo::exists(m_data.file("last-app-version.json")));
    EXPECT_TRUE(QFileInfo::exists(m_data.file("aso.db")));
    ASSERT_TRUE(m_updater.stopEngine());

    // The client exists only once something uses it; the hook stops its process.
    EXPECT_EQ(root->gateway().existingEngine(), nullptr);
    await(toolCall(*root, "get_data_capabilities", {}));
    ASSERT_TRUE(root->gateway().existingEngine()->isRunning());
    // The first call fetches the hook and the second runs it, giving a task to await.
    await(m_updater.stopEngine()());
    EXPECT_FALSE(root->gateway().existingEngine()->isRunning());
}

TEST_F(StartUp, TheTourStateAnswersFromItsDemoFunction)
{
    m_data.write("credentials.json", "{ not json");
    // The demo function captures this list by reference, so it is declared before the tour state
    // and outlives it.
    QStringList asked;
    AppState::Demo demo = [&asked](const QString &tool, const JSONValue::Object &arguments) {
        asked.append(tool);
        return JSONValue(JSONValue::Object{{"tool", tool}, {"arguments", JSONValue(arguments)}});
    };
    storeApps({7});
    const auto tour = makeRoot(false, host(), demo);
    EXPECT_EQ(tour->credentialWarning(), std::nullopt);
    EXPECT_EQ(tour->engineProblem(), std::nullopt);
    EXPECT_EQ(tour->gateway().engineLocator(), std::nullopt);
    EXPECT_TRUE(tour->requests().hasEngine());
    EXPECT_FALSE(m_updater.stopEngine());

    EXPECT_EQ(await(toolCall(*tour, "watch_list", {{"country", "US"}}))["tool"],
              JSONValue("watch_list"));
    EXPECT_EQ(asked, QStringList({"watch_list"}));
    // The stub client behind it never starts a process.
    EXPECT_EQ(tour->gateway().existingEngine(), nullptr);

    AppState *child = tour->appContext();
    ASSERT_NE(child, nullptr);
    EXPECT_TRUE(child->isDemo());
    EXPECT_EQ(await(toolCall(*child, "get_app_details", {}))["tool"],
              JSONValue("get_app_details"));
    // A batch goes to the stub client, which answers from the same function.
    EXPECT_EQ(await(batchCall(*child, "watch_sync", {}, "sync"))["tool"],
              JSONValue("watch_sync"));
    // The root had no client after its single call; the batch is what needs one, and it is the
    // stub.
    EXPECT_TRUE(child->gateway().existingEngine()->isStub());
    EXPECT_TRUE(child->sync().batchProgress().empty());

    // Asking for the tour from within a tour state, through the root or its child, must not start
    // another.
    tour->startAppTour();
    child->startAppTour();
    EXPECT_FALSE(tour->navigation().appTourActive());
}

} // namespace
