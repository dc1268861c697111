/*
 * Reads the desktop's colour scheme and reduced-motion settings over D-Bus and passes them to the
 * theme. The constructor subscribes to changes and sends one asynchronous read per key; replies
 * and change signals both end in apply(), which updates the stored state and emits changed() only
 * when something differs. followSystemAppearance() copies that state into a theme.
 */
#include "Kit/SystemAppearance.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace Orvane {

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString appearanceGroup = QStringLiteral("org.freedesktop.appearance");
const QString colorSchemeKey = QStringLiteral("color-scheme");
const QString reducedMotionKey = QStringLiteral("reduced-motion");

// Read() answers a variant holding the value's variant (older portals nest once more).
QVariant unwrap(QVariant value)
{
    while (value.metaType() == QMetaType::fromType<QDBusVariant>())
        value = qvariant_cast<QDBusVariant>(value).variant();
    return value;
}

std::optional<uint> number(const QVariant &value)
{
    const QVariant plain = unwrap(value);
    bool ok = false;
    const uint n = plain.toUInt(&ok);
    // toUInt() would also turn the text "1" into 1, so strings are refused by their type.
    if (!ok || plain.metaType() == QMetaType::fromType<QString>())
        return std::nullopt;
    return n;
}

} // namespace

PortalAppearance::PortalAppearance(QDBusConnection bus, QObject *parent)
    : SystemAppearanceSource(parent), m_bus(std::move(bus))
{
    // Without a bus nothing is sent, and current() keeps returning the defaults.
    if (!m_bus.isConnected())
        return;
    // Subscribed before the reads, so a change made while they are under way is still heard. The
    // slot is looked up by its text signature, so renaming settingChanged() or its parameter type
    // must be repeated here.
    m_bus.connect(portalService, portalPath, settingsInterface, QStringLiteral("SettingChanged"), this,
                  SLOT(settingChanged(QDBusMessage)));
    read(colorSchemeKey);
    read(reducedMotionKey);
}

std::optional<Appearance> PortalAppearance::colorScheme(const QVariant &value)
{
    // A value that is not a number counts as 0 and so ends up as no preference.
    switch (number(value).value_or(0)) {
    case 1:
        return Appearance::Dark;
    case 2:
        return Appearance::Light;
    default:
        return std::nullopt;
    }
}

bool PortalAppearance::reducedMotion(const QVariant &value)
{
    return number(value).value_or(0) == 1;
}

void PortalAppearance::read(const QString &key)
{
    QDBusMessage call = QDBusMessage::createMethodCall(portalService, portalPath,
                                                       settingsInterface, QStringLiteral("Read"));
    call << appearanceGroup << key;
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, key](QDBusPendingCallWatcher *w) {
        // Deferred because the watcher is still emitting the signal that runs this code.
        w->deleteLater();
        // A failed reply is dropped, which leaves that key's current setting in place.
        const QDBusPendingReply<QDBusVariant> reply = *w;
        if (!reply.isError())
            apply(key, reply.argumentAt(0));
    });
}

void PortalAppearance::settingChanged(const QDBusMessage &signal)
{
    const QList<QVariant> arguments = signal.arguments();
    // The signal also reports other groups; the size is checked first because the arguments are
    // indexed below.
    if (arguments.size() == 3 && arguments[0].toString() == appearanceGroup)
        apply(arguments[1].toString(), arguments[2]);
}

void PortalAppearance::apply(const QString &key, const QVariant &value)
{
    // Changing a copy keeps the other key's setting and leaves the old state to compare with.
    DesktopAppearance next = m_current;
    if (key == colorSchemeKey)
        next.colorScheme = colorScheme(value);
    else if (key == reducedMotionKey)
        next.reduceMotion = reducedMotion(value);
    else
        return;
    if (next == m_current)
        return;
    // Stored before the signal, because listeners read the new state back through current().
    m_current = next;
    emit changed();
}

void followSystemAppearance(Theme &theme, SystemAppearanceSource *source)
{
    const auto apply = [&theme, source] {
        const DesktopAppearance desktop = source->current();
        theme.setSystemAppearance(desktop.colorScheme);
        theme.setReduceMotion(desktop.reduceMotion);
    };
    // Needed once by hand, since changed() reports only later changes.
    apply();
    // With the theme as context the connection ends when the theme is destroyed, so the captured
    // reference is not used after that.
    QObject::connect(source, &SystemAppearanceSource::changed, &theme, apply);
}

} // namespace Orvane
