#pragma once

#include <memory>

class QApplication;

namespace Orvane {

class SystemAppearanceSource;
class UserDefaults;

// Gives the application the kit's look at start-up: the Fusion style, borderless scroll areas
// without scroll bars, the kit's fonts, and the
// shared theme following the stored "appearance" preference in `defaults` and the desktop's
// appearance from `system` (the desktop portal when none is given), with the application
// palette replaced on every change so that stock dialogs follow too.
void installApplicationLook(QApplication &app, std::shared_ptr<UserDefaults> defaults,
                            SystemAppearanceSource *system = nullptr);

} // namespace Orvane
