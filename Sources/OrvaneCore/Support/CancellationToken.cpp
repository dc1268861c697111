#include "Support/CancellationToken.h"

#include <QMutex>

#include <map>
#include <vector>

namespace Orvane {

struct CancellationToken::Registration::State {
    mutable QMutex lock;
    bool cancelled = false;
    quint64 nextId = 1;
    std::map<quint64, std::function<void()>> callbacks;
};

CancellationToken::CancellationToken() : m_state(std::make_shared<Registration::State>()) {}

void CancellationToken::cancel()
{
    std::map<quint64, std::function<void()>> callbacks;
    {
        QMutexLocker locker(&m_state->lock);
        if (m_state->cancelled)
            return;
        m_state->cancelled = true;
        callbacks.swap(m_state->callbacks);
    }
    // Outside the lock: a callback may cancel other tokens or register on this one.
    for (auto &[id, callback] : callbacks)
        callback();
}

bool CancellationToken::isCancelled() const
{
    QMutexLocker locker(&m_state->lock);
    return m_state->cancelled;
}

void CancellationToken::throwIfCancelled() const
{
    if (isCancelled())
        throw CancellationError();
}

CancellationToken::Registration CancellationToken::onCancel(std::function<void()> callback) const
{
    {
        QMutexLocker locker(&m_state->lock);
        if (!m_state->cancelled) {
            const quint64 id = m_state->nextId++;
            m_state->callbacks.emplace(id, std::move(callback));
            return Registration(m_state, id);
        }
    }
    callback();
    return {};
}

CancellationToken::Registration::Registration(Registration &&other) noexcept
    : m_state(std::move(other.m_state)), m_id(other.m_id)
{
    other.m_id = 0;
}

CancellationToken::Registration &
CancellationToken::Registration::operator=(Registration &&other) noexcept
{
    if (this != &other) {
        Registration dropped(std::move(*this));
        m_state = std::move(other.m_state);
        m_id = other.m_id;
        other.m_id = 0;
    }
    return *this;
}

CancellationToken::Registration::~Registration()
{
    if (m_id == 0)
        return;
    if (auto state = m_state.lock()) {
        QMutexLocker locker(&state->lock);
        state->callbacks.erase(m_id);
    }
}

} // namespace Orvane
