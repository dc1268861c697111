#pragma once

#include <QObject>
#include <QTimer>

#include <functional>
#include <utility>

namespace Orvane {

// Folds every change of a store within one event-loop turn into a single announcement: the
// store calls notify() after each write, its subscribers hear changed() once, after the turn.
// The announcement is bound to the owner, so none arrives once the owner is gone.
class ChangeNotifier final {
public:
    ChangeNotifier(QObject *owner, std::function<void()> announce)
        : m_owner(owner), m_announce(std::move(announce))
    {
    }
    ChangeNotifier(const ChangeNotifier &) = delete;
    ChangeNotifier &operator=(const ChangeNotifier &) = delete;

    void notify()
    {
        if (m_pending)
            return;
        m_pending = true;
        QTimer::singleShot(0, m_owner, [this] {
            m_pending = false;
            m_announce();
        });
    }

private:
    QObject *m_owner;
    std::function<void()> m_announce;
    bool m_pending = false;
};

} // namespace Orvane
