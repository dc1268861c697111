/*
 * Builds and runs a tree of application states: a root that holds the app list and the selection,
 * and a child for each app, made when that app is first activated and reused afterwards. Creation
 * picks the defaults suite, makes the roles, reads the stored values, settles whether an engine
 * can be used, and only then makes the gateway and the requests that depend on it. Selecting an
 * app goes through the root, which saves the id and activates the matching child. Writes to the
 * navigation role come back through a hook that mirrors route and storefront between the root and
 * its current child. Changes gather as flags and go out together from a queued call.
 */
#include "State/AppState.h"

#include "EngineAPI/TrackingAPI.h"

#include "BackgroundSync/BackgroundSync.h"
#include "Engine/EngineError.h"
#include "Secrets/IntegrationCredentialStore.h"
#include "Secrets/SecretStore.h"
#include "State/EngineRequests.h"
#include "Storage/Paths.h"
#include "Storage/StoredForm.h"
#include "Support/Completion.h"
#include "Upgrade/AppUpgrade.h"

#include <QCoreApplication>
#include <QThreadPool>
#include <QUuid>

#include <algorithm>
#include <cmath>

namespace Orvane {

namespace {

// The same names serve root and children: a root reads them from the store it was given, a child
// from its workspace's suite. Changing the text of a key makes values already stored under it
// unreachable.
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
    // The upper bound is exclusive because 9223372036854775808.0 is 2^63, one more than the
    // largest 64-bit integer, and converting it would be undefined. So 42.0 gives 42, while 42.5,
    // an infinity or 2^63 count as nothing stored.
    if (!std::isfinite(number) || number != std::trunc(number)
        || number < -9223372036854775808.0 || number >= 9223372036854775808.0)
        return std::nullopt;
    return std::int64_t(number);
}

// Any value that is not a string reads as absent, so callers fall back to their default instead of
// failing on a damaged entry.
std::optional<QString> storedText(const std::optional<JSONValue> &value)
{
    if (!value || !value->isString())
        return std::nullopt;
    return value->string();
}

} // namespace

// MARK: Values

AppState::Host AppState::Host::running()
{
    Host host;
    const QString resources = EngineLocator::installedResources();
    // bundleResources stays empty when the resources are not a bundled layout, and runUpgradeSteps
    // then has nothing to do.
    if (EngineLocator::bundled(resources))
        host.bundleResources = resources;
    host.version = AppVersion::current();
    host.backgroundSync = &BackgroundSync::shared();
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
    // A child swaps the store it was handed for its own suite, then migrates from the handed one.
    // This has to come before the roles are made, since they are given m_defaults and would
    // otherwise write to the root's store.
    if (m_workspace) {
        try {
            m_defaults = m_workspace->defaults();
            m_workspace->migrateDefaults(*defaults);
        } catch (const std::exception &) {
            // The prefix is this program's own constant, so its suites are always valid names.
        }
    }
    // The roles must exist before the stored values are read, because those go straight into the
    // roles' members.
    makeRoles();
    // A child's toasts are its root's too, from the moment it exists: whoever shows the root's
    // toasts sees a failure of an app state made and failing within one event-loop turn.
    if (owner)
        connect(this, &AppState::toastRequested, owner, &AppState::toastRequested);

    if (m_startEngine)
        Async::detach(openSecretFile(QPointer<AppState>(this)));

    // The stored values are put into the members directly, not through the setters, whose hook
    // would mirror them and announce changes while this state is still being built.
    AppNavigation &navigation = *m_navigation;
    const std::optional<QString> storedRoute = storedText(load(routeKey));
    // A stored "discover" opens Research. Any other name is looked up, and a missing or unknown
    // one falls back to the owner's present route for a child, or to Overview.
    if (storedRoute == QStringLiteral("discover"))
        navigation.m_route = Route::Research;
    else if (std::optional<Route> known = storedRoute ? Route::fromRawValue(*storedRoute)
                                                      : std::nullopt)
        navigation.m_route = known;
    else
        navigation.m_route =
            owner ? owner->navigation().route().value_or(Route::Overview) : Route(Route::Overview);

    navigation.m_storefront = storedText(load(storefrontKey)).value_or(QStringLiteral("US"));

    // A child starts with its root's list rather than a stored one. For the root, a missing or
    // undecodable list becomes an empty one.
    if (owner)
        m_myApps = owner->m_myApps;
    else if (defaults)
        m_myApps = StoredForm::decodeList<SavedApp>(defaults->value(myAppsKey).value_or(JSONValue()))
                       .value_or(QList<SavedApp>());

    if (m_workspace) {
        // A child's selection is fixed by its workspace and is not read from storage. The last
        // sync, the ideas and the pending requests are restored for children alone; the root
        // restores just its selection.
        m_selectedAppID = m_workspace->appID();
        if (std::optional<JSONValue> stored = load(lastSyncKey))
            m_sync->m_lastSync = SyncSummary::decode(*stored);
        m_ideas->m_ideas =
            StoredForm::decodeList<SavedIdea>(load(savedIdeasKey).value_or(JSONValue()))
                .value_or(QList<SavedIdea>());
        navigation.m_discoverRequest = storedText(load(discoverRequestKey));
        navigation.m_keywordRequest = storedText(load(keywordRequestKey));
        navigation.m_developerRequest = storedText(load(developerRequestKey));
        navigation.m_validateRequest = storedText(load(validateRequestKey));
        navigation.m_reviewsAppRequest = storedInteger(load(reviewsAppRequestKey));
    } else {
        m_selectedAppID = storedInteger(load(selectedAppIDKey));
    }

    std::optional<EngineLocator> usable;
    if (m_demo || m_host.engineStandIn) {
        // The stub client is made on first use, or a stand-in answers; nothing is located and
        // nothing upgraded.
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
            // An engine may have been found here, but a failed upgrade still withholds its locator
            // from the gateway, so it is not run on data that was not migrated.
            if (m_upgradeProblem) {
                m_unavailable = m_upgradeProblem;
                m_engineProblem = EngineError::processExited(*m_upgradeProblem).description();
            } else {
                usable = located;
            }
        }
    } else {
        m_unavailable = QStringLiteral("Engine disabled for storage tests");
        m_engineProblem = EngineError::processExited(*m_unavailable).description();
    }
    // Asked when the client is made, so it reads the workspace as it is then.
    auto environment = [this] {
        // Later entries win over earlier ones of the same name: first the host's extras, then the
        // workspace's values, then the channel mark, which neither of them can replace.
        EngineLocator::Environment extras = m_host.engineExtras;
        if (m_workspace) {
            for (const auto &[name, value] : m_workspace->environment())
                extras[name] = value;
        }
        // Marks the process as the application's, which gives it a fresh approval token.
        extras[QStringLiteral("ASO_APP_CHANNEL")] = QStringLiteral("1");
        return extras;
    };
    // Made after the engine has been settled, because it takes both the locator and the reason for
    // having none. The requests below are built on this gateway, so the order of the two cannot be
    // swapped.
    m_gateway = new EngineGateway(this, m_demo, std::move(usable), m_unavailable,
                                  std::move(environment), m_sync, m_host.engineStandIn);
    // These callbacks read the list and the selection at the time of the call, so account requests
    // see later changes and their writes go through the setters, with saving and activation.
    AccountRequests::OwnApps apps{
        [this] { return m_myApps; },
        [this] { return m_selectedAppID; },
        [this](QList<SavedApp> list) { setMyApps(std::move(list)); },
        [this](SavedApp app) { addMyApp(std::move(app)); },
    };
    m_requests = new EngineRequests(*m_gateway, *m_navigation, *m_sync, *m_connections,
                                    std::move(apps), this);
    m_sync->setRequests(*m_requests);
    // The root does not sync an app itself: it forwards to whichever child is current when a sync
    // is asked for, and gets null while no app is active. A child outside the demo runs its own.
    if (!m_workspace)
        m_sync->passSyncsTo([this]() -> SyncService * {
            return m_appContext ? &m_appContext->sync() : nullptr;
        });
    else if (!m_demo)
        m_sync->runOwnSyncs(m_selectedAppID, m_host.notifications);

    // From here on a selection made on the root is saved and activated. The flag must be set
    // before the correction below, or the corrected selection would not be stored.
    m_observingSelection = true;
    if (!m_workspace) {
        // A stored selection is kept only if its app is still in the list. With apps 3 and 5 and a
        // stored 7, app 3 is selected; with an empty list the selection is cleared.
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

    // Only a root with a usable engine gives the updater a way to stop engines. The guarded
    // pointer lets the link hold the callback longer than the state lives.
    if (!m_demo && gateway().engineLocator() && m_host.updater)
        m_host.updater->setStopEngine(
            [state = QPointer<AppState>(this)] { return stopEnginesOf(state); });
    // Opens the child for a selection that was already valid. If the selection was corrected
    // above, activation has run once and this call finds the same child in m_contexts.
    activateWorkspace();
    if (gateway().engineLocator())
        Async::detach(requests().accounts().refreshMissingIcons());
}

// The roles and the child states have this object as their QObject parent, so Qt deletes them with
// it; the plain pointers to them own nothing.
AppState::~AppState() = default;

std::unique_ptr<AppState> AppState::makeRoot(std::optional<Host> host)
{
    return std::make_unique<AppState>(nullptr, std::nullopt, UserDefaults::standard(),
                                      Paths::dataDirectory(),
                                      AppWorkspace::standardDefaultsPrefix(), true, Demo{},
                                      std::move(host));
}

// Makes the roles that need no engine and turns each one's change hook into a Change flag of this
// state. The gateway and the requests are made later, once the constructor knows which engine to
// use.
void AppState::makeRoles()
{
    m_navigation = new AppNavigation(this, m_defaults);
    // The hook is told of writes that changed nothing too, since navigationWritten applies its
    // mirroring on each write and announces only the differing ones.
    m_navigation->setWritten([this](AppNavigation::Field field, bool differed) {
        navigationWritten(field, differed);
    });
    m_sync = new SyncService(this, m_defaults);
    m_sync->setChanged([this](SyncService::Part part) {
        markChanged(part == SyncService::Part::Batches ? Change::Batches : Change::Sync);
    });
    m_moods = new BotMoods(this);
    m_moods->setChanged([this] { markChanged(Change::Moods); });
    // Connects to m_sync's signals, so it has to follow the making of that role.
    followSync();
    m_connections = new Connections(this);
    m_connections->setChanged([this] { markChanged(Change::Connections); });
    m_ideas = new SavedIdeas(this, m_defaults);
    m_ideas->setChanged([this] { markChanged(Change::Ideas); });
}

// The mascots and the toasts follow a sync's course: both work while it runs, a rank move
// ends it as done and any other change as a surprise for the watcher; a failure is a toast in
// the error's own words, with a retry.
void AppState::followSync()
{
    const auto setBoth = [this](BotMood watch, BotMood tune) {
        m_moods->setMood(Bot::Watch, watch);
        m_moods->setMood(Bot::Tune, tune);
    };
    connect(m_sync, &SyncService::syncStarted, this,
            [setBoth] { setBoth(BotMood::Working, BotMood::Working); });
    connect(m_sync, &SyncService::syncSucceeded, this, [setBoth](const SyncSummary &summary) {
        // One event whose type does not start with "keyword" is enough for a surprise. Keyword
        // events alone, or a sync with no events, give Done; the Tune bot ends as Done in either
        // case.
        const bool surprising = std::any_of(summary.events.cbegin(), summary.events.cend(),
                                            [](const SyncEventItem &event) {
                                                return !event.type.startsWith(QStringLiteral("keyword"));
                                            });
        setBoth(surprising ? BotMood::Surprised : BotMood::Done, BotMood::Done);
    });
    connect(m_sync, &SyncService::syncFailed, this, [this, setBoth](const UserFacingError &words) {
        setBoth(BotMood::Idle, BotMood::Idle);
        const QString message = QStringLiteral("Sync failed: ") + m_sync->syncError().value_or(QString());
        ToastOptions options;
        // Keeps the error's other fields, replaces its reason with the prefixed message and drops
        // the suggested fix.
        UserFacingError prefixed = words;
        prefixed.why = message;
        prefixed.fix.clear();
        options.presentation = prefixed;
        // A toast can outlive the state that raised it, for example when its app is removed, so
        // the retry holds a guarded pointer and does nothing once the sync service is gone.
        options.retry = [sync = QPointer<SyncService>(m_sync)] {
            if (sync)
                sync->syncNow();
        };
        emit toastRequested(message, options);
    });
}

// An empty result means no problem, which includes having no upgrade to run because the version or
// the bundled resources are missing. Any text returned keeps the engine off for the root and for
// the children, which copy it.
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
    // Part of the start-up upgrade, which ends before the state exists: a failure here keeps
    // the engine off like a failed migration, so it is awaited before going on.
    if (m_host.backgroundSync)
        return QCoro::waitFor(m_host.backgroundSync->reRegisterAfterUpgrade());
    return std::nullopt;
}

// Static and given a guarded pointer because the state may be destroyed while the worker is busy;
// a member coroutine would resume on a dangling this.
QCoro::Task<> AppState::openSecretFile(QPointer<AppState> state)
{
    // One worker for every state: two opens never move the same legacy file at once.
    static QThreadPool *const opener = [] {
        // The pool is not deleted, so its destructor, which waits for running tasks, never holds
        // up the end of the program.
        auto *pool = new QThreadPool;
        pool->setMaxThreadCount(1);
        return pool;
    }();
    Completion<std::optional<QString>> opened;
    // The folder as it is now, whatever the environment says when the worker gets to it.
    const QString folder = Paths::dataDirectory();
    opener->start([opened, folder]() mutable {
        // Through the secrets' writer, as every save of the app; the migration waits for its
        // own writes before it wipes the legacy file.
        const IntegrationCredentialStore credentials =
            IntegrationCredentialStore::savingLater(SecretStore(folder));
        const QString legacy = folder + QStringLiteral("/credentials.json");
        std::optional<QString> warning = credentials.migrate(legacy);
        // Registers the stored secrets for redaction and checks them; the values are not used.
        credentials.environment();
        // The result is posted to the application object and not to the state, which may be gone
        // by now. The completion is thus resolved on the application's thread rather than on the
        // worker.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [opened, warning = std::move(warning)]() mutable { opened.resolve(std::move(warning)); },
            Qt::QueuedConnection);
    });
    std::optional<QString> warning = co_await opened;
    // Checked after the await, since the state may have been destroyed in the meantime; the
    // warning is then dropped.
    if (state)
        state->assign(state->m_credentialWarning, std::move(warning), Change::Problems);
}

// MARK: Notification and persistence

void AppState::markChanged(Changes what)
{
    if (what & Change::Apps)
        m_appsNotifier.notify();
    if (what & Change::Problems)
        m_problemsNotifier.notify();
    // Flags already pending mean a call is already queued, so this change only joins them. Apps
    // followed by Sync in one turn gives 4 | 8 = 12 and a single changed signal.
    const bool posted = m_pendingChanges != Changes();
    m_pendingChanges |= what;
    if (posted)
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // The flags are copied and cleared before the signal goes out. A slot that writes to
            // the state then queues a new call; clearing afterwards would lose its change.
            const Changes changes = m_pendingChanges;
            m_pendingChanges = {};
            emit changed(changes);
        },
        Qt::QueuedConnection);
}

// T is deduced from the member and from the value, so both must have exactly the same type; this
// is why callers spell out QPointer<AppState> even for an empty one. An equal value is neither
// stored nor announced.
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
    // Without a value, or with one that cannot be encoded, the key is removed, so an outdated
    // entry does not come back at the next start.
    if (value && value->isEncodable())
        m_defaults->set(key, *value);
    else
        m_defaults->remove(key);
}

std::optional<JSONValue> AppState::load(const QString &key) const
{
    return m_defaults ? m_defaults->value(key) : std::nullopt;
}

AppState *AppState::root()
{
    // Follows the guarded owner pointers, so a child whose owner is already gone ends the walk at
    // itself.
    AppState *state = this;
    while (state->m_owner)
        state = state->m_owner;
    return state;
}

// MARK: Navigation

void AppState::navigationWritten(AppNavigation::Field field, bool differed)
{
    using Field = AppNavigation::Field;
    if (differed) {
        markChanged(field == Field::Storefront ? Change::Storefront
                    : field == Field::Request  ? Change::Requests
                                               : Change::Navigation);
    }
    // Runs even when the value did not differ, so the mirroring can bring the other side back in
    // line after a repeated write.
    switch (field) {
    case Field::Route:
        routeDidChange();
        break;
    case Field::Storefront:
        storefrontDidChange();
        break;
    case Field::ChatControls:
        // The sheets are passed upward only, and only from the current child: the root has no
        // matching step down, and a child in the background cannot open a sheet over another app.
        if (m_hasOwner && m_owner && m_owner->m_appContext == this)
            m_owner->navigation().setChatControls(navigation().chatControls());
        break;
    case Field::DetailAppID:
        if (m_hasOwner && m_owner && m_owner->m_appContext == this)
            m_owner->navigation().setDetailAppID(navigation().detailAppID());
        break;
    case Field::Place:
    case Field::Request:
        break;
    }
}

void AppState::routeDidChange()
{
    // The route as it is now, which after the chat sheet's redirect is the chat.
    if (m_hasOwner) {
        // Comparing the routes first ends the exchange. When the child moves to Chat the root is
        // set to Chat, the root's own hook finds the child already there, and nothing is written
        // back.
        if (m_owner && m_owner->m_appContext == this &&
            m_owner->navigation().route() != navigation().route())
            m_owner->navigation().setRoute(navigation().route());
    } else if (m_appContext && m_appContext->navigation().route() != navigation().route()) {
        m_appContext->navigation().setRoute(navigation().route());
    }
}

void AppState::storefrontDidChange()
{
    // Works as the route does: the current child and the root follow each other until equal, while
    // a write on a background child stays there until activation overwrites it with the root's
    // storefront.
    if (m_hasOwner) {
        if (m_owner && m_owner->m_appContext == this &&
            m_owner->navigation().storefront() != navigation().storefront())
            m_owner->navigation().setStorefront(navigation().storefront());
    } else if (m_appContext &&
               m_appContext->navigation().storefront() != navigation().storefront()) {
        m_appContext->navigation().setStorefront(navigation().storefront());
    }
}

void AppState::openChatControls(ChatControlFeature feature)
{
    if (m_hasOwner) {
        // A child that is not current is ignored here, unlike in beginAddingApp and replayTour,
        // where any child may pass the call on.
        if (m_owner && m_owner->m_appContext == this)
            m_owner->openChatControls(feature);
        return;
    }
    navigation().setRoute(Route::Chat);
    navigation().setChatControls(feature);
}

void AppState::beginAddingApp()
{
    if (m_hasOwner) {
        if (m_owner)
            m_owner->beginAddingApp();
        return;
    }
    // Clearing the selection first detaches the current child, so the move to Overview below is
    // not mirrored into it and the app later reopens on its last screen. Activating an app turns
    // the adding flag off again.
    setSelectedAppID(std::nullopt);
    navigation().setAddingApp(true);
    navigation().setRoute(Route::Overview);
}

void AppState::replayTour()
{
    if (m_hasOwner) {
        if (m_owner)
            m_owner->replayTour();
        return;
    }
    navigation().setRoute(Route::Overview);
    navigation().setTourRequested(true);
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
    navigation().setAppTourActive(true);
}

// MARK: Apps and activation

void AppState::setMyApps(QList<SavedApp> apps)
{
    assign(m_myApps, std::move(apps), Change::Apps);
    // Saved even when the list is unchanged. The member is what gets encoded, because the argument
    // has been moved from.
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
    // Runs even when the same id is selected again, which closes the sheets and refreshes the
    // child that is already open.
    activateWorkspace();
}

// Also empty when an id is selected but missing from the list; activation treats that the same as
// having no selection.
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
    // The sheets show things of the app being left, so they close first, even when no child
    // becomes current in the end.
    navigation().setChatControls(std::nullopt);
    navigation().setDetailAppID(std::nullopt);

    const std::optional<SavedApp> app = selectedApp();
    if (!app) {
        assign(m_appContext, QPointer<AppState>(), Change::Apps);
        return;
    }
    navigation().setAddingApp(false);

    AppState *child = nullptr;
    // A child made earlier in the run is used again, so its chat, engine and last screen survive a
    // switch to another app and back.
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
        // Recorded only after the workspace and the child have been made, so a refused id leaves
        // no entry behind.
        m_contexts.emplace(app->id, child);
    }

    // Only the child being activated receives the list; the others keep the one they had until
    // their own turn.
    child->setMyApps(m_myApps);
    if (ChatSession *chat = child->chat()) {
        chat->refreshKeys();
        chat->restoreChoice();
    }
    child->navigation().setStorefront(navigation().storefront());
    // The child becomes current before the route is taken from it. If the root changed its route
    // first, mirroring would push the new app's screen into the child being left.
    assign(m_appContext, QPointer<AppState>(child), Change::Apps);
    // Each app reopens on the screen it was last left on; the storefront is the same for all.
    if (navigation().route() != child->navigation().route())
        navigation().setRoute(child->navigation().route());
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
    // A known app is replaced where it stands, so the order of the list holds and its local data
    // is left alone; only a new one is checked for leftovers and put at the end.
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
    // The list has to be set before the selection, because activation looks the id up in it and
    // would otherwise find no app.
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
        // Taken out of the map before the selection moves, so activation cannot pick the retiring
        // child up again.
        m_contexts.erase(found);
        if (ChatSession *chat = child->chat()) {
            chat->setDiscarded(true);
            chat->stop();
        }
        // Retired in a task of its own, once the removal below is done; the child goes with it.
        QMetaObject::invokeMethod(
            child,
            [child] {
                if (EngineClient *client = child->gateway().existingEngine())
                    client->shutdown();
                child->deleteLater();
            },
            Qt::QueuedConnection);
    }

    QList<SavedApp> apps = m_myApps;
    apps.removeIf([id](const SavedApp &app) { return app.id == id; });
    setMyApps(std::move(apps));
    // With apps 3, 5 and 7 and 5 selected, the list becomes 3 and 7 and app 3 is selected. This
    // also makes another child current before the removed one is deleted.
    if (m_selectedAppID == id)
        setSelectedAppID(m_myApps.isEmpty() ? std::nullopt
                                            : std::optional(m_myApps.constFirst().id));
    try {
        // Comes last, when the list and the selection no longer refer to the app; an id that
        // cannot have a workspace has nothing to erase.
        erase(AppWorkspace(id, m_dataDirectory, m_defaultsPrefix));
    } catch (const AppWorkspaceError &) {
    }
}

void AppState::erase(const AppWorkspace &workspace)
{
    // A failed deletion becomes a toast and goes no further, so the adding or removing that called
    // for it still completes.
    try {
        workspace.erase(*m_defaults);
    } catch (const std::exception &error) {
        emit toastRequested(QStringLiteral("Could not delete this app's local data: ")
                            + UserFacingError::describe(error));
    }
}

// MARK: Engines

void AppState::restartEngines()
{
    AppState *top = root();
    top->m_gateway->restart();
    for (const auto &[id, child] : top->m_contexts)
        child->m_gateway->restart();
}

void AppState::stopAllEngines()
{
    AppState *top = root();
    top->m_gateway->stop();
    for (const auto &[id, child] : top->m_contexts)
        child->m_gateway->stop();
}

QCoro::Task<> AppState::stopEnginesOf(QPointer<AppState> state)
{
    if (state)
        state->stopAllEngines();
    // Nothing is awaited here; this statement is what makes the function a coroutine, so that it
    // can return the task its caller expects.
    co_return;
}

} // namespace Orvane
