#pragma once

#include "State/ActionRunner.h"
#include "Support/Completion.h"

#include <QObject>
#include <QPointer>

#include <cstdint>
#include <optional>

namespace Orvane {

class AppState;

// Adding one of the user's own apps by its id: one add at a time; its failure stays shown
// until the next try.
class AddAppStore final : public QObject {
    Q_OBJECT

public:
    explicit AddAppStore(AppState &state, QObject *parent = nullptr);

    bool busy() const { return m_adding.busy(); }
    const std::optional<ScreenError> &error() const { return m_adding.error(); }

    // Ends when the add has ended; a press while one runs sends nothing.
    Completion<> add(std::int64_t id);
    void clearError() { m_adding.clearError(); }

signals:
    void changed();

private:
    QPointer<AppState> m_state;
    ActionRunner m_adding{this, [this] { emit changed(); }};
};

} // namespace Orvane
