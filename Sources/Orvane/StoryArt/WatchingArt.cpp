/*
 * Plays a short scene: a mascot beside a small desktop, onto which an alert banner slides, then
 * grows to show a before and an after line. One table of step times drives it; paintArt reads the
 * current step for the mascot's mood and samples springs started at those times for the slide, the
 * growth and the fades. It sets the desktop's clip and the banner's opacity, and paintBanner
 * builds on both. The mascot pictures are drawn once and kept, while the rest is redrawn each
 * frame. Under reduce motion the last state is drawn directly.
 */
#include "StoryArt/WatchingArt.h"

#include "Kit/Painting.h"
#include "StoryArt/ArtPaint.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Orvane {

namespace {
constexpr qreal mascotSize = 120;
constexpr qreal desktopWidth = 620;
constexpr qreal desktopHeight = 310;
constexpr qreal barHeight = 28;
constexpr qreal bannerWidth = 460;
constexpr qreal lineHeight = 18;

// The value is exactly 1 from 1.5 s after the step's time, so the slide begun at 1.0 s has ended
// by 2.5 s.
double watchSpring(int step, double t)
{
    return ArtMotion::spring(WatchingArt::stepTime(step), 0.7, 0.82, t);
}

// Turns every pixel's hue by `degrees`, keeping its lightness, as a colour-wheel filter does.
void rotateHue(QImage &image, double degrees)
{
    const double a = degrees * std::numbers::pi / 180;
    const double c = std::cos(a), s = std::sin(a);
    // Each row's weights add up to 1, so greys stay as they are; 0 degrees gives the identity, the
    // first row being 0.213 + 0.787 = 1, then 0 and 0.
    const double m[9] = {0.213 + c * 0.787 - s * 0.213, 0.715 - c * 0.715 - s * 0.715, 0.072 - c * 0.072 + s * 0.928,
                         0.213 - c * 0.213 + s * 0.143, 0.715 + c * 0.285 + s * 0.140, 0.072 - c * 0.072 - s * 0.283,
                         0.213 - c * 0.213 - s * 0.787, 0.715 - c * 0.715 + s * 0.715, 0.072 + c * 0.928 + s * 0.072};
    for (int y = 0; y < image.height(); ++y) {
        // Reads pixels as 32-bit values, so the image must have a 32-bit format, as mascot() gives
        // it.
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = line[x];
            if (!qAlpha(p))
                continue;
            const double r = qRed(p), g = qGreen(p), b = qBlue(p);
            auto clamp = [](double v) { return int(std::clamp(v, 0.0, 255.0)); };
            // Premultiplied values stay within their alpha after a rotation that keeps the sum.
            const int alpha = qAlpha(p);
            // Capping at alpha keeps each channel valid for the premultiplied format after
            // clamping and truncation.
            line[x] = qRgba(std::min(alpha, clamp(m[0] * r + m[1] * g + m[2] * b)),
                            std::min(alpha, clamp(m[3] * r + m[4] * g + m[5] * b)),
                            std::min(alpha, clamp(m[6] * r + m[7] * g + m[8] * b)), alpha);
        }
    }
}
} // namespace

WatchingArt::WatchingArt(WatchStory story, std::optional<QString> keyword, QWidget *parent)
    : StoryArt(design, parent), m_story(std::move(story)), m_keyword(std::move(keyword))
{
    setReplaysOnShow(true);
    setAccessibleName(summary());
}

QString WatchingArt::beforeText(const std::optional<QString> &keyword)
{
    return keyword ? QStringLiteral("Simple ") + *keyword : QStringLiteral("Their old subtitle");
}

QString WatchingArt::afterText(const std::optional<QString> &keyword)
{
    if (!keyword)
        return QStringLiteral("Their new subtitle");
    QString text = *keyword;
    if (!text.isEmpty()) {
        // The first character as written may be a pair of UTF-16 units.
        const qsizetype first = text.at(0).isHighSurrogate() && text.size() > 1 ? 2 : 1;
        // Upper-casing may lengthen the text, as ß becomes SS, so the pieces are joined anew;
        // "habit" ends up as "Habit made easy".
        text = text.left(first).toUpper() + text.mid(first);
    }
    return text + QStringLiteral(" made easy");
}

double WatchingArt::stepTime(int step)
{
    // Seconds at which the banner slides in (1), the before line opens (2) and the after line
    // appears (3); step 0 is the quiet start.
    static constexpr double times[4] = {0, 1.0, 3.3, 4.2};
    return times[std::clamp(step, 0, 3)];
}

int WatchingArt::step() const
{
    if (reduceMotion())
        return 3;
    int s = 0;
    // At 3.5 s the times 1.0 and 3.3 have passed and 4.2 hasn't, so the step is 2.
    while (s < 3 && time() >= stepTime(s + 1))
        ++s;
    return s;
}

QString WatchingArt::summary() const
{
    return QStringLiteral("Example alert with a made-up change: ") + m_story.alert + QStringLiteral(". Before: ")
           + beforeText(m_keyword) + QStringLiteral(". After: ") + afterText(m_keyword) + QStringLiteral(".");
}

QRectF WatchingArt::desktopRect() const
{
    // Centres mascot, gap and desktop as one group 776 wide: 120 + 36 + 620.
    const qreal left = (design.width() - (mascotSize + 36 + desktopWidth)) / 2 + mascotSize + 36;
    return QRectF(left, (design.height() - desktopHeight) / 2, desktopWidth, desktopHeight);
}

qreal WatchingArt::bannerHeight(double reveal) const
{
    const qreal head = 18 + 4 + ArtPaint::lineHeight(ArtPaint::font(14, QFont::DemiBold)) + 4
                       + ArtPaint::lineHeight(ArtPaint::font(13));
    // The same vertical steps as paintBanner takes below the header: gap, rule, gap and two lines,
    // 57 in all. Change both together, or the text is cut or the banner gapes.
    const qreal lines = 6 + 1 + 6 + lineHeight + 4 + lineHeight + 4;
    // 28 is the 14 of padding above and below, and 40 the icon's height. The clamp keeps an
    // overshooting spring from stretching the banner.
    return 28 + std::max<qreal>(40, head + lines * std::clamp(reveal, 0.0, 1.0));
}

QHash<QString, QRectF> WatchingArt::anchors() const
{
    const QRectF desk = desktopRect();
    const QRectF screen(desk.left(), desk.top() + barHeight, desk.width(), desk.height() - barHeight);
    // Gives the banner's resting place and goes by step, not by spring, so its height jumps at
    // step 2 while the drawn one grows.
    return {{QStringLiteral("desktop"), desk},
            {QStringLiteral("banner"), QRectF(screen.right() - 16 - bannerWidth, screen.top() + 16, bannerWidth,
                                              bannerHeight(step() >= 2 ? 1 : 0))}};
}

const QImage &WatchingArt::mascot(bool happy)
{
    QImage &image = m_mascots[happy ? 1 : 0];
    if (image.isNull()) {
        // Drawn once per mood at twice the design size, then tinted.
        const qreal scale = 2;
        // A 180 by 186 canvas with the mascot's box at 30, 66, kept at twice that in pixels;
        // paintArt uses the same shares to place it.
        const QSizeF canvas(mascotSize * 1.5, mascotSize * 1.55);
        image = QImage((canvas * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(scale, scale);
        ArtPaint::bot(p, Bot::Watch, mascotSize, QPointF(mascotSize * 0.25, mascotSize * 0.55),
                      happy ? BotMood::Happy : BotMood::Idle, 0);
        // Painting must end before rotateHue edits the pixels directly.
        p.end();
        rotateHue(image, 105);
    }
    return image;
}

void WatchingArt::paintMenuBar(QPainter &painter, const QRectF &bar)
{
    QColor fill = color(Theme::surface);
    fill.setAlphaF(0.55f);
    painter.fillRect(bar, fill);
    const QColor ink = color(Theme::foreground);
    qreal x = bar.left() + 14;
    const QStringList menus{QStringLiteral("Files"), QStringLiteral("File"), QStringLiteral("Edit"),
                            QStringLiteral("View")};
    for (int i = 0; i < menus.size(); ++i) {
        const QFont f = ArtPaint::font(11, i == 0 ? QFont::DemiBold : QFont::Normal);
        const qreal w = ArtPaint::textWidth(f, menus[i]);
        ArtPaint::line(painter, QRectF(x, bar.top(), w + 1, bar.height()), menus[i], f, ink);
        x += w + 14;
    }
    // Right end: wifi, battery, clock.
    const QFont clockFont = ArtPaint::font(11);
    const QString clock = QStringLiteral("9:41");
    // From here items are laid out from the right edge leftwards, with this edge moving past an
    // item and a gap before the next.
    qreal right = bar.right() - 14;
    const qreal cw = ArtPaint::textWidth(clockFont, clock);
    ArtPaint::line(painter, QRectF(right - cw, bar.top(), cw + 1, bar.height()), clock, clockFont, ink);
    right -= cw + 14;
    const qreal cy = bar.center().y();
    const QRectF battery(right - 20, cy - 5, 18, 10);
    painter.setPen(QPen(ink, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(battery, Theme::metrics().radius.glyph, Theme::metrics().radius.glyph);
    painter.fillRect(QRectF(battery.right() + 0.5, cy - 2, 1.5, 4), ink);
    painter.fillRect(QRectF(battery.left() + 2, battery.top() + 2, (battery.width() - 4) * 0.75, battery.height() - 4), ink);
    right = battery.left() - 14;
    // The outer arc has radius 9.9 and spans 45 degrees to either side, so it reaches about 7 from
    // the base point.
    const QPointF base(right - 7, cy + 5);
    painter.setPen(QPen(ink, 1.4, Qt::SolidLine, Qt::RoundCap));
    for (int i = 1; i <= 3; ++i) {
        const qreal r = 3.3 * i;
        // Angles count in sixteenths of a degree, anticlockwise from three o'clock, so this runs
        // from 45 to 135 degrees, a fan opening upwards.
        painter.drawArc(QRectF(base.x() - r, base.y() - r, 2 * r, 2 * r), 45 * 16, 90 * 16);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(ink);
    painter.drawEllipse(base, 1.2, 1.2);
}

void WatchingArt::paintBanner(QPainter &painter, const QRectF &banner, double t)
{
    const bool reduce = reduceMotion();
    QColor fill = color(Theme::surface);
    fill.setAlphaF(0.94f);
    ArtPaint::panel(painter, *this, banner, 18, color(Theme::border), 0.22, 18, 10, fill);

    const qreal x0 = banner.left() + 14;
    ArtPaint::appIcon(painter, *this, QRectF(x0, banner.top() + 14, 40, 40), m_story.competitorIcon,
                      m_story.competitorName);
    const qreal x = x0 + 40 + 12;
    const qreal w = banner.right() - 14 - x;
    qreal y = banner.top() + 14;

    // Header: product name, the example tag, and "now" at the far end.
    const QFont product = ArtPaint::font(12, QFont::DemiBold);
    const QString name = QStringLiteral("Orvane");
    const qreal pw = ArtPaint::textWidth(product, name);
    ArtPaint::line(painter, QRectF(x, y, pw + 1, 18), name, product, color(Theme::foreground));
    const QFont tagFont = ArtPaint::font(10);
    const QString tag = QStringLiteral("Example · made-up change");
    const QRectF tagRect(x + pw + 8, y + 1, ArtPaint::textWidth(tagFont, tag) + 14, 16);
    painter.fillPath(Painting::continuousRect(tagRect, 5), color(Theme::surfaceSecondary));
    ArtPaint::line(painter, tagRect, tag, tagFont, color(Theme::secondary), Qt::AlignHCenter);
    const QFont nowFont = ArtPaint::font(11);
    ArtPaint::line(painter, QRectF(x, y, w, 18), QStringLiteral("now"), nowFont, color(Theme::muted), Qt::AlignRight);
    y += 18 + 4;

    const QFont nameFont = ArtPaint::font(14, QFont::DemiBold);
    ArtPaint::line(painter, QRectF(x, y, w, ArtPaint::lineHeight(nameFont)), m_story.competitorName, nameFont,
                   color(Theme::foreground));
    y += ArtPaint::lineHeight(nameFont) + 4;
    const QFont bodyFont = ArtPaint::font(13);
    ArtPaint::line(painter, QRectF(x, y, w, ArtPaint::lineHeight(bodyFont)), QStringLiteral("Changed their subtitle."),
                   bodyFont, color(Theme::secondary));
    y += ArtPaint::lineHeight(bodyFont);

    const double lines = reduce ? 1 : watchSpring(2, t);
    if (lines <= 0)
        return;
    painter.save();
    painter.setOpacity(painter.opacity() * std::clamp(lines, 0.0, 1.0));
    // Replaces the desktop's clip and cuts off lines the growing banner hasn't reached yet. The
    // banner has stopped sliding by then, its slide ending at 2.5 s and this starting at 3.3 s.
    painter.setClipRect(banner);
    y += 6;
    painter.fillRect(QRectF(x, y, w, 1), color(Theme::border));
    y += 1 + 6;
    const QFont labelFont = ArtPaint::font(11);
    // Writes one row at y and moves y on by 22, so the order of calls sets the order on screen.
    auto labelled = [&](const QString &label, const QString &text, const QFont &font, const QColor &ink,
                        bool struck) {
        ArtPaint::line(painter, QRectF(x, y, 46, lineHeight), label, labelFont, color(Theme::muted));
        const QRectF textRect(x + 46 + 8, y, w - 54, lineHeight);
        ArtPaint::line(painter, textRect, text, font, ink);
        if (struck) {
            const qreal tw = std::min(textRect.width(), ArtPaint::textWidth(font, text));
            painter.fillRect(QRectF(textRect.left(), textRect.center().y(), tw, 1), ink);
        }
        y += lineHeight + 4;
    };
    // Drives both the strike through the before line, which appears in one go past halfway, and
    // the fade of the after line.
    const double last = reduce ? 1 : watchSpring(3, t);
    labelled(QStringLiteral("Before"), beforeText(m_keyword), bodyFont, color(Theme::muted), last > 0.5);
    // Multiplies onto the opacity set above, so the after line doesn't show stronger than the
    // banner holding it.
    painter.setOpacity(painter.opacity() * std::clamp(last, 0.0, 1.0));
    labelled(QStringLiteral("After"), afterText(m_keyword), ArtPaint::font(13, QFont::DemiBold), color(Theme::accent),
             false);
    painter.restore();
}

void WatchingArt::paintArt(QPainter &painter)
{
    const double t = now();
    const bool reduce = reduceMotion();
    const int s = step();
    const QRectF desk = desktopRect();

    const QImage &bot = mascot(reduce || s >= 1);
    const qreal left = desk.left() - 36 - mascotSize;
    const QRectF square(left, (design.height() - mascotSize) / 2, mascotSize, mascotSize);
    // Undoes the margin that mascot() leaves, so the mascot's own box lands on square.
    painter.drawImage(QRectF(square.left() - mascotSize * 0.25, square.top() - mascotSize * 0.55, mascotSize * 1.5,
                             mascotSize * 1.55),
                      bot);

    QColor shade(0, 0, 0);
    shade.setAlphaF(0.14f);
    // Drawn before the clip is set, as the clip to the desktop's shape would cut the shadow away.
    Painting::shadow(painter, desk, 18, shade, 18, QPointF(0, 10));
    const QPainterPath shape = Painting::continuousRect(desk, 18);
    painter.save();
    painter.setClipPath(shape);
    painter.fillRect(desk, color(Theme::surfaceSecondary));
    paintMenuBar(painter, QRectF(desk.left(), desk.top(), desk.width(), barHeight));

    const double in = reduce ? 1 : watchSpring(1, t);
    if (in > 0) {
        const QRectF screen(desk.left(), desk.top() + barHeight, desk.width(), desk.height() - barHeight);
        const double grow = reduce ? 1 : watchSpring(2, t);
        QRectF banner(screen.right() - 16 - bannerWidth, screen.top() + 16, bannerWidth, bannerHeight(grow));
        // At 0 the shift is 476, which puts the banner's left edge exactly on the screen's right
        // edge, out of sight behind the clip; at 1 it rests 16 from that edge.
        banner.translate((bannerWidth + 16) * (1 - in), 0);
        painter.setOpacity(std::clamp(in, 0.0, 1.0));
        paintBanner(painter, banner, t);
    }
    painter.restore();
    // Stroked after restore(), so the clip doesn't cut off the outer half of the line.
    painter.strokePath(shape, QPen(color(Theme::border), 1));
}

} // namespace Orvane
