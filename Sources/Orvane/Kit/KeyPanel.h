#pragma once

#include <QWidget>

#include <functional>

namespace Orvane {

// The frameless window of a pop-up menu: a window of our own, never the desktop's menu, that
// takes the keyboard and the pointer while it shows, so its owner sees every key and every
// click outside it. It reports an outside click (and does nothing else with it) and its own
// hiding, which the desktop may also cause.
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
