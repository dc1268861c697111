/*
 * Ties a store to the application state and its request owner through guarded pointers, which do
 * not own either.
 */
#include "Competitors/CompetitorStore.h"

#include "Errors/UserFacingError.h"
#include "State/AppState.h"

namespace Orvane {

CompetitorStore::CompetitorStore(AppState &state, QObject *parent)
    : QObject(parent), m_state(&state),
      m_call(state.requests()),
      m_shared(&state.requests())
{
}

AppState *CompetitorStore::state() const
{
    return m_state.data();
}


} // namespace Orvane
