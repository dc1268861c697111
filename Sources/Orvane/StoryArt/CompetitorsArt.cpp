/*
 * Paints a header for the user's app over an axis with a dot, stem and card per competitor, as a
 * function of the art's time. placement() turns the list into an order, axisX() turns a position
 * in that order into a horizontal place, and plotRect() and cardBox() give the rectangles in
 * design points. paintArt() and anchors() share these helpers, so the reported rectangles match
 * what is drawn. The order is worked out afresh on each call instead of being stored.
 */
#include "StoryArt/CompetitorsArt.h"

#include "StoryArt/ArtPaint.h"

#include <QPainter>

#include <algorithm>
#include <numeric>

namespace Orvane {

namespace {
constexpr qreal plotWidth = 700;
constexpr qreal plotHeight = 300;
constexpr qreal labelBox = 110;
constexpr qreal labelInset = 12;
constexpr qreal headerHeight = 52;
constexpr qreal columnSpacing = 16;
constexpr qreal axisY = 150;
} // namespace

CompetitorsArt::CompetitorsArt(std::vector<CompetitorStory::Competitor> competitors,
                               OnboardingApp app, std::optional<AppProfile> profile,
                               QWidget *parent)
    : StoryArt(design, parent),
      m_competitors(std::move(competitors)),
      m_app(std::move(app)),
      m_profile(std::move(profile))
{
    setAccessibleName(summary());
}

bool CompetitorsArt::measured(const std::vector<CompetitorStory::Competitor> &competitors)
{
    // One measured competitor is enough, and an empty list counts as unmeasured.
    return std::any_of(competitors.begin(), competitors.end(),
                       [](const auto &c) { return c.sharedWords.has_value(); });
}

std::vector<std::size_t> CompetitorsArt::placement(const std::vector<CompetitorStory::Competitor> &competitors)
{
    std::vector<std::size_t> order(competitors.size());
    std::iota(order.begin(), order.end(), 0);
    if (!measured(competitors))
        return order;
    auto count = [&](std::size_t i) { return competitors[i].sharedWords.value_or(-1); };
    // The index breaks ties, so std::sort, which is not stable, still gives one fixed order.
    // Shared words of 3, none, 3 and 1 give the order 1, 3, 2, 0.
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (count(a) != count(b))
            return count(a) < count(b);
        return a > b;
    });
    return order;
}

qreal CompetitorsArt::axisX(int i, int n)
{
    // The outer centres stay 70, half a card, inside the 700-wide plot, so the outer cards end at
    // its edges. Five cards stand at 70, 210, 350, 490 and 630; a single one takes the middle,
    // which also avoids dividing by zero.
    return n > 1 ? 70 + 560.0 * i / (n - 1) : 350;
}

QString CompetitorsArt::ratingText(double rating) { return QString::asprintf("%.1f", rating); }

double CompetitorsArt::duration() const
{
    // The last card starts at 0.12 s times its position and needs 0.5 s more, which leaves 0.1 s
    // to spare. Up to 22 competitors the 3.2 s floor is longer; 23 need 0.12 * 22 + 0.6 = 3.24 s.
    // The size becomes an int before the subtraction, since an unsigned 0 - 1 would wrap.
    return std::max<double>(3.2, 0.12 * std::max<int>(0, int(m_competitors.size()) - 1) + 0.6);
}

QRectF CompetitorsArt::plotRect() const
{
    const qreal rowWidth = 2 * labelBox + plotWidth;
    // Header, gap and plot are 52 + 16 + 300 = 368 high, centred in 390, so the plot's corner lies
    // at (120, 79).
    const qreal top = (design.height() - (headerHeight + columnSpacing + plotHeight)) / 2;
    const qreal left = (design.width() - rowWidth) / 2 + labelBox;
    return QRectF(left, top + headerHeight + columnSpacing, plotWidth, plotHeight);
}

QRectF CompetitorsArt::cardBox(int position, int n) const
{
    const QRectF plot = plotRect();
    const qreal cy = position % 2 == 0 ? 76 : 224;
    // Above the axis the box covers 24 to 128 of the plot's height, below it 172 to 276, which
    // leaves 22 for the stem on either side of the axis at 150.
    return QRectF(plot.left() + axisX(position, n) - 70, plot.top() + cy - 52, 140, 104);
}

QHash<QString, QRectF> CompetitorsArt::anchors() const
{
    QHash<QString, QRectF> out;
    const std::vector<std::size_t> order = placement(m_competitors);
    // The key prefix keeps ids apart from "plot". Competitors with equal ids share a key, and the
    // one placed last wins.
    for (int p = 0; p < int(order.size()); ++p)
        out.insert(QStringLiteral("c:%1").arg(m_competitors[order[std::size_t(p)]].id),
                   cardBox(p, int(order.size())));
    out.insert(QStringLiteral("plot"), plotRect());
    return out;
}

QString CompetitorsArt::summary() const
{
    QStringList names;
    for (const auto &c : m_competitors)
        names << c.name;
    return QStringLiteral("Competitors in this space: ") + names.join(QStringLiteral("; "));
}

void CompetitorsArt::paintArt(QPainter &painter)
{
    const double t = now();
    const QString name = m_profile ? m_profile->name : m_app.name;
    const std::optional<QString> icon = m_profile && m_profile->icon ? m_profile->icon : m_app.icon;
    std::optional<QString> subtitle;
    if (m_profile && m_profile->subtitle && !m_profile->subtitle->isEmpty())
        subtitle = m_profile->subtitle;

    // Header: rises 6 and fades in 0.12 s after the art shows.
    const QRectF plot = plotRect();
    {
        const double p = ArtMotion::spring(0.12, 0.5, 0.85, t);
        const QFont nameFont = ArtPaint::font(17, QFont::DemiBold);
        const QFont subFont = ArtPaint::font(13);
        const qreal textWidth = std::min<qreal>(
            600, std::max(ArtPaint::textWidth(nameFont, name),
                          subtitle ? ArtPaint::textWidth(subFont, *subtitle) : 0));
        const qreal rowWidth = headerHeight + 12 + textWidth;
        const qreal top = plot.top() - columnSpacing - headerHeight + 6 * (1 - p);
        const qreal left = (design.width() - rowWidth) / 2;
        painter.save();
        // Clamped because a spring may pass 1 before it settles; the offset above uses the raw
        // value.
        painter.setOpacity(std::clamp(p, 0.0, 1.0));
        ArtPaint::appIcon(painter, *this, QRectF(left, top, headerHeight, headerHeight), icon, name);
        const qreal nh = ArtPaint::lineHeight(nameFont);
        const qreal sh = subtitle ? 2 + ArtPaint::lineHeight(subFont) : 0;
        const qreal ty = top + (headerHeight - nh - sh) / 2;
        const qreal tx = left + headerHeight + 12;
        ArtPaint::line(painter, QRectF(tx, ty, textWidth + 1, nh), name, nameFont,
                       color(Theme::foreground));
        if (subtitle)
            ArtPaint::line(painter, QRectF(tx, ty + nh + 2, textWidth + 1, sh - 2), *subtitle,
                           subFont, color(Theme::secondary));
        painter.restore();
    }

    // Axis labels, on the axis line's height.
    const bool isMeasured = measured(m_competitors);
    const QFont labelFont = ArtPaint::font(12);
    const qreal labelY = plot.top() + 142;
    // Without measurements the cards stand in list order, which says nothing about overlap, so the
    // ends go unnamed.
    if (isMeasured) {
        ArtPaint::line(painter, QRectF(plot.left() - labelBox, labelY, labelBox - labelInset, 16),
                       QStringLiteral("Little overlap"), labelFont, color(Theme::muted), Qt::AlignRight | Qt::AlignTop);
        ArtPaint::line(painter, QRectF(plot.right() + labelInset, labelY, labelBox - labelInset, 16),
                       QStringLiteral("Lots of overlap"), labelFont, color(Theme::muted), Qt::AlignLeft | Qt::AlignTop);
    }

    // The axis, stems and dots stand from the start.
    QColor axis = color(Theme::accent);
    axis.setAlphaF(0.5f);
    painter.setPen(QPen(axis, 1.5));
    painter.drawLine(QPointF(plot.left(), plot.top() + axisY), QPointF(plot.right(), plot.top() + axisY));
    const std::vector<std::size_t> order = placement(m_competitors);
    const int n = int(order.size());
    for (int p = 0; p < n; ++p) {
        const qreal x = plot.left() + axisX(p, n);
        painter.setPen(QPen(color(Theme::border), 1));
        // The stem ends at the edge of the card's box, so 128 and 172 must change with the centres
        // and the half height in cardBox().
        painter.drawLine(QPointF(x, plot.top() + axisY),
                         QPointF(x, plot.top() + (p % 2 == 0 ? 128 : 172)));
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(color(Theme::accent));
    for (int p = 0; p < n; ++p)
        painter.drawEllipse(QPointF(plot.left() + axisX(p, n), plot.top() + axisY), 4.5, 4.5);

    // Cards: each fades in, 0.12 s after the one before.
    const QFont cardName = ArtPaint::font(12, QFont::DemiBold);
    const QFont ratingFont = ArtPaint::font(11);
    for (int p = 0; p < n; ++p) {
        const auto &c = m_competitors[order[std::size_t(p)]];
        const double shown = ArtMotion::easeOut(0.12 * p, 0.5, t);
        if (shown <= 0)
            continue;
        const QRectF box = cardBox(p, n);
        // Measured with the same font, width and two-line limit as the drawing below, else the
        // content height would not match.
        const qreal nameHeight = ArtPaint::wrappedHeight(c.name, cardName, box.width(), 2);
        const qreal ratingHeight = c.rating ? 4 + ArtPaint::lineHeight(ratingFont) : 0;
        const qreal contentHeight = 44 + 4 + nameHeight + ratingHeight;
        // Content hugs the axis: an upper card is pushed down to the end of its stem, a lower one
        // starts there. With a name 30 high and no rating the content is 44 + 4 + 30 = 78, so an
        // upper card begins at 128 - 78 = 50 in the plot.
        qreal y = p % 2 == 0 ? box.bottom() - contentHeight : box.top();
        painter.save();
        painter.setOpacity(shown);
        ArtPaint::appIcon(painter, *this, QRectF(box.center().x() - 22, y, 44, 44), c.icon, c.name);
        y += 48;
        ArtPaint::wrapped(painter, QRectF(box.left(), y, box.width(), nameHeight), c.name, cardName,
                          color(Theme::foreground), 2, Qt::AlignHCenter);
        y += nameHeight;
        if (c.rating) {
            y += 4;
            const QString text = ratingText(*c.rating);
            // Text, a gap of 4 and the star of 10 are centred as one group.
            const qreal w = ArtPaint::textWidth(ratingFont, text) + 14;
            const qreal left = box.center().x() - w / 2;
            const qreal h = ArtPaint::lineHeight(ratingFont);
            ArtPaint::line(painter, QRectF(left, y, w, h), text, ratingFont, color(Theme::yellow));
            ArtPaint::star(painter, QRectF(left + w - 10, y + h / 2 - 5, 10, 10),
                           color(Theme::yellow), true);
        }
        painter.restore();
    }
}

} // namespace Orvane
