#pragma once

#include "Kit/AppearancePreference.h"
#include "Kit/ThemeMetrics.h"

#include <QColor>
#include <QObject>
#include <QPalette>

#include <optional>

class QWidget;

namespace Orvane {

// The appearance a colour is drawn for.
enum class Appearance { Light, Dark };

// One palette entry: an exact sRGB value (0xRRGGBB) for each appearance, always opaque.
struct ColorPair {
    QRgb light;
    QRgb dark;

    // A pair that is the same in both appearances.
    static constexpr ColorPair fixed(QRgb rgb) { return {rgb, rgb}; }

    QColor resolved(Appearance appearance) const
    {
        return QColor::fromRgb(appearance == Appearance::Dark ? dark : light);
    }
    bool operator==(const ColorPair &) const = default;
};

// A palette entry drawn at an opacity (the kit's hover fills, glows and borders).
struct Tint {
    ColorPair color;
    qreal opacity = 1.0;

    static constexpr Tint clear() { return {ColorPair::fixed(0x000000), 0.0}; }
    QColor resolved(Appearance appearance) const
    {
        QColor c = color.resolved(appearance);
        c.setAlphaF(float(opacity));
        return c;
    }
    bool operator==(const Tint &) const = default;
};

// The application's one palette and its current appearance. Every colour of every view comes
// from the pairs below, resolved against `appearance()`; the system's own colours are never
// used. The appearance follows the user's preference and, for `system`, the desktop's colour
// scheme; each change emits `changed()`, on which the kit's widgets repaint (and, once
// installApplicationLook() ran, the application's QPalette is replaced for the stock widgets).
class Theme final : public QObject {
    Q_OBJECT

public:
    static constexpr ColorPair background{0xF3F3F3, 0x161616};
    static constexpr ColorPair chrome{0xEBEBEB, 0x1B1B1B};
    static constexpr ColorPair surface{0xFFFFFF, 0x1F1F1F};
    static constexpr ColorPair surfaceSecondary{0xF8F8F8, 0x262626};
    static constexpr ColorPair foreground{0x171717, 0xEDEDED};
    static constexpr ColorPair secondary{0x5F5F5F, 0xA8A8A8};
    static constexpr ColorPair muted{0x6E6E6E, 0x8C8C8C};
    static constexpr ColorPair border{0xE7E7E7, 0x303030};
    static constexpr ColorPair accent{0x1F66E5, 0x599CFF};
    static constexpr ColorPair accentSubtle{0xE6EFFF, 0x18263D};
    static constexpr ColorPair violet{0x7646E8, 0xA373FF};
    static constexpr ColorPair success{0x16843A, 0x6FDA74};
    static constexpr ColorPair warning{0xB8560A, 0xFA8E3B};
    static constexpr ColorPair danger{0xCF2F25, 0xF05448};
    static constexpr ColorPair cyan{0x0B7F99, 0x55D3F1};
    static constexpr ColorPair yellow{0x9A7400, 0xF7D144};

    // The controls' own colours.
    static constexpr ColorPair track{0xECECEF, 0x262626};
    static constexpr ColorPair raised{0xFFFFFF, 0x3A3A3A};
    static constexpr ColorPair controlBorder{0xDCDCE0, 0x363636};
    static constexpr ColorPair primaryTop{0x3F83F5, 0x4A8DF8};
    static constexpr ColorPair primaryBottom{0x1F66E5, 0x2563EB};
    static constexpr ColorPair successTop{0x1F9E4A, 0x1B8F42};
    static constexpr ColorPair successBottom{0x16843A, 0x14722F};

    // One identifying colour per mascot.
    struct Section {
        static constexpr ColorPair scope = ColorPair::fixed(0x9985D8);
        static constexpr ColorPair tune{0x3473C5, 0x4A86D4};
        static constexpr ColorPair watch = ColorPair::fixed(0x70AC96);
        static constexpr ColorPair echo = ColorPair::fixed(0xCA8198);
        static constexpr ColorPair scout{0xC9A443, 0xD6B65E};
    };

    // The mascots' eyes, the same in both appearances: an ivory gradient, its flat tone for
    // stroked eyes, and the cream of the square-eyed bot.
    struct BotEye {
        static constexpr ColorPair ivoryTop = ColorPair::fixed(0xFAF0D9);
        static constexpr ColorPair ivoryBottom = ColorPair::fixed(0xEBD4AD);
        static constexpr ColorPair ivoryFlat = ColorPair::fixed(0xF5E6C7);
        static constexpr ColorPair cream = ColorPair::fixed(0xFFF7E3);
    };

    // Plain white and black, for text on filled controls and for shadows.
    static constexpr ColorPair white = ColorPair::fixed(0xFFFFFF);
    static constexpr ColorPair black = ColorPair::fixed(0x000000);

    // The one instance, for the whole run.
    static Theme &shared();

    explicit Theme(QObject *parent = nullptr);

    Appearance appearance() const { return m_appearance; }
    bool isDark() const { return m_appearance == Appearance::Dark; }
    QColor color(const ColorPair &pair) const { return pair.resolved(m_appearance); }
    QColor color(const Tint &tint) const { return tint.resolved(m_appearance); }

    AppearancePreference preference() const { return m_preference; }
    void setPreference(AppearancePreference preference);
    // The desktop's colour scheme; none when it states no preference or cannot be asked.
    std::optional<Appearance> systemAppearance() const { return m_system; }
    void setSystemAppearance(std::optional<Appearance> appearance);

    // The desktop asks for reduced motion: pulses and other idle animation stay still.
    bool reduceMotion() const { return m_reduceMotion; }
    void setReduceMotion(bool reduce);

    // The named spacings and text sizes every widget lays out with.
    static const ThemeMetrics &metrics();

    // The application palette for an appearance, for Fusion and the stock dialogs.
    static QPalette palette(Appearance appearance);

    // Repaints `widget` on every change of the theme, for as long as the widget lives.
    static void repaintOnChange(QWidget *widget);

signals:
    // The appearance or the reduce-motion setting changed.
    void changed();

private:
    void update();

    AppearancePreference m_preference = AppearancePreference::System;
    std::optional<Appearance> m_system;
    Appearance m_appearance = Appearance::Light;
    bool m_reduceMotion = false;
};

} // namespace Orvane
