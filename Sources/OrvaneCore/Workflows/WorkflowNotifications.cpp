/*
 * Carries notifications from the engine's queue to the desktop over D-Bus and reports the shown
 * ones back. A delivery checks that posting is allowed, fetches the queue, claims and posts each
 * id, and acknowledges the posted ones in a single request at the end. The claims are shared by
 * the whole process, so overlapping deliveries don't show an id twice. If the acknowledgement
 * fails, the ids stay marked as posted, and a later delivery that receives them again only
 * acknowledges them.
 */
#include "Workflows/WorkflowNotifications.h"

#include "Engine/EngineLocator.h"
#include "EngineAPI/WorkflowsAPI.h"

#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>

#include <QCoro/QCoroDBusPendingCall>

namespace Orvane {

namespace {

const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString objectPath = QStringLiteral("/org/freedesktop/Notifications");

// The ids this process has posted, or is posting right now.
class PostedIDs final {
public:
    // Claimed obliges the caller to post and then call finish. The other two both mean "don't
    // post", but only Posted may be acknowledged, as a running post can still fail.
    enum class Claim { Claimed, Posting, Posted };

    static PostedIDs &shared()
    {
        static PostedIDs ids;
        return ids;
    }

    // Lookup and insertion happen under one lock, so of two callers asking for a new id at once,
    // just one gets Claimed.
    Claim claim(const QString &id)
    {
        const QMutexLocker locker(&m_lock);
        const auto found = m_states.constFind(id);
        if (found != m_states.constEnd())
            return *found ? Claim::Posted : Claim::Posting;
        m_states.insert(id, false);
        return Claim::Claimed;
    }

    void finish(const QString &id, bool posted)
    {
        const QMutexLocker locker(&m_lock);
        if (posted)
            m_states.insert(id, true);
        else
            m_states.remove(id); // a later delivery may try again
    }

private:
    QMutex m_lock;
    QHash<QString, bool> m_states; // id -> posted (false while its posting runs)
};

QDBusMessage notificationsCall(const QString &method)
{
    // The freedesktop interface has the same name as its service, hence `service` twice.
    return QDBusMessage::createMethodCall(service, objectPath, service, method);
}

} // namespace

WorkflowNotifications::DesktopCenter::DesktopCenter(QDBusConnection connection)
    : m_connection(std::move(connection))
{
}

QCoro::Task<bool> WorkflowNotifications::DesktopCenter::isAuthorised()
{
    // Nothing of this object is touched after the first suspension.
    QDBusConnection connection = m_connection;
    if (!connection.isConnected())
        co_return false;
    // The server's details are not read; a reply of any content shows that a notification service
    // answers.
    const QDBusMessage serverInformation = notificationsCall(QStringLiteral("GetServerInformation"));
    const QDBusMessage info = co_await connection.asyncCall(serverInformation);
    if (info.type() != QDBusMessage::ReplyMessage)
        co_return false;

    // Inhibited is a property, so it is read through the standard Properties interface, which
    // takes the interface name and the property name and returns the value wrapped in a variant.
    QDBusMessage get = QDBusMessage::createMethodCall(
        service, objectPath, QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("Get"));
    get << service << QStringLiteral("Inhibited");
    const QDBusMessage inhibited = co_await connection.asyncCall(get);
    // Most services have no such property; only a clear "held back" counts against.
    if (inhibited.type() == QDBusMessage::ReplyMessage && !inhibited.arguments().isEmpty() &&
        inhibited.arguments().constFirst().value<QDBusVariant>().variant().toBool())
        co_return false;
    co_return true;
}

QCoro::Task<bool> WorkflowNotifications::DesktopCenter::post(Notification notification)
{
    QDBusMessage notify = notificationsCall(QStringLiteral("Notify"));
    // The arguments follow the order of Notify: application name, id to replace (0 for none),
    // icon, title, body, actions, hints, timeout. The uint and int are spelled out because D-Bus
    // types are part of the call's signature; -1 leaves the timeout to the server.
    notify << QStringLiteral("Orvane") << uint(0) << QString() << notification.title
           << notification.body << QStringList()
           << QVariantMap{{QStringLiteral("suppress-sound"), true}} << int(-1);
    const QDBusMessage reply = co_await m_connection.asyncCall(notify);
    co_return reply.type() == QDBusMessage::ReplyMessage;
}

std::shared_ptr<WorkflowNotifications::Center>
WorkflowNotifications::center(std::shared_ptr<Center> preferred)
{
    if (preferred)
        return preferred;
    // Only the installed app posts: a program run from elsewhere (a test, a development run)
    // leaves the engine's queue alone.
    if (!EngineLocator::bundled(EngineLocator::installedResources()))
        return nullptr;
    return std::make_shared<DesktopCenter>();
}

QCoro::Task<bool> WorkflowNotifications::isAllowed(std::shared_ptr<Center> center)
{
    if (!center)
        co_return false;
    // A throw from the call itself and one from awaiting its task both end in the catch and count
    // as not allowed.
    try {
        QCoro::Task<bool> asking = center->isAuthorised();
        const bool authorised = co_await asking;
        co_return authorised;
    } catch (...) {
        co_return false;
    }
}

QCoro::Task<void> WorkflowNotifications::deliver(EngineCaller engine)
{
    const std::shared_ptr<Center> desktop = center();
    if (!desktop)
        co_return;
    QCoro::Task<void> delivering = deliver(std::move(engine), desktop);
    co_await delivering;
}

QCoro::Task<void> WorkflowNotifications::deliver(EngineCaller engine, std::shared_ptr<Center> center)
{
    QCoro::Task<bool> checking = isAllowed(center);
    const bool allowed = co_await checking;
    // Past this check the centre is known to be set, because isAllowed gives false for a null one.
    if (!allowed || !engine)
        co_return;

    std::vector<WorkflowsAPI::WorkflowNotification> queued;
    try {
        QCoro::Task<std::vector<WorkflowsAPI::WorkflowNotification>> fetching =
            WorkflowsAPI::workflowNotifications(engine);
        queued = co_await fetching;
    } catch (...) {
        co_return;
    }

    // With one id posted earlier, one being posted by another delivery and one new that posts
    // well, this ends up holding the first and the last. The middle one is left to the delivery
    // that claimed it.
    WorkflowsAPI::AcknowledgeNotificationsRequest delivered;
    for (const WorkflowsAPI::WorkflowNotification &item : queued) {
        switch (PostedIDs::shared().claim(item.id)) {
        case PostedIDs::Claim::Posted: // shown before in this process: acknowledge only
            delivered.deliveredIDs.append(item.id);
            continue;
        case PostedIDs::Claim::Posting: // another delivery is showing it right now
            continue;
        case PostedIDs::Claim::Claimed:
            break;
        }
        Notification notification{item.id, item.title, item.body};
        bool posted = false;
        // A throw leaves `posted` false, so finish still runs and releases the claim. If it
        // escaped, the id would answer Posting for the rest of the process.
        try {
            posted = co_await center->post(std::move(notification));
        } catch (...) {
        }
        PostedIDs::shared().finish(item.id, posted);
        if (posted)
            delivered.deliveredIDs.append(item.id);
    }
    if (delivered.deliveredIDs.isEmpty())
        co_return;

    try {
        QCoro::Task<> acknowledging = WorkflowsAPI::acknowledgeNotifications(engine, delivered);
        co_await acknowledging;
    } catch (...) {
    }
}

} // namespace Orvane
