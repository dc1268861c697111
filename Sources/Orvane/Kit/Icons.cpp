/*
 * Turns entries of the icon table into coloured pixmaps. pixmap() looks in a memory cache, then in
 * the optional disk cache, and only then renders the SVG. drawing() makes the SVG text by
 * replacing parts of the resource's text, and that result with the pixel size forms the disk key,
 * so a change in colour or weight changes the key by itself. The shared state sits in
 * function-level statics without locks, and QPixmap belongs to the GUI thread, so calls must stay
 * there.
 */
#include "Kit/Icons.h"

#include "Kit/IconDiskCache.h"

#include <QCache>
#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QPainter>
#include <QSvgRenderer>
#include <QTimer>

#include <cmath>
#include <memory>

// Resources of a static library are registered by name from outside any namespace.
static void initialiseIconResources()
{
    Q_INIT_RESOURCE(OrvaneIcons);
}

namespace Orvane::Icons {

namespace {

const IconTable::Entry &entry(Icon icon)
{
    // The enum value is the index, so the table must keep the order of the enum.
    return IconTable::entries[static_cast<size_t>(icon)];
}

// The SVG text of an icon, read from the resources on its first use.
const QByteArray &source(Icon icon)
{
    // The initialiser runs once, which registers the resources before the first file is opened.
    static QHash<int, QByteArray> sources = [] {
        initialiseIconResources();
        return QHash<int, QByteArray>();
    }();
    auto found = sources.find(int(icon));
    if (found == sources.end()) {
        QFile file(QString::fromLatin1(entry(icon).resource));
        file.open(QIODevice::ReadOnly);
        found = sources.insert(int(icon), file.readAll());
    }
    // The reference holds only until another insert rehashes the table; drawing() copies the text
    // at once.
    return *found;
}

// Lucide draws with 2-unit strokes on a 24-unit grid.
const char *strokeWidth(Weight weight)
{
    switch (weight) {
    case Weight::Regular:
        return "2";
    case Weight::Medium:
        return "2.25";
    case Weight::Semibold:
        return "2.6";
    }
    return "2";
}

// The drawings kept across starts, when the program keeps them (`keepAcrossStarts`): written
// a while after the last new one, and when the application ends.
struct KeptDrawings {
    std::unique_ptr<IconDiskCache> cache;
    QTimer *saving = nullptr;
};

KeptDrawings &kept()
{
    static KeptDrawings drawings;
    return drawings;
}

constexpr int saveDelayMs = 2000;

QPixmap render(const QByteArray &svg, int pixels)
{
    QPixmap image(pixels, pixels);
    // A new pixmap has undefined content, so it must be cleared before the drawing is blended onto
    // it.
    image.fill(Qt::transparent);
    QSvgRenderer renderer(svg);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter, QRectF(0, 0, pixels, pixels));
    }
    return image;
}

} // namespace

void keepAcrossStarts(const QString &path)
{
    KeptDrawings &drawings = kept();
    // The timer outlives the cache; when it fires without one, saveKeptDrawings() has nothing to
    // write and reports success.
    if (path.isEmpty()) {
        drawings.cache.reset();
        return;
    }
    drawings.cache = std::make_unique<IconDiskCache>(path);
    // The timer and the exit routine are set up together and only once, so a later call with
    // another path changes just the cache.
    if (!drawings.saving && QCoreApplication::instance()) {
        drawings.saving = new QTimer(QCoreApplication::instance());
        drawings.saving->setSingleShot(true);
        drawings.saving->setInterval(saveDelayMs);
        QObject::connect(drawings.saving, &QTimer::timeout, [] { saveKeptDrawings(); });
        // Covers drawings added so shortly before the end that the timer has not fired yet.
        qAddPostRoutine([] { saveKeptDrawings(); });
    }
}

QByteArray drawing(Icon icon, const QColor &color, Weight weight)
{
    QByteArray svg = source(icon);
    // HexRgb leaves out the alpha, so a see-through colour is expressed below as the opacity of
    // the whole drawing. Overlapping strokes then don't darken each other.
    svg.replace("currentColor", color.name(QColor::HexRgb).toLatin1());
    svg.replace("stroke-width=\"2\"", QByteArray("stroke-width=\"") + strokeWidth(weight) + '"');
    if (color.alphaF() < 1.0f)
        svg.replace("<svg", "<svg opacity=\"" + QByteArray::number(color.alphaF()) + '"');
    return svg;
}

bool saveKeptDrawings()
{
    return !kept().cache || kept().cache->save();
}

QString symbolName(Icon icon)
{
    return QString::fromLatin1(entry(icon).symbol);
}

std::optional<Icon> fromSymbolName(const QString &symbol)
{
    for (const auto &e : IconTable::entries)
        if (symbol == QLatin1String(e.symbol))
            return e.icon;
    return std::nullopt;
}

QPixmap pixmap(Icon icon, int extent, const QColor &color, Weight weight, qreal devicePixelRatio)
{
    // Each insert costs 1 by default, so the limit is 512 pixmaps, whatever their size.
    static QCache<QString, QPixmap> cache(512);
    const QString key = QStringLiteral("%1/%2/%3/%4/%5")
                            .arg(int(icon))
                            .arg(extent)
                            .arg(color.name(QColor::HexArgb))
                            .arg(int(weight))
                            .arg(devicePixelRatio);
    if (const QPixmap *hit = cache.object(key))
        return *hit;

    const QByteArray svg = drawing(icon, color, weight);
    // Rounded up to whole pixels: 15 at a ratio of 1.25 is 18.75 and gives 19.
    const int pixels = int(std::ceil(extent * devicePixelRatio));
    QPixmap image;
    KeptDrawings &drawings = kept();
    const QByteArray diskKey = drawings.cache ? IconDiskCache::keyOf(svg, pixels) : QByteArray();
    if (const std::optional<QImage> drawn = drawings.cache ? drawings.cache->find(diskKey) : std::nullopt) {
        image = QPixmap::fromImage(*drawn);
    } else {
        image = render(svg, pixels);
        if (drawings.cache) {
            drawings.cache->insert(diskKey, image.toImage());
            // Starting a running timer restarts it, so a burst of new icons ends in one write
            // after the last.
            if (drawings.saving)
                drawings.saving->start();
        }
    }
    // Set on both paths, because the disk key holds only pixels: 16 at ratio 2 and 32 at ratio 1
    // share one 32-pixel entry.
    image.setDevicePixelRatio(devicePixelRatio);
    // The cache owns its copy and may delete it on a later insert, so callers get a pixmap by
    // value.
    cache.insert(key, new QPixmap(image));
    return image;
}

void paint(QPainter &painter, Icon icon, const QRectF &rect, int extent, const QColor &color,
           Weight weight)
{
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QPixmap image = pixmap(icon, extent, color, weight, ratio);
    // Halved as a real number, so an odd extent stays centred: 15 in a rectangle 20 wide starts
    // 2.5 from its left edge.
    const QPointF topLeft(rect.center().x() - extent / 2.0, rect.center().y() - extent / 2.0);
    painter.drawPixmap(topLeft, image);
}

} // namespace Orvane::Icons
