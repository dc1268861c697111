#include "Kit/ApplicationLook.h"
#include "Shell/MainWindow.h"
#include "Storage/UserDefaults.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orvane"));
    Orvane::installApplicationLook(app, Orvane::UserDefaults::standard());
    Orvane::MainWindow window;
    window.show();
    return QApplication::exec();
}
