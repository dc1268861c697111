#pragma once

#include "EngineAPI/EngineCall.h"

#include <memory>

#include <QDBusConnection>
#include <QPointer>
#include <QString>

#include <QCoro/QCoroTask>

namespace Orvane {

// Shows the notifications finished workflows queued in the engine ("workflow_notifications")
// and acknowledges the ones posted; the rest are offered again next time. An id is posted at
// most once per process, because the app's sync and the scheduled-tasks screen may both fetch
// it before either acknowledges it.
class WorkflowNotifications final {
public:
    WorkflowNotifications() = delete;

    struct Notification {
        QString id;
        QString title;
        QString body;

        bool operator==(const Notification &) const = default;
    };

    class Center {
    public:
        virtual ~Center() = default;
        // Never asks the user.
        virtual QCoro::Task<bool> isAuthorised() = 0;
        // Without sound; true when the centre accepted it.
        virtual QCoro::Task<bool> post(Notification notification) = 0;
    };

    // org.freedesktop.Notifications; authorised when the service answers and its "Inhibited"
    // property, where it has one, is false.
    class DesktopCenter final : public Center {
    public:
        explicit DesktopCenter(QDBusConnection connection = QDBusConnection::sessionBus());
        QCoro::Task<bool> isAuthorised() override;
        QCoro::Task<bool> post(Notification notification) override;

    private:
        QDBusConnection m_connection;
    };

    // The centre notifications go to: `preferred` when given, else the desktop's, and that
    // only when the program runs as the installed app; none otherwise.
    static std::shared_ptr<Center> center(std::shared_ptr<Center> preferred = {});
    // The one rule for "notifications are on", for delivery and for the screens that show it:
    // there is a centre and it says they are authorised. Never throws.
    static QCoro::Task<bool> isAllowed(std::shared_ptr<Center> center);

    // Posts nothing unless the program runs as the installed app. Never throws; an engine
    // gone meanwhile ends it quietly. The app sends it through its state's requests, so these
    // calls are counted and reach the tour's stand-in like any other.
    static QCoro::Task<void> deliver(EngineCaller engine);
    // Through `center`, wherever the program runs.
    static QCoro::Task<void> deliver(EngineCaller engine, std::shared_ptr<Center> center);
};

} // namespace Orvane
