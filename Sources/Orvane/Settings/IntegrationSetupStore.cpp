/*
 * Runs the form that connects one integration provider: it loads what is stored, collects what is
 * typed, checks the merged values live and saves them only after the check has passed. Typed text
 * lives in m_values and overrides the stored map field by field in connect(). Loading, connecting
 * and disconnecting each have their own runner, and the three share one notifier for changed().
 * The connect and disconnect work runs in static coroutines that copy what they need first,
 * because the form may close while they wait. Once the credentials have changed, the engines are
 * restarted.
 */
#include "Settings/IntegrationSetupStore.h"

#include "Secrets/IntegrationError.h"
#include "Secrets/SecretStore.h"
#include "State/AppState.h"
#include "Support/CancellationToken.h"
#include "Support/NetworkError.h"

#include <QFile>
#include <QStringDecoder>
#include <QUuid>

namespace Orvane {

namespace {

QCoro::Task<IntegrationCheckResult> liveCheck(IntegrationFieldMap values, IntegrationProvider provider,
                                              std::optional<qint64> expectedAppID)
{
    // Held by this frame for the whole check.
    const IntegrationValidator validator;
    QCoro::Task<IntegrationCheckResult> checking = validator.validate(values, provider, expectedAppID);
    co_return co_await checking;
}

QString trimmed(const QString &text)
{
    return text.trimmed();
}

} // namespace

IntegrationSetupStore::Services IntegrationSetupStore::Services::standard()
{
    // The secret file's lock may wait on the agent for seconds: the writes run on the secrets'
    // writer, and the form awaits them.
    return {IntegrationCredentialStore::savingLater(SecretStore()), &liveCheck, &ErrorToastCenter::shared()};
}

// m_seenSelection starts at the current selection, so an appsChanged that brings no new selection
// does not count as one. A failure while loading is told with the keychain text, whatever its
// type.
IntegrationSetupStore::IntegrationSetupStore(AppState &state, IntegrationProvider provider,
                                             Services services, QObject *parent)
    : QObject(parent), m_state(&state), m_provider(provider), m_services(std::move(services)),
      m_notifier(this, [this] { emit changed(); }),
      m_loader(this, m_notifier, [](const std::exception_ptr &) { return IntegrationError::keychain().errorDescription(); }),
      m_connecting(this, m_notifier, &IntegrationSetupStore::failureText),
      m_disconnecting(this, m_notifier, &IntegrationSetupStore::failureText),
      m_seenSelection(state.selectedAppID())
{
    // Qualified because this class has a connect() of its own, which hides QObject's.
    QObject::connect(&state, &AppState::appsChanged, this, [this] { selectionChanged(); });
}

void IntegrationSetupStore::selectionChanged()
{
    // An appsChanged that left the selection alone is ignored. With app 1 confirmed, a switch to
    // app 2 drops the confirmation, and going back to 1 does not bring it back.
    if (!m_state || m_state->selectedAppID() == m_seenSelection)
        return;
    m_seenSelection = m_state->selectedAppID();
    // The confirmation was for the app that was selected.
    if (m_mappingConfirmed) {
        m_mappingConfirmed = false;
        notify();
    }
}

void IntegrationSetupStore::appear()
{
    load();
}

// Reads the stored credentials in a loader run keyed by the provider. The task gets copies of the
// credential store and the provider, so it does not read them from this object.
void IntegrationSetupStore::load()
{
    m_loader.run(
        Key{m_provider.id()},
        [credentials = m_services.credentials, provider = m_provider](Key, CancellationToken)
            -> QCoro::Task<std::optional<IntegrationFieldMap>> { co_return credentials.load(provider); },
        [this](std::optional<IntegrationFieldMap> stored) {
            // A stored map is enough to count as connected; it is not checked live here.
            m_connected = stored.has_value();
            // What is typed already stays; stored secrets are never shown.
            if (stored && m_provider == IntegrationProvider::superwall) {
                // Only Superwall's fields are filled in from storage. connection_id is skipped
                // because connect() makes a new one, and try_emplace keeps an entry that exists,
                // even an emptied one. app_id may come in as well, but connect() replaces it with
                // the selected app's.
                for (const auto &[key, text] : *stored) {
                    if (key != QLatin1String("api_key") && key != QLatin1String("connection_id"))
                        m_values.try_emplace(key, text);
                }
            }
            notify();
        },
        [toasts = QPointer(m_services.toasts)](const QString &text) {
            if (toasts)
                toasts->show(text);
        });
}

// An unknown key gives an empty string and, unlike m_values[key], adds no entry that would block
// the filling in load().
QString IntegrationSetupStore::value(const QString &key) const
{
    const auto found = m_values.find(key);
    return found == m_values.end() ? QString() : found->second;
}

// Besides storing the text, this takes down the error of the last connect, which was about the
// earlier input.
void IntegrationSetupStore::setValue(const QString &key, const QString &text)
{
    m_values[key] = text;
    m_connecting.clearError();
    notify();
}

// Stores a value but leaves the connect error alone, unlike setValue(); loadKeyFile() comes
// through here.
void IntegrationSetupStore::putValue(const QString &key, const QString &text)
{
    m_values[key] = text;
    notify();
}

// Gives the file's text, or nothing when it cannot be opened or read, is too long or is not valid
// UTF-8. The read is bounded, so a huge file picked by mistake is not loaded whole.
std::optional<QString> IntegrationSetupStore::readKeyFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // One byte past the limit tells a file at the limit from one under it.
    const QByteArray bytes = file.read(keyFileLimit);
    if (file.error() != QFileDevice::NoError || bytes.size() >= keyFileLimit)
        return std::nullopt;
    // Stateless makes a sequence cut off at the end count as an error; otherwise it would be held
    // back for a next call that never comes.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// A refused file shows a toast and leaves a key chosen earlier in place.
bool IntegrationSetupStore::loadKeyFile(const QString &path)
{
    const std::optional<QString> text = readKeyFile(path);
    if (!text) {
        m_services.toasts->show(IntegrationError::privateKey().errorDescription());
        return false;
    }
    putValue(QStringLiteral("private_key_pem"), *text);
    return true;
}

void IntegrationSetupStore::setMappingConfirmed(bool confirmed)
{
    if (m_mappingConfirmed == confirmed)
        return;
    m_mappingConfirmed = confirmed;
    notify();
}

// Missing fields do not lock the button; connect() names them in the banner instead. Superwall
// also needs a confirmed mapping and a selected app, conditions that connect() checks again.
bool IntegrationSetupStore::canConnect() const
{
    if (busy())
        return false;
    if (m_provider == IntegrationProvider::superwall)
        return m_mappingConfirmed && m_state && m_state->selectedAppID().has_value();
    return true;
}

QString IntegrationSetupStore::connectTitle() const
{
    if (busy())
        return QStringLiteral("Checking…");
    return m_connected ? QStringLiteral("Verify and update") : QStringLiteral("Check and connect");
}

// Rethrows the failure to sort it by type, so it must not be null. The two known error types give
// their own text.
QString IntegrationSetupStore::failureText(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const IntegrationError &error) {
        return error.errorDescription();
    } catch (const NetworkError &error) {
        // The live check could not reach the service: that, not the key storage, is the reason.
        return error.description();
    } catch (...) {
    }
    // Anything else went wrong around the stored keys.
    return IntegrationError::keychain().errorDescription();
}

// Builds one map from stored and typed values, stops early when something is missing, then starts
// the check in the runner. An early stop returns a finished Completion, so the caller can wait on
// the result either way.
Completion<> IntegrationSetupStore::connect()
{
    if (busy())
        return Completion<>::done();
    const IntegrationProvider provider = m_provider;
    IntegrationFieldMap map;
    try {
        map = m_services.credentials.load(provider).value_or(IntegrationFieldMap());
    } catch (...) {
        // Nothing stored that can be read: what is typed must do.
    }
    // An empty typed field keeps the stored value, so stored credentials are re-checked as
    // they are.
    for (const auto &[key, text] : m_values) {
        // Text of spaces alone counts as empty. Typing “ abc ” over a stored “xyz” gives “abc”,
        // while typing “  ” keeps “xyz”.
        const QString cleaned = trimmed(text);
        if (!cleaned.isEmpty())
            map.insert_or_assign(key, cleaned);
    }

    QStringList missing;
    // Checked on the merged map, so a stored value satisfies a field left empty. With only
    // private_key_pem missing, the banner reads “Enter Private key, then check the connection
    // again.”
    for (const QString &key : provider.requiredFields()) {
        const auto found = map.find(key);
        if (found == map.end() || trimmed(found->second).isEmpty())
            missing.append(label(key));
    }
    if (!missing.isEmpty()) {
        // The banner says it; no toast.
        m_connecting.report(QStringLiteral("Enter ") + missing.join(QStringLiteral(", ")) +
                            QStringLiteral(", then check the connection again."));
        return Completion<>::done();
    }

    // With app 42 selected, an asc check gets 42 as the expected app, unless the saved app is
    // marked unverified; then, as with no selection, the check runs without one.
    std::optional<qint64> expectedAppID;
    if (provider == IntegrationProvider::asc && m_state) {
        const std::optional<SavedApp> selected = m_state->selectedApp();
        if (!(selected && selected->unverified == true) && m_state->selectedAppID())
            expectedAppID = *m_state->selectedAppID();
    } else if (provider == IntegrationProvider::superwall) {
        // canConnect() asks for the same, but connect() can be called without it. The old banner
        // is cleared, since the toast now gives the reason.
        if (!m_mappingConfirmed || !m_state || !m_state->selectedAppID()) {
            m_connecting.clearError();
            m_services.toasts->show(IntegrationError::superwallMapping().errorDescription());
            return Completion<>::done();
        }
        // The app ID comes from the current selection and replaces a stored one, so the mapping
        // saved is the one the user confirmed. Each connect gets a fresh connection ID, an
        // upper-case UUID without braces.
        map.insert_or_assign(QStringLiteral("app_id"), QString::number(*m_state->selectedAppID()));
        map.insert_or_assign(QStringLiteral("connection_id"),
                             QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
    }

    // runConnect() takes the map by value, so its frame owns a copy for the whole run and can add
    // to it.
    const Completion<> ended = m_connecting.run(
        [self = QPointer(this), map = std::move(map), expectedAppID](CancellationToken) {
            return runConnect(self, map, expectedAppID);
        },
        [this] { emit connectSucceeded(); },
        [toasts = QPointer(m_services.toasts)](const QString &text) {
            if (toasts)
                toasts->show(text);
        });
    return ended;
}

// The store is read only through `self`: the check and the save may outlive the form.
QCoro::Task<> IntegrationSetupStore::runConnect(QPointer<IntegrationSetupStore> self, IntegrationFieldMap map,
                                                std::optional<qint64> expectedAppID)
{
    // self must be alive at the start. What is needed later is copied before the first co_await,
    // after which self may be null.
    const IntegrationProvider provider = self->m_provider;
    const Services services = self->m_services;
    const QPointer<ErrorToastCenter> toasts(services.toasts);
    QPointer<AppState> state = self->m_state;

    QCoro::Task<IntegrationCheckResult> checking = services.validate(map, provider, expectedAppID);
    const IntegrationCheckResult result = co_await checking;
    // A form closed during the check ends the run with nothing saved. Past this point the run goes
    // on without the form, so a finished write is still followed by the updates below.
    if (!self)
        co_return;
    // Values the check resolved win over typed and stored ones and are saved with them.
    for (const auto &[key, text] : result.resolvedValues)
        map.insert_or_assign(key, text);
    // Nothing says "connected" before the file holds the map: a write that fails is this
    // connect's failure, and what was typed stays.
    QCoro::Task<> saving = services.credentials.saving(map, provider);
    co_await saving;
    if (self)
        self->saved();

    if (state) {
        // The whole map is copied, changed in one entry and set again, so the other providers'
        // results stay.
        std::map<QString, IntegrationCheckStatus> checks = state->connections().integrationChecks();
        checks.insert_or_assign(provider.id(), IntegrationCheckStatus{IntegrationCheckStatus::State::Verified,
                                                                      result.identity, std::nullopt});
        state->connections().setIntegrationChecks(std::move(checks));
        if (provider == IntegrationProvider::asc)
            state->connections().setAscConnected(true);
    }
    if (toasts)
        toasts->show(provider.name() + QStringLiteral(" connected and verified: ") + result.identity, {},
                     ToastKind::Success);

    // Every open app has its own engine, and each reads credentials only when it starts.
    QCoro::Task<> restarting = restart(state);
    co_await restarting;
    // Raised last, for example from 3 to 4, so whoever follows the revision is told only after the
    // engines were restarted and the providers loaded again.
    if (state && provider == IntegrationProvider::asc)
        state->connections().setAscRevision(state->connections().ascRevision() + 1);
}

// Clears the typed text, since the file now holds it. A later connect() starts from the stored
// map, and load() can fill the Superwall fields again because no entry blocks it.
void IntegrationSetupStore::saved()
{
    m_values.clear();
    m_connected = true;
    notify();
}

// The engines are told to restart before the providers are loaded again, and the caller's run
// lasts until that load has ended. Without a state there is nothing to restart.
QCoro::Task<> IntegrationSetupStore::restart(QPointer<AppState> state)
{
    if (!state)
        co_return;
    state->restartEngines();
    Completion<> reloading = state->requests().accounts().loadProviders();
    co_await reloading;
}

Completion<> IntegrationSetupStore::disconnect()
{
    // Not a connect: the Disconnect button's own running state covers it, and `busy` is left
    // alone. A connect in progress still holds it off.
    if (busy() || m_disconnecting.busy())
        return Completion<>::done();
    // The success callback is empty because runDisconnect() shows its own toast, which does not
    // depend on the form still being there.
    const Completion<> ended = m_disconnecting.run(
        [self = QPointer(this)](CancellationToken) { return runDisconnect(self); }, [] {},
        // Whatever kept the credentials in the file, the keys text says it.
        [toasts = QPointer(m_services.toasts)](const QString &) {
            if (toasts)
                toasts->show(IntegrationError::keychain().errorDescription());
        });
    return ended;
}

QCoro::Task<> IntegrationSetupStore::runDisconnect(QPointer<IntegrationSetupStore> self)
{
    const IntegrationProvider provider = self->m_provider;
    const Services services = self->m_services;
    const QPointer<ErrorToastCenter> toasts(services.toasts);
    QPointer<AppState> state = self->m_state;

    // The form changes only once the file no longer holds them.
    QCoro::Task<> removing = services.credentials.disconnecting(provider);
    co_await removing;
    // A closed form does not end the run here, unlike after the check in runConnect(): the
    // credentials are already removed, so the shared state and the engines must still follow.
    if (self) {
        self->m_connected = false;
        self->m_values.clear();
        self->notify();
    }
    if (toasts)
        toasts->show(provider.name() + QStringLiteral(" disconnected."), {}, ToastKind::Success);
    if (state) {
        std::map<QString, IntegrationCheckStatus> checks = state->connections().integrationChecks();
        // A default status replaces the earlier one, so the provider no longer shows as verified.
        checks.insert_or_assign(provider.id(), IntegrationCheckStatus{});
        state->connections().setIntegrationChecks(std::move(checks));
        if (provider == IntegrationProvider::asc)
            state->connections().setAscConnected(false);
    }
    QCoro::Task<> restarting = restart(state);
    co_await restarting;
}

// MARK: Texts

QStringList IntegrationSetupStore::shownFields(IntegrationProvider provider)
{
    // Both are filled in by connect(), so the form does not ask for them.
    QStringList fields = provider.fields();
    fields.removeAll(QStringLiteral("connection_id"));
    fields.removeAll(QStringLiteral("app_id"));
    return fields;
}

// Looks for a fixed text first, then builds one from the key: vendor_number becomes “Vendor
// Number” and, being listed as optional, “Vendor Number (optional)”. connect() uses the same
// labels to name missing fields.
QString IntegrationSetupStore::label(const QString &key)
{
    static const std::map<QString, QString> fixed{
        {QStringLiteral("private_key_pem"), QStringLiteral("Private key")},
        {QStringLiteral("api_key"), QStringLiteral("Organization API key (paste again to update mapping)")},
        {QStringLiteral("application_id"), QStringLiteral("Superwall application ID")},
        {QStringLiteral("secret_key"), QStringLiteral("V2 secret key")},
    };
    if (const auto found = fixed.find(key); found != fixed.end())
        return found->second;
    QStringList words = key.split(QLatin1Char('_'));
    // Two underscores in a row give an empty word, which is left as it is.
    for (QString &word : words) {
        if (!word.isEmpty())
            word = word.left(1).toUpper() + word.mid(1).toLower();
    }
    QString text = words.join(QLatin1Char(' '));
    static const QStringList optional{QStringLiteral("vendor_number"), QStringLiteral("project_id"),
                                      QStringLiteral("ad_account_id"), QStringLiteral("org_id")};
    if (optional.contains(key))
        text += QStringLiteral(" (optional)");
    return text;
}

// Matches exact keys, so a new secret field must be added here; load() has its own list of the
// keys it leaves out.
bool IntegrationSetupStore::isSecret(const QString &key)
{
    return key == QLatin1String("api_key") || key == QLatin1String("secret_key");
}

// Each provider named here returns from inside the switch; a value outside them falls through to
// an empty string.
QString IntegrationSetupStore::tagline(IntegrationProvider provider)
{
    switch (provider.value()) {
    case IntegrationProvider::asc:
        return QStringLiteral("Downloads, sales, listing updates and review replies.");
    case IntegrationProvider::apple_ads:
        return QStringLiteral("Keyword popularity and your ad spend, taps and installs.");
    case IntegrationProvider::revenuecat:
        return QStringLiteral("Subscription revenue, active subscriptions, trials and churn.");
    case IntegrationProvider::superwall:
        return QStringLiteral("See which paywalls turn app users into paying customers.");
    }
    return {};
}

// Gives one string in which each numbered step starts on a new line, so the caller needs a label
// that keeps line breaks.
QString IntegrationSetupStore::steps(IntegrationProvider provider)
{
    switch (provider.value()) {
    case IntegrationProvider::asc:
        return QStringLiteral(
            "1. Open Users and Access → Integrations → App Store Connect API.\n"
            "2. Create a team API key with App Manager access. Copy Issuer ID and Key ID.\n"
            "3. Download the .p8 key once. Vendor number is optional for sales reports.");
    case IntegrationProvider::apple_ads:
        return QStringLiteral(
            "1. Ask an Account Admin to create an API user in Apple Ads.\n"
            "2. Follow Apple's guide to generate a private key and upload the public key.\n"
            "3. Copy Client ID, Team ID and Key ID. Choose the matching PEM key. Account and "
            "organization IDs are optional.");
    case IntegrationProvider::revenuecat:
        return QStringLiteral(
            "1. Open Project Settings → API keys → New secret API key.\n"
            "2. Choose V2. Set Project configuration and Charts & metrics to Read only.\n"
            "3. Paste the secret key. Project ID is optional.");
    case IntegrationProvider::superwall:
        return QStringLiteral(
            "1. In Superwall Settings → API Keys, create a dedicated organization key with "
            "data:read and access to all projects. This grants organization-wide analytics "
            "access.\n"
            "2. Enter the organization and Superwall application IDs. Confirm which selected app "
            "they belong to. Orvane filters every analytical query to this mapping.\n"
            "3. Connect to verify access. No paywalls, experiments, prices or traffic are "
            "changed.");
    }
    return {};
}

// The addresses must stay https ones, since openWebPage() refuses others.
QString IntegrationSetupStore::documentationURL(IntegrationProvider provider)
{
    switch (provider.value()) {
    case IntegrationProvider::asc:
        return QStringLiteral("https://developer.apple.com/help/app-store-connect/get-started/app-store-connect-api");
    case IntegrationProvider::apple_ads:
        return QStringLiteral("https://ads.apple.com/help/campaigns/0022-use-the-apple-ads-platform-api");
    case IntegrationProvider::revenuecat:
        return QStringLiteral("https://www.revenuecat.com/docs/projects/authentication");
    case IntegrationProvider::superwall:
        return QStringLiteral("https://superwall.com/docs/dashboard/query-analytics-data");
    }
    return {};
}

} // namespace Orvane
