#include "Settings/IntegrationSetupStore.h"

#include "Secrets/IntegrationError.h"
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
    return {IntegrationCredentialStore::shared(), &liveCheck, &ErrorToastCenter::shared()};
}

IntegrationSetupStore::IntegrationSetupStore(AppState &state, IntegrationProvider provider,
                                             Services services, QObject *parent)
    : QObject(parent), m_state(&state), m_provider(provider), m_services(std::move(services)),
      m_notifier(this, [this] { emit changed(); }), m_seenSelection(state.selectedAppID())
{
    QObject::connect(&state, &AppState::appsChanged, this, [this] { selectionChanged(); });
}

void IntegrationSetupStore::selectionChanged()
{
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
    std::optional<IntegrationFieldMap> stored;
    try {
        stored = m_services.credentials.load(m_provider);
    } catch (...) {
        m_services.toasts->show(IntegrationError::keychain().errorDescription());
        return;
    }
    m_connected = stored.has_value();
    // What is typed already stays; stored secrets are never shown.
    if (stored && m_provider == IntegrationProvider::superwall) {
        for (const auto &[key, text] : *stored) {
            if (key != QLatin1String("api_key") && key != QLatin1String("connection_id"))
                m_values.try_emplace(key, text);
        }
    }
    notify();
}

QString IntegrationSetupStore::value(const QString &key) const
{
    const auto found = m_values.find(key);
    return found == m_values.end() ? QString() : found->second;
}

void IntegrationSetupStore::setValue(const QString &key, const QString &text)
{
    m_values[key] = text;
    m_connectionError.reset();
    notify();
}

void IntegrationSetupStore::putValue(const QString &key, const QString &text)
{
    m_values[key] = text;
    notify();
}

std::optional<QString> IntegrationSetupStore::readKeyFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // One byte past the limit tells a file at the limit from one under it.
    const QByteArray bytes = file.read(keyFileLimit);
    if (file.error() != QFileDevice::NoError || bytes.size() >= keyFileLimit)
        return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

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

void IntegrationSetupStore::setBusy(bool busy)
{
    m_busy = busy;
    notify();
}

bool IntegrationSetupStore::canConnect() const
{
    if (m_busy)
        return false;
    if (m_provider == IntegrationProvider::superwall)
        return m_mappingConfirmed && m_state && m_state->selectedAppID().has_value();
    return true;
}

QString IntegrationSetupStore::connectTitle() const
{
    if (m_busy)
        return QStringLiteral("Checking…");
    return m_connected ? QStringLiteral("Verify and update") : QStringLiteral("Check and connect");
}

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

QCoro::Task<> IntegrationSetupStore::connect()
{
    if (m_busy)
        co_return;
    setBusy(true);
    QCoro::Task<> running = runConnect(QPointer(this));
    co_await running;
}

QCoro::Task<> IntegrationSetupStore::disconnect()
{
    // Not a connect: the Disconnect button's own running state covers it, and `busy` is left
    // alone. A connect in progress still holds it off.
    if (m_busy)
        co_return;
    QCoro::Task<> running = runDisconnect(QPointer(this));
    co_await running;
}

QCoro::Task<> IntegrationSetupStore::runConnect(QPointer<IntegrationSetupStore> self)
{
    self->m_connectionError.reset();
    self->notify();
    const IntegrationProvider provider = self->m_provider;
    const Services services = self->m_services;
    QPointer<AppState> state = self->m_state;
    const auto stop = [&self] {
        if (self)
            self->setBusy(false);
    };

    IntegrationFieldMap map;
    try {
        map = services.credentials.load(provider).value_or(IntegrationFieldMap());
    } catch (...) {
        // Nothing stored that can be read: what is typed must do.
    }
    // An empty typed field keeps the stored value, so stored credentials are re-checked as
    // they are.
    for (const auto &[key, text] : self->m_values) {
        const QString cleaned = trimmed(text);
        if (!cleaned.isEmpty())
            map.insert_or_assign(key, cleaned);
    }

    QStringList missing;
    for (const QString &key : provider.requiredFields()) {
        const auto found = map.find(key);
        if (found == map.end() || trimmed(found->second).isEmpty())
            missing.append(label(key));
    }
    if (!missing.isEmpty()) {
        self->m_connectionError = QStringLiteral("Enter ") + missing.join(QStringLiteral(", ")) +
                                  QStringLiteral(", then check the connection again.");
        stop();
        co_return;
    }

    std::optional<qint64> expectedAppID;
    if (provider == IntegrationProvider::asc && state) {
        const std::optional<SavedApp> selected = state->selectedApp();
        if (!(selected && selected->unverified == true) && state->selectedAppID())
            expectedAppID = *state->selectedAppID();
    } else if (provider == IntegrationProvider::superwall) {
        if (!self->m_mappingConfirmed || !state || !state->selectedAppID()) {
            services.toasts->show(IntegrationError::superwallMapping().errorDescription());
            stop();
            co_return;
        }
        map.insert_or_assign(QStringLiteral("app_id"), QString::number(*state->selectedAppID()));
        map.insert_or_assign(QStringLiteral("connection_id"),
                             QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
    }

    std::optional<IntegrationCheckResult> result;
    std::exception_ptr failure;
    try {
        QCoro::Task<IntegrationCheckResult> checking = services.validate(map, provider, expectedAppID);
        result = co_await checking;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (!failure) {
        for (const auto &[key, text] : result->resolvedValues)
            map.insert_or_assign(key, text);
        try {
            services.credentials.save(map, provider);
        } catch (...) {
            failure = std::current_exception();
        }
    }
    if (failure) {
        if (!CancellationError::matches(failure)) {
            const QString text = failureText(failure);
            self->m_connectionError = text;
            services.toasts->show(text);
        }
        stop();
        co_return;
    }

    self->m_values.clear();
    self->m_connected = true;
    self->notify();
    if (state) {
        std::map<QString, IntegrationCheckStatus> checks = state->connections().integrationChecks();
        checks.insert_or_assign(provider.id(), IntegrationCheckStatus{IntegrationCheckStatus::State::Verified,
                                                                      result->identity, std::nullopt});
        state->connections().setIntegrationChecks(std::move(checks));
        if (provider == IntegrationProvider::asc)
            state->connections().setAscConnected(true);
    }
    services.toasts->show(provider.name() + QStringLiteral(" connected and verified: ") + result->identity,
                          {}, ToastKind::Success);

    // Every open app has its own engine, and each reads credentials only when it starts.
    if (state) {
        state->restartEngines();
        QCoro::Task<> reloading = state->loadProviders();
        co_await reloading;
    }
    if (state && provider == IntegrationProvider::asc)
        state->connections().setAscRevision(state->connections().ascRevision() + 1);
    stop();
    if (self)
        emit self->connectSucceeded();
}

QCoro::Task<> IntegrationSetupStore::runDisconnect(QPointer<IntegrationSetupStore> self)
{
    const IntegrationProvider provider = self->m_provider;
    const Services services = self->m_services;
    QPointer<AppState> state = self->m_state;
    try {
        services.credentials.disconnect(provider);
    } catch (...) {
        services.toasts->show(IntegrationError::keychain().errorDescription());
        co_return;
    }
    self->m_connected = false;
    self->m_values.clear();
    self->notify();
    services.toasts->show(provider.name() + QStringLiteral(" disconnected."), {}, ToastKind::Success);
    if (state) {
        std::map<QString, IntegrationCheckStatus> checks = state->connections().integrationChecks();
        checks.insert_or_assign(provider.id(), IntegrationCheckStatus{});
        state->connections().setIntegrationChecks(std::move(checks));
        if (provider == IntegrationProvider::asc)
            state->connections().setAscConnected(false);
        state->restartEngines();
        QCoro::Task<> reloading = state->loadProviders();
        co_await reloading;
    }
}

// MARK: Texts

QStringList IntegrationSetupStore::shownFields(IntegrationProvider provider)
{
    QStringList fields = provider.fields();
    fields.removeAll(QStringLiteral("connection_id"));
    fields.removeAll(QStringLiteral("app_id"));
    return fields;
}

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

bool IntegrationSetupStore::isSecret(const QString &key)
{
    return key == QLatin1String("api_key") || key == QLatin1String("secret_key");
}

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
