/*
 * Tracks whether the background agent is registered and runs the switch that changes it. refresh()
 * and flip() each start a static coroutine that holds the store through a QPointer, since the
 * store may be destroyed while the system is asked. Results go through set(), which emits
 * changed() only on a real difference.
 */
#include "Settings/AutoSyncStore.h"

#include "Errors/UserFacingError.h"
#include "Kit/ErrorToastCenter.h"
#include "BackgroundSync/BackgroundSync.h"
#include "Storage/UserDefaults.h"

namespace Orvane {

AutoSyncStore::AutoSyncStore(BackgroundSync *background, std::shared_ptr<UserDefaults> defaults, QObject *parent)
    : QObject(parent), m_background(background), m_defaults(std::move(defaults))
{
}

bool AutoSyncStore::available() const
{
    return m_background && m_background->isAvailable();
}

void AutoSyncStore::set(bool enabled, bool switching, bool wanted)
{
    if (enabled == m_enabled && switching == m_switching && wanted == m_wanted)
        return;
    m_enabled = enabled;
    m_switching = switching;
    m_wanted = wanted;
    emit changed();
}

Completion<> AutoSyncStore::refresh()
{
    return Async::completionOf(refreshing(this));
}

Completion<> AutoSyncStore::flip(bool wanted)
{
    return Async::completionOf(flipping(this, wanted));
}

QCoro::Task<> AutoSyncStore::refreshing(QPointer<AutoSyncStore> self)
{
    // Without an agent nothing is asked: enabled drops to false and the other two values stay.
    if (!self || !self->available()) {
        if (self)
            self->set(false, self->m_switching, self->m_wanted);
        co_return;
    }
    BackgroundSync *background = self->m_background;
    QCoro::Task<bool> asking = background->isEnabled();
    const bool enabled = co_await asking;
    // The switching and wanted values are read after the wait, so a flip begun meanwhile keeps its
    // own.
    if (self)
        self->set(enabled, self->m_switching, self->m_wanted);
}

QCoro::Task<> AutoSyncStore::flipping(QPointer<AutoSyncStore> self, bool wanted)
{
    if (!self || self->m_switching)
        co_return;
    // changed() is emitted directly because no value differs and set() would stay silent; a
    // listener needs it to put a clicked switch back.
    if (!self->available()) {
        // Nothing to register in a build without the agent; the switch stays off.
        emit self->changed();
        co_return;
    }
    BackgroundSync *background = self->m_background;
    const std::shared_ptr<UserDefaults> defaults = self->m_defaults;
    // Set before the first wait, so a second flip is refused from here on.
    self->set(self->m_enabled, true, wanted);
    QCoro::Task<bool> asking = background->isEnabled();
    const bool current = co_await asking;
    if (current == wanted) {
        if (self)
            self->set(current, false, self->m_wanted);
        co_return;
    }
    std::exception_ptr failure;
    try {
        QCoro::Task<> registering = background->setEnabled(wanted);
        co_await registering;
    } catch (...) {
        // Kept rather than rethrown: the closing question below must run after a failure too, or
        // switching would stay true.
        failure = std::current_exception();
    }
    if (!failure) {
        if (self)
            defaults->set(BackgroundSync::wishKey(), JSONValue(wanted));
    } else {
        ErrorToastCenter::shared().show(UserFacingError::describe(failure), {}, ToastKind::Error,
                                        UserFacingError::from(failure));
    }
    // The switch shows what is really registered now, whichever way it went.
    QCoro::Task<bool> again = background->isEnabled();
    const bool registered = co_await again;
    if (self)
        self->set(registered, false, self->m_wanted);
}

} // namespace Orvane
