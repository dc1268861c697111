#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

namespace Orvane {

// The frameless window of a pop-up menu (our own, never the desktop's menu). It holds the
// keyboard and pointer while shown, and reports outside presses and its hiding to its owner.
// A soft shadow falls around it, drawn by a window of its own behind the panel that takes no
// input, so the panel's geometry stays that of the menu. Where the desktop draws no see-through
// windows (an X server without a compositor) there is no shadow and the panel is opaque, its
// corners cut by a mask: see-through pixels would show black there.
class KeyPanel final : public QWidget {
    Q_OBJECT

public:
    static constexpr qreal shadowOpacity = 0.14;
    static constexpr qreal shadowRadius = 14;
    static constexpr qreal shadowOffset = 4;

    explicit KeyPanel(QWidget *window);
    ~KeyPanel() override;

    // The rounded outline the content draws, which the shadow follows.
    void setCornerRadius(qreal radius);
    // The window that draws the shadow (none before the panel is first shown).
    QWidget *shadow() const { return m_shadow; }
    // How far the shadow reaches past each edge of the panel.
    static int shadowMargin();
    // Whether the desktop blends see-through windows over what lies below them; asked when a
    // panel is made. Tests replace the question.
    using TranslucencyCheck = std::function<bool()>;
    static bool translucentWindows();
    static void setTranslucencyCheck(TranslucencyCheck check);
    bool seeThrough() const { return m_seeThrough; }

    // A press outside the panel, in global coordinates.
    std::function<void(QMouseEvent *event)> onOutsidePress;
    std::function<void()> onHidden;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    class Shadow;
    void placeShadow();
    void cutCorners();

    qreal m_cornerRadius = 12;
    bool m_seeThrough = true;
    QPointer<QWidget> m_shadow;
};

} // namespace Orvane
