#pragma once

#include "Kit/Theme.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QObject>

#include <optional>

namespace Orvane {

// What the desktop says about appearance: its colour scheme (none: no preference) and whether
// it asks applications to reduce motion.
struct DesktopAppearance {
    std::optional<Appearance> colorScheme;
    bool reduceMotion = false;
    bool operator==(const DesktopAppearance &) const = default;
};

// Where the theme learns the desktop's appearance; tests hand the theme a source of their own.
class SystemAppearanceSource : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    virtual DesktopAppearance current() const = 0;

signals:
    void changed();
};

// The desktop portal's settings ("org.freedesktop.appearance": "color-scheme" and
// "reduced-motion"), read once without blocking and then followed through its change signal.
// Without a portal, or for a key it does not know, the setting keeps its default: no colour
// preference (so light) and full motion.
class PortalAppearance final : public SystemAppearanceSource {
    Q_OBJECT

public:
    explicit PortalAppearance(QDBusConnection bus = QDBusConnection::sessionBus(),
                              QObject *parent = nullptr);

    DesktopAppearance current() const override { return m_current; }

    // The portal's encodings: color-scheme 1 is dark, 2 light, anything else no preference;
    // reduced-motion 1 asks for reduced motion.
    static std::optional<Appearance> colorScheme(const QVariant &value);
    static bool reducedMotion(const QVariant &value);

    // The portal's change signal: (group, key, value).
public slots:
    void settingChanged(const QDBusMessage &signal);

private:
    void read(const QString &key);
    void apply(const QString &key, const QVariant &value);

    QDBusConnection m_bus;
    DesktopAppearance m_current;
};

// Makes the shared theme follow a source, at once and on every change.
void followSystemAppearance(Theme &theme, SystemAppearanceSource *source);

} // namespace Orvane
