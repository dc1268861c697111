#include "State/AppState.h"

#include "EngineAPI/TrackingAPI.h"

#include "AI/AIKeyStore.h"
#include "AI/AIPreferences.h"
#include "Chat/ChatStore.h"
#include "Engine/EngineError.h"
#include "Secrets/IntegrationCredentialStore.h"
#include "Shell/AppUpdater.h"
#include "State/BackgroundSync.h"
#include "Storage/StoredForm.h"
#include "Storage/Paths.h"
#include "Support/Completion.h"
#include "Upgrade/AppUpgrade.h"

#include <QUuid>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace Orvane {

namespace {

const QString routeKey = QStringLiteral("route");
const QString storefrontKey = QStringLiteral("storefront");
const QString myAppsKey = QStringLiteral("myApps");
const QString selectedAppIDKey = QStringLiteral("selectedAppID");
const QString lastSyncKey = QStringLiteral("lastSync");
const QString savedIdeasKey = QStringLiteral("savedIdeas");
const QString discoverRequestKey = QStringLiteral("request.discoverRequest");
const QString keywordRequestKey = QStringLiteral("request.keywordRequest");
const QString developerRequestKey = QStringLiteral("request.developerRequest");
const QString validateRequestKey = QStringLiteral("request.validateRequest");
const QString reviewsAppRequestKey = QStringLiteral("request.reviewsAppRequest");

// An integer as a plain decoder reads one: a JSON number without a fraction.
std::optional<std::int64_t> storedInteger(const std::optional<JSONValue> &value)
{
    if (!value || !value->isNumber())
        return std::nullopt;
    const double number = *value->doubleValue();
    if (!std::isfinite(number) || number != std::trunc(number)
        || number < -9223372036854775808.0 || number >= 9223372036854775808.0)
        return std::nullopt;
    return std::int64_t(number);
}

std::optional<QString> storedText(const std::optional<JSONValue> &value)
{
    if (!value || !value->isString())
        return std::nullopt;
    return value->string();
}

AIKeyStore emptyKeyStore()
{
    AIKeyStore keys;
    keys.read = [](const QString &) -> std::optional<QByteArray> { return std::nullopt; };
    keys.write = [](const QByteArray &, const QString &) {};
    keys.remove = [](const QString &) {};
    keys.environment = [] { return std::map<QString, QString>(); };
    return keys;
}

} // namespace

// MARK: Values

void AppState::BatchOperationRegistry::finish(const QString &progressKey,
                                              const QString &operationID)
{
    if (auto found = activeIDs.find(progressKey);
        found != activeIDs.end() && found->second == operationID)
        activeIDs.erase(found);
}

AppState::Host AppState::Host::running()
{
    Host host;
    const QString resources = EngineLocator::installedResources();
    if (EngineLocator::bundled(resources))
        host.bundleResources = resources;
    host.version = AppVersion::current();
    host.backgroundSync = &BackgroundSync::shared();
    host.updater = &AppUpdater::shared();
    return host;
}

// MARK: Creation

AppState::AppState(AppState *owner, std::optional<AppWorkspace> workspace,
                   std::shared_ptr<UserDefaults> defaults, QString dataDirectory,
                   QString defaultsPrefix, bool startEngine, Demo demo, std::optional<Host> host)
    : QObject(owner),
      m_owner(owner),
      m_hasOwner(owner != nullptr),
      m_workspace(std::move(workspace)),
      m_dataDirectory(std::move(dataDirectory)),
      m_defaultsPrefix(std::move(defaultsPrefix)),
      m_startEngine(startEngine),
      m_demo(std::move(demo)),
      m_host(host ? *host : owner ? owner->m_host : Host::running())
{
    // The app's own suite; the global store it was given is where its old keys come from.
    m_defaults = defaults;
    if (m_workspace) {
        try {
            m_defaults = m_workspace->defaults();
            m_workspace->migrateDefaults(*defaults);
        } catch (const std::exception &) {
            // The prefix is this program's own constant, so its suites are always valid names.
        }
    }

    if (m_startEngine) {
        const IntegrationCredentialStore &credentials = IntegrationCredentialStore::shared();
        m_credentialWarning =
            credentials.migrate(Paths::dataDirectory() + QStringLiteral("/credentials.json"));
        // Registers the stored secrets for redaction and checks them; the values are not used.
        credentials.environment();
    }

    const std::optional<QString> storedRoute = storedText(load(routeKey));
    if (storedRoute == QStringLiteral("discover"))
        m_route = Route::Research;
    else if (std::optional<Route> known = storedRoute ? Route::fromRawValue(*storedRoute)
                                                      : std::nullopt)
        m_route = known;
    else
        m_route = owner ? owner->m_route.value_or(Route::Overview) : Route(Route::Overview);

    m_storefront = storedText(load(storefrontKey)).value_or(QStringLiteral("US"));

    if (owner)
        m_myApps = owner->m_myApps;
    else if (defaults)
        m_myApps = StoredForm::decodeList<SavedApp>(defaults->value(myAppsKey).value_or(JSONValue()))
                       .value_or(QList<SavedApp>());

    if (m_workspace) {
        m_selectedAppID = m_workspace->appID();
        if (std::optional<JSONValue> stored = load(lastSyncKey))
            m_lastSync = SyncSummary::decode(*stored);
        m_savedIdeas = StoredForm::decodeList<SavedIdea>(load(savedIdeasKey).value_or(JSONValue()))
                           .value_or(QList<SavedIdea>());
        m_discoverRequest = storedText(load(discoverRequestKey));
        m_keywordRequest = storedText(load(keywordRequestKey));
        m_developerRequest = storedText(load(developerRequestKey));
        m_validateRequest = storedText(load(validateRequestKey));
        m_reviewsAppRequest = storedInteger(load(reviewsAppRequestKey));
    } else {
        m_selectedAppID = storedInteger(load(selectedAppIDKey));
    }

    if (m_demo) {
        // The stub client is made on first use; nothing is located and nothing upgraded.
    } else if (m_startEngine) {
        std::optional<EngineLocator> located;
        try {
            located = EngineLocator::locate(m_host.bundleResources);
        } catch (const std::exception &error) {
            m_unavailable = UserFacingError::describe(error);
            m_engineProblem = m_unavailable;
        }
        if (located) {
            // Children never repeat the upgrade; they share the root's outcome.
            m_upgradeProblem = owner ? owner->m_upgradeProblem : runUpgradeSteps(*located);
            if (m_upgradeProblem) {
                m_unavailable = m_upgradeProblem;
                m_engineProblem = EngineError::processExited(*m_upgradeProblem).description();
            } else {
                m_engineLocator = located;
            }
        }
    } else {
        m_unavailable = QStringLiteral("Engine disabled for storage tests");
        m_engineProblem = EngineError::processExited(*m_unavailable).description();
    }

    m_observingSelection = true;
    if (!m_workspace) {
        const bool listed = m_selectedAppID
                            && std::any_of(m_myApps.cbegin(), m_myApps.cend(),
                                           [this](const SavedApp &app) {
                                               return app.id == *m_selectedAppID;
                                           });
        if (!listed)
            setSelectedAppID(m_myApps.isEmpty() ? std::nullopt
                                                : std::optional(m_myApps.constFirst().id));
    }
    if (owner)
        return;

    if (!m_demo && m_engineLocator && m_host.updater)
        m_host.updater->setStopEngine(
            [state = QPointer<AppState>(this)] { return stopEnginesOf(state); });
    activateWorkspace();
    if (m_engineLocator)
        Async::detach(refreshMissingIcons(QPointer<AppState>(this)));
}

AppState::~AppState() = default;

std::unique_ptr<AppState> AppState::makeRoot(std::optional<Host> host)
{
    return std::make_unique<AppState>(nullptr, std::nullopt, UserDefaults::standard(),
                                      Paths::dataDirectory(),
                                      AppWorkspace::standardDefaultsPrefix(), true, Demo{},
                                      std::move(host));
}

std::optional<QString> AppState::runUpgradeSteps(const EngineLocator &locator)
{
    if (!m_host.version || !m_host.bundleResources)
        return std::nullopt;
    try {
        const AppUpgrade upgrade(
            Paths::dataDirectory(), *m_host.version,
            AppUpgrade::engineMigrate(locator, EngineLocator::environment({})), 3);
        upgrade.run();
    } catch (const std::exception &error) {
        return UserFacingError::describe(error);
    }
    if (m_host.backgroundSync)
        return m_host.backgroundSync->reRegisterAfterUpgrade();
    return std::nullopt;
}

// MARK: Notification and persistence

void AppState::markChanged(Changes what)
{
    const bool posted = m_pendingChanges != Changes();
    m_pendingChanges |= what;
    if (posted)
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            const Changes changes = m_pendingChanges;
            m_pendingChanges = {};
            emit changed(changes);
        },
        Qt::QueuedConnection);
}

template <typename T> void AppState::assign(T &member, T value, Change what)
{
    if (member == value)
        return;
    member = std::move(value);
    markChanged(what);
}

void AppState::save(const QString &key, const std::optional<JSONValue> &value)
{
    if (!m_defaults)
        return;
    if (value && value->isEncodable())
        m_defaults->set(key, *value);
    else
        m_defaults->remove(key);
}

std::optional<JSONValue> AppState::load(const QString &key) const
{
    return m_defaults ? m_defaults->value(key) : std::nullopt;
}

void AppState::saveRequest(const QString &key, const std::optional<QString> &value)
{
    save(key, value ? std::optional(JSONValue(*value)) : std::nullopt);
}

AppState *AppState::root()
{
    AppState *state = this;
    while (state->m_owner)
        state = state->m_owner;
    return state;
}

// MARK: Navigation

void AppState::setRoute(std::optional<Route> route)
{
    assign(m_route, route, Change::Navigation);
    routeDidChange();
}

void AppState::routeDidChange()
{
    if (m_chatControls && m_route) {
        if (*m_route == Route::Chat) {
            setChatControls(std::nullopt);
        } else if (std::optional<ChatControlFeature> feature =
                       ChatControlFeature::fromRawValue(m_route->rawValue())) {
            // Navigating while the sheet is open changes what the sheet shows instead.
            setRoute(Route::Chat);
            setChatControls(*feature);
        }
    }
    // Everything below reads the route as it is now, not as this assignment set it: after the
    // redirect above that is the chat, and mirroring a value that no longer holds would send
    // the two states bouncing a route between them.
    save(routeKey, m_route ? std::optional(JSONValue(m_route->rawValue())) : std::nullopt);
    if (m_hasOwner) {
        if (m_owner && m_owner->m_appContext == this && m_owner->m_route != m_route)
            m_owner->setRoute(m_route);
    } else if (m_appContext && m_appContext->m_route != m_route) {
        m_appContext->setRoute(m_route);
    }
}

void AppState::setStorefront(QString storefront)
{
    assign(m_storefront, std::move(storefront), Change::Storefront);
    storefrontDidChange();
}

void AppState::storefrontDidChange()
{
    save(storefrontKey, JSONValue(m_storefront));
    if (m_hasOwner) {
        if (m_owner && m_owner->m_appContext == this && m_owner->m_storefront != m_storefront)
            m_owner->setStorefront(m_storefront);
    } else if (m_appContext && m_appContext->m_storefront != m_storefront) {
        m_appContext->setStorefront(m_storefront);
    }
}

void AppState::setChatControls(std::optional<ChatControlFeature> feature)
{
    assign(m_chatControls, feature, Change::Navigation);
    if (m_hasOwner && m_owner && m_owner->m_appContext == this)
        m_owner->setChatControls(m_chatControls);
}

void AppState::setDetailAppID(std::optional<std::int64_t> id)
{
    assign(m_detailAppID, id, Change::Navigation);
    if (m_hasOwner && m_owner && m_owner->m_appContext == this)
        m_owner->setDetailAppID(m_detailAppID);
}

void AppState::setAddingApp(bool adding) { assign(m_addingApp, adding, Change::Navigation); }

void AppState::setPaletteVisible(bool visible)
{
    assign(m_paletteVisible, visible, Change::Navigation);
}

void AppState::openChatControls(ChatControlFeature feature)
{
    if (m_hasOwner) {
        if (m_owner && m_owner->m_appContext == this)
            m_owner->openChatControls(feature);
        return;
    }
    setRoute(Route::Chat);
    setChatControls(feature);
}

void AppState::beginAddingApp()
{
    if (m_hasOwner) {
        if (m_owner)
            m_owner->beginAddingApp();
        return;
    }
    setSelectedAppID(std::nullopt);
    setAddingApp(true);
    setRoute(Route::Overview);
}

void AppState::replayTour()
{
    if (m_hasOwner) {
        if (m_owner)
            m_owner->replayTour();
        return;
    }
    setRoute(Route::Overview);
    setTourRequested(true);
}

void AppState::startAppTour()
{
    if (m_hasOwner) {
        if (m_owner)
            m_owner->startAppTour();
        return;
    }
    // No tour inside the tour.
    if (m_demo)
        return;
    setAppTourActive(true);
}

void AppState::setTourRequested(bool requested)
{
    assign(m_tourRequested, requested, Change::Navigation);
}

void AppState::setAppTourActive(bool active)
{
    assign(m_appTourActive, active, Change::Navigation);
}

void AppState::setTourSection(std::optional<QString> section)
{
    assign(m_tourSection, std::move(section), Change::Navigation);
}

void AppState::setSettingsAnchor(std::optional<QString> anchor)
{
    assign(m_settingsAnchor, std::move(anchor), Change::Navigation);
}

// MARK: Requests

void AppState::setDiscoverRequest(std::optional<QString> request)
{
    assign(m_discoverRequest, std::move(request), Change::Requests);
    saveRequest(discoverRequestKey, m_discoverRequest);
}

void AppState::setKeywordRequest(std::optional<QString> request)
{
    assign(m_keywordRequest, std::move(request), Change::Requests);
    saveRequest(keywordRequestKey, m_keywordRequest);
}

void AppState::setDeveloperRequest(std::optional<QString> request)
{
    assign(m_developerRequest, std::move(request), Change::Requests);
    saveRequest(developerRequestKey, m_developerRequest);
}

void AppState::setValidateRequest(std::optional<QString> request)
{
    assign(m_validateRequest, std::move(request), Change::Requests);
    saveRequest(validateRequestKey, m_validateRequest);
}

void AppState::setReviewsAppRequest(std::optional<std::int64_t> request)
{
    assign(m_reviewsAppRequest, request, Change::Requests);
    save(reviewsAppRequestKey,
         m_reviewsAppRequest ? std::optional(JSONValue(*m_reviewsAppRequest)) : std::nullopt);
}

void AppState::setListingImpactRequest(std::optional<ListingImpactRequest> request)
{
    assign(m_listingImpactRequest, std::move(request), Change::Requests);
}

void AppState::setIntegrationRequest(std::optional<QString> request)
{
    assign(m_integrationRequest, std::move(request), Change::Requests);
}

// MARK: Apps and activation

void AppState::setMyApps(QList<SavedApp> apps)
{
    assign(m_myApps, std::move(apps), Change::Apps);
    save(myAppsKey, StoredForm::encodeList(m_myApps));
}

void AppState::setSelectedAppID(std::optional<std::int64_t> id)
{
    if (m_hasOwner) {
        // A child always works on its own app; a selection made through it goes to the root.
        if (m_owner && id != m_owner->m_selectedAppID)
            m_owner->setSelectedAppID(id);
        return;
    }
    assign(m_selectedAppID, id, Change::Apps);
    if (!m_observingSelection)
        return;
    save(selectedAppIDKey, m_selectedAppID ? std::optional(JSONValue(*m_selectedAppID))
                                           : std::nullopt);
    activateWorkspace();
}

std::optional<SavedApp> AppState::selectedApp() const
{
    if (!m_selectedAppID)
        return std::nullopt;
    for (const SavedApp &app : m_myApps) {
        if (app.id == *m_selectedAppID)
            return app;
    }
    return std::nullopt;
}

void AppState::activateWorkspace()
{
    if (m_hasOwner)
        return;
    setChatControls(std::nullopt);
    setDetailAppID(std::nullopt);

    const std::optional<SavedApp> app = selectedApp();
    if (!app) {
        assign(m_appContext, QPointer<AppState>(), Change::Apps);
        return;
    }
    setAddingApp(false);

    AppState *child = nullptr;
    if (auto found = m_contexts.find(app->id); found != m_contexts.end()) {
        child = found->second;
    } else {
        try {
            AppWorkspace workspace(app->id, m_dataDirectory, m_defaultsPrefix);
            child = new AppState(this, std::move(workspace), m_defaults, m_dataDirectory,
                                 m_defaultsPrefix, m_startEngine, m_demo, m_host);
        } catch (const AppWorkspaceError &) {
            // No workspace exists for an id that is not positive, so there is no child either.
            assign(m_appContext, QPointer<AppState>(), Change::Apps);
            return;
        }
        m_contexts.emplace(app->id, child);
    }

    child->setMyApps(m_myApps);
    ChatStore *store = child->chat();
    store->refreshKeys();
    store->restoreChoice();
    child->setStorefront(m_storefront);
    assign(m_appContext, QPointer<AppState>(child), Change::Apps);
    // Each app reopens on the screen it was last left on; the storefront is the same for all.
    if (m_route != child->m_route)
        setRoute(child->m_route);
}

void AppState::addMyApp(SavedApp app)
{
    if (m_hasOwner) {
        if (m_owner)
            m_owner->addMyApp(std::move(app));
        return;
    }
    const std::int64_t id = app.id;
    QList<SavedApp> apps = m_myApps;
    auto listed = std::find_if(apps.begin(), apps.end(),
                               [id](const SavedApp &entry) { return entry.id == id; });
    if (listed != apps.end()) {
        *listed = std::move(app);
    } else {
        try {
            const AppWorkspace workspace(id, m_dataDirectory, m_defaultsPrefix);
            // Adding an app again after removing it starts from nothing.
            if (workspace.hasLeftovers())
                erase(workspace);
        } catch (const AppWorkspaceError &) {
        }
        apps.append(std::move(app));
    }
    setMyApps(std::move(apps));
    setSelectedAppID(id);
}

void AppState::removeMyApp(std::int64_t id)
{
    if (m_hasOwner) {
        if (m_owner)
            m_owner->removeMyApp(id);
        return;
    }
    if (auto found = m_contexts.find(id); found != m_contexts.end()) {
        AppState *child = found->second;
        m_contexts.erase(found);
        ChatStore *store = child->chat();
        store->setDiscarded(true);
        store->stop();
        // Retired in a task of its own, once the removal below is done; the child goes with it.
        QMetaObject::invokeMethod(
            child,
            [child] {
                if (EngineClient *client = child->existingEngine())
                    client->shutdown();
                child->deleteLater();
            },
            Qt::QueuedConnection);
    }

    QList<SavedApp> apps = m_myApps;
    apps.removeIf([id](const SavedApp &app) { return app.id == id; });
    setMyApps(std::move(apps));
    if (m_selectedAppID == id)
        setSelectedAppID(m_myApps.isEmpty() ? std::nullopt
                                            : std::optional(m_myApps.constFirst().id));
    try {
        erase(AppWorkspace(id, m_dataDirectory, m_defaultsPrefix));
    } catch (const AppWorkspaceError &) {
    }
}

void AppState::erase(const AppWorkspace &workspace)
{
    try {
        workspace.erase(*m_defaults);
    } catch (const std::exception &error) {
        emit toastRequested(QStringLiteral("Could not delete this app's local data: ")
                            + UserFacingError::describe(error));
    }
}

// MARK: Sync, moods, connections

void AppState::setLastSync(std::optional<SyncSummary> summary)
{
    assign(m_lastSync, std::move(summary), Change::Sync);
    save(lastSyncKey, m_lastSync ? std::optional(m_lastSync->encode()) : std::nullopt);
}

void AppState::setSyncing(bool syncing) { assign(m_syncing, syncing, Change::Sync); }

void AppState::setSyncError(std::optional<QString> error)
{
    assign(m_syncError, std::move(error), Change::Sync);
}

void AppState::setPendingRankChecks(std::int64_t count)
{
    assign(m_pendingRankChecks, count, Change::Sync);
}

void AppState::setMood(Bot bot, BotMood mood)
{
    const auto found = m_botMoods.find(bot);
    const MoodEvent event{mood, found == m_botMoods.end() ? 1 : found->second.seq + 1};
    m_botMoods.insert_or_assign(bot, event);
    markChanged(Change::Moods);
    if (Bot::debug()) {
        const QByteArray line = QStringLiteral("state mood %1 -> %2 #%3\n")
                                    .arg(bot.rawValue(), mood.rawValue())
                                    .arg(event.seq)
                                    .toUtf8();
        std::fputs(line.constData(), stderr);
    }
}

void AppState::setSavedIdeas(QList<SavedIdea> ideas)
{
    assign(m_savedIdeas, std::move(ideas), Change::Ideas);
    save(savedIdeasKey, StoredForm::encodeList(m_savedIdeas));
}

void AppState::setAscRevision(std::int64_t revision)
{
    assign(m_ascRevision, revision, Change::Connections);
}

void AppState::setAscConnected(std::optional<bool> connected)
{
    assign(m_ascConnected, connected, Change::Connections);
}

void AppState::setProviders(QList<ProviderStatus> providers)
{
    assign(m_providers, std::move(providers), Change::Connections);
}

void AppState::setProvidersLoading(bool loading)
{
    assign(m_providersLoading, loading, Change::Connections);
}

void AppState::setProvidersError(std::optional<QString> error)
{
    assign(m_providersError, std::move(error), Change::Connections);
}

void AppState::setIntegrationChecks(std::map<QString, IntegrationCheckStatus> checks)
{
    assign(m_integrationChecks, std::move(checks), Change::Connections);
}

void AppState::setIntegrationChecksLoading(bool loading)
{
    assign(m_integrationChecksLoading, loading, Change::Connections);
}

// MARK: Engine gateway

EngineClient *AppState::engine()
{
    if (!m_engine)
        createEngine();
    return m_engine;
}

void AppState::createEngine()
{
    if (m_demo) {
        m_engine = new EngineClient(m_demo, this);
        return;
    }
    if (!m_engineLocator)
        return;
    // Captured by value: the client asks for it at every launch of its process.
    EngineLocator::Environment extras = m_host.engineExtras;
    if (m_workspace) {
        for (const auto &[name, value] : m_workspace->environment())
            extras[name] = value;
    }
    // Marks the process as the application's, which gives it a fresh approval token.
    extras[QStringLiteral("ASO_APP_CHANNEL")] = QStringLiteral("1");
    m_engine = new EngineClient(*m_engineLocator, 240, [extras] { return extras; }, this);
}

AppState::EngineUse::EngineUse(AppState &state) : m_state(&state) { ++state.m_engineUses; }

AppState::EngineUse::~EngineUse()
{
    if (m_state)
        m_state->engineUseEnded();
}

void AppState::engineUseEnded()
{
    if (--m_engineUses > 0 || !m_restartWhenIdle)
        return;
    m_restartWhenIdle = false;
    if (m_engine)
        m_engine->stop();
}

QCoro::Task<JSONValue> AppState::call(QString tool, JSONValue::Object arguments)
{
    CancellationToken never;
    co_return co_await call(std::move(tool), std::move(arguments), std::move(never));
}

QCoro::Task<JSONValue> AppState::call(QString tool, JSONValue::Object arguments,
                                      CancellationToken cancellation)
{
    cancellation.throwIfCancelled();
    ++m_engineCalls;
    if (m_demo)
        co_return m_demo(tool, arguments);
    EngineClient *client = engine();
    if (!client)
        throw EngineError::processExited(
            m_unavailable.value_or(QStringLiteral("Engine unavailable")));
    const EngineUse use(*this);
    EngineClient::CallOptions options;
    options.cancellation = cancellation;
    co_return co_await client->call(tool, arguments, options);
}

QCoro::Task<JSONValue> AppState::callBatch(QString tool, JSONValue::Object arguments, QString id)
{
    ++m_engineCalls;
    EngineClient *client = engine();
    if (!client)
        throw EngineError::processExited(QStringLiteral("Engine unavailable"));

    const QString batchID =
        id + u'-' + QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
    m_batchOperations.activeIDs.insert_or_assign(id, batchID);
    arguments.insert_or_assign(QStringLiteral("batch_id"), JSONValue(batchID));
    reportProgress(id, batchID, BatchProgress{0, 1, QStringLiteral("Starting…")});

    QPointer<AppState> self(this);
    EngineClient::CallOptions options;
    options.timeout = 3600;
    options.progress = [self, id, batchID](qint64 progress, qint64 total, const QString &text) {
        if (!self)
            return;
        // Each report is applied from the event loop, after a batch that has just ended has
        // cleaned up, so a late report never shows.
        QMetaObject::invokeMethod(
            self.data(),
            [self, id, batchID, progress, total, text] {
                if (self)
                    self->reportProgress(id, batchID, BatchProgress{progress, total, text});
            },
            Qt::QueuedConnection);
    };

    const EngineUse use(*this);
    std::optional<JSONValue> result;
    std::exception_ptr failure;
    try {
        result = co_await client->call(tool, arguments, options);
    } catch (...) {
        failure = std::current_exception();
    }
    if (self)
        self->finishBatch(id, batchID);
    if (failure)
        std::rethrow_exception(failure);
    co_return std::move(*result);
}

EngineCaller AppState::engineCaller()
{
    QPointer<AppState> self(this);
    return [self](EngineCall call) { return dispatch(self, std::move(call)); };
}

QCoro::Task<JSONValue> AppState::dispatch(QPointer<AppState> state, EngineCall call)
{
    if (!state)
        throw CancellationError();
    // Named tasks: a temporary inside a co_await is destroyed twice by the compiler we build with.
    if (call.batchKey) {
        QCoro::Task<JSONValue> batch = state->callBatch(call.tool, call.arguments, *call.batchKey);
        co_return co_await batch;
    }
    QCoro::Task<JSONValue> calling = state->call(call.tool, call.arguments, call.cancellation);
    co_return co_await calling;
}

void AppState::reportProgress(const QString &id, const QString &batchID, BatchProgress progress)
{
    const auto active = m_batchOperations.activeIDs.find(id);
    if (active == m_batchOperations.activeIDs.end() || active->second != batchID)
        return;
    if (auto found = m_batchProgress.find(id);
        found != m_batchProgress.end() && found->second == progress)
        return;
    m_batchProgress.insert_or_assign(id, std::move(progress));
    markChanged(Change::Batches);
}

void AppState::finishBatch(const QString &id, const QString &batchID)
{
    const auto active = m_batchOperations.activeIDs.find(id);
    if (active == m_batchOperations.activeIDs.end() || active->second != batchID)
        return;
    m_batchOperations.finish(id, batchID);
    if (m_batchProgress.erase(id) > 0)
        markChanged(Change::Batches);
}

void AppState::cancelBatch(const QString &id)
{
    const auto active = m_batchOperations.activeIDs.find(id);
    if (active == m_batchOperations.activeIDs.end())
        return;
    Async::detach(cancelQuietly(QPointer<AppState>(this), active->second));
}

QCoro::Task<> AppState::cancelQuietly(QPointer<AppState> state, QString batchID)
{
    if (!state)
        co_return;
    try {
        QCoro::Task<> cancelling = TrackingAPI::cancelBatch(state->engineCaller(), batchID);
        co_await cancelling;
    } catch (...) {
        // The batch's own answer tells the user how it ended.
    }
}

void AppState::restartEngines()
{
    AppState *top = root();
    top->restartEngine();
    for (const auto &[id, child] : top->m_contexts)
        child->restartEngine();
}

void AppState::restartEngine()
{
    if (!m_engine || m_engine->isStub())
        return;
    if (m_engineUses > 0) {
        // Cutting the process now would fail the calls in flight (another app's sync, say).
        m_restartWhenIdle = true;
        return;
    }
    m_engine->stop();
}

void AppState::stopAllEngines()
{
    AppState *top = root();
    if (top->m_engine)
        top->m_engine->stop();
    for (const auto &[id, child] : top->m_contexts) {
        if (child->m_engine)
            child->m_engine->stop();
    }
}

QCoro::Task<> AppState::stopEnginesOf(QPointer<AppState> state)
{
    if (state)
        state->stopAllEngines();
    co_return;
}

// MARK: Chat and kept screen state

ChatStore *AppState::chat()
{
    if (m_chat)
        return m_chat;
    if (m_demo)
        m_chat = new ChatStore(m_workspace, AIPreferences(m_defaults), emptyKeyStore(), this);
    else
        m_chat = new ChatStore(m_workspace, AIPreferences::standard(), AIKeyStore::shared(), this);
    return m_chat;
}

const std::any *AppState::keptValue(const QString &key) const
{
    const auto found = m_keptValues.find(key);
    return found == m_keptValues.end() ? nullptr : &found->second;
}

void AppState::storeKeptValue(const QString &key, std::any value)
{
    markChanged(Change::Kept);
    m_keptValues.insert_or_assign(key, std::move(value));
}

} // namespace Orvane
