#pragma once

#include <Qt>

class QAbstractScrollArea;
class QApplication;

namespace Orvane::Scrollbars {

// Makes every scroll area of the application borderless and without scroll bars, including
// those made later (stock dialogs, lists, sheets); wheel, touchpad and keyboard scrolling are
// unchanged. A scroll area that holds a page (not a list or a text) is no Tab stop. Installing
// it again does nothing.
void install(QApplication &app);

// Gives `area` a slim scroll bar along each of `orientations`, shown only while its content
// runs past that edge: where the window can't hold everything, a sign that more lies there.
void showWhenNeeded(QAbstractScrollArea &area, Qt::Orientations orientations);

} // namespace Orvane::Scrollbars
