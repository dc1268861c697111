#include "Kit/Scrollbars.h"

#include "Kit/Theme.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOptionSlider>

namespace Orvane::Scrollbars {

namespace {

// The orientations whose scroll bars an area keeps, set by showWhenNeeded.
constexpr const char *keptProperty = "orvaneKeptScrollBars";

Qt::Orientations kept(const QAbstractScrollArea &area)
{
    return Qt::Orientations(area.property(keptProperty).toInt());
}

void applyPolicies(QAbstractScrollArea &area)
{
    const Qt::Orientations keep = kept(area);
    area.setHorizontalScrollBarPolicy(keep & Qt::Horizontal ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    area.setVerticalScrollBarPolicy(keep & Qt::Vertical ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}

// Adjusts each scroll area as it is polished, which happens before it is first shown.
class Adjuster final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Polish) {
            if (auto *area = qobject_cast<QAbstractScrollArea *>(watched)) {
                applyPolicies(*area);
                area->setFrameShape(QFrame::NoFrame);
                // A scrolling page or panel is no Tab stop: it has nothing to show the focus
                // with. A click still gives it the arrow keys.
                if (qobject_cast<QScrollArea *>(area) && area->focusPolicy() == Qt::StrongFocus)
                    area->setFocusPolicy(Qt::ClickFocus);
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

// A thin rounded thumb on a clear track, without arrows: it says where the view is and that
// there is more, and drags like any scroll bar.
class SlimBar final : public QScrollBar {
public:
    static constexpr int thickness = 8;

    explicit SlimBar(Qt::Orientation orientation) : QScrollBar(orientation)
    {
        Theme::repaintOnChange(this);
        setAttribute(Qt::WA_Hover);
    }

    QSize sizeHint() const override
    {
        const QSize base = QScrollBar::sizeHint();
        return orientation() == Qt::Horizontal ? QSize(base.width(), thickness) : QSize(thickness, base.height());
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QStyleOptionSlider option;
        initStyleOption(&option);
        const QRect groove = style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarGroove, this);
        const QRect handle = style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this);
        // The thumb spans the whole bar's length in proportion, not the groove between arrows.
        const bool horizontal = orientation() == Qt::Horizontal;
        const qreal span = horizontal ? groove.width() : groove.height();
        const qreal length = horizontal ? width() : height();
        const qreal scale = span > 0 ? length / span : 1.0;
        const qreal start = ((horizontal ? handle.left() - groove.left() : handle.top() - groove.top())) * scale;
        const qreal extent = (horizontal ? handle.width() : handle.height()) * scale;
        const qreal inset = 2;
        const QRectF thumb = horizontal ? QRectF(start, inset, extent, height() - 2 * inset)
                                        : QRectF(inset, start, width() - 2 * inset, extent);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool active = underMouse() || isSliderDown();
        painter.setPen(Qt::NoPen);
        painter.setBrush(Theme::shared().color(Tint{Theme::muted, active ? 0.75 : 0.45}));
        const qreal radius = (horizontal ? thumb.height() : thumb.width()) / 2;
        painter.drawRoundedRect(thumb, radius, radius);
    }
};

} // namespace

void install(QApplication &app)
{
    static Adjuster *adjuster = nullptr;
    if (adjuster)
        return;
    adjuster = new Adjuster(&app);
    app.installEventFilter(adjuster);
}

void showWhenNeeded(QAbstractScrollArea &area, Qt::Orientations orientations)
{
    area.setProperty(keptProperty, int(kept(area) | orientations));
    if (orientations & Qt::Horizontal)
        area.setHorizontalScrollBar(new SlimBar(Qt::Horizontal));
    if (orientations & Qt::Vertical)
        area.setVerticalScrollBar(new SlimBar(Qt::Vertical));
    applyPolicies(area);
}

} // namespace Orvane::Scrollbars
