#include "Kit/KeyPanel.h"

#include "Kit/Painting.h"
#include "Kit/Theme.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace Orvane {

// Draws the panel's shadow, around where the panel sits.
class KeyPanel::Shadow final : public QWidget {
public:
    explicit Shadow(KeyPanel *panel)
        : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowTransparentForInput
                               | Qt::NoDropShadowWindowHint | Qt::WindowDoesNotAcceptFocus),
          m_panel(panel)
    {
        setAttribute(Qt::WA_TranslucentBackground);
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        Theme::repaintOnChange(this);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!m_panel)
            return;
        QPainter painter(this);
        const int margin = KeyPanel::shadowMargin();
        const QRectF outline = QRectF(rect()).adjusted(margin, margin, -margin, -margin);
        Painting::shadow(painter, outline, m_panel->m_cornerRadius,
                         Painting::faded(Theme::shared().color(Theme::black), KeyPanel::shadowOpacity),
                         KeyPanel::shadowRadius, QPointF(0, KeyPanel::shadowOffset));
    }

private:
    QPointer<KeyPanel> m_panel;
};

KeyPanel::KeyPanel(QWidget *window)
    : QWidget(window, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint)
{
    // The list draws its own rounded surface.
    setAttribute(Qt::WA_TranslucentBackground);
    // The owner decides what an outside press does next; Qt's own replay stays off.
    setAttribute(Qt::WA_NoMouseReplay);
    setFocusPolicy(Qt::NoFocus);
}

KeyPanel::~KeyPanel()
{
    delete m_shadow;
}

int KeyPanel::shadowMargin()
{
    return int(std::ceil(shadowRadius * 1.5 + shadowOffset));
}

void KeyPanel::setCornerRadius(qreal radius)
{
    m_cornerRadius = radius;
    if (m_shadow)
        m_shadow->update();
}

void KeyPanel::placeShadow()
{
    if (!m_shadow)
        return;
    const int margin = shadowMargin();
    m_shadow->setGeometry(geometry().adjusted(-margin, -margin, margin, margin));
}

void KeyPanel::mousePressEvent(QMouseEvent *event)
{
    if (rect().contains(event->position().toPoint())) {
        event->accept();
        return;
    }
    event->accept();
    if (onOutsidePress)
        onOutsidePress(event);
}

void KeyPanel::showEvent(QShowEvent *event)
{
    if (!m_shadow)
        m_shadow = new Shadow(this);
    placeShadow();
    // Shown before the panel maps, so it stays beneath it.
    m_shadow->show();
    QWidget::showEvent(event);
}

void KeyPanel::hideEvent(QHideEvent *event)
{
    if (m_shadow)
        m_shadow->hide();
    QWidget::hideEvent(event);
    if (onHidden)
        onHidden();
}

void KeyPanel::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    placeShadow();
}

void KeyPanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeShadow();
}

} // namespace Orvane
