#pragma once

#include <QApplication>
#include <QImage>
#include <QString>
#include <QWidget>

namespace Orvane::Testing {

// The process's one QApplication: the widget programs' main makes it first (offscreen).
QApplication &testApplication();

// Where the pictures of the screens go, for a person to look at and for comparing a change's
// screens with the ones before it: <test binary dir>/shots.
QString shotsFolder();

// Shows the widget at the given size, lets it lay out, grabs it and keeps the picture as
// <shots folder>/<name>.png.
QImage renderToPNG(QWidget &widget, const QString &name, QSize size = QSize(1200, 800));

// The kit's look over a light desktop, installed once per program.
void installLightLook();

// Over the kit's light look, lays the widget out at `width`, its height from its content, and
// keeps its picture as renderToPNG does.
QImage shoot(QWidget &widget, const QString &name, int width = 720);

} // namespace Orvane::Testing
