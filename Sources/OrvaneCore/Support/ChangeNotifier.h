#pragma once

#include <QObject>
#include <QTimer>

#include <functional>
#include <utility>

namespace Orvane {

// Folds every change of a store within one event-loop turn into a single announcement.
class ChangeNotifier final {
public:
    ChangeNotifier(QObject *owner, std::function<void()> emitChanged)
        : m_owner(owner), m_emit(std::move(emitChanged))
    {
    }

    void notify()
    {
        if (m_pending)
            return;
        m_pending = true;
        QTimer::singleShot(0, m_owner, [this] {
            m_pending = false;
            m_emit();
        });
    }

private:
    QObject *m_owner;
    std::function<void()> m_emit;
    bool m_pending = false;
};

} // namespace Orvane
