/*
 * Works out the current appearance and tells listeners when it changes. The preference and the
 * desktop's scheme are two inputs that their setters store before calling update(), which combines
 * them and emits changed() only if the result differs. Reduced motion has no part in that result,
 * so its setter emits by itself. Metrics and palettes are static and need no instance.
 */
#include "Kit/Theme.h"

#include <QWidget>

namespace Orvane {

Theme &Theme::shared()
{
    // Created on first use and never deleted, so widgets destroyed late in the program can still
    // reach it.
    static Theme *theme = new Theme;
    return *theme;
}

Theme::Theme(QObject *parent) : QObject(parent) {}

qreal ThemeMetrics::FontSizes::operator[](TextRole role) const
{
    switch (role) {
    case TextRole::micro:
        return micro;
    case TextRole::badge:
        return badge;
    case TextRole::caption:
        return caption;
    case TextRole::hint:
        return hint;
    case TextRole::footnote:
        return footnote;
    case TextRole::body:
        return body;
    case TextRole::callout:
        return callout;
    case TextRole::subheadline:
        return subheadline;
    case TextRole::title3:
        return title3;
    case TextRole::headline:
        return headline;
    case TextRole::heading:
        return heading;
    case TextRole::cardTitle:
        return cardTitle;
    case TextRole::editorTitle:
        return editorTitle;
    case TextRole::pageTitle:
        return pageTitle;
    case TextRole::title:
        return title;
    case TextRole::largeTitle:
        return largeTitle;
    case TextRole::hero:
        return hero;
    case TextRole::display:
        return display;
    }
    // The switch has no default, so compilers that check enum switches can report a role without a
    // case; a value outside the enum gets the body size.
    return body;
}

const ThemeMetrics &Theme::metrics()
{
    static const ThemeMetrics metrics;
    return metrics;
}

void Theme::setPreference(AppearancePreference preference)
{
    // Stored even when nothing visible changes: going from System on a dark desktop to Dark keeps
    // the appearance, so update() emits nothing.
    m_preference = preference;
    update();
}

void Theme::setSystemAppearance(std::optional<Appearance> appearance)
{
    m_system = appearance;
    update();
}

void Theme::setReduceMotion(bool reduce)
{
    if (m_reduceMotion == reduce)
        return;
    m_reduceMotion = reduce;
    emit changed();
}

void Theme::update()
{
    Appearance next = Appearance::Light;
    switch (m_preference) {
    case AppearancePreference::System:
        // A desktop that states no scheme counts as light.
        next = m_system.value_or(Appearance::Light);
        break;
    case AppearancePreference::Light:
        next = Appearance::Light;
        break;
    case AppearancePreference::Dark:
        next = Appearance::Dark;
        break;
    }
    if (next == m_appearance)
        return;
    m_appearance = next;
    emit changed();
}

QPalette Theme::palette(Appearance appearance)
{
    const auto c = [appearance](const ColorPair &pair) { return pair.resolved(appearance); };
    QPalette palette;
    const auto set = [&palette](QPalette::ColorRole role, const QColor &color) {
        palette.setColor(QPalette::All, role, color);
    };
    set(QPalette::Window, c(background));
    set(QPalette::WindowText, c(foreground));
    set(QPalette::Base, c(surface));
    set(QPalette::AlternateBase, c(surfaceSecondary));
    set(QPalette::Text, c(foreground));
    set(QPalette::PlaceholderText, c(muted));
    set(QPalette::Button, c(surface));
    set(QPalette::ButtonText, c(foreground));
    set(QPalette::BrightText, c(danger));
    set(QPalette::Highlight, c(accent));
    set(QPalette::HighlightedText, c(white));
    set(QPalette::Link, c(accent));
    set(QPalette::LinkVisited, c(violet));
    set(QPalette::ToolTipBase, c(surface));
    set(QPalette::ToolTipText, c(foreground));
    // Fusion draws bevels and frames from these.
    set(QPalette::Light, c(surface));
    set(QPalette::Midlight, c(surfaceSecondary));
    set(QPalette::Mid, c(controlBorder));
    set(QPalette::Dark, c(controlBorder));
    set(QPalette::Shadow, c(black));

    // These come after the loop of set() calls because QPalette::All also writes the Disabled
    // group and would overwrite them.
    QColor disabledText = c(foreground);
    disabledText.setAlphaF(0.45f);
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, disabledText);
    palette.setColor(QPalette::Disabled, QPalette::Highlight, c(muted));
    return palette;
}

void Theme::repaintOnChange(QWidget *widget)
{
    // The widget is the connection's context, so Qt drops the connection when the widget is
    // destroyed and the captured pointer is not used afterwards.
    connect(&shared(), &Theme::changed, widget, [widget] { widget->update(); });
}

} // namespace Orvane
