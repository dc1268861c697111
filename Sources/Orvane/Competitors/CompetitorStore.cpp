#include "Competitors/CompetitorStore.h"

#include "Errors/UserFacingError.h"
#include "State/AppState.h"

namespace Orvane {

CompetitorStore::CompetitorStore(AppState &state, Call call, QObject *parent)
    : QObject(parent), m_state(&state), m_call(call ? std::move(call) : state.engineCaller())
{
}

AppState *CompetitorStore::state() const
{
    return m_state.data();
}

QString CompetitorStore::failureText(const std::exception_ptr &failure)
{
    return UserFacingError::describe(failure);
}

void CompetitorStore::markChanged()
{
    if (m_changePending)
        return;
    m_changePending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_changePending = false;
            emit changed();
        },
        Qt::QueuedConnection);
}

} // namespace Orvane
