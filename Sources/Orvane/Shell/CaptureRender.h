#pragma once

#include "Kit/Theme.h"
#include "Support/JSONValue.h"
#include "Support/OrvaneError.h"

#include <QImage>
#include <QProcessEnvironment>
#include <QString>

#include <functional>
#include <vector>

class QWidget;

namespace Orvane {

class AppState;

// The drawing half of the developer capture modes: each mode builds a view per appearance,
// renders it one of three ways and writes the PNG. Failures are thrown as OrvaneError with the
// text that follows the mode's prefix on standard error.
namespace CaptureRender {

struct CaptureAppearance {
    QString label;
    Appearance appearance;
};

// Light first, then dark; the label is part of every file name.
const std::vector<CaptureAppearance> &appearances();
// Forces the whole application's look, so views built afterwards draw in it.
void apply(const CaptureAppearance &appearance);

// A fixture read whole and parsed; a relative path is taken from the working directory.
JSONValue readFixture(const QString &path);
// The folder that holds a fixture file: where its mode writes.
QString folderOf(const QString &fixturePath);

// A vertical page laid on the theme's background: 24 points of padding and `spacing` between
// the parts, `width` wide, its height from the content. Takes ownership of the parts.
QWidget *page(std::vector<QWidget *> parts, int width, int spacing = 18);
// Makes the state's chat store, as the screens that open a chat need it, and waits for the AI
// tools' lookup it starts: the views show its answer, and nothing is still under way when the
// run ends (even a run that draws nothing).
void startChat(AppState &state);
// The widget filled with the page background, as every capture lays its view.
QWidget *onBackground(QWidget *widget);

// The view shown frameless offscreen, given `waitMs` of its own event loop to settle, then
// grabbed at its laid-out size.
QImage snapshot(QWidget &view, int waitMs);
// The view drawn into an image at twice its size, never shown and with no time to settle.
QImage image(QWidget &view);
// The view in a titled window of exactly `size`, settled for `waitMs` and grabbed whole.
QImage window(QWidget &view, const QString &title, QSize size, int waitMs);

// Replaces any file of the same name. An empty image or a failed encoding is "render".
void writePNG(const QImage &image, const QString &path);

// One mode: its variable and failure prefix, and what it does with the variable's value.
struct Mode {
    QString variable;
    QString prefix;
    std::function<void(const QString &value)> run;
};

// Runs the mode when its variable is present (whatever its value): true then, also after a
// failure, which goes to standard error as one line.
bool runIfRequested(const Mode &mode, const QProcessEnvironment &environment);

} // namespace CaptureRender

} // namespace Orvane
