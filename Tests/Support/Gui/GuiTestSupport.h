#pragma once

#include <QApplication>
#include <QImage>
#include <QString>
#include <QWidget>

namespace Orvane::Testing {

// The process's one QApplication: the widget programs' main makes it first (offscreen).
QApplication &testApplication();

// Shows the widget at the given size, lets it lay out, grabs it and keeps the picture as
// <test binary dir>/screens/<name>.png for a person to look at.
QImage renderToPNG(QWidget &widget, const QString &name, QSize size = QSize(1200, 800));

} // namespace Orvane::Testing
