/*
 * Runs a dbus-daemon as a child process, takes the address it prints as its first line of output,
 * and opens connections to that address under names it remembers. The destructor drops those
 * connections before it stops the daemon.
 */
#include "Support/PrivateBus.h"

#include <gtest/gtest.h>

namespace Orvane::Testing {

PrivateBus::PrivateBus()
{
    m_daemon.start(QStringLiteral("dbus-daemon"),
                   {QStringLiteral("--session"), QStringLiteral("--nofork"),
                    QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1")});
    EXPECT_TRUE(m_daemon.waitForStarted(10000)) << "dbus-daemon did not start";
    // The daemon prints its address once it listens.
    while (!m_daemon.canReadLine() && m_daemon.waitForReadyRead(10000)) {
    }
    m_address = QString::fromUtf8(m_daemon.readLine().trimmed());
    EXPECT_FALSE(m_address.isEmpty()) << "dbus-daemon gave no address";
}

PrivateBus::~PrivateBus()
{
    for (const QString &name : m_names)
        QDBusConnection::disconnectFromBus(name);
    m_daemon.terminate();
    m_daemon.waitForFinished(10000);
}

QDBusConnection PrivateBus::connect(const QString &name)
{
    // The object's address keeps names apart between live buses and the list size keeps them apart
    // within one: two calls with "fake" give names ending in -0 and -1.
    const QString unique = QStringLiteral("%1-%2-%3")
                               .arg(name)
                               .arg(quintptr(this), 0, 16)
                               .arg(m_names.size());
    m_names.append(unique);
    return QDBusConnection::connectToBus(m_address, unique);
}

} // namespace Orvane::Testing
