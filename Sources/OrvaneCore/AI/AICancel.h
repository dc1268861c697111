#pragma once

#include "Support/OrvaneError.h"

#include <functional>
#include <map>
#include <memory>

namespace Orvane {

// A stop request shared between the caller of an AI request and the request itself: copies share
// one state, so the caller keeps one copy and cancels while the request holds another.
class AICancel final {
public:
    AICancel() : m_state(std::make_shared<State>()) {}

    bool isCancelled() const { return m_state->cancelled; }
    void cancel() const;

    // Called once when cancelled (at once when already cancelled); the id removes it again.
    int onCancel(std::function<void()> callback) const;
    void removeCallback(int id) const { m_state->callbacks.erase(id); }

    // Throws AICancelledError when cancelled; for the checks after every suspension.
    void throwIfCancelled() const;

private:
    struct State {
        bool cancelled = false;
        int nextID = 1;
        std::map<int, std::function<void()>> callbacks;
    };
    std::shared_ptr<State> m_state;
};

// The error a cancelled request ends with; never shown as a failure.
class AICancelledError final : public OrvaneError {
public:
    AICancelledError() : OrvaneError(QStringLiteral("Cancelled.")) {}
};

// Removes a cancel callback when the scope that installed it ends.
class AICancelScope final {
public:
    AICancelScope(AICancel cancel, std::function<void()> callback)
        : m_cancel(std::move(cancel)), m_id(m_cancel.onCancel(std::move(callback)))
    {
    }
    ~AICancelScope() { m_cancel.removeCallback(m_id); }
    AICancelScope(const AICancelScope &) = delete;
    AICancelScope &operator=(const AICancelScope &) = delete;

private:
    AICancel m_cancel;
    int m_id;
};

inline void AICancel::cancel() const
{
    if (m_state->cancelled)
        return;
    m_state->cancelled = true;
    // Callbacks may remove themselves (or others) while running.
    std::map<int, std::function<void()>> callbacks;
    callbacks.swap(m_state->callbacks);
    for (auto &[id, callback] : callbacks)
        callback();
}

inline int AICancel::onCancel(std::function<void()> callback) const
{
    if (m_state->cancelled) {
        callback();
        return 0;
    }
    const int id = m_state->nextID++;
    m_state->callbacks.emplace(id, std::move(callback));
    return id;
}

inline void AICancel::throwIfCancelled() const
{
    if (isCancelled())
        throw AICancelledError();
}

} // namespace Orvane
