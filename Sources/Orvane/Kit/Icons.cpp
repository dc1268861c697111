#include "Kit/Icons.h"

#include <QCache>
#include <QFile>
#include <QHash>
#include <QPainter>
#include <QSvgRenderer>

#include <cmath>

// Resources of a static library are registered by name from outside any namespace.
static void initialiseIconResources()
{
    Q_INIT_RESOURCE(OrvaneIcons);
}

namespace Orvane::Icons {

namespace {

const IconTable::Entry &entry(Icon icon)
{
    return IconTable::entries[static_cast<size_t>(icon)];
}

// The SVG text of an icon, read from the resources once.
const QByteArray &source(Icon icon)
{
    static QHash<int, QByteArray> sources = [] {
        initialiseIconResources();
        QHash<int, QByteArray> all;
        for (const auto &e : IconTable::entries) {
            QFile file(QString::fromLatin1(e.resource));
            file.open(QIODevice::ReadOnly);
            all.insert(int(e.icon), file.readAll());
        }
        return all;
    }();
    return sources[int(icon)];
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

} // namespace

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
    static QCache<QString, QPixmap> cache(512);
    const QString key = QStringLiteral("%1/%2/%3/%4/%5")
                            .arg(int(icon))
                            .arg(extent)
                            .arg(color.name(QColor::HexArgb))
                            .arg(int(weight))
                            .arg(devicePixelRatio);
    if (const QPixmap *hit = cache.object(key))
        return *hit;

    QByteArray svg = source(icon);
    svg.replace("currentColor", color.name(QColor::HexRgb).toLatin1());
    svg.replace("stroke-width=\"2\"", QByteArray("stroke-width=\"") + strokeWidth(weight) + '"');
    if (color.alphaF() < 1.0f)
        svg.replace("<svg", "<svg opacity=\"" + QByteArray::number(color.alphaF()) + '"');

    const int pixels = int(std::ceil(extent * devicePixelRatio));
    QPixmap image(pixels, pixels);
    image.fill(Qt::transparent);
    QSvgRenderer renderer(svg);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter, QRectF(0, 0, pixels, pixels));
    }
    image.setDevicePixelRatio(devicePixelRatio);
    cache.insert(key, new QPixmap(image));
    return image;
}

void paint(QPainter &painter, Icon icon, const QRectF &rect, int extent, const QColor &color,
           Weight weight)
{
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QPixmap image = pixmap(icon, extent, color, weight, ratio);
    const QPointF topLeft(rect.center().x() - extent / 2.0, rect.center().y() - extent / 2.0);
    painter.drawPixmap(topLeft, image);
}

} // namespace Orvane::Icons
