/*
 * Loads an icon lazily and paints either the image or the name's first letter. Nothing is fetched
 * until the widget is shown; load() then settles on no image, a cached one or a pending delivery,
 * and paintEvent() draws whatever m_image holds. A generation number ties each delivery to the
 * load that asked for it.
 */
#include "Kit/AppIcon.h"

#include "Kit/ArtworkCache.h"
#include "Kit/Fonts.h"
#include "Kit/Painting.h"
#include "Kit/Theme.h"
#include "Support/Completion.h"

#include <QPainter>
#include <QTextBoundaryFinder>
#include <QUrl>

namespace Orvane {

namespace {

bool isAddress(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    // A bare "icon.png" parses as a valid relative URL, so a scheme is required as well.
    return url.isValid() && !url.scheme().isEmpty();
}

// The part of `image` that fills a square when scaled to cover it, the overflow cropped evenly.
QRectF coveringSource(const QImage &image)
{
    const qreal side = std::min(image.width(), image.height());
    // A 200 by 100 image gives a side of 100 and the source square (50, 0, 100, 100).
    return QRectF((image.width() - side) / 2, (image.height() - side) / 2, side, side);
}

} // namespace

QString AppIcon::initial(const QString &name)
{
    qsizetype start = 0;
    qsizetype end = name.size();
    while (start < end && (name[start] == u' ' || name[start] == u'\t'))
        ++start;
    while (end > start && (name[end - 1] == u' ' || name[end - 1] == u'\t'))
        --end;
    // A name of just spaces and tabs gives an empty string, and the placeholder is then painted
    // without a letter.
    if (start == end)
        return {};
    // A whole character as the reader sees it: an accented letter, a flag or an emoji stays intact.
    const QString trimmed = name.mid(start, end - start);
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, trimmed);
    const qsizetype next = graphemes.toNextBoundary();
    return trimmed.left(next > 0 ? next : 1).toUpper();
}

AppIcon::AppIcon(std::optional<QString> url, const QString &name, int size, QWidget *parent, ArtworkCache *cache)
    : QWidget(parent), m_url(std::move(url)), m_name(name), m_size(size),
      m_cache(cache ? cache : &ArtworkCache::shared())
{
    setFixedSize(size, size);
    setAccessibleName(QString()); // decorative: the name is read from the text beside it
    Theme::repaintOnChange(this);
}

void AppIcon::setUrl(std::optional<QString> url)
{
    if (url == m_url)
        return;
    m_url = std::move(url);
    // While hidden, the icon is just marked as not loaded, and the next showEvent() fetches the
    // new address.
    m_loaded = false;
    if (isVisible())
        load();
}

void AppIcon::setName(const QString &name)
{
    m_name = name;
    update();
}

void AppIcon::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_loaded)
        load();
}

void AppIcon::load()
{
    // Set before the outcome is known, so a failed load is not retried when the widget is shown
    // again.
    m_loaded = true;
    // Counted up even when there is no address: an answer still pending from load 1 finds 2 here
    // and cannot fill an icon that was since emptied.
    const std::uint64_t generation = ++m_generation;
    m_loading = false;
    if (!m_url || !isAddress(*m_url)) {
        m_image = QImage();
        update();
        return;
    }
    if (std::optional<QImage> held = m_cache->cached(*m_url)) {
        m_image = *held;
        update();
        return;
    }
    m_image = QImage();
    m_loading = true;
    update();
    m_cache->deliver(*m_url, this, [this, generation](std::optional<QImage> image) {
        // A newer address: this answer is no longer wanted.
        if (m_generation != generation)
            return;
        m_loading = false;
        m_image = image.value_or(QImage());
        update();
    });
}

void AppIcon::paintEvent(QPaintEvent *)
{
    const Theme &theme = Theme::shared();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF square(0, 0, m_size, m_size);
    const QPainterPath shape = Painting::continuousRect(square, m_size * radiusRatio);
    painter.save();
    painter.setClipPath(shape);
    if (!m_image.isNull()) {
        painter.drawImage(square, m_image, coveringSource(m_image));
    } else {
        painter.fillRect(square, theme.color(Theme::surfaceSecondary));
        const QString letter = initial(m_name);
        if (!letter.isEmpty()) {
            painter.setFont(Fonts::system(m_size * letterRatio, QFont::DemiBold));
            painter.setPen(theme.color(Theme::muted));
            painter.drawText(square, Qt::AlignCenter, letter);
        }
    }
    // The clip has to go before the outline is stroked, or the outer half of the line would be cut
    // off.
    painter.restore();
    painter.strokePath(shape, QPen(theme.color(Theme::border), 0.5));
}

} // namespace Orvane
