#include "Tasks/WorkflowEditorStore.h"

#include "Errors/UserFacingError.h"

#include <utility>

namespace Orvane {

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
    if (busy() || !m_save)
        return Completion<>::done();
    // The runner forgets its failure as the next save starts; the sheet keeps showing it until
    // another one replaces it.
    return m_saving.run([save = m_save, definition = std::move(definition),
                         enabled](CancellationToken) { return save(definition, enabled); },
                        [this] {
                            m_state.saved = true;
                            m_state.error.reset();
                            emit changed();
                        },
                        [this](const QString &) {
                            m_state.error = m_saving.error();
                            emit changed();
                        });
}

} // namespace Orvane
