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
// is kept in its own words with the field it is about, and a save that went through marks the
// sheet done. Emits `changed()` as each of these changes, before the save's end resolves, so a
// sheet that awaits it has already drawn it. Main thread only.
class WorkflowEditorStore final : public QObject {
    Q_OBJECT

public:
    // Throws on failure; the text of the error is shown in the sheet.
    using Save = std::function<QCoro::Task<>(JSONValue definition, bool enabled)>;

    // The form's fields an engine refusal can be about.
    enum class Field { Minutes, FirstRun, AppID, Competitors, Keywords, Country, Locale };

    // The field the engine's refusal is about, read from the words it uses for each input; none
    // for a refusal of the task as a whole.
    static std::optional<Field> refusedField(const QString &message);

    explicit WorkflowEditorStore(Save save, QObject *parent = nullptr);

    bool busy() const { return m_saving.busy(); }
    std::optional<QString> error() const { return errorText(m_saving.error()); }
    std::optional<Field> errorField() const { return m_state.errorField; }
    // The last save went through: the sheet closes.
    bool saved() const { return m_state.saved; }

    // Sends the definition as it is; a second save while one runs is refused. Ends once this
    // save has ended, whichever way.
    Completion<> save(JSONValue definition, bool enabled);

signals:
    void changed();

private:
    struct State {
        std::optional<Field> errorField;
        bool saved = false;
    };

    Save m_save;
    State m_state;
    ActionRunner m_saving;
};

} // namespace Orvane
