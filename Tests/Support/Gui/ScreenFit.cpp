/*
 * Measures the room the main window leaves a screen and checks whether a widget can be seen whole.
 * shellContentSize() opens a window on the given state, runs its layout and reads the detail
 * widget's size; whyNotReachable() scrolls the widget into view, then climbs its parents and words
 * the first obstacle it meets.
 */
#include "Support/Gui/ScreenFit.h"

#include "Shell/AppWindowContent.h"
#include "Shell/MainWindow.h"
#include "Shell/RootView.h"
#include "State/AppState.h"
#include "Storage/UserDefaults.h"

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

namespace Orvane::Testing {

namespace {

QRect rectIn(const QWidget &widget, const QWidget &top)
{
    return QRect(widget.mapTo(&top, QPoint(0, 0)), widget.size());
}

QString described(const QWidget &widget)
{
    QString name = widget.objectName().isEmpty() ? QString::fromLatin1(widget.metaObject()->className())
                                                 : widget.objectName();
    if (const QVariant text = widget.property("text"); text.isValid() && !text.toString().isEmpty())
        name += QStringLiteral(" \"") + text.toString() + u'"';
    return name;
}

QString shown(const QRect &rect)
{
    return QStringLiteral("(%1,%2 %3x%4)").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
}

} // namespace

QSize shellContentSize(AppState &root, QSize windowSize)
{
    const std::shared_ptr<UserDefaults> defaults = root.defaults();
    defaults->set(AppWindowContent::tourCompleteKey, JSONValue(true));
    MainWindow window(root, defaults, {});
    window.resize(windowSize);
    window.show();
    // An invalid size (-1x-1) tells the caller that the window was not exposed in time; a missing
    // detail widget gives the same.
    if (!QTest::qWaitForWindowExposed(&window))
        return {};
    // One layout pass can post a request for the level above, so a change needs several rounds to
    // climb the tree.
    for (int round = 0; round < 4; ++round) {
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }
    RootView *view = window.content()->rootView();
    const QSize size = view && view->detailWidget() ? view->detailWidget()->size() : QSize();
    // Closing comes before the key is removed, so a frame written on closing goes too.
    window.close();
    // The frame it wrote is no business of the screen under test.
    defaults->remove(MainWindow::geometryKey);
    return size;
}

std::optional<QString> whyNotReachable(QWidget &widget, QWidget &top)
{
    if (!widget.isVisibleTo(&top))
        return described(widget) + QStringLiteral(" is not shown");
    for (QWidget *around = widget.parentWidget(); around && around != &top; around = around->parentWidget()) {
        if (auto *scroll = qobject_cast<QScrollArea *>(around))
            scroll->ensureWidgetVisible(&widget, 0, 0);
    }
    QApplication::processEvents();
    // Taken only now, because the scrolling above moves the widget within `top`.
    const QRect rect = rectIn(widget, top);
    for (QWidget *around = widget.parentWidget(); around; around = around->parentWidget()) {
        // Bringing the widget into view may have scrolled sideways, after which its rectangle
        // would fit, so this is tested before the rectangles.
        if (auto *scroll = qobject_cast<QAbstractScrollArea *>(around); scroll && scroll->horizontalScrollBar()->value() != 0)
            return described(widget) + QStringLiteral(" needs ") + described(*scroll) +
                   QStringLiteral(" scrolled sideways by ") + QString::number(scroll->horizontalScrollBar()->value());
        const QRect room = rectIn(*around, top);
        // A 200x30 widget at (700,10) ends at 900 and is cut by an 800 wide parent at (0,0).
        if (!room.contains(rect))
            return described(widget) + u' ' + shown(rect) + QStringLiteral(" is cut by ") + described(*around) +
                   u' ' + shown(room);
        if (around == &top)
            break;
    }
    return std::nullopt;
}

} // namespace Orvane::Testing
