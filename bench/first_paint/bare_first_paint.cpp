// The baseline: a bare QMainWindow of the same size, started the same way.
#include "FirstPaint.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Orvane"));
    window.resize(1280, 820);
    window.show();
    new FirstPaint(window);
    return QApplication::exec();
}
