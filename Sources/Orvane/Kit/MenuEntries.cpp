/*
 * Adds entries with drawn icons to a QMenu; the destructive kind takes the same path and is then
 * tagged with a dynamic property that isDestructive reads back.
 */
#include "Kit/MenuEntries.h"

#include "Kit/Icons.h"

#include <QAction>
#include <QIcon>
#include <QMenu>
#include <QStyle>

namespace Orvane {

namespace {

constexpr const char *destructiveProperty = "orvaneDestructive";

} // namespace

QAction *addSymbolAction(QMenu &menu, Icon symbol, const QString &title, ColorPair tint)
{
    const int extent = menu.style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, &menu);
    // The pixmap is drawn once in the colour of this moment, so an entry already added keeps it
    // when the theme changes.
    const QPixmap drawn = Icons::pixmap(symbol, extent, Theme::shared().color(tint), Icons::Weight::Regular,
                                        menu.devicePixelRatioF());
    return menu.addAction(QIcon(drawn), title);
}

QAction *addDestructiveAction(QMenu &menu, const QString &title)
{
    QAction *action = addSymbolAction(menu, Icon::Trash, title, Theme::danger);
    action->setProperty(destructiveProperty, true);
    return action;
}

bool isDestructive(const QAction &action)
{
    return action.property(destructiveProperty).toBool();
}

} // namespace Orvane
