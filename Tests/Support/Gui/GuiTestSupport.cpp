#include "Support/Gui/GuiTestSupport.h"

#include "Kit/ArtworkCache.h"

#include <QDir>
#include <QPixmap>
#include <QTemporaryDir>
#include <QUrl>

namespace Orvane::Testing {

QApplication &testApplication()
{
    static int argc = 1;
    static char name[] = "OrvaneTests";
    static char *argv[] = {name, nullptr};
    static QApplication *app = [] {
        qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen"
                                                                       : qgetenv("QT_QPA_PLATFORM"));
        auto *application = new QApplication(argc, argv);
        // The views load the store's artwork addresses through the shared cache. A test program
        // keeps it off the network and out of the user's cache folder: its disk cache is the
        // program's own, and every download goes to a closed port on this machine and fails at
        // once, so no name lookup or TLS connection is still under way on the network thread
        // when the program ends.
        static QTemporaryDir cache;
        qputenv("XDG_CACHE_HOME", cache.path().toUtf8());
        ArtworkCache::shared().setEndpointForTesting(QUrl(QStringLiteral("http://127.0.0.1:1")));
        return application;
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
