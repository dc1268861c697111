/*
 * Token copies share one mutex-guarded state holding the cancelled flag and the callback map; a
 * Registration refers to it only weakly. onCancel() stores an entry under a fresh id or, on a
 * cancelled token, delivers it at once. cancel() sets the flag and empties the map, posting
 * entries of other threads and running its own thread's after unlocking.
 */
#include "Support/CancellationToken.h"

#include <QMutex>
#include <QPointer>
#include <QThread>

#include <map>
#include <vector>

namespace Orvane {

namespace {

struct Callback {
    QPointer<QObject> context;
    std::shared_ptr<std::atomic<bool>> alive;
    std::function<void()> run;

    bool onThisThread() const { return context && context->thread() == QThread::currentThread(); }

    // Hands the callback to its context's event loop; dropped with the context or registration.
    void post() const
    {
        if (!context)
            return;
        QMetaObject::invokeMethod(
            context.data(), [alive = alive, run = run] { if (*alive) run(); },
            Qt::QueuedConnection);
    }
};

} // namespace

struct CancellationToken::Registration::State {
    mutable QMutex lock;
    bool cancelled = false;
    // Starts at 1 because id 0 marks a Registration that has nothing to erase.
    quint64 nextId = 1;
    std::map<quint64, Callback> callbacks;
};

CancellationToken::CancellationToken() : m_state(std::make_shared<Registration::State>()) {}

void CancellationToken::cancel()
{
    std::vector<Callback> here;
    {
        QMutexLocker locker(&m_state->lock);
        if (m_state->cancelled)
            return;
        m_state->cancelled = true;
        // Posted under the lock: a registration ending on its own thread waits for it, so no
        // callback is posted to a context that is already gone.
        for (auto &[id, callback] : m_state->callbacks) {
            if (callback.onThisThread())
                here.push_back(std::move(callback));
            else
                callback.post();
        }
        m_state->callbacks.clear();
    }
    // Outside the lock: a callback may cancel other tokens or register on this one.
    for (const Callback &callback : here) {
        // An earlier callback in this loop may have destroyed a later one's Registration; that
        // entry has already left the map, so only this flag can stop it.
        if (*callback.alive)
            callback.run();
    }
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

CancellationToken::Registration CancellationToken::onCancel(QObject *context,
                                                           std::function<void()> callback) const
{
    Q_ASSERT(context);
    Callback entry{context, std::make_shared<std::atomic<bool>>(true), std::move(callback)};
    {
        QMutexLocker locker(&m_state->lock);
        // Test and insertion share one hold of the lock, so a concurrent cancel() either finds the
        // entry in the map or has set the flag first.
        if (!m_state->cancelled) {
            const quint64 id = m_state->nextId++;
            auto alive = entry.alive;
            m_state->callbacks.emplace(id, std::move(entry));
            return Registration(m_state, id, std::move(alive));
        }
    }
    auto alive = entry.alive;
    if (entry.onThisThread())
        entry.run();
    else
        entry.post();
    // Nothing was stored, hence id 0 and no state; the handle still carries the flag, so
    // destroying it drops a call that is posted but not yet run.
    return Registration({}, 0, std::move(alive));
}

CancellationToken::Registration::Registration(Registration &&other) noexcept
    : m_state(std::move(other.m_state)), m_id(other.m_id), m_alive(std::move(other.m_alive))
{
    other.m_id = 0;
}

CancellationToken::Registration &
CancellationToken::Registration::operator=(Registration &&other) noexcept
{
    if (this != &other) {
        // Takes over the old registration and unregisters it at the end of this block; overwriting
        // the members alone would leave its callback in the map.
        Registration dropped(std::move(*this));
        m_state = std::move(other.m_state);
        m_id = other.m_id;
        m_alive = std::move(other.m_alive);
        other.m_id = 0;
    }
    return *this;
}

CancellationToken::Registration::~Registration()
{
    // Null in a default-constructed or moved-from handle.
    if (m_alive)
        *m_alive = false;
    if (m_id == 0)
        return;
    if (auto state = m_state.lock()) {
        QMutexLocker locker(&state->lock);
        state->callbacks.erase(m_id);
    }
}

} // namespace Orvane
