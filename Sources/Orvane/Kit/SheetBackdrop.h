#pragma once

#include <QWidget>

class QApplication;
class QDialog;

namespace Orvane {

// While a window-modal sheet is up, its window is dimmed behind it and the sheet has an edge
// and a soft shadow, so it never reads as part of the window in either appearance (a white
// sheet over a white page, a dark one over a dark page).
namespace Sheets {

// Watches every dialog of the application: a window-modal one with a parent gets its
// backdrop and frame as it is shown, and they go when it hides or closes.
void install(QApplication &app);

// The same for one dialog, for screens and tests that show a sheet without the application's
// look installed. Does nothing the second time.
void decorate(QDialog *sheet);

} // namespace Sheets

// The dimming layer over a window while sheets are open: the window's own child, on top of its
// content, eating the clicks that reach it. Draws the open sheets' shadows where they stand.
class SheetBackdrop final : public QWidget {
    Q_OBJECT

public:
    explicit SheetBackdrop(QWidget *window);

    // The backdrop of the window, if a sheet is up over it.
    static SheetBackdrop *of(QWidget *window);
    void addSheet(QDialog *sheet);
    void removeSheet(QDialog *sheet);
    const QList<QDialog *> &sheets() const { return m_sheets; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QList<QDialog *> m_sheets;
};

} // namespace Orvane
