/*
 * Shows a popup panel with rounded corners and reports outside presses and hiding to its owner
 * through callbacks. Whether the desktop blends see-through windows is asked once, in the
 * constructor, and settles for the panel's life which of two ways is used: a separate shadow
 * window, or a mask that cuts the corners. The show, hide, move and resize handlers keep that
 * shadow window or mask in step with the panel.
 */
#include "Kit/KeyPanel.h"

#include "Kit/Painting.h"
#include "Kit/Theme.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <cstdlib>

#ifdef ORVANE_HAS_XCB
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>
#endif

namespace Orvane {

// Draws the panel's shadow, around where the panel sits.
class KeyPanel::Shadow final : public QWidget {
public:
    // A top-level window of its own, since a child would be clipped to the panel. It takes neither
    // input nor focus, so its margin never catches a click.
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
        // Takes back the margin that placeShadow() added, which leaves the panel's own outline in
        // this window's coordinates.
        const QRectF outline = QRectF(rect()).adjusted(margin, margin, -margin, -margin);
        Painting::shadow(painter, outline, m_panel->m_cornerRadius,
                         Painting::faded(Theme::shared().color(Theme::black), KeyPanel::shadowOpacity),
                         KeyPanel::shadowRadius, QPointF(0, KeyPanel::shadowOffset));
    }

private:
    QPointer<KeyPanel> m_panel;
};

namespace {

#ifdef ORVANE_HAS_XCB
// An X server blends see-through windows only while a compositing manager owns the screen's
// "_NET_WM_CM_S<n>" selection.
bool x11Compositing()
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    // Without an X11 connection there is nothing to ask, and windows are taken to blend.
    if (!connection)
        return true;
    const QByteArray name = QByteArrayLiteral("_NET_WM_CM_S0");
    // The 1 asks only for an existing atom. If the server doesn't know the name, no compositing
    // manager has claimed it, and the answer is XCB_ATOM_NONE.
    xcb_intern_atom_reply_t *atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, uint16_t(name.size()), name.constData()), nullptr);
    if (!atom)
        return false;
    const xcb_atom_t selection = atom->atom;
    std::free(atom);
    if (selection == XCB_ATOM_NONE)
        return false;
    xcb_get_selection_owner_reply_t *owner =
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr);
    // Read before the reply is freed; xcb leaves freeing its replies to the caller, and free()
    // accepts null.
    const bool owned = owner && owner->owner != XCB_WINDOW_NONE;
    std::free(owner);
    return owned;
}
#endif

bool platformTranslucency()
{
#ifdef ORVANE_HAS_XCB
    // Checked at run time, because a build with xcb support can also run on another platform such
    // as Wayland.
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        return x11Compositing();
#endif
    return true;
}

KeyPanel::TranslucencyCheck &translucencyCheck()
{
    static KeyPanel::TranslucencyCheck check;
    return check;
}

} // namespace

bool KeyPanel::translucentWindows()
{
    return translucencyCheck() ? translucencyCheck()() : platformTranslucency();
}

// Panels already built keep the answer they got in their constructor. An empty check brings back
// the platform's own answer.
void KeyPanel::setTranslucencyCheck(TranslucencyCheck check)
{
    translucencyCheck() = std::move(check);
}

KeyPanel::KeyPanel(QWidget *window)
    : QWidget(window, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint),
      m_seeThrough(translucentWindows())
{
    // The list draws its own rounded surface; without see-through windows the mask rounds it.
    if (m_seeThrough)
        setAttribute(Qt::WA_TranslucentBackground);
    // The owner decides what an outside press does next; Qt's own replay stays off.
    setAttribute(Qt::WA_NoMouseReplay);
    setFocusPolicy(Qt::NoFocus);
}

KeyPanel::~KeyPanel()
{
    // The shadow has no parent widget that would delete it.
    delete m_shadow;
}

int KeyPanel::shadowMargin()
{
    // Used on all four sides although the offset points down only, so one number serves both
    // placing and painting. A radius of 20 with an offset of 6 would give 36.
    return int(std::ceil(shadowRadius * 1.5 + shadowOffset));
}

void KeyPanel::setCornerRadius(qreal radius)
{
    m_cornerRadius = radius;
    if (m_shadow)
        m_shadow->update();
    cutCorners();
}

void KeyPanel::cutCorners()
{
    if (m_seeThrough || width() <= 0 || height() <= 0)
        return;
    QPainterPath outline;
    outline.addRoundedRect(QRectF(rect()), m_cornerRadius, m_cornerRadius);
    // A mask has whole pixels and no soft edge, hence the rounding to an integer polygon.
    setMask(QRegion(outline.toFillPolygon().toPolygon()));
}

void KeyPanel::placeShadow()
{
    // Move and resize events can arrive before the first show, when there is no shadow yet.
    if (!m_shadow)
        return;
    const int margin = shadowMargin();
    m_shadow->setGeometry(geometry().adjusted(-margin, -margin, margin, margin));
}

void KeyPanel::mousePressEvent(QMouseEvent *event)
{
    // An open popup also receives presses made outside it, with positions beyond its rectangle.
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
    if (m_seeThrough) {
        if (!m_shadow)
            m_shadow = new Shadow(this);
        // Placed before it is shown, so the shadow doesn't appear first at an old position.
        placeShadow();
        m_shadow->show();
        // Showing a window raises it, and the panel was raised before this event: raise the
        // panel again, or its shadow covers it wherever the desktop stacks windows as raised.
        raise();
    }
    QWidget::showEvent(event);
}

void KeyPanel::hideEvent(QHideEvent *event)
{
    if (m_shadow)
        m_shadow->hide();
    QWidget::hideEvent(event);
    // Called last, once the shadow is hidden and the base class has handled the event.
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
    // The mask is in the panel's own coordinates: a resize needs a new one, a move doesn't.
    cutCorners();
}

} // namespace Orvane
