#pragma once

#include "Kit/Theme.h"

#include <QFont>
#include <QLabel>

#include <optional>

namespace Orvane {

// Plain text in one palette colour that follows the theme, optionally held to a number of
// lines with an ellipsis at the end of the last (one line: a truncated name; two: a detail).
class ThemedLabel : public QLabel {
    Q_OBJECT

public:
    // No font: the surroundings' font, as plain text has.
    ThemedLabel(const QString &text, std::optional<QFont> font, ColorPair color, QWidget *parent = nullptr);

    ColorPair color() const { return m_color; }
    void setColor(ColorPair color);

    // 0 (the default) wraps or not as QLabel does; otherwise the text wraps at word boundaries
    // into at most this many lines, the last one cut with "…".
    int maximumLines() const { return m_maximumLines; }
    void setMaximumLines(int lines);
    // The lines as drawn at `width`, after wrapping and cutting.
    QStringList visibleLines(int width) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void applyTheme();

    ColorPair m_color;
    int m_maximumLines = 0;
};

} // namespace Orvane
