#pragma once

#include "Kit/Icons.h"
#include "Kit/Theme.h"

#include <QWidget>

namespace Orvane {

// A symbol centred on a faint rounded square of its own colour: the badge of a metric tile,
// the leading mark of an inline note or a suggestion row.
class SymbolTile final : public QWidget {
    Q_OBJECT

public:
    struct Look {
        int edge;
        qreal radius;
        int extent;
        Icons::Weight weight;
        // The square's fill is the tint at this opacity.
        qreal fillOpacity;
    };

    SymbolTile(Icon icon, ColorPair tint, Look look, QWidget *parent = nullptr);

    Icon icon() const { return m_icon; }
    ColorPair tint() const { return m_tint; }
    const Look &look() const { return m_look; }
    void setIcon(Icon icon);
    void setTint(ColorPair tint);

    QSize sizeHint() const override { return QSize(m_look.edge, m_look.edge); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Icon m_icon;
    ColorPair m_tint;
    Look m_look;
};

} // namespace Orvane
