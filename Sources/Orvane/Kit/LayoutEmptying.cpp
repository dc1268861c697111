/*
 * Takes items off the front until takeAt returns null, so no index has to be kept.
 */
#include "Kit/LayoutEmptying.h"

#include <QLayout>
#include <QWidget>

namespace Orvane {

void emptyLayout(QLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        delete item;
    }
}

} // namespace Orvane
