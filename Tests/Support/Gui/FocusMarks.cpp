/*
 * Walks the Tab order with simulated key presses and judges each stop by its pixels: the area
 * around the focused widget is grabbed with the focus there and again with it cleared, and any
 * difference counts as a mark. The focus is put back before the next press, so the walk goes on
 * from that stop.
 */
#include "Support/Gui/FocusMarks.h"

#include "Support/Gui/ManualTime.h"

#include <QApplication>
#include <QImage>
#include <QPointer>
#include <QTest>
#include <QWidget>

namespace Orvane::Testing {

namespace {

// The window's picture of the widget with a few pixels around it, where a ring is drawn.
QImage around(QWidget &window, QWidget &widget)
{
    // Four pixels more on each side: a 100x30 widget at (10,10) gives (6,6 108x38), less whatever
    // falls outside the window.
    const QRect rect = QRect(widget.mapTo(&window, QPoint(0, 0)), widget.size()).adjusted(-4, -4, 4, 4);
    return window.grab(rect.intersected(window.rect())).toImage();
}

QString describe(const QWidget &widget)
{
    QString name = QString::fromLatin1(widget.metaObject()->className());
    if (!widget.objectName().isEmpty())
        name += u' ' + widget.objectName();
    if (!widget.accessibleName().isEmpty())
        name += QStringLiteral(" \"") + widget.accessibleName() + u'"';
    else if (const QVariant text = widget.property("text"); text.isValid() && !text.toString().isEmpty())
        name += QStringLiteral(" \"") + text.toString() + u'"';
    return name;
}

} // namespace

std::vector<FocusStop> tabThrough(QWidget &window, int stops)
{
    std::vector<FocusStop> seen;
    for (int stop = 0; stop < stops; ++stop) {
        QWidget *focused = QApplication::focusWidget();
        QTest::keyClick(focused && focused->window() == window.window() ? focused : &window, Qt::Key_Tab);
        settle();
        QWidget *now = QApplication::focusWidget();
        // Without a focused widget there is nothing to compare, so the result can hold fewer than
        // `stops` entries.
        if (!now)
            break;
        const QImage withFocus = around(window, *now);
        // The same place with the focus nowhere, then back where the Tab put it.
        now->clearFocus();
        settle();
        const QImage without = around(window, *now);
        now->setFocus(Qt::TabFocusReason);
        settle();
        seen.push_back({describe(*now), withFocus != without});
    }
    return seen;
}

QString unmarked(const std::vector<FocusStop> &stops)
{
    QString lines;
    for (std::size_t index = 0; index < stops.size(); ++index) {
        if (!stops[index].marked)
            lines += QStringLiteral("stop %1: %2\n").arg(index).arg(stops[index].name);
    }
    return lines;
}

} // namespace Orvane::Testing
