/*
 * Header-only builders for the small widgets of a localize row: divider, themed label, overlapping
 * app icons and a strip of country flags. The widgets get the parent passed in, so a caller just
 * places the result in its own layout. flagStrip() draws its labels with text() and names its
 * countries with countryName().
 */
#pragma once

#include "Kit/AppIcon.h"
#include "Kit/Fonts.h"
#include "Kit/SettingDivider.h"
#include "Kit/Theme.h"
#include "Kit/ThemedLabel.h"
#include "Localize/LocalizeFlow.h"
#include "Localize/LocalizeText.h"

#include <QHBoxLayout>
#include <QLocale>
#include <QWidget>

#include <optional>
#include <vector>

// The small pieces the localize steps draw their rows from.
namespace Orvane::LocalizeStepParts {

using LocalizationAPI::LocaleInfo;

inline QWidget *line(QWidget *parent) { return new SettingDivider(parent); }

inline ThemedLabel *text(const QString &value, qreal size, ColorPair color, QWidget *parent, QFont::Weight weight = QFont::Normal)
{
    auto *label = new ThemedLabel(value, Fonts::system(size, weight), color, parent);
    // Inside a row button a label would take the button's text role, which the theme leaves alone.
    label->setForegroundRole(QPalette::WindowText);
    return label;
}

// A code that Qt can't map comes back as AnyTerritory. The upper-cased code itself is returned
// then, so a tooltip shows a short code instead of a wrong name; "de" gives "Germany".
inline QString countryName(const QString &code)
{
    const QLocale::Territory territory = QLocale::codeToTerritory(code.toUpper());
    return territory == QLocale::AnyTerritory ? code.toUpper() : QLocale::territoryToString(territory);
}

// Overlapping competitor icons, each ringed in `ring`.
// `language`: when given, each icon tells that its app supports it.
inline QWidget *competitorIcons(const std::vector<CompetitorLanguage> &shown, QWidget *parent,
                                const std::optional<QString> &language = std::nullopt)
{
    auto *box = new QWidget(parent);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(3, 0, 0, 0);
    // Negative spacing starts an icon 5 pixels before its left neighbour ends, which makes the
    // overlap.
    row->setSpacing(-5);
    for (const CompetitorLanguage &one : shown) {
        auto *icon = new AppIcon(one.icon, one.name, 16, box);
        if (language)
            icon->setToolTip(one.name + QStringLiteral(" supports ") + *language);
        row->addWidget(icon);
    }
    return box;
}


inline QWidget *flagStrip(const LocaleInfo &info, QWidget *parent)
{
    QStringList flags;
    QStringList names;
    for (const QString &code : info.flags) {
        names.append(countryName(code));
        // The cap holds for the drawn flags alone, since names are collected before it. With 20
        // codes the strip shows 16 flags and "+4", while the tooltip lists 20 names.
        if (flags.size() < 16)
            flags.append(LocalizeText::flag(code));
    }
    QString shown = flags.join(QStringLiteral(" "));
    auto *strip = new QWidget(parent);
    auto *row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(3);
    row->addWidget(text(shown, 13, Theme::foreground, strip));
    if (info.flags.size() > 16)
        row->addWidget(text(QStringLiteral("+%1").arg(info.flags.size() - 16), 10, Theme::muted, strip, QFont::Medium));
    row->addStretch(1);
    strip->setToolTip(names.join(QStringLiteral(", ")));
    strip->setAccessibleName(QStringLiteral("Reaches %1 countries").arg(info.flags.size()));
    return strip;
}

} // namespace Orvane::LocalizeStepParts
