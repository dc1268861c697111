#pragma once

#include "Kit/Theme.h"

#include <QFont>
#include <QString>

class QWidget;

namespace Orvane {

class ThemedLabel;

// The kit's font in a text role of the theme's metrics.
QFont textFont(TextRole role, QFont::Weight weight = QFont::Normal);

// How a label made by `textLabel` lays out its text.
enum class TextFlow {
    // QLabel's own: one line unless told otherwise.
    Line,
    // Wraps at word boundaries to the width it is given.
    Wrap,
    // Wraps, and the user can select the text with the mouse.
    SelectableWrap,
};

// Plain text in a role's size and a palette colour: every screen's labels come from here, so a
// text size is a role of the metrics, never a number of the screen's own.
ThemedLabel *textLabel(const QString &text, TextRole role, ColorPair color, QWidget *parent = nullptr,
                       QFont::Weight weight = QFont::Normal, TextFlow flow = TextFlow::Line);

} // namespace Orvane
