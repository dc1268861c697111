/*
 * Overrides a view's selection colours in its palette, once at the call and again whenever the
 * theme changes.
 */
#include "Kit/SelectionLook.h"

#include "Kit/Theme.h"

#include <QAbstractItemView>

namespace Orvane {

namespace {

void apply(QAbstractItemView *view)
{
    const Theme &theme = Theme::shared();
    QPalette palette = view->palette();
    // Covers the inactive group too, so the selection looks the same when the window loses focus.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Highlight, theme.color(Theme::accentSubtle));
        palette.setColor(group, QPalette::HighlightedText, theme.color(Theme::foreground));
    }
    view->setPalette(palette);
}

} // namespace

void useSoftSelection(QAbstractItemView *view)
{
    if (!view)
        return;
    apply(view);
    // With the view as context, the connection ends when it is destroyed, so the captured pointer
    // cannot dangle.
    QObject::connect(&Theme::shared(), &Theme::changed, view, [view] { apply(view); });
}

} // namespace Orvane
