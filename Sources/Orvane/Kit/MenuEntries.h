#pragma once

#include "Kit/IconNames.h"
#include "Kit/Theme.h"

#include <QString>

class QAction;
class QMenu;

namespace Orvane {

// A menu entry with a symbol before its title, drawn from the icon table in `tint`.
QAction *addSymbolAction(QMenu &menu, Icon symbol, const QString &title, ColorPair tint = Theme::secondary);
// A menu entry that removes something: the trash symbol in the danger colour, so it reads apart
// from the ordinary entries around it, and marked so tests and tools can tell.
QAction *addDestructiveAction(QMenu &menu, const QString &title);
bool isDestructive(const QAction &action);

} // namespace Orvane
