#pragma once

#include <QSize>
#include <QString>

#include <optional>

class QWidget;

namespace Orvane {
class AppState;
}

namespace Orvane::Testing {

// The room the main window gives a screen when its frame is `windowSize`: the detail column
// under its toolbar, measured on a window opened offscreen on `root` (whose defaults get the
// first-run flow marked done).
QSize shellContentSize(AppState &root, QSize windowSize);

// Why `widget` cannot be seen whole inside `top`, or nothing when it can: it is shown, and once
// each scroll area around it has scrolled to it, its rectangle lies inside every widget between
// it and `top`, without any scroll area scrolled sideways (the pages do not scroll sideways).
std::optional<QString> whyNotReachable(QWidget &widget, QWidget &top);

} // namespace Orvane::Testing
