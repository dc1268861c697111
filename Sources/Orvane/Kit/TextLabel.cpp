/*
 * Both helpers resolve a TextRole through the theme's metrics, so a label's size always matches
 * the font textFont() gives.
 */
#include "Kit/TextLabel.h"

#include "Kit/Fonts.h"
#include "Kit/ThemedLabel.h"

namespace Orvane {

QFont textFont(TextRole role, QFont::Weight weight)
{
    return Fonts::system(Theme::metrics().font[role], weight);
}

ThemedLabel *textLabel(const QString &text, TextRole role, ColorPair color, QWidget *parent, QFont::Weight weight,
                       TextFlow flow)
{
    auto *label = new ThemedLabel(text, textFont(role, weight), color, parent);
    // Both wrapping flows pass here; text selection is added on top for one of them.
    if (flow != TextFlow::Line)
        label->setWordWrap(true);
    if (flow == TextFlow::SelectableWrap)
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

} // namespace Orvane
