#pragma once

#include "State/ActionRunner.h"
#include "Support/Completion.h"

#include <QObject>
#include <QPointer>

#include <cstdint>
#include <optional>

namespace Orvane {

class AppState;

// Adding one of the user's own apps by its id. The "Add" button waits while an add runs, but
// submitting the field starts another: each runs to its end, and the first to end clears `busy`.
// A failure stays shown until the next add starts.
class AddAppStore final : public QObject {
    Q_OBJECT

public:
    explicit AddAppStore(AppState &state, QObject *parent = nullptr);

    bool busy() const { return m_busy; }
    const std::optional<ScreenError> &error() const { return m_adding.error(); }

    // Ends when this add has ended.
    Completion<> add(std::int64_t id);
    void clearError() { m_adding.clearError(); }

signals:
    void changed();

private:
    void oneEnded();

    QPointer<AppState> m_state;
    ActionRunner m_adding{this, ActionRunner::SecondPress::Alongside, [this] { emit changed(); }};
    bool m_busy = false;
};

} // namespace Orvane
