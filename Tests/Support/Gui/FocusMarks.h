#pragma once

#include <QString>

#include <vector>

class QWidget;

namespace Orvane::Testing {

// One stop of the keyboard's Tab order and whether a person can see it has the focus.
struct FocusStop {
    QString name;
    bool marked = false;
};

// Presses Tab `stops` times in `window` (shown, reduced motion on) from where its focus is, and
// for each widget that takes the focus compares the window's picture around it while it has
// the focus with the picture once the focus is taken away: a stop that looks the same both
// ways shows no focus mark.
std::vector<FocusStop> tabThrough(QWidget &window, int stops);

// The stops without a mark, one line each, for a test's message.
QString unmarked(const std::vector<FocusStop> &stops);

} // namespace Orvane::Testing
