// Draws the application's SVG icon as square PNGs for the desktop's icon theme:
// render-icon ICON.svg OUTPUT_ROOT SIZE... writes OUTPUT_ROOT/<n>x<n>/apps/<name>.png.
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>

// Loads the SVG once and renders it afresh at each requested size, so no PNG is scaled from
// another. Sizes are handled in order and the first failure stops the run, leaving earlier PNGs in
// place. The exit code is 2 for bad arguments and 1 for an unreadable SVG or a failed write.
int main(int argc, char **argv)
{
    // Drawing needs no screen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList arguments = QGuiApplication::arguments();
    // The program name counts too, so four means at least one size.
    if (arguments.size() < 4) {
        std::fprintf(stderr, "usage: render-icon ICON.svg OUTPUT_ROOT SIZE...\n");
        return 2;
    }
    QSvgRenderer renderer(arguments.at(1));
    if (!renderer.isValid()) {
        std::fprintf(stderr, "render-icon: %s is not a readable SVG\n", qPrintable(arguments.at(1)));
        return 1;
    }
    // Only the last suffix is dropped: "a.b.svg" gives "a.b".
    const QString name = QFileInfo(arguments.at(1)).completeBaseName();
    for (qsizetype i = 3; i < arguments.size(); ++i) {
        bool ok = false;
        const int size = arguments.at(i).toInt(&ok);
        if (!ok || size <= 0 || size > 4096) {
            std::fprintf(stderr, "render-icon: %s is not a size\n", qPrintable(arguments.at(i)));
            return 2;
        }
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter, QRectF(0, 0, size, size));
        // Painting must end before the image is saved.
        painter.end();
        // One argument fills both %2 places: 48 gives "48x48".
        const QString folder = QStringLiteral("%1/%2x%2/apps").arg(arguments.at(2)).arg(size);
        if (!QDir().mkpath(folder) || !image.save(folder + QLatin1Char('/') + name + QStringLiteral(".png"))) {
            std::fprintf(stderr, "render-icon: could not write into %s\n", qPrintable(folder));
            return 1;
        }
    }
    return 0;
}
