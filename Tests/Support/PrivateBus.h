#pragma once

#include <QDBusConnection>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace Orvane::Testing {

// A private D-Bus session bus (its own dbus-daemon) for a test, ended with the object; fake
// services register on it instead of the desktop's bus.
class PrivateBus {
public:
    PrivateBus();
    ~PrivateBus();
    PrivateBus(const PrivateBus &) = delete;
    PrivateBus &operator=(const PrivateBus &) = delete;

    // A new connection to the bus; the name is made unique, so each call connects afresh.
    QDBusConnection connect(const QString &name);
    QString address() const { return m_address; }

private:
    QProcess m_daemon;
    QString m_address;
    QStringList m_names;
};

} // namespace Orvane::Testing
