#pragma once

#include "Kit/Theme.h"

#include <QLabel>

namespace Orvane {

// A label of the shell's chrome whose text colour is a palette role, kept across theme changes.
class ThemedLabel final : public QLabel {
    Q_OBJECT

public:
    ThemedLabel(const QString &text, const QFont &font, ColorPair color, QWidget *parent = nullptr);

    ColorPair color() const { return m_color; }
    void setColor(ColorPair color);

private:
    void applyTheme();

    ColorPair m_color;
};

} // namespace Orvane
