#pragma once

#include "Kit/Icons.h"
#include "Kit/Theme.h"

#include <QAbstractButton>
#include <QWidget>

#include <optional>

namespace Orvane {

// An icon drawn in a fixed square: a symbol beside text (a toast's kind, a field's search glass).
class SymbolView final : public QWidget {
    Q_OBJECT

public:
    SymbolView(Icon icon, int extent, ColorPair color, QWidget *parent = nullptr);

    Icon icon() const { return m_icon; }
    void setIcon(Icon icon);
    void setColor(ColorPair color);
    void setExtent(int extent);
    // Moves the drawing down within a box that is that much taller (a symbol set on a text line).
    void setTopPadding(int padding);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Icon m_icon;
    int m_extent;
    int m_topPadding = 0;
    ColorPair m_color;
};

// A button that is only a symbol, without chrome of its own, optionally centred in a filled
// circle: a field's clear button, a toast's close button. Its accessible name is its tooltip.
class SymbolButton final : public QAbstractButton {
    Q_OBJECT

public:
    struct Look {
        Icon icon;
        int extent;
        Icons::Weight weight = Icons::Weight::Regular;
        ColorPair color = Theme::muted;
        // The circle behind the symbol, and its diameter; none draws the symbol alone.
        std::optional<ColorPair> circle;
        int diameter = 0;
    };

    SymbolButton(const Look &look, const QString &label, QWidget *parent = nullptr);

    static constexpr qreal pressedOpacity = 0.7;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Look m_look;
};

} // namespace Orvane
