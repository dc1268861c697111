/*
 * Reads one property from the power profiles service over D-Bus with a blocking call, and turns a
 * missing bus, an error reply or a timeout into false.
 */
#include "Agent/LowPowerMode.h"

#include <QDBusMessage>
#include <QDBusVariant>

namespace Orvane {

bool LowPowerMode::isOn(QDBusConnection bus)
{
    if (!bus.isConnected())
        return false;
    const QString service = QStringLiteral("net.hadess.PowerProfiles");
    QDBusMessage get = QDBusMessage::createMethodCall(service, QStringLiteral("/net/hadess/PowerProfiles"),
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get << service << QStringLiteral("ActiveProfile");
    const QDBusMessage reply = bus.call(get, QDBus::Block, timeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return false;
    // Properties.Get wraps the value in a D-Bus variant, hence the two unwrapping steps. A reply
    // of another type gives a text that does not match, so false.
    const QVariant value = reply.arguments().constFirst().value<QDBusVariant>().variant();
    return value.toString() == QStringLiteral("power-saver");
}

} // namespace Orvane
