#pragma once

class QApplication;

namespace Orvane::Scrollbars {

// Makes every scroll area of the application borderless and without scroll bars, including
// those made later (stock dialogs, lists, sheets); wheel, touchpad and keyboard scrolling are
// unchanged. Installing it again does nothing.
void install(QApplication &app);

} // namespace Orvane::Scrollbars
