// The engine's data sources through the project's engine, and the live account checks against
// local fake services with credentials in a secret file of the test's own.
#include "Integrations/ValidatorFixture.h"
#include "Secrets/IntegrationError.h"
#include "Secrets/IntegrationCredentialStore.h"
#include "StateTestSupport.h"

using namespace Orvane;
using namespace Orvane::Testing;
using Response = LocalHttpServer::Response;
using State = IntegrationCheckStatus::State;

namespace {

const std::int64_t pendingApp = 100000001;
const std::int64_t otherPendingApp = 100000002;

// Keeps the order of the list, so the comparison below checks the order of the sources as well as
// which ones there are.
QStringList idsOf(const QList<ProviderStatus> &providers)
{
    QStringList ids;
    for (const ProviderStatus &provider : providers)
        ids.append(provider.id);
    return ids;
}

class DataSources : public StateTest {};

TEST_F(DataSources, TheEngineListsItsSourcesAndWhichAreConfigured)
{
    // Without credentials only the public source is usable.
    {
        const auto root = makeRoot(true);
        await(root->requests().accounts().loadProviders());
        EXPECT_EQ(root->connections().providersError(), std::nullopt);
        EXPECT_FALSE(root->connections().providersLoading());
        EXPECT_EQ(idsOf(root->connections().providers()),
                  QStringList({"public", "asc", "apple_ads", "revenuecat", "superwall"}));
        // Held as an optional and asserted first, since the lines below read through it.
        const std::optional<ProviderStatus> asc = root->connections().provider("asc");
        ASSERT_TRUE(asc);
        EXPECT_EQ(asc->name, "App Store Connect");
        EXPECT_TRUE(asc->requiresCredentials);
        EXPECT_FALSE(asc->configured);
        EXPECT_EQ(asc->authStatus, "not_configured");
        EXPECT_TRUE(asc->unlocks.contains("confirming that an app is yours"));
        EXPECT_EQ(root->connections().provider("public")->authStatus, "public");
        EXPECT_EQ(root->connections().provider("nothing"), std::nullopt);
    }
    // Stored credentials of one integration make that one configured.
    // The engine has them from the credential store only.
    IntegrationCredentialStore::shared().save({{"secret_key", "sk_test_123456"}},
                                              IntegrationProvider::revenuecat);
    // A second root is made after the save, so its engine starts with the credentials already in
    // the store.
    const auto root = makeRoot(true);
    await(root->requests().accounts().loadProviders());
    EXPECT_TRUE(root->connections().provider("revenuecat")->configured);
    EXPECT_EQ(root->connections().provider("revenuecat")->authStatus, "configured");
    EXPECT_FALSE(root->connections().provider("superwall")->configured);
}

TEST_F(DataSources, AFailedLoadKeepsTheListAndSaysWhyUntilOneSucceeds)
{
    // No engine at all: the call fails with why there is none.
    const auto root = makeRoot(false);
    // Put in by hand, so that a list kept after a failure can be told from one that was emptied or
    // loaded again.
    const QList<ProviderStatus> earlier{ProviderStatus{"public", "App research", false, true,
                                                       "public", {}, {}}};
    root->connections().setProviders(earlier);
    await(root->requests().accounts().loadProviders());
    ASSERT_TRUE(root->connections().providersError());
    EXPECT_FALSE(root->connections().providersError()->isEmpty());
    EXPECT_FALSE(root->connections().providersLoading());
    EXPECT_EQ(root->connections().providers(), earlier);

    // A missing list is an empty one, and no error.
    const auto answered = makeRoot(false, std::nullopt,
                                   [](const QString &, const JSONValue::Object &) {
                                       // The call succeeds with an object that has no list in it,
                                       // unlike the failing call above.
                                       return JSONValue(JSONValue::Object{});
                                   });
    answered->connections().setProviders(earlier);
    // Both the list and the error are filled beforehand, so the checks show that the successful
    // load replaced the one and cleared the other.
    answered->connections().setProvidersError(QString("earlier failure"));
    await(answered->requests().accounts().loadProviders());
    EXPECT_TRUE(answered->connections().providers().isEmpty());
    EXPECT_EQ(answered->connections().providersError(), std::nullopt);
}

// Every service pointed at one local server; credentials in the test's own secret file.
class IntegrationChecks : public StateTest {
protected:
    // The one list that both setting and clearing the addresses go through. A service added here
    // is redirected and restored without further changes.
    static constexpr IntegrationService services[] = {
        IntegrationService::appStoreConnect, IntegrationService::appleIDAuth,
        IntegrationService::appleAds, IntegrationService::revenueCat, IntegrationService::superwall};

    // The body runs after the members are constructed, so the server declared further down already
    // has its address.
    IntegrationChecks() { pointAt(server.url()); }
    ~IntegrationChecks() override
    {
        // The overrides are set through static calls and outlive the fixture. Without clearing
        // them, later tests would still be sent to a server that is gone.
        for (IntegrationService service : services)
            IntegrationEndpoints::setOverride(service, std::nullopt);
    }
    static void pointAt(const QUrl &base)
    {
        for (IntegrationService service : services)
            IntegrationEndpoints::setOverride(service, base);
    }

    // The qualified name is needed: inside this function the plain name would mean the function
    // itself and call it without end.
    static QUrl refusedBase() { return Testing::refusedBase(); }

    AppState::Host checkingHost() { return host(); }

    // A name without an entry gives a default status. Comparing with a default status therefore
    // doesn't prove that an entry exists; the size of the map has to show that.
    IntegrationCheckStatus status(const AppState &state, const QString &name)
    {
        const auto found = state.connections().integrationChecks().find(name);
        return found == state.connections().integrationChecks().end() ? IntegrationCheckStatus{}
                                                                      : found->second;
    }

    // The expected status of a failed check: no identity, and as its reason the standard text for
    // that kind of error.
    static IntegrationCheckStatus attention(IntegrationError::Kind kind)
    {
        return {State::NeedsAttention, std::nullopt, IntegrationError::text(kind)};
    }

    LocalHttpServer server;
    // The shared store, in the test's own data directory.
    const IntegrationCredentialStore &credentials = IntegrationCredentialStore::shared();
};

TEST_F(IntegrationChecks, EachIntegrationEndsAsItsOwnStatus)
{
    const IntegrationFieldMap revenueCat{{"secret_key", "sk_live_9Qb3xY7LmN2pR5tV"}};
    credentials.save(revenueCat, IntegrationProvider::revenuecat);
    // A fake of the service's refusal is enough: Superwall's organisation never matches.
    credentials.save({{"organization_id", "12"}, {"api_key", "sw_key_4a7b9c2d1e"},
                      {"application_id", "345"}, {"app_id", "6789"}},
                     IntegrationProvider::superwall);
    // The queued answer serves the RevenueCat request for projects, while the handler below
    // refuses requests that have no queued answer. One pass thus sees a success and a refusal side
    // by side.
    server.enqueue("/v2/projects",
                   Response::json(200, JSONValue::object({{"items", JSONValue::array({JSONValue::object(
                                                              {{"object", "project"},
                                                               {"id", "proj1a2b"},
                                                               {"name", "Pulse"}})})}})));
    server.setHandler([](const LocalHttpServer::Request &) {
        return Response::json(401, JSONValue::object({{"message", "bad key"}}));
    });

    const auto root = makeRoot(false, checkingHost());
    // The last field marks the app as unverified, which is what makes it pending.
    root->setMyApps({SavedApp{pendingApp, "Pending", "Dev", std::nullopt, true}});
    await(root->requests().accounts().verifyIntegrationAccounts());

    EXPECT_EQ(status(*root, "revenuecat"),
              (IntegrationCheckStatus{State::Verified, QString("Pulse · RevenueCat project proj1a2b"),
                                      std::nullopt}));
    // The project the check found is stored with the key.
    IntegrationFieldMap resolved = revenueCat;
    resolved["project_id"] = "proj1a2b";
    EXPECT_EQ(credentials.load(IntegrationProvider::revenuecat), resolved);

    const IntegrationCheckStatus superwall = status(*root, "superwall");
    EXPECT_EQ(superwall.state, State::NeedsAttention);
    EXPECT_TRUE(superwall.reason && !superwall.reason->isEmpty());
    EXPECT_EQ(status(*root, "asc"), IntegrationCheckStatus{});
    EXPECT_EQ(status(*root, "apple_ads"), IntegrationCheckStatus{});
    // Two integrations were given credentials, yet there are 4 entries: those without credentials
    // are listed too, with the default status seen above.
    EXPECT_EQ(root->connections().integrationChecks().size(), 4u);
    // Without App Store Connect nothing confirms the pending app.
    EXPECT_EQ(root->connections().ascConnected(), false);
    EXPECT_EQ(root->myApps().first().unverified, true);
    EXPECT_FALSE(root->connections().integrationChecksLoading());
}

TEST_F(IntegrationChecks, BadCredentialsAndAnUnreachableServiceNeedAttention)
{
    credentials.save({{"secret_key", "sk_live_9Qb3xY7LmN2pR5tV"}}, IntegrationProvider::revenuecat);
    const auto root = makeRoot(false, checkingHost());

    server.enqueue("/v2/projects", Response::json(401, JSONValue::object({{"message", "Invalid API key"}})));
    await(root->requests().accounts().verifyIntegrationAccounts());
    EXPECT_EQ(status(*root, "revenuecat"), attention(IntegrationError::Kind::unauthorized));

    // Moves the services to an address that refuses connections. The credentials are the same as
    // before, so the different error kind comes from the connection alone.
    pointAt(refusedBase());
    await(root->requests().accounts().verifyIntegrationAccounts());
    EXPECT_EQ(status(*root, "revenuecat"), attention(IntegrationError::Kind::unavailable));
    // A failed check leaves the stored credentials as they were.
    EXPECT_EQ(credentials.load(IntegrationProvider::revenuecat),
              (IntegrationFieldMap{{"secret_key", "sk_live_9Qb3xY7LmN2pR5tV"}}));

    // An unreadable secret file is that integration's problem too, never a crash.
    writeFile(m_data.file("secrets.json"), "not json");
    await(root->requests().accounts().verifyIntegrationAccounts());
    for (const char *name : {"asc", "apple_ads", "revenuecat", "superwall"}) {
        EXPECT_EQ(status(*root, name).state, State::NeedsAttention) << name;
        EXPECT_TRUE(status(*root, name).reason && !status(*root, name).reason->isEmpty()) << name;
    }
}

TEST_F(IntegrationChecks, RequestsDuringAPassMakeOneMorePass)
{
    credentials.save({{"secret_key", "sk_live_9Qb3xY7LmN2pR5tV"}}, IntegrationProvider::revenuecat);
    server.enqueue("/v2/projects",
                   Response::json(401, JSONValue::object({})));
    const auto root = makeRoot(false, checkingHost());
    // Started but not awaited yet, so the requests below arrive while this pass is still under
    // way.
    auto pass = root->requests().accounts().verifyIntegrationAccounts();
    EXPECT_TRUE(root->connections().integrationChecksLoading());
    // These calls return without waiting for the extra pass, as the pending flag is still set
    // after them. Three requests fold into that one flag: 1 running pass and 3 requests make 2
    // passes, not 4.
    for (int index = 0; index < 3; ++index)
        await(root->requests().accounts().verifyIntegrationAccounts());
    EXPECT_TRUE(root->connections().integrationVerificationPending());
    // The task is moved into the wait. The follow-up pass may end later than this one, so the test
    // then waits for the second request and for loading to end.
    await(std::move(pass));
    EXPECT_TRUE(waitUntil([&] {
        return server.requests("/v2/projects").size() == 2u &&
               !root->connections().integrationChecksLoading();
    }));
    // Leaves time for a third pass to show itself before the requests are counted again.
    spinEventLoop(50);
    EXPECT_EQ(server.requests("/v2/projects").size(), 2u);
    EXPECT_FALSE(root->connections().integrationVerificationPending());

    // The tour checks nothing at all.
    const auto tour = makeRoot(false, checkingHost(), [](const QString &, const JSONValue::Object &) {
        return JSONValue(JSONValue::Object{});
    });
    // With a scripted engine the request returns without making entries, not even the default ones
    // an ordinary pass leaves for integrations without credentials.
    await(tour->requests().accounts().verifyIntegrationAccounts());
    EXPECT_TRUE(tour->connections().integrationChecks().empty());
    EXPECT_EQ(tour->connections().ascConnected(), std::nullopt);
}

// A passing App Store Connect check asks the engine about every pending app. The engine's
// App Store Connect address cannot be pointed at a local server (its variables come only from
// the credential store), so a scripted engine records the questions and answers none.
TEST_F(IntegrationChecks, APassingAppStoreConnectCheckAsksAboutThePendingApps)
{
    // The stored private key belongs to the same test key the handler verifies with, so a 200
    // answer shows that the token was signed with the stored credentials.
    credentials.save({{"issuer_id", "69a6de70-03db-47e3-e053-5b8c7c11a4d1"},
                      {"key_id", "2X9R4HXF34"},
                      {"private_key_pem", TestKey::p256().pem}},
                     IntegrationProvider::asc);
    server.setHandler([](const LocalHttpServer::Request &request) {
        const std::optional<ReadToken> token =
            ReadToken::read(ReadToken::bearer(request), TestKey::p256().key.get());
        // A missing token, a bad signature and a different path get the same refusal, so the check
        // passes just when the right request was properly signed.
        if (!token || !token->signatureValid || request.path != "/v1/apps")
            return Response::json(401, JSONValue::object({{"errors", "NOT_AUTHORIZED"}}));
        const JSONValue pulse = JSONValue::object(
            {{"type", "apps"}, {"attributes", JSONValue::object({{"name", "Pulse"}})}});
        return Response::json(200, JSONValue::object({{"data", JSONValue::array({pulse})}}));
    });

    AppState::Host chosen = host();
    chosen.bundleResources = makeFakeEngineResources(m_data);
    const QString log = m_data.file("engine.log");
    // Tells the fake engine where to write its log, which the test reads back once the pass has
    // ended.
    chosen.engineExtras["FAKE_ENGINE_LOG"] = log;
    const auto root = makeRoot(true, chosen);
    // Just the first app has its unverified mark set; the second leaves it empty. One question is
    // therefore expected, not two.
    root->setMyApps({SavedApp{pendingApp, "Pending", "Dev", std::nullopt, true},
                     SavedApp{otherPendingApp, "Mine", "Dev", std::nullopt, std::nullopt}});
    await(root->requests().accounts().verifyIntegrationAccounts());

    const IntegrationCheckStatus asc = status(*root, "asc");
    EXPECT_EQ(asc.state, State::Verified) << (asc.reason ? *asc.reason : QString());
    // The count and the example both come from the answer above: one app in the data array gives
    // 1, and its name gives Pulse.
    EXPECT_EQ(asc.identity, QString("App Store Connect API · 1 apps accessible · example: Pulse"));
    EXPECT_EQ(root->connections().ascConnected(), true);
    // No app was selected, so the check asked for no particular one.
    EXPECT_EQ(server.requests("/v1/apps").front().query, "limit=100");

    QFile file(log);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString calls = QString::fromUtf8(file.readAll());
    // Counts the call by name in the raw log. The log is also the failure message, so a wrong
    // count shows what was really asked.
    EXPECT_EQ(calls.count("verify_app_ownership"), 1) << calls;
    EXPECT_TRUE(calls.contains(QString::number(pendingApp))) << calls;
    // An engine that cannot confirm leaves the app pending, and the pass still ends.
    EXPECT_EQ(root->myApps()[0].unverified, true);
    EXPECT_FALSE(root->connections().integrationChecksLoading());
}

} // namespace
