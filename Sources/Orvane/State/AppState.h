#pragma once

#include "AI/ChatControlFeature.h"
#include "Engine/EngineClient.h"
#include "Engine/EngineLocator.h"
#include "Workflows/WorkflowNotifications.h"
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
#include "State/ChangeNotifier.h"
#include "State/ChatSession.h"
#include "State/Connections.h"
#include "State/EngineGateway.h"
#include "State/EngineRequests.h"
#include "State/SavedIdeas.h"
#include "State/SyncService.h"
#include "State/Route.h"
#include "State/ScreenMemory.h"
#include "State/UpdaterLink.h"
#include "Storage/AppVersion.h"
#include "Storage/AppWorkspace.h"
#include "Storage/UserDefaults.h"
#include "Support/Completion.h"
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
// moods(), connections(), ideas(), gateway(); screens read and write them there, and what a
// screen needs it can be given alone. The root and the children, the apps, the selection and
// the problems found at creation stay here.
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
        // Answers every engine call of the state in place of an engine process (tests and
        // benchmarks); the state is no tour for it.
        EngineGateway::StandIn engineStandIn;
        BackgroundSync *backgroundSync = nullptr;
        // Set by the shell for the running program; none in tests.
        UpdaterLink *updater = nullptr;
        // Where finished-workflow notifications go after a sync; none means the desktop's,
        // and then only for the installed app.
        std::shared_ptr<WorkflowNotifications::Center> notifications;

        static Host running();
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
    // Where every store asks the engine for something.
    EngineRequests &requests() const { return *m_requests; }

    // MARK: Navigation (kept in navigation())

    void openChatControls(ChatControlFeature feature);
    void beginAddingApp();
    void replayTour();
    void startAppTour();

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
    // Adding one by its id, once the account confirms it, is requests().accounts().addMyApp().
    void addMyApp(SavedApp app);
    // Drops the app's child (its chat stops and never writes again, its engine is retired),
    // updates the list and the selection, and erases the app's local data.
    void removeMyApp(std::int64_t id);

    // MARK: Problems found at creation

    const std::optional<QString> &engineProblem() const { return m_engineProblem; }
    const std::optional<QString> &upgradeProblem() const { return m_upgradeProblem; }
    const std::optional<QString> &credentialWarning() const { return m_credentialWarning; }

    // MARK: Engine

    // Restarts the engine of the root and of every child, so each process picks up changed
    // credentials; an engine with calls in flight restarts once they have ended. Callable on
    // any state.
    void restartEngines();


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
    // The apps, the selection or the current child differ; once per event-loop turn.
    void appsChanged();
    // A problem found at or after creation differs; once per event-loop turn.
    void problemsChanged();
    // An error the user should see as a toast. A child's requests are also its root's.
    void toastRequested(const QString &message, const AppState::ToastOptions &options = {});

private:
    AppState *root();
    void markChanged(Changes what);
    template <typename T> void assign(T &member, T value, Change what);

    std::optional<QString> runUpgradeSteps(const EngineLocator &locator);
    void makeRoles();
    void followSync();
    void navigationWritten(AppNavigation::Field field, bool differed);
    void routeDidChange();
    void storefrontDidChange();
    void save(const QString &key, const std::optional<JSONValue> &value);
    std::optional<JSONValue> load(const QString &key) const;
    void stopAllEngines();
    void erase(const AppWorkspace &workspace);
    static QCoro::Task<> stopEnginesOf(QPointer<AppState> state);
    // Moves legacy credentials into the secret file and registers its secrets for redaction,
    // off this thread (the file's lock can be held by the agent); the warning arrives as a
    // Problems change.
    static QCoro::Task<> openSecretFile(QPointer<AppState> state);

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
    EngineRequests *m_requests = nullptr;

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
    ChangeNotifier m_appsNotifier{this, [this] { emit appsChanged(); }};
    ChangeNotifier m_problemsNotifier{this, [this] { emit problemsChanged(); }};
};

Q_DECLARE_OPERATORS_FOR_FLAGS(AppState::Changes)

} // namespace Orvane
