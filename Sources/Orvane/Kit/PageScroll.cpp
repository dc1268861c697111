#include "Kit/PageScroll.h"

#include "Kit/Theme.h"

#include <QPainter>
#include <QVBoxLayout>

namespace Orvane {

namespace {

class Background final : public QWidget {
public:
    explicit Background(QWidget *parent = nullptr) : QWidget(parent) { Theme::repaintOnChange(this); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).fillRect(rect(), Theme::shared().color(Theme::background));
    }
};

} // namespace

PageScroll::PageScroll(int spacing, Backdrop backdrop, QWidget *parent) : QScrollArea(parent)
{
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    // The page itself is no Tab stop (it has nothing to show the focus with); a click still
    // gives it the arrow keys for scrolling.
    setFocusPolicy(Qt::ClickFocus);
    // No scroll view shows a scroll bar; the look's scroll-bar adjuster turns them off as well,
    // but only at the first polish, which may come before this constructor ends.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    if (backdrop == Backdrop::Own) {
        m_body = new Background;
    } else {
        m_body = new QWidget(this);
    }
    m_column = new QVBoxLayout(m_body);
    // Clear of where the scroll indicator would be, as the page was always laid out.
    m_column->setContentsMargins(0, 0, backdrop == Backdrop::Own ? Theme::metrics().spacing.m : 0, 0);
    m_column->setSpacing(spacing);
    setWidget(m_body);
    if (backdrop == Backdrop::Page) {
        viewport()->setAutoFillBackground(false);
        m_body->setAutoFillBackground(false);
    }
}

} // namespace Orvane
