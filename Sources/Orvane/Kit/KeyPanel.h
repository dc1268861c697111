#pragma once

#include <QWidget>

#include <functional>

namespace Orvane {

// The frameless window of a pop-up menu (our own, never the desktop's menu). It holds the
// keyboard and pointer while shown, and reports outside presses and its hiding to its owner.
class KeyPanel final : public QWidget {
    Q_OBJECT

public:
    explicit KeyPanel(QWidget *window);

    // A press outside the panel, in global coordinates.
    std::function<void(QMouseEvent *event)> onOutsidePress;
    std::function<void()> onHidden;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void hideEvent(QHideEvent *event) override;
};

} // namespace Orvane
