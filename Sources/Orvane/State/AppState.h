#pragma once

#include "AI/ChatControlFeature.h"
#include "Engine/EngineClient.h"
#include "Engine/EngineLocator.h"
#include "Engine/WorkflowNotifications.h"
#include "EngineAPI/EngineCall.h"
#include "Errors/UserFacingError.h"
#include "Mascots/Bot.h"
#include "Mascots/BotMood.h"
#include "EngineAPI/AppRow.h"
#include "State/Models/IntegrationCheckStatus.h"
#include "EngineAPI/ProviderStatus.h"
#include "State/Models/SavedApp.h"
#include "State/Models/SavedIdea.h"
#include "EngineAPI/SyncSummary.h"
#include "EngineAPI/TrackedKeyword.h"
#include "State/AppNavigation.h"
#include "State/BotMoods.h"
#include "State/ChatSession.h"
#include "State/Connections.h"
#include "State/EngineGateway.h"
#include "State/SavedIdeas.h"
#include "State/SyncService.h"
#include "State/Route.h"
#include "State/ScreenMemory.h"
#include "State/UpdaterLink.h"
#include "Storage/AppVersion.h"
#include "Storage/AppWorkspace.h"
#include "Storage/UserDefaults.h"
#include "Support/JSONValue.h"
#include "Support/OrvaneError.h"

#include <QCoroTask>
#include <QFlags>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>

namespace Orvane {

class BackgroundSync;

// The observable application state every screen reads, and its engine gateway. The root lives
// for the whole run, keeps the global settings and the user's apps, and owns one child per app
// opened in the run; each child has its app's workspace, defaults suite, engine process and
// chat store, and mirrors the route and storefront with the root while it is the current one.
// Creation never throws: whatever goes wrong ends as `engineProblem`, `upgradeProblem` or
// `credentialWarning`, the last once the secret file has been opened after creation.
//
// Its roles are objects of their own, each with its own `changed()`: navigation(), sync(),
// moods(), connections(), ideas(), gateway(). What a screen needs it can be given alone; the
// state's own setters below are the same writes. The root and the children, the apps, the
// selection and the problems found at creation stay here.
//
// Main thread only. Setters apply their rules at once (persistence, mirroring, activation);
// `changed` reports what differs, once per event-loop turn, for those that follow it all.
class AppState final : public QObject {
    Q_OBJECT

public:
    using Route = Orvane::Route;
    using RouteGroup = Orvane::RouteGroup;
    // The guided tour's answers to engine calls.
    using Demo = EngineGateway::Demo;
    using MoodEvent = BotMoods::MoodEvent;
    using BatchProgress = SyncService::BatchProgress;
    using BatchOperationRegistry = SyncService::BatchOperationRegistry;

    // What the running program brings to a root state; children take their root's.
    struct Host {
        // The installed layout's share/orvane when the program runs as the installed layout
        // (the staged build counts): only then does the version upgrade run.
        std::optional<QString> bundleResources;
        std::optional<AppVersion> version;
        // Added to every engine process of the state (tests point the store at fixtures).
        EngineLocator::Environment engineExtras;
        BackgroundSync *backgroundSync = nullptr;
        // Set by the shell for the running program; none in tests.
        UpdaterLink *updater = nullptr;
        // Where finished-workflow notifications go after a sync; none means the desktop's,
        // and then only for the installed app.
        std::shared_ptr<WorkflowNotifications::Center> notifications;

        static Host running();
    };

    // An own app the connected App Store Connect account does not confirm; its message is
    // what the user reads.
    class AppOwnershipError final : public OrvaneError {
    public:
        using OrvaneError::OrvaneError;
    };

    // What a toast carries besides its text: the error's own wording, so an engine error code
    // keeps its text behind a prefix, and the action behind "Try again".
    struct ToastOptions {
        std::optional<UserFacingError> presentation;
        std::function<void()> retry;
    };

    enum class Change : unsigned {
        Navigation = 1 << 0,  // route, sheets, palette, adding an app, tour, settings anchor
        Storefront = 1 << 1,
        Apps = 1 << 2,        // myApps, selectedAppID, appContext
        Sync = 1 << 3,        // lastSync, syncing, syncError, pendingRankChecks
        Batches = 1 << 4,     // batchProgress
        Requests = 1 << 5,
        Moods = 1 << 6,
        Connections = 1 << 7, // App Store Connect, data sources, integration checks
        Ideas = 1 << 8,
        Problems = 1 << 9,    // credentialWarning, upgradeProblem
    };
    Q_DECLARE_FLAGS(Changes, Change)
    Q_FLAG(Changes)

    // No host means the owner's, or the running program's for a state without owner.
    AppState(AppState *owner, std::optional<AppWorkspace> workspace,
             std::shared_ptr<UserDefaults> defaults, QString dataDirectory,
             QString defaultsPrefix, bool startEngine, Demo demo = {},
             std::optional<Host> host = std::nullopt);
    ~AppState() override;

    // The application's root: standard defaults, the data directory, the standard prefix of
    // the per-app suites, the engine on.
    static std::unique_ptr<AppState> makeRoot(std::optional<Host> host = std::nullopt);

    // MARK: Identity and ownership

    AppState *owner() const { return m_owner; }
    bool isRoot() const { return !m_hasOwner; }
    const std::optional<AppWorkspace> &workspace() const { return m_workspace; }
    const std::shared_ptr<UserDefaults> &defaults() const { return m_defaults; }
    const QString &dataDirectory() const { return m_dataDirectory; }
    const QString &defaultsPrefix() const { return m_defaultsPrefix; }
    bool startsEngine() const { return m_startEngine; }
    bool isDemo() const { return bool(m_demo); }
    const Host &host() const { return m_host; }
    // Root only: the child of the selected app, and every child made in this run.
    AppState *appContext() const { return m_appContext.data(); }
    const std::map<std::int64_t, AppState *> &contexts() const { return m_contexts; }
    // On the root: clears the chat-control and detail sheets, then makes or reuses the child
    // of the selected app and makes it current. Does nothing on a child.
    void activateWorkspace();

    // MARK: Roles

    AppNavigation &navigation() const { return *m_navigation; }
    SyncService &sync() const { return *m_sync; }
    BotMoods &moods() const { return *m_moods; }
    Connections &connections() const { return *m_connections; }
    SavedIdeas &ideas() const { return *m_ideas; }
    EngineGateway &gateway() const { return *m_gateway; }

    // MARK: Navigation and requests (kept in navigation())

    const std::optional<Route> &route() const { return m_navigation->route(); }
    void setRoute(std::optional<Route> route) { m_navigation->setRoute(route); }
    const std::optional<ChatControlFeature> &chatControls() const
    {
        return m_navigation->chatControls();
    }
    void setChatControls(std::optional<ChatControlFeature> feature)
    {
        m_navigation->setChatControls(feature);
    }
    const std::optional<std::int64_t> &detailAppID() const { return m_navigation->detailAppID(); }
    void setDetailAppID(std::optional<std::int64_t> id) { m_navigation->setDetailAppID(id); }
    bool addingApp() const { return m_navigation->addingApp(); }
    void setAddingApp(bool adding) { m_navigation->setAddingApp(adding); }
    bool paletteVisible() const { return m_navigation->paletteVisible(); }
    void setPaletteVisible(bool visible) { m_navigation->setPaletteVisible(visible); }
    const QString &storefront() const { return m_navigation->storefront(); }
    void setStorefront(QString storefront) { m_navigation->setStorefront(std::move(storefront)); }

    void openChatControls(ChatControlFeature feature);
    void beginAddingApp();
    void replayTour();
    void startAppTour();
    bool tourRequested() const { return m_navigation->tourRequested(); }
    void setTourRequested(bool requested) { m_navigation->setTourRequested(requested); }
    bool appTourActive() const { return m_navigation->appTourActive(); }
    void setAppTourActive(bool active) { m_navigation->setAppTourActive(active); }
    const std::optional<QString> &tourSection() const { return m_navigation->tourSection(); }
    void setTourSection(std::optional<QString> section)
    {
        m_navigation->setTourSection(std::move(section));
    }
    const std::optional<QString> &settingsAnchor() const
    {
        return m_navigation->settingsAnchor();
    }
    void setSettingsAnchor(std::optional<QString> anchor)
    {
        m_navigation->setSettingsAnchor(std::move(anchor));
    }

    // Requests a screen takes up when shown: it reads one, clears it and acts on it. The text
    // requests and reviewsAppRequest are kept in the state's suite until cleared.
    const std::optional<QString> &discoverRequest() const
    {
        return m_navigation->discoverRequest();
    }
    void setDiscoverRequest(std::optional<QString> request)
    {
        m_navigation->setDiscoverRequest(std::move(request));
    }
    const std::optional<QString> &keywordRequest() const
    {
        return m_navigation->keywordRequest();
    }
    void setKeywordRequest(std::optional<QString> request)
    {
        m_navigation->setKeywordRequest(std::move(request));
    }
    const std::optional<QString> &developerRequest() const
    {
        return m_navigation->developerRequest();
    }
    void setDeveloperRequest(std::optional<QString> request)
    {
        m_navigation->setDeveloperRequest(std::move(request));
    }
    const std::optional<QString> &validateRequest() const
    {
        return m_navigation->validateRequest();
    }
    void setValidateRequest(std::optional<QString> request)
    {
        m_navigation->setValidateRequest(std::move(request));
    }
    const std::optional<std::int64_t> &reviewsAppRequest() const
    {
        return m_navigation->reviewsAppRequest();
    }
    void setReviewsAppRequest(std::optional<std::int64_t> request)
    {
        m_navigation->setReviewsAppRequest(request);
    }
    const std::optional<ListingImpactRequest> &listingImpactRequest() const
    {
        return m_navigation->listingImpactRequest();
    }
    void setListingImpactRequest(std::optional<ListingImpactRequest> request)
    {
        m_navigation->setListingImpactRequest(std::move(request));
    }
    const std::optional<QString> &integrationRequest() const
    {
        return m_navigation->integrationRequest();
    }
    void setIntegrationRequest(std::optional<QString> request)
    {
        m_navigation->setIntegrationRequest(std::move(request));
    }

    // MARK: Apps

    const QList<SavedApp> &myApps() const { return m_myApps; }
    // Saved under "myApps" in this state's defaults on every assignment.
    void setMyApps(QList<SavedApp> apps);
    const std::optional<std::int64_t> &selectedAppID() const { return m_selectedAppID; }
    // On the root: stored and activated. On a child: passed to the root; the child keeps its
    // own app.
    void setSelectedAppID(std::optional<std::int64_t> id);
    std::optional<SavedApp> selectedApp() const;
    // Adds the app, or replaces the entry with its id, and selects it (on a child: the root's).
    void addMyApp(SavedApp app);
    // Checks that the app is the account's, loads its listing and adds it. Throws
    // AppOwnershipError when it is not owned, and an OrvaneError when the store gives no
    // listing: nothing is added then.
    QCoro::Task<> addMyApp(std::int64_t id);
    // Drops the app's child (its chat stops and never writes again, its engine is retired),
    // updates the list and the selection, and erases the app's local data.
    void removeMyApp(std::int64_t id);
    // Confirms the pending apps once App Store Connect is connected. Never fails: an app whose
    // check fails or says no stays pending.
    QCoro::Task<> verifyPendingApps();

    // Competitors: the watch list's apps of this state's storefront.
    QCoro::Task<> addCompetitor(std::int64_t id);
    QCoro::Task<> removeCompetitor(std::int64_t id);
    QCoro::Task<QList<std::int64_t>> competitorIDs();
    // Rows in the order of `ids`, ten apps per engine call, one for each app the store
    // describes: an app it no longer lists gives no row; any failed call fails them all.
    QCoro::Task<QList<AppRow>> appRows(QList<std::int64_t> ids);

    // MARK: Tracked keywords (of this state's storefront)

    // In the watch list's order, each with its rank history; all of them or a failure.
    QCoro::Task<QList<TrackedKeyword>> trackedKeywords(std::int64_t appID);
    // Lower case.
    QCoro::Task<QSet<QString>> trackedKeywordNames(std::int64_t appID);
    // When a keyword's rank is first checked: before `track` ends; afterwards in the
    // background, counted in `pendingRankChecks` until each check has ended (a failed
    // background check is left to the next sync); or by the next sync.
    enum class RankCheck { Now, InBackground, AtNextSync };
    // A keyword the engine would not add; its text is the engine's reason.
    class KeywordRefused final : public OrvaneError {
    public:
        using OrvaneError::OrvaneError;
    };
    // The one way a keyword becomes tracked: adds each keyword in turn (one already tracked
    // counts as added) and checks its rank, in the storefront given or else the state's. The
    // first failure or refusal (KeywordRefused) ends it.
    QCoro::Task<> track(QStringList keywords, std::int64_t appID, RankCheck check = RankCheck::Now,
                        std::optional<QString> storefront = std::nullopt);
    // Adds the competitors, then tracks the keywords with their ranks checked in the
    // background.
    QCoro::Task<> startTracking(QStringList keywords, QList<std::int64_t> competitors,
                                std::int64_t appID);
    QCoro::Task<> untrack(QString keyword, std::int64_t appID);

    // MARK: Sync, moods, connections

    // Sync Now: on the root, the current child's; on a child, the watch sync of its app as the
    // batch "sync", then its summary, moods and finished-workflow notifications. Never throws:
    // a failure ends as `syncError` and a toast with a retry.
    QCoro::Task<> syncNow();

    const std::optional<SyncSummary> &lastSync() const { return m_sync->lastSync(); }
    // Saved under "lastSync".
    void setLastSync(std::optional<SyncSummary> summary) { m_sync->setLastSync(std::move(summary)); }
    bool syncing() const { return m_sync->syncing(); }
    void setSyncing(bool syncing) { m_sync->setSyncing(syncing); }
    const std::optional<QString> &syncError() const { return m_sync->syncError(); }
    void setSyncError(std::optional<QString> error) { m_sync->setSyncError(std::move(error)); }
    std::int64_t pendingRankChecks() const { return m_sync->pendingRankChecks(); }
    void setPendingRankChecks(std::int64_t count) { m_sync->setPendingRankChecks(count); }
    const std::unordered_map<Bot, MoodEvent> &botMoods() const { return m_moods->moods(); }
    // The one way to set a mascot's mood; every call is a new event.
    void setMood(Bot bot, BotMood mood) { m_moods->setMood(bot, mood); }
    const std::map<QString, BatchProgress> &batchProgress() const
    {
        return m_sync->batchProgress();
    }
    const BatchOperationRegistry &batchOperations() const { return m_sync->batchOperations(); }
    const QList<SavedIdea> &savedIdeas() const { return m_ideas->ideas(); }
    // Saved under "savedIdeas".
    void setSavedIdeas(QList<SavedIdea> ideas) { m_ideas->setIdeas(std::move(ideas)); }
    // Puts the idea first, in place of any idea of the same keyword (in any case) and country.
    void saveIdea(SavedIdea idea) { m_ideas->save(std::move(idea)); }
    // Whether the keyword (in any case) is kept for the current storefront.
    bool isIdeaSaved(const QString &keyword) const
    {
        return m_ideas->isSaved(keyword, storefront());
    }

    std::int64_t ascRevision() const { return m_connections->ascRevision(); }
    void setAscRevision(std::int64_t revision) { m_connections->setAscRevision(revision); }
    const std::optional<bool> &ascConnected() const { return m_connections->ascConnected(); }
    void setAscConnected(std::optional<bool> connected)
    {
        m_connections->setAscConnected(connected);
    }
    const QList<ProviderStatus> &providers() const { return m_connections->providers(); }
    void setProviders(QList<ProviderStatus> providers)
    {
        m_connections->setProviders(std::move(providers));
    }
    bool providersLoading() const { return m_connections->providersLoading(); }
    void setProvidersLoading(bool loading) { m_connections->setProvidersLoading(loading); }
    const std::optional<QString> &providersError() const
    {
        return m_connections->providersError();
    }
    void setProvidersError(std::optional<QString> error)
    {
        m_connections->setProvidersError(std::move(error));
    }
    const std::map<QString, IntegrationCheckStatus> &integrationChecks() const
    {
        return m_connections->integrationChecks();
    }
    void setIntegrationChecks(std::map<QString, IntegrationCheckStatus> checks)
    {
        m_connections->setIntegrationChecks(std::move(checks));
    }
    bool integrationChecksLoading() const { return m_connections->integrationChecksLoading(); }
    void setIntegrationChecksLoading(bool loading)
    {
        m_connections->setIntegrationChecksLoading(loading);
    }
    bool integrationVerificationPending() const
    {
        return m_connections->integrationVerificationPending();
    }
    void setIntegrationVerificationPending(bool pending)
    {
        m_connections->setIntegrationVerificationPending(pending);
    }

    // The data source with this id, if the last load reported it.
    std::optional<ProviderStatus> provider(const QString &id) const
    {
        return m_connections->provider(id);
    }
    // The engine's data sources. Never throws: a failure ends as `providersError`, and the
    // previous list stays.
    QCoro::Task<> loadProviders();
    // One pass of live checks of every integration's stored credentials, all at once, then
    // the pending-app verification. Never throws: each failure ends as that integration's
    // status. A request during a pass is merged into one further pass; the tour checks nothing.
    QCoro::Task<> verifyIntegrationAccounts();

    // MARK: Problems found at creation

    const std::optional<QString> &engineProblem() const { return m_engineProblem; }
    const std::optional<QString> &upgradeProblem() const { return m_upgradeProblem; }
    const std::optional<QString> &credentialWarning() const { return m_credentialWarning; }

    // MARK: Engine gateway

    const std::optional<EngineLocator> &engineLocator() const { return m_gateway->engineLocator(); }
    // Whether calls can reach an engine (a located one, or the tour's stub).
    bool hasEngine() const { return m_gateway->hasEngine(); }
    // The state's client, made on first use; none without an engine. Its process starts with
    // the first call.
    EngineClient *engine() { return m_gateway->engine(); }
    EngineClient *existingEngine() const { return m_gateway->existingEngine(); }

    // The tour's demo answers first, then the engine; without either, fails with
    // EngineError::processExited carrying why there is none (so its description reads as
    // `engineProblem`, or for an engine not found as that text after the error's own words).
    QCoro::Task<JSONValue> call(QString tool, JSONValue::Object arguments)
    {
        return m_gateway->call(std::move(tool), std::move(arguments));
    }
    // The same call, abandoned once `cancellation` is cancelled: it then fails with
    // CancellationError and the engine is told to stop.
    QCoro::Task<JSONValue> call(QString tool, JSONValue::Object arguments,
                                CancellationToken cancellation)
    {
        return m_gateway->call(std::move(tool), std::move(arguments), std::move(cancellation));
    }
    // A long tool as a batch under a progress key: 3600 s, progress in `batchProgress`,
    // cancellable with cancelBatch.
    QCoro::Task<JSONValue> callBatch(QString tool, JSONValue::Object arguments, QString id)
    {
        return m_gateway->callBatch(std::move(tool), std::move(arguments), std::move(id));
    }
    void cancelBatch(const QString &id) { m_gateway->cancelBatch(id); }
    // What the typed engine calls go through: `call`, or `callBatch` for a call with a batch
    // key. It holds the state's gateway weakly; once the state is gone a call fails with
    // CancellationError, since nobody is left to want its answer.
    EngineCaller engineCaller() { return m_gateway->engineCaller(); }
    // Tool calls this state has sent (the demo's answered ones too), for tests and benchmarks
    // that count round trips.
    std::int64_t engineCalls() const { return m_gateway->engineCalls(); }

    // Restarts the engine of the root and of every child, so each process picks up changed
    // credentials; an engine with calls in flight restarts once they have ended. Callable on
    // any state.
    void restartEngines();

    // Held by code that awaits the engine client directly rather than through the gateway, so
    // a restart waits for it: `EngineUse use(state.gateway());`.
    using EngineUse = EngineGateway::Use;

    // MARK: Chat and kept screen state

    // The app's chat once its store has attached itself (ChatStore::of); owned by the state.
    ChatSession *chat() const { return m_chat; }
    void setChat(ChatSession *chat) { m_chat = chat; }

    // The screens' memory of this state, one object per type (State/ScreenMemory.h); writing
    // it announces nothing here.
    template <typename Memory>
    std::shared_ptr<Memory> memory()
    {
        return m_screenMemory.get<Memory>();
    }

signals:
    void changed(AppState::Changes what);
    // An error the user should see as a toast.
    void toastRequested(const QString &message, const AppState::ToastOptions &options = {});

private:
    AppState *root();
    void markChanged(Changes what);
    template <typename T> void assign(T &member, T value, Change what);

    std::optional<QString> runUpgradeSteps(const EngineLocator &locator);
    void makeRoles();
    void navigationWritten(AppNavigation::Field field, bool differed);
    void routeDidChange();
    void storefrontDidChange();
    void save(const QString &key, const std::optional<JSONValue> &value);
    std::optional<JSONValue> load(const QString &key) const;
    void stopAllEngines();
    void erase(const AppWorkspace &workspace);
    static QCoro::Task<> stopEnginesOf(QPointer<AppState> state);
    static QCoro::Task<> refreshMissingIcons(QPointer<AppState> state);
    // Moves legacy credentials into the secret file and registers its secrets for redaction,
    // off this thread (the file's lock can be held by the agent); the warning arrives as a
    // Problems change.
    static QCoro::Task<> openSecretFile(QPointer<AppState> state);
    static QCoro::Task<> checkRanks(QPointer<AppState> state, QStringList keywords,
                                    std::int64_t appID, QString country);
    void setSavedApp(std::int64_t id, const std::function<void(SavedApp &)> &change);

    QPointer<AppState> m_owner;
    bool m_hasOwner = false;
    std::optional<AppWorkspace> m_workspace;
    std::shared_ptr<UserDefaults> m_defaults;
    QString m_dataDirectory;
    QString m_defaultsPrefix;
    bool m_startEngine = false;
    Demo m_demo;
    Host m_host;

    // The roles, children of this object: made in the constructor, gone with it.
    AppNavigation *m_navigation = nullptr;
    SyncService *m_sync = nullptr;
    BotMoods *m_moods = nullptr;
    Connections *m_connections = nullptr;
    SavedIdeas *m_ideas = nullptr;
    EngineGateway *m_gateway = nullptr;

    QList<SavedApp> m_myApps;
    std::optional<std::int64_t> m_selectedAppID;
    ScreenMemory m_screenMemory;
    std::optional<QString> m_engineProblem;
    // What a call fails with when there is no engine: the reason alone, which the error's
    // description puts after "The engine stopped unexpectedly. ".
    std::optional<QString> m_unavailable;
    QPointer<AppState> m_appContext;
    std::map<std::int64_t, AppState *> m_contexts;
    ChatSession *m_chat = nullptr;
    std::optional<QString> m_credentialWarning;
    std::optional<QString> m_upgradeProblem;

    // The selection observer runs only once creation has read the stored value.
    bool m_observingSelection = false;
    Changes m_pendingChanges;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(AppState::Changes)

} // namespace Orvane
