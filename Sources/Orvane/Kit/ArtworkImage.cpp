/*
 * Shows one piece of artwork, fetched through the cache the first time the widget is shown. A load
 * moves the phase from Loading to Loaded or Failed, and painting depends on that phase alone. A
 * generation number ties each answer to the load that asked for it, and every change of phase or
 * visibility goes through updatePulse(), which keeps the clock subscription in step.
 */
#include "Kit/ArtworkImage.h"

#include "Kit/ArtworkCache.h"
#include "Kit/Icons.h"
#include "Kit/Painting.h"
#include "Kit/Skeleton.h"
#include "Kit/Theme.h"
#include "Support/Completion.h"

#include <QPainter>
#include <QUrl>

namespace Orvane {

QRectF ArtworkImage::fitted(const QRectF &area, qreal aspect)
{
    // Also keeps the divisions below from dividing by zero; the result is an empty box at the
    // area's centre.
    if (area.isEmpty() || aspect <= 0)
        return {area.center(), QSizeF()};
    // Full width first, then full height if that is too tall. For a 200 by 200 area and aspect
    // 0.46 the height would be about 435, so the box becomes 92 by 200 with its left edge at 54.
    QSizeF size(area.width(), area.width() / aspect);
    if (size.height() > area.height())
        size = QSizeF(area.height() * aspect, area.height());
    return QRectF(area.center().x() - size.width() / 2, area.center().y() - size.height() / 2, size.width(),
                  size.height());
}

ArtworkImage::ArtworkImage(const QString &url, QWidget *parent, ArtworkCache *cache)
    : QWidget(parent), m_url(url), m_cache(cache ? cache : &ArtworkCache::shared())
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    Theme::repaintOnChange(this);
    // The theme's reduced-motion setting can start or stop the pulse in the middle of a load.
    connect(&Theme::shared(), &Theme::changed, this, &ArtworkImage::updatePulse);
}

ArtworkImage::~ArtworkImage()
{
    PulseClock::shared().unsubscribe(this);
}

void ArtworkImage::setUrl(const QString &url)
{
    if (url == m_url)
        return;
    m_url = url;
    m_loaded = false;
    // A hidden widget only notes that it must load; showEvent() does it, and several changes while
    // hidden cost one request.
    if (isVisible())
        load();
}

void ArtworkImage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_loaded)
        load();
    updatePulse();
}

void ArtworkImage::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    updatePulse();
}

void ArtworkImage::load()
{
    // Means a load was begun, not that it succeeded: showing the widget again does not retry a
    // failed address.
    m_loaded = true;
    // Outdates the callbacks of earlier loads, so a slow answer for the previous address cannot
    // replace the new picture.
    const std::uint64_t generation = ++m_generation;
    m_image = QImage();
    const QUrl address(m_url, QUrl::StrictMode);
    if (!address.isValid() || address.scheme().isEmpty()) {
        m_phase = Phase::Failed;
    } else {
        // Set before deliver(), because an image already in memory can run the callback inside
        // that call, and its phase must stand.
        m_phase = Phase::Loading;
        m_cache->deliver(m_url, this, [this, generation](std::optional<QImage> image) {
            if (m_generation != generation)
                return;
            m_image = image.value_or(QImage());
            m_phase = image ? Phase::Loaded : Phase::Failed;
            updatePulse();
            update();
        });
    }
    updatePulse();
    update();
}

// The loading box pulses on the placeholders' shared clock while it is on screen.
void ArtworkImage::updatePulse()
{
    const bool pulse = isVisible() && m_phase == Phase::Loading && !Theme::shared().reduceMotion();
    // Subscribes and unsubscribes only on a real change, so repeated calls do not restart the
    // pulse.
    if (pulse == m_pulsing)
        return;
    m_pulsing = pulse;
    PulseClock &clock = PulseClock::shared();
    if (pulse) {
        clock.subscribe(this);
        // The clock is shared; remembering its reading lets this box's pulse begin at time zero.
        m_pulseStart = clock.elapsed();
    } else {
        clock.unsubscribe(this);
    }
}

void ArtworkImage::paintEvent(QPaintEvent *)
{
    const Theme &theme = Theme::shared();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF area = rect();
    switch (m_phase) {
    case Phase::Loaded:
        painter.drawImage(fitted(area, qreal(m_image.width()) / std::max(1, m_image.height())), m_image);
        break;
    case Phase::Failed: {
        const QRectF box = fitted(area, placeholderAspect);
        painter.fillRect(box, theme.color(Theme::surfaceSecondary));
        Icons::paint(painter, Icon::Photo, box, symbolExtent, theme.color(Theme::muted));
        break;
    }
    case Phase::Loading: {
        // With reduced motion the box is drawn steadily at full opacity.
        const qreal opacity =
            m_pulsing ? SkeletonStyle::pulseOpacity(PulseClock::shared().elapsed() - m_pulseStart) : 1.0;
        painter.fillRect(fitted(area, placeholderAspect), Painting::faded(theme.color(Theme::border), opacity));
        break;
    }
    }
}

} // namespace Orvane
