#include "Shell/MainWindow.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orvane"));
    Orvane::MainWindow window;
    window.show();
    return QApplication::exec();
}
