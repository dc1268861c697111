#pragma once

#include "Kit/Theme.h"

#include <QFont>
#include <QLabel>
#include <QMargins>

#include <optional>
#include <vector>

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
    // What the wrapped text's measurements depend on; the measurements below are dropped when
    // any of it has changed since they were taken.
    struct LayoutKey {
        QString text;
        QFont font;
        int maximumLines = 0;
        bool wordWrap = false;
        int margin = 0;
        int indent = 0;
        QMargins contents;
        Qt::TextFormat format = Qt::PlainText;
        Qt::Alignment alignment;
        int frameWidth = 0;
        // QLabel's heights are at least the minimum height.
        QSize minimum;
        bool operator==(const LayoutKey &) const = default;
    };
    LayoutKey layoutKey() const;
    // Plain text on one line: QLabel measures it three times over (at no width, its widest and
    // a default width) to the same answer; this measures it once.
    bool measuresOneLine() const;
    QSize oneLineSize() const;
    // Drops the kept measurements if the text, font or wrapping changed since they were taken.
    void checkMeasurements() const;

    ColorPair m_color;
    int m_maximumLines = 0;
    // Layouts ask for the height at the same few widths many times per pass, and each answer
    // shapes the whole text again: keep the answers (and the lines drawn) per width.
    mutable LayoutKey m_measuredFor;
    mutable std::vector<std::pair<int, int>> m_heights;
    mutable std::vector<std::pair<int, QStringList>> m_lines;
    mutable std::optional<int> m_advance;
    mutable std::optional<QSize> m_oneLine;
};

} // namespace Orvane
