#pragma once

#include "Support/Completion.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <memory>

namespace Orvane {

class BackgroundSync;
class UserDefaults;

// The Auto-sync switch's state: whether the background agent is registered, as last asked, and
// the registration under way with the position asked for. Emits changed() when one differs.
class AutoSyncStore final : public QObject {
    Q_OBJECT

public:
    // No `background` (a state made without one) counts as a build without the agent.
    AutoSyncStore(BackgroundSync *background, std::shared_ptr<UserDefaults> defaults, QObject *parent = nullptr);

    bool available() const;
    bool enabled() const { return m_enabled; }
    bool switching() const { return m_switching; }
    bool wanted() const { return m_wanted; }

    // Asks the system again what is registered.
    Completion<> refresh();
    // Registers or removes the agent and remembers the wish once that worked; ends with what is
    // really registered, whichever way it went (a failure shows as a toast). Refused while a
    // registration runs.
    Completion<> flip(bool wanted);

signals:
    void changed();

private:
    static QCoro::Task<> refreshing(QPointer<AutoSyncStore> self);
    static QCoro::Task<> flipping(QPointer<AutoSyncStore> self, bool wanted);
    void set(bool enabled, bool switching, bool wanted);

    BackgroundSync *m_background;
    std::shared_ptr<UserDefaults> m_defaults;
    bool m_enabled = false;
    bool m_switching = false;
    bool m_wanted = false;
};

} // namespace Orvane
