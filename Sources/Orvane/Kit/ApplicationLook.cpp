/*
 * Sets the application's style, filters and fonts, then ties the shared theme to its two inputs,
 * the desktop's appearance and the stored preference. Changes to either reach the theme, whose
 * `changed` signal refreshes the application palette.
 */
#include "Kit/ApplicationLook.h"

#include "Kit/AppearancePreference.h"
#include "Kit/ApplicationStyle.h"
#include "Kit/Fonts.h"
#include "Kit/Scrollbars.h"
#include "Kit/SheetBackdrop.h"
#include "Kit/SystemAppearance.h"
#include "Kit/Theme.h"
#include "Storage/UserDefaults.h"

#include <QApplication>

namespace Orvane {

void installApplicationLook(QApplication &app, std::shared_ptr<UserDefaults> defaults,
                            SystemAppearanceSource *system)
{
    // QApplication takes ownership of the style.
    QApplication::setStyle(new ApplicationStyle);
    Scrollbars::install(app);
    Sheets::install(app);
    Fonts::install();
    QApplication::setFont(Fonts::system(Theme::metrics().font.body));

    Theme &theme = Theme::shared();
    const auto applyPalette = [&theme] { QApplication::setPalette(Theme::palette(theme.appearance())); };
    QObject::connect(&theme, &Theme::changed, &app, applyPalette);

    if (!system)
        system = new PortalAppearance(QDBusConnection::sessionBus(), &app);
    followSystemAppearance(theme, system);

    if (defaults) {
        theme.setPreference(AppearancePreferences::saved(*defaults));
        // The settings screen writes the preference; the whole application follows at once.
        QObject::connect(defaults.get(), &UserDefaults::changed, &app, [&theme, weak = std::weak_ptr(defaults)] {
            // Held weakly, since a strong pointer inside the object's own connection would keep
            // the defaults alive as long as that connection.
            if (const auto d = weak.lock())
                theme.setPreference(AppearancePreferences::saved(*d));
        });
    }
    // The connection above only answers later changes, so the first palette is applied by hand,
    // after the preference is known.
    applyPalette();
}

} // namespace Orvane
