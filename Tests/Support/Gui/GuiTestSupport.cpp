#include "Support/Gui/GuiTestSupport.h"

#include "Kit/ApplicationLook.h"
#include "Kit/ArtworkCache.h"
#include "Kit/SystemAppearance.h"

#include <QDir>
#include <algorithm>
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

QString shotsFolder()
{
    const QString folder = QStringLiteral(ORVANE_TEST_BINARY_DIR "/shots");
    QDir().mkpath(folder);
    return folder;
}

namespace {

QImage keep(QWidget &widget, const QString &name)
{
    const QImage image = widget.grab().toImage();
    image.save(shotsFolder() + QLatin1Char('/') + name + QStringLiteral(".png"));
    return image;
}

} // namespace

QImage renderToPNG(QWidget &widget, const QString &name, QSize size)
{
    testApplication();
    widget.resize(size);
    widget.show();
    QApplication::processEvents();
    // A size hint that changed while the widget was hidden reaches the top of the tree one
    // layout request at a time, each posted by the one before: after a single pass some levels
    // could still be drawn at their heights from before the change (a chart without room for
    // its legend). Only layout requests are delivered here, so nothing else moves on.
    for (int round = 0; round < 12; ++round)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    return keep(widget, name);
}

void installLightLook()
{
    class LightDesktop final : public SystemAppearanceSource {
    public:
        DesktopAppearance current() const override { return {Appearance::Light, true}; }
    };
    static const bool installed = [] {
        installApplicationLook(testApplication(), nullptr, new LightDesktop);
        return true;
    }();
    (void)installed;
}

QImage shoot(QWidget &widget, const QString &name, int width)
{
    installLightLook();
    widget.resize(width, 10);
    widget.show();
    // Rows that fit their texts to the width lay out again once they know it.
    for (int i = 0; i < 3; ++i) {
        QApplication::processEvents();
        widget.resize(width, std::max(widget.heightForWidth(width), widget.sizeHint().height()));
    }
    QApplication::processEvents();
    return keep(widget, name);
}

} // namespace Orvane::Testing
