#pragma once

#include <QObject>

#include <coroutine>
#include <vector>

namespace Orvane {

// A one-shot suspension point: the coroutine that awaits it resumes when `fire` is called, from
// a signal connected with `on` or from any callback. Fired before the await, it does not
// suspend. Connections end with the object, so it can live on the awaiting coroutine's frame.
class AIWake final {
public:
    AIWake() = default;
    ~AIWake() { disconnectAll(); }
    AIWake(const AIWake &) = delete;
    AIWake &operator=(const AIWake &) = delete;

    template <typename Sender, typename Signal> void on(Sender *sender, Signal signal)
    {
        m_connections.push_back(QObject::connect(sender, signal, sender, [this] { fire(); }));
    }

    void fire()
    {
        if (m_fired)
            return;
        m_fired = true;
        disconnectAll();
        // Resuming may end the frame that holds this object: touch nothing after it.
        if (std::coroutine_handle<> handle = std::exchange(m_handle, {}))
            handle.resume();
    }

    bool fired() const { return m_fired; }

    struct Awaiter {
        AIWake *wake;
        bool await_ready() const noexcept { return wake->m_fired; }
        void await_suspend(std::coroutine_handle<> handle) const noexcept
        {
            wake->m_handle = handle;
        }
        void await_resume() const noexcept {}
    };
    Awaiter operator co_await() noexcept { return Awaiter{this}; }

private:
    void disconnectAll()
    {
        for (const QMetaObject::Connection &connection : m_connections)
            QObject::disconnect(connection);
        m_connections.clear();
    }

    bool m_fired = false;
    std::coroutine_handle<> m_handle;
    std::vector<QMetaObject::Connection> m_connections;
};

} // namespace Orvane
