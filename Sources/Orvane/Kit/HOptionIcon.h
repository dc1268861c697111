#pragma once

#include "Kit/HOption.h"

#include <QWidget>

#include <optional>

namespace Orvane {

// The small icon of an option, in a menu row (16) and on a closed dropdown: a symbol in the
// secondary colour, a short text such as a flag, or an app's artwork.
class HOptionIcon final : public QWidget {
    Q_OBJECT

public:
    HOptionIcon(const HOption::Icon &icon, int size, QWidget *parent = nullptr);

    const HOption::Icon &icon() const { return m_icon; }
    int nominalSize() const { return m_size; }
    // The drawing's own extent: the symbol's square, the text's font size, the app icon's edge.
    int drawnExtent() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QFont textFont() const;

    HOption::Icon m_icon;
    int m_size;
};

} // namespace Orvane
