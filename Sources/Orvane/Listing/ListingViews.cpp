/*
 * Gives the listing views a one-pixel separator line and a lookup from a field's key to its
 * readable label.
 */
#include "Listing/ListingViews.h"

#include "Kit/Theme.h"
#include "Rules/BulkEdit.h"

#include <QFrame>
#include <QWidget>

namespace Orvane {

namespace ListingViews {

QFrame *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFixedHeight(1);
    // A frame without a frame style paints nothing of its own; the line shows only because its
    // background is filled from the palette's Window colour set below.
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, Theme::shared().color(Theme::border));
    line->setPalette(palette);
    return line;
}

QString fieldLabel(const QString &key)
{
    const std::optional<BulkEdit::Field> field = BulkEdit::field(key);
    return field ? field->label : key;
}

} // namespace ListingViews

} // namespace Orvane
