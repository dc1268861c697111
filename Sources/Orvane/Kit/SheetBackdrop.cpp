/*
 * Dims a window while window-modal dialogs are open over it and gives those dialogs an edge and a
 * shadow. An application-wide event filter sees dialogs show and hide: showing leads to
 * Sheets::decorate(), which adds the frame once and registers the sheet with the window's
 * backdrop, and hiding takes the sheet off again. The backdrop is a child of the window that stays
 * there hidden when its last sheet goes, ready for the next one. Frame and backdrop are found
 * again by their object names, so each name must match between creation and lookup.
 */
#include "Kit/SheetBackdrop.h"

#include "Kit/Theme.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QRegion>

namespace Orvane {

namespace {

constexpr const char *frameName = "sheetFrame";
constexpr const char *backdropName = "sheetBackdrop";
constexpr int shadowDepth = 18;

bool isSheet(const QObject *object)
{
    const auto *dialog = qobject_cast<const QDialog *>(object);
    return dialog && dialog->isWindow() && dialog->windowModality() == Qt::WindowModal &&
           dialog->parentWidget() && dialog->parentWidget()->window();
}

// The sheet's edge, drawn over its content and letting every click through.
class SheetFrame final : public QWidget {
public:
    explicit SheetFrame(QWidget *sheet) : QWidget(sheet)
    {
        setObjectName(QString::fromLatin1(frameName));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        Theme::repaintOnChange(this);
        sheet->installEventFilter(this);
        setGeometry(sheet->rect());
        raise();
        // A child added to a widget that is already visible stays hidden until it is shown
        // explicitly.
        show();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Raising again on ChildAdded keeps the edge above widgets the sheet gains later.
        if (watched == parent() && (event->type() == QEvent::Resize || event->type() == QEvent::Show ||
                                    event->type() == QEvent::ChildAdded)) {
            setGeometry(parentWidget()->rect());
            raise();
        }
        return QWidget::eventFilter(watched, event);
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        QColor edge = Theme::shared().color(Theme::secondary);
        edge.setAlphaF(Theme::shared().isDark() ? 0.55 : 0.4);
        painter.setPen(QPen(edge, 1));
        painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    }
};

// Adds and removes the sheets of the application as they show and hide.
class SheetWatcher final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        // The filter sees every event of the application, so the cheap type test comes before the
        // cast in isSheet().
        if ((type == QEvent::Show || type == QEvent::Hide) && isSheet(watched)) {
            auto *sheet = static_cast<QDialog *>(watched);
            if (type == QEvent::Show)
                Sheets::decorate(sheet);
            else if (SheetBackdrop *backdrop = SheetBackdrop::of(sheet->parentWidget()->window()))
                backdrop->removeSheet(sheet);
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

void Sheets::install(QApplication &app)
{
    // A second call does nothing while the watcher lives. The application owns the watcher, and
    // the QPointer turns null when it is deleted, so a later application object can get its own.
    static QPointer<SheetWatcher> watcher;
    if (watcher)
        return;
    watcher = new SheetWatcher(&app);
    app.installEventFilter(watcher);
}

void Sheets::decorate(QDialog *sheet)
{
    if (!isSheet(sheet))
        return;
    // Looks at direct children only: a sheet opened over this one is its child too, and that
    // sheet's frame must not be taken for this one's.
    if (!sheet->findChild<QWidget *>(QString::fromLatin1(frameName), Qt::FindDirectChildrenOnly))
        new SheetFrame(sheet);
    QWidget *window = sheet->parentWidget()->window();
    SheetBackdrop *backdrop = SheetBackdrop::of(window);
    if (!backdrop)
        backdrop = new SheetBackdrop(window);
    backdrop->addSheet(sheet);
}

SheetBackdrop::SheetBackdrop(QWidget *window) : QWidget(window)
{
    setObjectName(QString::fromLatin1(backdropName));
    setAttribute(Qt::WA_NoSystemBackground);
    Theme::repaintOnChange(this);
    window->installEventFilter(this);
    setGeometry(window->rect());
    hide();
}

// Also finds a backdrop that is hidden and has no sheets, which is how decorate() reuses it. A
// null window gives null.
SheetBackdrop *SheetBackdrop::of(QWidget *window)
{
    return window ? window->findChild<SheetBackdrop *>(QString::fromLatin1(backdropName),
                                                       Qt::FindDirectChildrenOnly)
                  : nullptr;
}

void SheetBackdrop::addSheet(QDialog *sheet)
{
    if (!m_sheets.contains(sheet)) {
        m_sheets.append(sheet);
        sheet->installEventFilter(this);
        // By the time destroyed is emitted the dialog part of the object is gone; removeSheet()
        // only compares the pointer and never follows it.
        connect(sheet, &QObject::destroyed, this, [this, sheet] { removeSheet(static_cast<QDialog *>(sheet)); });
    }
    setGeometry(parentWidget()->rect());
    raise();
    show();
    update();
}

void SheetBackdrop::removeSheet(QDialog *sheet)
{
    // Hiding and destruction can both end up here for the same sheet, so one that is no longer
    // listed is ignored.
    if (!m_sheets.removeOne(sheet))
        return;
    if (m_sheets.isEmpty())
        hide();
    update();
}

bool SheetBackdrop::eventFilter(QObject *watched, QEvent *event)
{
    // The backdrop is in no layout and has to follow the window's size itself. A sheet is a window
    // of its own, so moving it repaints nothing here unless update() is called, and its shadow
    // would stay behind.
    if (watched == parent() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    else if (m_sheets.contains(watched) && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        update();
    return QWidget::eventFilter(watched, event);
}

void SheetBackdrop::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = Theme::shared().isDark();
    QColor dim = Theme::shared().color(Theme::black);
    dim.setAlphaF(dark ? 0.5 : 0.28);
    painter.fillRect(rect(), dim);
    // A soft shadow under each sheet, where it stands over the window.
    for (const QDialog *sheet : std::as_const(m_sheets)) {
        if (!sheet->isVisible())
            continue;
        const QRect area(mapFromGlobal(sheet->mapToGlobal(QPoint(0, 0))), sheet->size());
        // Only around the sheet: under it nothing shows, and a grab of the window alone
        // should not read as a dark box.
        painter.setClipRegion(QRegion(rect()).subtracted(QRegion(area)));
        // Nine translucent layers, from 18 out down to 2, overlap and so darken towards the sheet.
        // In the light theme the outermost has alpha 0.01 and the innermost about 0.041. Each
        // reaches half its step above the sheet and one and a half below, 9 and 27 for the
        // largest, so the shadow falls downwards.
        for (int step = shadowDepth; step > 0; step -= 2) {
            QColor shade = Theme::shared().color(Theme::black);
            shade.setAlphaF((dark ? 0.05 : 0.035) * (1.0 - double(step) / shadowDepth) + 0.01);
            QPainterPath path;
            path.addRoundedRect(QRectF(area.adjusted(-step, -step / 2, step, step + step / 2)), step, step);
            painter.fillPath(path, shade);
        }
        painter.setClipping(false);
    }
}

} // namespace Orvane
