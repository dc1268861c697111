#include "Support/Gui/GuiTestSupport.h"

#include <QDir>
#include <QPixmap>

namespace Orvane::Testing {

QApplication &testApplication()
{
    static int argc = 1;
    static char name[] = "OrvaneTests";
    static char *argv[] = {name, nullptr};
    static QApplication *app = [] {
        qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen"
                                                                       : qgetenv("QT_QPA_PLATFORM"));
        return new QApplication(argc, argv);
    }();
    return *app;
}

QImage renderToPNG(QWidget &widget, const QString &name, QSize size)
{
    testApplication();
    widget.resize(size);
    widget.show();
    QApplication::processEvents();
    const QImage image = widget.grab().toImage();
    const QString folder = QStringLiteral(ORVANE_TEST_BINARY_DIR "/screens");
    QDir().mkpath(folder);
    image.save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
    return image;
}

} // namespace Orvane::Testing
