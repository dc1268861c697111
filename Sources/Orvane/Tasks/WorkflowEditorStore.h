#pragma once

#include "State/ActionRunner.h"
#include "Support/Completion.h"
#include "Support/JSONValue.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace Orvane {

// The save of the scheduled-task sheet: one at a time, busy while it runs; the engine's refusal
// is kept in its own words (they name the field it is about) until the next failed save
// replaces it, also while a new save runs, and a save that went through marks the sheet done.
// Emits `changed()` as each of these changes, before the save's end resolves, so a sheet that
// awaits it has already drawn it. Main thread only.
class WorkflowEditorStore final : public QObject {
    Q_OBJECT

public:
    // Throws on failure; the text of the error is shown in the sheet.
    using Save = std::function<QCoro::Task<>(JSONValue definition, bool enabled)>;

    explicit WorkflowEditorStore(Save save, QObject *parent = nullptr);

    bool busy() const { return m_saving.busy(); }
    std::optional<QString> error() const { return errorText(m_state.error); }
    // The last failed save, numbered: a failure with the same text is a new one.
    const std::optional<ScreenError> &failure() const { return m_state.error; }
    // The last save went through: the sheet closes.
    bool saved() const { return m_state.saved; }

    // Sends the definition as it is; a second save while one runs is refused. Ends once this
    // save has ended, whichever way.
    Completion<> save(JSONValue definition, bool enabled);

signals:
    void changed();

private:
    struct State {
        std::optional<ScreenError> error;
        bool saved = false;
    };

    Save m_save;
    State m_state;
    ActionRunner m_saving;
};

} // namespace Orvane
