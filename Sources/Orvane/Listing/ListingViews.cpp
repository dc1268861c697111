#include "Listing/ListingViews.h"

#include "Kit/LayoutEmptying.h"
#include "Kit/Theme.h"

#include <QFrame>
#include <QLayout>
#include <QWidget>

namespace Orvane {

namespace ListingViews {

void clear(QWidget *body)
{
    // A nested layout is its own item; its widgets are the body's children, below.
    emptyLayout(body->layout());
    for (QWidget *child : body->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        child->hide();
        child->deleteLater();
    }
}

QFrame *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, Theme::shared().color(Theme::border));
    line->setPalette(palette);
    return line;
}

} // namespace ListingViews

} // namespace Orvane
