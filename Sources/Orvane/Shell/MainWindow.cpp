#include "Shell/MainWindow.h"

namespace Orvane {

MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Orvane"));
    resize(1200, 800);
}

} // namespace Orvane
