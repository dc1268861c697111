/*
 * Resolves the colour role to a concrete colour again whenever the role or the theme changes,
 * since a palette keeps only the resolved colour.
 */
#include "Shell/ThemedLabel.h"

namespace Orvane {

ThemedLabel::ThemedLabel(const QString &text, const QFont &font, ColorPair color, QWidget *parent)
    : QLabel(text, parent), m_color(color)
{
    setFont(font);
    // Markup in the text is shown literally.
    setTextFormat(Qt::PlainText);
    applyTheme();
    connect(&Theme::shared(), &Theme::changed, this, &ThemedLabel::applyTheme);
}

void ThemedLabel::setColor(ColorPair color)
{
    if (m_color == color)
        return;
    m_color = color;
    applyTheme();
}

void ThemedLabel::applyTheme()
{
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, Theme::shared().color(m_color));
    setPalette(palette);
}

} // namespace Orvane
