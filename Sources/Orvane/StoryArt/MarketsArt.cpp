/*
 * Paints the app's listing panel, a dashed fan and one row per market, brought in one after
 * another. Time is split into beats held by m_beats: the fan belongs to beat 1 and market i to
 * beat i + 2, while the panel runs on its own spring. connectorRect() fixes the geometry: the
 * panel is placed to its left, and rowRect() and anchors() derive the rows from it, so fan and
 * rows stay aligned. With reduced motion, fan and rows are drawn in their final state.
 */
#include "StoryArt/MarketsArt.h"

#include "StoryArt/ArtPaint.h"
#include "Support/Storefronts.h"

#include <QCache>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace Orvane {

namespace {
constexpr qreal panelWidth = 220;
constexpr qreal fanWidth = 100;
constexpr qreal rowWidth = 320;
constexpr qreal rowHeight = 68;
constexpr qreal rowSpacing = 12;

// A colour emoji is a large bitmap scaled on every draw: each flag is drawn once per pixel
// ratio and then placed.
void paintFlag(QPainter &painter, const QRectF &rect, const QString &flag, const QFont &font)
{
    const QTransform &world = painter.worldTransform();
    // The square root of the determinant is the painter's linear scale; times the device ratio it
    // gives pixels per unit. Rounding up to quarters lets nearby zooms share an image without
    // drawing it too small: scale 1.3 on a ratio of 2 is 2.6, which becomes 2.75.
    const qreal ratio = std::ceil(std::max<qreal>(0.25, std::sqrt(std::abs(world.determinant()))
                                  * (painter.device() ? painter.device()->devicePixelRatioF() : 1.0)) * 4) / 4;
    static QCache<QString, QImage> flags(16);
    // Only the size of the rectangle is in the key, so a row sliding sideways keeps reusing its
    // image. The font is not in it either: callers must stay with one font for a given flag and
    // size.
    const QString key = flag + QStringLiteral("/%1/%2x%3").arg(ratio).arg(rect.width()).arg(rect.height());
    QImage *image = flags.object(key);
    if (!image) {
        image = new QImage((rect.size() * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds uninitialised pixels, so it has to be cleared before drawing.
        image->fill(Qt::transparent);
        QPainter p(image);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.scale(ratio, ratio);
        ArtPaint::line(p, QRectF(QPointF(0, 0), rect.size()), flag, font, Qt::black);
        p.end();
        // Set only after painting. A painter opened on an image that already had this ratio would
        // apply it on top of the explicit scale() above.
        image->setDevicePixelRatio(ratio);
        // The cache now owns the image and may delete it on a later insert, so the pointer is good
        // only for the draw below.
        flags.insert(key, image);
    }
    painter.drawImage(rect.topLeft(), *image);
}

// One wait for the fan and one per market: three markets give four entries, the same number as
// lastBeat().
std::vector<double> waitsFor(std::size_t markets)
{
    std::vector<double> waits{0.6};
    waits.insert(waits.end(), markets, 0.45);
    return waits;
}
} // namespace

// The beats are counted from m_markets, because the parameter has been moved from by then. This
// relies on m_markets being declared before m_beats, as members are initialised in order of
// declaration.
MarketsArt::MarketsArt(std::vector<MarketStory::Market> markets, OnboardingApp app,
                       std::optional<AppProfile> profile, QWidget *parent)
    : StoryArt(design, parent),
      m_markets(std::move(markets)),
      m_app(std::move(app)),
      m_profile(std::move(profile)),
      m_beats(waitsFor(m_markets.size()))
{
    setAccessibleName(summary());
}

// With reduced motion the last beat is reported at once, whatever the time.
int MarketsArt::beat() const { return reduceMotion() ? lastBeat() : m_beats.step(time()); }

QString MarketsArt::caption() const
{
    const qsizetype count = m_profile ? m_profile->languages.size() : 0;
    // No profile and a profile without languages both get the neutral wording, so "Listing in 0
    // languages" is not shown.
    if (count == 0)
        return QStringLiteral("Your App Store listing");
    return QStringLiteral("Listing in %1 language%2").arg(count).arg(count == 1 ? "" : "s");
}

double MarketsArt::duration() const { return std::max(m_beats.settled(), 3.2); }

QRectF MarketsArt::connectorRect() const
{
    const int n = int(m_markets.size());
    // As high as the stacked rows: three markets need 3 * 68 + 2 * 12 = 228, which starts at 11 in
    // a design 250 high, and a single one needs 68 and starts at 91.
    const qreal h = n * rowHeight + std::max(0, n - 1) * rowSpacing;
    // Panel, fan and rows are 640 wide together, leaving 10 at each side of 660, so the fan runs
    // from 230 to 330.
    const qreal left = (design.width() - (panelWidth + fanWidth + rowWidth)) / 2 + panelWidth;
    return QRectF(left, (design.height() - h) / 2, fanWidth, h);
}

QRectF MarketsArt::rowRect(int i) const
{
    const QRectF fan = connectorRect();
    return QRectF(fan.right(), fan.top() + i * (rowHeight + rowSpacing), rowWidth, rowHeight);
}

QHash<QString, QRectF> MarketsArt::anchors() const
{
    QHash<QString, QRectF> out{{QStringLiteral("connector"), connectorRect()}};
    for (int i = 0; i < int(m_markets.size()); ++i)
        out.insert(QStringLiteral("m:%1").arg(i), rowRect(i));
    return out;
}

QString MarketsArt::summary() const
{
    QStringList parts;
    for (const auto &m : m_markets)
        parts << m.language + QStringLiteral(", ") + m.name;
    return QStringLiteral("Languages your App Store listing is missing: ") + parts.join(QStringLiteral("; "))
           + QStringLiteral(". Suggestions based on missing translations, not sales or search rankings.");
}

void MarketsArt::paintArt(QPainter &painter)
{
    const double t = now();
    const QString name = m_profile ? m_profile->name : m_app.name;
    // The profile's icon wins if it has one; a profile without an icon still supplies the name,
    // with the app's icon beside it.
    const std::optional<QString> icon = m_profile && m_profile->icon ? m_profile->icon : m_app.icon;

    // The listing panel, rising 10 into place 0.12 s in.
    {
        const QFont nameFont = ArtPaint::font(15, QFont::DemiBold);
        const QFont captionFont = ArtPaint::font(12);
        const qreal h = 20 + 72 + 12 + ArtPaint::lineHeight(nameFont) + 12 + ArtPaint::lineHeight(captionFont) + 20;
        const double p = ArtMotion::spring(0.12, 0.5, 0.85, t);
        const QRectF panel(connectorRect().left() - panelWidth, (design.height() - h) / 2 + 10 * (1 - p),
                           panelWidth, h);
        painter.save();
        // A spring may swing past 1. The position follows it, but opacity has to stay between 0
        // and 1.
        painter.setOpacity(std::clamp(p, 0.0, 1.0));
        ArtPaint::panel(painter, *this, panel, 20, color(Theme::border));
        qreal y = panel.top() + 20;
        ArtPaint::appIcon(painter, *this, QRectF(panel.center().x() - 36, y, 72, 72), icon, name);
        y += 72 + 12;
        ArtPaint::line(painter, QRectF(panel.left() + 20, y, panelWidth - 40, ArtPaint::lineHeight(nameFont)), name,
                       nameFont, color(Theme::foreground), Qt::AlignHCenter);
        y += ArtPaint::lineHeight(nameFont) + 12;
        ArtPaint::line(painter, QRectF(panel.left() + 20, y, panelWidth - 40, ArtPaint::lineHeight(captionFont)),
                       caption(), captionFont, color(Theme::secondary), Qt::AlignHCenter);
        painter.restore();
    }

    // The dashed fan draws in at beat 1.
    const double drawn = reduceMotion() ? 1 : std::clamp(m_beats.toward(1, t), 0.0, 1.0);
    if (drawn > 0) {
        const QRectF fan = connectorRect();
        QColor stroke = color(Theme::accent);
        stroke.setAlphaF(0.4f);
        QPen pen(stroke, 1.5, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
        // Qt measures dashes in pen widths, so dividing by the pen's 1.5 gives dashes of 5 and
        // gaps of 4 in design units.
        pen.setDashPattern({5 / 1.5, 4 / 1.5});
        pen.setMiterLimit(10);
        painter.save();
        // The fan is built from the origin, so the painter is moved to its place. It gets the same
        // row height and spacing as rowRect(), which must not differ.
        painter.translate(fan.topLeft());
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(ArtPaint::trimmed(
            ArtPaint::connector(QRectF(QPointF(0, 0), fan.size()), int(m_markets.size()), rowHeight, rowSpacing),
            drawn));
        painter.restore();
    }

    // Each row slides in from the right on its beat.
    const QFont languageFont = ArtPaint::font(16, QFont::DemiBold);
    const QFont countryFont = ArtPaint::font(12);
    const QFont tagFont = ArtPaint::font(12, QFont::Medium);
    const QFont flagFont = ArtPaint::font(30);
    const QString tag = QStringLiteral("Not translated");
    for (int i = 0; i < int(m_markets.size()); ++i) {
        const double p = reduceMotion() ? 1 : m_beats.toward(i + 2, t);
        if (p <= 0)
            continue;
        const auto &market = m_markets[std::size_t(i)];
        // The shift shrinks as the row fades in: at p = 0.5 it stands 20 to the right at half
        // opacity.
        const QRectF row = rowRect(i).translated(40 * (1 - p), 0);
        painter.save();
        painter.setOpacity(std::clamp(p, 0.0, 1.0));
        ArtPaint::panel(painter, *this, row, 14, color(Theme::border));
        const QString flag = Storefronts::flag(market.country);
        const qreal fw = ArtPaint::textWidth(flagFont, flag);
        qreal x = row.left() + 16;
        paintFlag(painter, QRectF(x, row.top(), fw + 2, row.height()), flag, flagFont);
        x += fw + 14;
        const qreal tw = ArtPaint::textWidth(tagFont, tag);
        // The text stops 8 before the tag. With a flag 38 wide and a tag 80 wide, the first text
        // column runs from 398 to 546, leaving 148 for the language and the country.
        const qreal textWidth = row.right() - 16 - tw - 8 - x;
        const qreal h1 = ArtPaint::lineHeight(languageFont);
        const qreal h2 = ArtPaint::lineHeight(countryFont);
        const qreal ty = row.center().y() - (h1 + 2 + h2) / 2;
        ArtPaint::line(painter, QRectF(x, ty, textWidth, h1), market.language, languageFont, color(Theme::foreground));
        ArtPaint::line(painter, QRectF(x, ty + h1 + 2, textWidth, h2), market.name, countryFont, color(Theme::secondary));
        ArtPaint::line(painter, QRectF(row.right() - 16 - tw, row.top(), tw + 1, row.height()), tag, tagFont,
                       color(Theme::accent));
        painter.restore();
    }
}

} // namespace Orvane
