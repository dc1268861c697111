#pragma once

#include "State/ActionRunner.h"
#include "Support/Completion.h"

#include <QObject>
#include <QPointer>

namespace Orvane {

class AppState;

// The Integrations screen's checks: the sources loaded and every account verified, once when the
// screen first shows and again on "Verify accounts" (one run at a time, shown as busy).
class IntegrationsStore final : public QObject {
    Q_OBJECT

public:
    explicit IntegrationsStore(AppState &state, QObject *parent = nullptr);

    bool refreshing() const { return m_refresh.busy(); }

    // The first look: loads and checks without making the button busy.
    void appear();
    // Loads the sources, then checks every account; ends when both have.
    Completion<> refresh();
    // The App Store Connect check depends on the selected app: checks the accounts again.
    void verifyAgain();

signals:
    void changed();

private:
    static QCoro::Task<> loadAndVerify(QPointer<AppState> state);

    QPointer<AppState> m_state;
    ActionRunner m_refresh{this, [this] { emit changed(); }};
};

} // namespace Orvane
