// The credential form of an account: what connect sends to the live check and stores, how its
// failures read, one run at a time, and the engines restarted once credentials change.
#include "IntegrationsTestSupport.h"

#include "Engine/EngineError.h"
#include "Secrets/SecretStore.h"
#include "Settings/IntegrationSetupView.h"
#include "Kit/AsyncButton.h"
#include "Kit/HField.h"
#include "Kit/SettingSwitch.h"
#include "Support/CancellationToken.h"
#include "Support/Gui/GuiTestSupport.h"
#include "Support/Completion.h"
#include "Support/LockHolder.h"
#include "Support/NetworkError.h"
#include "Support/ToolCalls.h"

#include <QFile>
#include <QLineEdit>

#include <unistd.h>

using namespace Orvane;
using namespace Orvane::Testing;

namespace {

const std::int64_t ownApp = 100000001;
const IntegrationFieldMap storedASC{{"issuer_id", "69a6de70-0000-47e3-e053-5b8c7c11a4d1"},
                                    {"key_id", "2X9R4HXF34"},
                                    {"private_key_pem", "-----BEGIN PRIVATE KEY-----\nMIGH\n-----END PRIVATE KEY-----\n"}};

class SetupForm : public StateTest {
protected:
    IntegrationSetupStore::Services services() const
    {
        return {IntegrationCredentialStore::shared(), validator.validate(), &toasts};
    }
    // The same, with the credentials written on the secrets' writer while the form waits.
    IntegrationSetupStore::Services writingLater(const SecretStore &secrets) const
    {
        IntegrationSetupStore::Services later = services();
        later.credentials = IntegrationCredentialStore::savingLater(secrets);
        return later;
    }
    std::unique_ptr<IntegrationSetupStore> form(AppState &state, IntegrationProvider provider)
    {
        auto made = std::make_unique<IntegrationSetupStore>(state, provider, services());
        made->appear();
        return made;
    }
    std::optional<IntegrationFieldMap> stored(IntegrationProvider provider) const
    {
        return IntegrationCredentialStore::shared().load(provider);
    }

    mutable ErrorToastCenter toasts;
    ToastLog log{toasts};
    ScriptedValidator validator;
};

TEST_F(SetupForm, ConnectChecksTheTypedFieldsOverTheStoredOnesAndStoresWhatTheCheckResolved)
{
    storeApps({ownApp});
    const auto root = makeRoot();
    IntegrationCredentialStore::shared().save(storedASC, IntegrationProvider::asc);
    *validator.answer = [](const ScriptedValidator::Call &) {
        return IntegrationCheckResult{"Dozy · com.example.dozy · App Store Connect API", {{"vendor_number", "88001234"}}};
    };
    auto store = form(*root, IntegrationProvider::asc);
    EXPECT_TRUE(store->connected());
    EXPECT_TRUE(store->values().empty()) << "stored secrets are never shown";
    EXPECT_EQ(store->connectTitle(), "Verify and update");

    // Blank and untouched fields keep what is stored; a typed one replaces it, trimmed.
    store->setValue("issuer_id", "   ");
    store->setValue("key_id", "  NEWKEY1234\n");
    await(store->connect());

    ASSERT_EQ(validator.calls->size(), 1u);
    IntegrationFieldMap expected = storedASC;
    expected["key_id"] = "NEWKEY1234";
    EXPECT_EQ(validator.calls->at(0).values, expected);
    EXPECT_EQ(validator.calls->at(0).expectedAppID, ownApp) << "the selected, verified app";
    expected["vendor_number"] = "88001234";
    EXPECT_EQ(stored(IntegrationProvider::asc), expected);
    EXPECT_TRUE(store->values().empty());
    EXPECT_FALSE(store->busy());
    EXPECT_EQ(root->connections().integrationChecks().at("asc"),
              (IntegrationCheckStatus{IntegrationCheckStatus::State::Verified,
                                      "Dozy · com.example.dozy · App Store Connect API", std::nullopt}));
    EXPECT_EQ(root->connections().ascConnected(), true);
    EXPECT_EQ(root->connections().ascRevision(), 1);
    EXPECT_EQ(log.texts(ToastKind::Success),
              QStringList{"App Store Connect connected and verified: Dozy · com.example.dozy · App Store Connect API"});
}

TEST_F(SetupForm, MissingRequiredFieldsAreNamedInOrderAndNothingIsChecked)
{
    const auto root = makeRoot();
    struct Case {
        IntegrationProvider provider;
        std::map<QString, QString> typed;
        QString error;
    };
    const Case cases[] = {
        {IntegrationProvider::apple_ads, {}, "Enter Client Id, Team Id, Key Id, Private key, then check the connection again."},
        {IntegrationProvider::asc, {{"issuer_id", "  \n"}, {"key_id", "K"}},
         "Enter Issuer Id, Private key, then check the connection again."},
        {IntegrationProvider::revenuecat, {{"project_id", "proj1"}}, "Enter V2 secret key, then check the connection again."},
    };
    for (const Case &c : cases) {
        auto store = form(*root, c.provider);
        for (const auto &[key, text] : c.typed)
            store->setValue(key, text);
        await(store->connect());
        EXPECT_EQ(store->connectionError(), c.error) << c.provider.id().toStdString();
        EXPECT_FALSE(store->busy());
        EXPECT_EQ(stored(c.provider), std::nullopt);
        // Typing clears it; a pasted key does not.
        store->putValue("private_key_pem", "pasted");
        EXPECT_TRUE(store->connectionError().has_value());
        store->setValue(c.provider.fields().first(), "x");
        EXPECT_FALSE(store->connectionError().has_value());
    }
    EXPECT_TRUE(validator.calls->empty());
    EXPECT_TRUE(log.shown.empty()) << "the banner shows missing fields, not a toast";
}

// A refused key and an unreachable service keep their own words; anything else reads as the
// keys text, and a cancelled check shows nothing.
TEST_F(SetupForm, FailuresReadAsWhatWentWrong)
{
    const auto root = makeRoot();
    const QString keys = IntegrationError::keychain().errorDescription();
    struct Case {
        const char *name;
        std::function<IntegrationCheckResult()> check;
        bool storageFails;
        std::optional<QString> error; // none: nothing shown
    };
    const Case cases[] = {
        {"rejected", [] () -> IntegrationCheckResult { throw IntegrationError::unauthorized(); }, false,
         IntegrationError::unauthorized().errorDescription()},
        {"offline", [] () -> IntegrationCheckResult {
             throw NetworkError(NetworkFailure::HostNotFoundError, "Host api.revenuecat.com not found");
         }, false, QString("Host api.revenuecat.com not found")},
        {"other", [] () -> IntegrationCheckResult { throw EngineError::timeout("The account check"); }, false, keys},
        {"cancelled", [] () -> IntegrationCheckResult { throw CancellationError(); }, false, std::nullopt},
        {"storage", [] { return IntegrationCheckResult{"RevenueCat project", {}}; }, true, keys},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        *validator.answer = [&c](const ScriptedValidator::Call &) { return c.check(); };
        const IntegrationCredentialStore failing(
            [](const QString &) -> std::optional<QByteArray> { return std::nullopt; },
            [](const QByteArray &, const QString &) {
                throw SecretStoreError(SecretStoreError::Kind::Unwritable, "secrets.json: No space left on device");
            },
            [](const QString &) {});
        IntegrationSetupStore::Services chosen = services();
        if (c.storageFails)
            chosen.credentials = failing;
        IntegrationSetupStore store(*root, IntegrationProvider::revenuecat, chosen);
        store.appear();
        store.setValue("secret_key", "sk_live_9Qb3xY7LmN2pR5tV");
        log.shown.clear();
        toasts.dismiss();
        await(store.connect());
        EXPECT_EQ(store.connectionError(), c.error);
        EXPECT_EQ(log.texts(ToastKind::Error), c.error ? QStringList{*c.error} : QStringList());
        EXPECT_FALSE(store.connected());
        EXPECT_FALSE(store.busy());
        EXPECT_EQ(stored(IntegrationProvider::revenuecat), std::nullopt);
        EXPECT_TRUE(root->connections().integrationChecks().empty()) << "the status line stays as it was";
    }
}

TEST_F(SetupForm, AKeyFileIsTakenUnderTheSizeLimitAndOnlyAsUTF8)
{
    const auto root = makeRoot();
    auto store = form(*root, IntegrationProvider::asc);
    const QByteArray pem = "-----BEGIN PRIVATE KEY-----\nMIGHAgEAMBMGByqGSM49\n-----END PRIVATE KEY-----\n";
    struct Case {
        const char *name;
        QByteArray bytes;
        bool taken;
    };
    const Case cases[] = {
        {"pem", pem, true},
        {"just under", QByteArray(99'999, 'a'), true},
        {"at the limit", QByteArray(100'000, 'a'), false},
        {"not UTF-8", "-----BEGIN PRIVATE KEY-----\n\xff\xfe\n", false},
    };
    for (const Case &c : cases) {
        m_data.write("key.p8", c.bytes);
        store->putValue("private_key_pem", "before");
        log.shown.clear();
        toasts.dismiss();
        EXPECT_EQ(store->loadKeyFile(m_data.file("key.p8")), c.taken) << c.name;
        EXPECT_EQ(store->value("private_key_pem"), c.taken ? QString::fromUtf8(c.bytes) : QString("before")) << c.name;
        EXPECT_EQ(log.texts(ToastKind::Error),
                  c.taken ? QStringList() : QStringList{IntegrationError::privateKey().errorDescription()})
            << c.name;
    }
    EXPECT_FALSE(store->loadKeyFile(m_data.file("missing.p8")));
}

TEST_F(SetupForm, SuperwallNeedsTheMappingConfirmedForTheSelectedAppAndNeverShowsItsKey)
{
    storeApps({ownApp, 200000002});
    const auto root = makeRoot();
    IntegrationCredentialStore::shared().save({{"organization_id", "12"}, {"api_key", "sw_key_4a7b9c2d1e"},
                                               {"application_id", "345"}, {"app_id", "100000001"},
                                               {"connection_id", "8B1F3C52-0D8E-4C55-9E0B-5B9F0E3C7A11"}},
                                              IntegrationProvider::superwall);
    IntegrationSetupView view(*root, IntegrationProvider::superwall, {}, services());
    view.show();
    IntegrationSetupStore *store = view.store();
    EXPECT_EQ(store->values(), (std::map<QString, QString>{{"organization_id", "12"}, {"application_id", "345"},
                                                          {"app_id", "100000001"}}));
    EXPECT_EQ(view.field("api_key")->text(), "");
    EXPECT_EQ(view.field("app_id"), nullptr);
    EXPECT_FALSE(view.connectButton()->isEnabled());

    view.mappingSwitch()->click();
    EXPECT_TRUE(store->mappingConfirmed());
    EXPECT_TRUE(waitUntil([&] { return view.connectButton()->isEnabled(); }));
    root->setSelectedAppID(200000002);
    ASSERT_TRUE(waitUntil([&] { return !store->mappingConfirmed(); }));
    ASSERT_TRUE(waitUntil([&] { return !view.mappingSwitch()->isChecked(); }));

    view.mappingSwitch()->click();
    await(store->connect());
    ASSERT_EQ(validator.calls->size(), 1u);
    const IntegrationFieldMap &sent = validator.calls->at(0).values;
    EXPECT_EQ(sent.at("api_key"), "sw_key_4a7b9c2d1e") << "an empty key field reuses the stored key";
    EXPECT_EQ(sent.at("app_id"), "200000002");
    EXPECT_NE(sent.at("connection_id"), "8B1F3C52-0D8E-4C55-9E0B-5B9F0E3C7A11") << "a new one on every connect";
    EXPECT_EQ(sent.at("connection_id"), sent.at("connection_id").toUpper());
    EXPECT_EQ(validator.calls->at(0).expectedAppID, std::nullopt);
}

// The write runs on the secrets' writer while the form waits: it says "connected" only once the
// file holds the credentials, and the Connect button stays off until then.
TEST_F(SetupForm, ASetUpSaysConnectedOnlyOnceTheCredentialsAreOnFile)
{
    const auto root = makeRoot();
    const SecretStore secrets({}, std::chrono::minutes(1));
    IntegrationSetupView view(*root, IntegrationProvider::revenuecat, {}, writingLater(secrets));
    view.show();
    IntegrationSetupStore *store = view.store();
    store->setValue("secret_key", "sk_live_9Qb3xY7LmN2pR5tV");
    const auto onFile = [&] {
        QFile file(secrets.filePath());
        return file.open(QIODevice::ReadOnly) && file.readAll().contains("integration.revenuecat");
    };

    std::optional<LockHolder> agent(std::in_place, secrets.lockFilePath());
    QCoro::Task<> connecting = store->connect();
    // Once the writer holds the lock file open, the check is done and the write waits.
    ASSERT_TRUE(waitUntil([&] { return holdsOpen(::getpid(), secrets.lockFilePath()); }));
    EXPECT_TRUE(store->busy());
    // The form draws once its turn comes.
    EXPECT_TRUE(waitUntil([&] { return !view.connectButton()->isEnabled(); })) << "a second press waits for the button";
    EXPECT_FALSE(store->connected());
    EXPECT_EQ(store->value("secret_key"), "sk_live_9Qb3xY7LmN2pR5tV");
    EXPECT_TRUE(log.shown.empty());
    EXPECT_TRUE(root->connections().integrationChecks().empty());
    EXPECT_FALSE(onFile());

    agent.reset();
    await(std::move(connecting));
    EXPECT_TRUE(onFile());
    EXPECT_TRUE(store->connected());
    EXPECT_TRUE(store->values().empty());
    EXPECT_TRUE(waitUntil([&] { return view.connectButton()->isEnabled(); }));
    EXPECT_EQ(log.texts(ToastKind::Success), QStringList{"RevenueCat connected and verified: Test account"});
}

// One connect at a time: a second one while the live check runs does nothing.
TEST_F(SetupForm, ASecondConnectWhileOneRunsIsRefused)
{
    const auto root = makeRoot();
    Completion<IntegrationCheckResult> answer;
    auto calls = std::make_shared<int>(0);
    IntegrationSetupStore::Services held = services();
    held.validate = [answer, calls](IntegrationFieldMap, IntegrationProvider, std::optional<qint64>) {
        ++*calls;
        return [](Completion<IntegrationCheckResult> answer) -> QCoro::Task<IntegrationCheckResult> {
            co_return co_await answer;
        }(answer);
    };
    IntegrationSetupStore store(*root, IntegrationProvider::revenuecat, held);
    store.appear();
    store.setValue("secret_key", "sk_live_9Qb3xY7LmN2pR5tV");
    QCoro::Task<> first = store.connect();
    ASSERT_TRUE(store.busy());
    EXPECT_EQ(store.connectTitle(), "Checking…");
    EXPECT_FALSE(store.canConnect());

    store.setValue("secret_key", "");
    await(store.connect());
    EXPECT_EQ(*calls, 1);
    EXPECT_TRUE(store.busy()) << "the first still runs";
    EXPECT_EQ(store.connectionError(), std::nullopt) << "the refused one checked no fields";

    answer.resolve(IntegrationCheckResult{"RevenueCat project", {}});
    await(std::move(first));
    EXPECT_FALSE(store.busy());
    EXPECT_TRUE(store.connected());
    EXPECT_EQ(stored(IntegrationProvider::revenuecat), (IntegrationFieldMap{{"secret_key", "sk_live_9Qb3xY7LmN2pR5tV"}}));
    EXPECT_EQ(*calls, 1);
}

// Engines that read credentials only when they start: a fake one per state, over pipes.
class SetupFormEngines : public SetupForm {
protected:
    AppState::Host fakeEngineHost()
    {
        AppState::Host chosen = host();
        chosen.bundleResources = makeFakeEngineResources(m_data);
        return chosen;
    }
    static qint64 runningEngine(AppState *state)
    {
        await(toolCall(*state, "echo", {}));
        return state->gateway().existingEngine()->processID();
    }
};

// Disconnect is not a connect: it leaves `busy` alone while it reloads the sources, and the
// keys are gone from the start.
TEST_F(SetupFormEngines, DisconnectRemovesTheKeysWithoutTheBusyState)
{
    const auto root = makeRoot(true, fakeEngineHost());
    IntegrationCredentialStore::shared().save(storedASC, IntegrationProvider::asc);
    IntegrationSetupView view(*root, IntegrationProvider::asc, {}, services());
    view.show();
    IntegrationSetupStore *store = view.store();
    ASSERT_TRUE(store->connected());

    QCoro::Task<> disconnecting = store->disconnect();
    EXPECT_FALSE(store->busy()) << "the Disconnect button's own running state covers it";
    EXPECT_EQ(stored(IntegrationProvider::asc), std::nullopt);
    EXPECT_EQ(store->connectTitle(), "Check and connect");

    await(std::move(disconnecting));
    EXPECT_FALSE(store->busy());
    EXPECT_FALSE(store->connected());
    EXPECT_EQ(stored(IntegrationProvider::asc), std::nullopt);
    EXPECT_EQ(root->connections().integrationChecks().at("asc"), IntegrationCheckStatus{});
    EXPECT_EQ(root->connections().ascConnected(), false);
    EXPECT_EQ(log.texts(ToastKind::Success), QStringList{"App Store Connect disconnected."});
}

// Every open app has its own engine; each must start again to see the new credentials.
TEST_F(SetupFormEngines, ConnectAndDisconnectRestartEveryEngine)
{
    storeApps({ownApp, 200000002});
    const auto root = makeRoot(true, fakeEngineHost());
    AppState *first = root->appContext();
    root->setSelectedAppID(200000002);
    AppState *second = root->appContext();
    ASSERT_NE(first, second);
    const std::vector<AppState *> states{root.get(), first, second};
    const auto engines = [&] {
        std::vector<qint64> ids;
        for (AppState *state : states)
            ids.push_back(runningEngine(state));
        return ids;
    };
    std::vector<qint64> before = engines();

    // The form of one app's state, as the Integrations screen shows it.
    IntegrationSetupStore store(*second, IntegrationProvider::revenuecat, services());
    store.appear();
    store.setValue("secret_key", "sk_live_9Qb3xY7LmN2pR5tV");
    await(store.connect());
    ASSERT_TRUE(store.connected());
    std::vector<qint64> after = engines();
    for (std::size_t i = 0; i < states.size(); ++i)
        EXPECT_NE(after[i], before[i]) << "state " << i;

    await(store.disconnect());
    before = after;
    after = engines();
    for (std::size_t i = 0; i < states.size(); ++i)
        EXPECT_NE(after[i], before[i]) << "state " << i;
}

// A write that can't be made (here the agent keeps the file's lock past the time-out, which no
// user, root included, gets round) is the connect's save failure: the fields stay, nothing says
// "connected", and no engine starts again. The log keeps why.
TEST_F(SetupFormEngines, ASetUpWhoseWriteFailsKeepsTheFieldsAndSaysNothingOfAConnection)
{
    storeApps({ownApp});
    const QString keys = IntegrationError::keychain().errorDescription();
    for (const bool storedBefore : {true, false}) {
        SCOPED_TRACE(storedBefore ? "older credentials stored" : "none stored");
        const auto root = makeRoot(true, fakeEngineHost());
        if (storedBefore)
            IntegrationCredentialStore::shared().save(storedASC, IntegrationProvider::asc);
        else
            IntegrationCredentialStore::shared().disconnect(IntegrationProvider::asc);
        QFile::remove(m_data.file("logs/credentials.log"));
        const SecretStore secrets({}, std::chrono::milliseconds(150));
        IntegrationSetupView view(*root, IntegrationProvider::asc, {}, writingLater(secrets));
        view.show();
        IntegrationSetupStore *store = view.store();
        ASSERT_EQ(store->connected(), storedBefore);
        bool succeeded = false;
        QObject::connect(store, &IntegrationSetupStore::connectSucceeded, [&] { succeeded = true; });
        const qint64 engine = runningEngine(root.get());
        const auto checks = root->connections().integrationChecks();
        const auto ascConnected = root->connections().ascConnected();

        store->setValue("issuer_id", "69a6de70-0000-47e3-e053-5b8c7c11a4d1");
        store->setValue("key_id", "NEWKEY1234");
        store->putValue("private_key_pem", storedASC.at("private_key_pem"));
        log.shown.clear();
        toasts.dismiss();
        {
            LockHolder agent(secrets.lockFilePath());
            await(store->connect());
        }
        EXPECT_EQ(store->connectionError(), keys);
        EXPECT_EQ(log.texts(ToastKind::Error), QStringList{keys});
        EXPECT_EQ(log.texts(ToastKind::Success), QStringList());
        EXPECT_FALSE(succeeded);
        EXPECT_FALSE(store->busy());
        EXPECT_EQ(store->value("key_id"), "NEWKEY1234");
        ASSERT_TRUE(waitUntil([&] { return view.field("key_id")->text() == "NEWKEY1234"; }));
        EXPECT_EQ(store->connected(), storedBefore);
        EXPECT_EQ(view.savedRow()->isVisibleTo(&view), storedBefore);
        EXPECT_EQ(stored(IntegrationProvider::asc), storedBefore ? std::optional(storedASC) : std::nullopt);
        EXPECT_EQ(root->connections().integrationChecks(), checks) << "the status line stays as it was";
        EXPECT_EQ(root->connections().ascConnected(), ascConnected);
        EXPECT_EQ(root->connections().ascRevision(), 0);
        ASSERT_NE(root->gateway().existingEngine(), nullptr) << "the engine was stopped";
        EXPECT_EQ(root->gateway().existingEngine()->processID(), engine);
        EXPECT_EQ(m_data.read("logs/credentials.log"),
                  QByteArray("The App Store Connect credentials weren't saved. The secret file is busy in another "
                             "Orvane program. Try again.\n"));
        if (storedBefore)
            renderToPNG(view, "integrations-asc-form-save-failed", QSize(560, view.sizeHint().height()));

        // Another try that reaches the file connects.
        await(store->connect());
        EXPECT_EQ(store->connectionError(), std::nullopt);
        EXPECT_TRUE(succeeded);
        EXPECT_EQ(stored(IntegrationProvider::asc)->at("key_id"), "NEWKEY1234");
        EXPECT_NE(runningEngine(root.get()), engine);
    }
}

// Disconnect says so once the file no longer holds the credentials; a removal that can't be
// made changes nothing but a toast of the keys text.
TEST_F(SetupForm, ADisconnectWhoseRemovalFailsChangesNothing)
{
    const auto root = makeRoot();
    IntegrationCredentialStore::shared().save(storedASC, IntegrationProvider::asc);
    const SecretStore secrets({}, std::chrono::milliseconds(150));
    IntegrationSetupView view(*root, IntegrationProvider::asc, {}, writingLater(secrets));
    view.show();
    IntegrationSetupStore *store = view.store();
    ASSERT_TRUE(store->connected());
    {
        LockHolder agent(secrets.lockFilePath());
        await(store->disconnect());
    }
    EXPECT_EQ(log.texts(ToastKind::Error), QStringList{IntegrationError::keychain().errorDescription()});
    EXPECT_EQ(log.texts(ToastKind::Success), QStringList());
    EXPECT_TRUE(store->connected());
    EXPECT_EQ(stored(IntegrationProvider::asc), storedASC);
    EXPECT_TRUE(root->connections().integrationChecks().empty());

    await(store->disconnect());
    EXPECT_FALSE(store->connected());
    EXPECT_EQ(stored(IntegrationProvider::asc), std::nullopt);
    EXPECT_EQ(log.texts(ToastKind::Success), QStringList{"App Store Connect disconnected."});
}

} // namespace
