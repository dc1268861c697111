#pragma once

#include "State/Models/SavedApp.h"
#include "Support/Completion.h"
#include "Support/OrvaneError.h"

#include <QCoroTask>
#include <QList>
#include <QObject>

#include <cstdint>
#include <functional>
#include <optional>

namespace Orvane {

class AppNavigation;
class Connections;
class EngineRequests;

// The requests about the user's outside accounts and own apps, for one app state: the engine's
// data sources, the live checks of each integration's stored credentials, and the own apps an
// App Store Connect account confirms, with their listings and icons. What they find goes to the
// state's connections and its list of apps. A family of the state's EngineRequests, which owns
// it and sends its calls. Main thread only.
class AccountRequests final : public QObject {
    Q_OBJECT

public:
    // The user's own apps as the state keeps them: what these requests read, add and fill in.
    struct OwnApps {
        std::function<QList<SavedApp>()> list;
        std::function<std::optional<std::int64_t>()> selected;
        // Saves the whole list as given.
        std::function<void(QList<SavedApp>)> replace;
        // Adds the app, or replaces the entry with its id, and selects it.
        std::function<void(SavedApp)> add;
    };

    // An own app the connected App Store Connect account does not confirm; its message is
    // what the user reads.
    class AppOwnershipError final : public OrvaneError {
    public:
        using OrvaneError::OrvaneError;
    };

    // `tour`: the guided tour's state, which checks no account.
    AccountRequests(EngineRequests &requests, AppNavigation &navigation, Connections &connections,
                    OwnApps apps, bool tour, QObject *parent);

    // MARK: Data sources and integration checks

    // The engine's data sources. Never throws: a failure ends as `providersError`, and the
    // previous list stays. Runs on by itself: a control just calls it; the end is there to await.
    Completion<> loadProviders();
    // One pass of live checks of every integration's stored credentials, all at once, then
    // the pending-app verification. Never throws: each failure ends as that integration's
    // status. A request during a pass is merged into one further pass; the tour checks nothing.
    // A value a check resolved is saved with the credentials off this thread.
    Completion<> verifyIntegrationAccounts();

    // MARK: Own apps

    // Checks that the app is the account's, loads its listing and adds it. Fails with
    // AppOwnershipError when it is not owned, and an OrvaneError when the store gives no
    // listing: nothing is added then.
    Completion<> addMyApp(std::int64_t id);
    // Confirms the pending apps once App Store Connect is connected. Never fails: an app whose
    // check fails or says no stays pending.
    Completion<> verifyPendingApps();
    // Fills in the icons the saved apps lack from their listings in the state's storefront.
    // Never fails: an app whose listing can't be read is tried again at the next start.
    Completion<> refreshMissingIcons();

private:
    QCoro::Task<> readProviders();
    QCoro::Task<> verifyingIntegrationAccounts();
    QCoro::Task<> addingMyApp(std::int64_t id);
    QCoro::Task<> verifyingPendingApps();
    QCoro::Task<> refreshingMissingIcons();
    void changeApp(std::int64_t id, const std::function<void(SavedApp &)> &change);

    EngineRequests &m_requests;
    AppNavigation &m_navigation;
    Connections &m_connections;
    OwnApps m_apps;
    bool m_tour = false;
};

} // namespace Orvane
