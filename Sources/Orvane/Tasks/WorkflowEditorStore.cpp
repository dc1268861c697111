#include "Tasks/WorkflowEditorStore.h"

#include "Errors/UserFacingError.h"

#include <utility>

namespace Orvane {

std::optional<WorkflowEditorStore::Field> WorkflowEditorStore::refusedField(const QString &message)
{
    // The engine names each input the same way in all its refusals of it.
    const struct {
        const char *words;
        Field field;
    } named[] = {
        {"listing language", Field::Locale},
        {"storefront", Field::Country},
        {"repeat every", Field::Minutes},
        {"first run", Field::FirstRun},
        {"competitor ids", Field::Competitors},
        {"keyword", Field::Keywords},
        {"app id", Field::AppID},
        {"needs an app", Field::AppID},
    };
    for (const auto &entry : named) {
        if (message.contains(QLatin1String(entry.words), Qt::CaseInsensitive))
            return entry.field;
    }
    return std::nullopt;
}

// The engine's refusal of a field is written for the user, so it is shown in its own words;
// every change is told at once, so the sheet draws it before an awaited save ends.
WorkflowEditorStore::WorkflowEditorStore(Save save, QObject *parent)
    : QObject(parent), m_save(std::move(save)),
      m_saving(
          this, [this] { emit changed(); }, &UserFacingError::ownWords)
{
}

Completion<> WorkflowEditorStore::save(JSONValue definition, bool enabled)
{
    if (busy() || !m_save) {
        Completion<> refused;
        refused.resolve();
        return refused;
    }
    m_state.errorField.reset();
    return m_saving.run([save = m_save, definition = std::move(definition),
                         enabled](CancellationToken) { return save(definition, enabled); },
                        [this] {
                            m_state.saved = true;
                            emit changed();
                        },
                        [this](const QString &text) {
                            m_state.errorField = refusedField(text);
                            emit changed();
                        });
}

} // namespace Orvane
