#include "Competitors/CompetitorStore.h"

#include "Errors/UserFacingError.h"
#include "State/AppState.h"

namespace Orvane {

CompetitorStore::CompetitorStore(AppState &state, Call call, QObject *parent)
    : QObject(parent), m_state(&state),
      m_call(call ? EngineRequests::Sender(call) : EngineRequests::Sender(state.requests())),
      m_shared(call ? nullptr : &state.requests())
{
}

AppState *CompetitorStore::state() const
{
    return m_state.data();
}


} // namespace Orvane
