#include "Kit/PlainRowsWhenShort.h"

#include "Kit/Painting.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QPainterPath>
#include <QRegion>

#include <algorithm>

namespace Orvane {

namespace {

// Keeps a view's mask on its rounded outline as it resizes.
class RoundedClip final : public QObject {
public:
    explicit RoundedClip(QWidget *view) : QObject(view) { view->installEventFilter(this); }

    static void install(QWidget *view)
    {
        // Marked on the view: without a meta-object of its own the filter cannot be found
        // among the view's children by type.
        static const char *const marker = "orvaneRoundedClip";
        if (!view->property(marker).toBool()) {
            new RoundedClip(view);
            view->setProperty(marker, true);
        }
        mask(view);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Resize)
            mask(static_cast<QWidget *>(watched));
        return false;
    }

private:
    static void mask(QWidget *view)
    {
        const QPainterPath outline = Painting::continuousRect(view->rect(), PlainRowsWhenShort::cornerRadius);
        view->setMask(QRegion(outline.toFillPolygon().toPolygon()));
    }
};

} // namespace

void PlainRowsWhenShort::apply(QAbstractItemView *view) const
{
    view->setAlternatingRowColors(!isShort);
}

int PlainRowsWhenShort::tableHeight(int rows, int cap, int rowHeight)
{
    return std::min(std::max(rows, 1), cap) * rowHeight + headerAllowance;
}

void PlainRowsWhenShort::fit(QAbstractItemView *view, int rows, int cap, int rowHeight)
{
    view->setFixedHeight(tableHeight(rows, cap, rowHeight));
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    PlainRowsWhenShort{rows < cap}.apply(view);
    RoundedClip::install(view);
}

} // namespace Orvane
