#pragma once

#include <memory>

#include <QDBusConnection>
#include <QPointer>
#include <QString>

#include <QCoro/QCoroTask>

namespace Orvane {

class EngineClient;

// Posts the notifications that finished workflows queued in the engine ("workflow_notifications")
// as desktop notifications, then tells the engine which ones were posted; the others are
// offered again next time. Each id is posted at most once per process, however often delivery
// runs (the app's sync and the scheduled-tasks screen may fetch the same items before either
// acknowledges them); one already posted is only acknowledged again.
class WorkflowNotifications final {
public:
    WorkflowNotifications() = delete;

    struct Notification {
        QString id;
        QString title;
        QString body;

        bool operator==(const Notification &) const = default;
    };

    // Where notifications are shown.
    class Center {
    public:
        virtual ~Center() = default;
        // True when notifications may be shown now; never asks the user.
        virtual QCoro::Task<bool> isAuthorised() = 0;
        // Shows one notification at once, without sound; true when the centre accepted it.
        virtual QCoro::Task<bool> post(Notification notification) = 0;
    };

    // org.freedesktop.Notifications on a D-Bus connection. Authorised means the service
    // answers and has not been told to hold notifications back (its "Inhibited" property,
    // where it has one, is false).
    class DesktopCenter final : public Center {
    public:
        explicit DesktopCenter(QDBusConnection connection = QDBusConnection::sessionBus());
        QCoro::Task<bool> isAuthorised() override;
        QCoro::Task<bool> post(Notification notification) override;

    private:
        QDBusConnection m_connection;
    };

    // Delivers through the session bus's notification service; posts nothing unless the
    // program runs as the installed app. Never throws; every failure, and the client going
    // away meanwhile, ends or skips quietly.
    static QCoro::Task<void> deliver(QPointer<EngineClient> engine);
    // The same through the given centre, wherever the program runs.
    static QCoro::Task<void> deliver(QPointer<EngineClient> engine, std::shared_ptr<Center> center);
};

} // namespace Orvane
