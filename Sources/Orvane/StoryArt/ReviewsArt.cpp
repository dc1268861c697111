/*
 * Turns a review story into a timed scene. waits() lays out one step per bubble and per shown row,
 * and paintArt() reads the progress of those steps to pop the bubbles, slide in their rows and
 * change the mascot's mood, so the step numbers used there must change together with waits().
 * Layout is worked out from the story in design units, with bubbleHeight() measuring in advance
 * what paintBubble() draws. A bubble is painted upright into a picture in m_bubbles, repainted
 * when its key changes, and the picture takes the tilt and scale.
 */
#include "StoryArt/ReviewsArt.h"

#include "Kit/Painting.h"
#include "StoryArt/ArtPaint.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace Orvane {

namespace {
constexpr qreal bubbleWidth = 300;
constexpr qreal mascotSize = 150;
constexpr qreal spacing = 28;
constexpr qreal inset = 20;
constexpr qreal rowHeight = 20;

// The cap of three must match the one in waits(), praiseShown() and complaintsShown(), or rows and
// steps no longer line up. A shorter list comes back whole, an empty one empty.
std::vector<ReviewStory::Theme> firstThree(const std::vector<ReviewStory::Theme> &themes)
{
    return {themes.begin(), themes.begin() + std::ptrdiff_t(std::min<std::size_t>(3, themes.size()))};
}

// Used for both measuring and drawing the quotation, since the added marks can change where it
// wraps.
QString quoted(const QString &quote) { return QStringLiteral("\u201C") + quote + QStringLiteral("\u201D"); }

QString spoken(const std::vector<ReviewStory::Theme> &themes)
{
    QStringList parts;
    for (const auto &theme : themes)
        parts << theme.label + u' ' + QString::number(theme.count);
    return parts.join(QStringLiteral(", "));
}
} // namespace

std::vector<double> ReviewsArt::waits(const ReviewStory &story)
{
    // Three praises and two complaints give seven waits: step 1 is the praise bubble, 2 to 4 its
    // rows, 5 the complaint bubble, 6 and 7 its rows. An empty list adds no row steps, but its
    // bubble keeps its own.
    std::vector<double> out{0.5};
    out.insert(out.end(), std::min<std::size_t>(3, story.praise.size()), 0.35);
    out.push_back(0.5);
    out.insert(out.end(), std::min<std::size_t>(3, story.complaints.size()), 0.35);
    return out;
}

// m_beats is built from the member m_story, not from the parameter, which has been moved from by
// then. That relies on m_story being declared before m_beats.
ReviewsArt::ReviewsArt(ReviewStory story, QWidget *parent)
    : StoryArt(design, parent), m_story(std::move(story)), m_beats(waits(m_story))
{
    setAccessibleName(summary());
}

int ReviewsArt::praiseShown() const { return int(std::min<std::size_t>(3, m_story.praise.size())); }
int ReviewsArt::complaintsShown() const { return int(std::min<std::size_t>(3, m_story.complaints.size())); }
int ReviewsArt::lastBeat() const { return m_beats.last(); }
// Reduced motion reports the last step at any time, matching paintArt(), which then takes all
// progress as 1.
int ReviewsArt::beat() const { return reduceMotion() ? lastBeat() : m_beats.step(time()); }
double ReviewsArt::duration() const { return m_beats.settled(); }

QString ReviewsArt::summary() const
{
    return QStringLiteral("What people like: ") + spoken(firstThree(m_story.praise))
           + QStringLiteral(". What people don't like: ") + spoken(firstThree(m_story.complaints))
           + QStringLiteral(".");
}

ReviewsArt::Bubble ReviewsArt::praiseBubble() const
{
    return {QStringLiteral("What people like"), firstThree(m_story.praise),
            QStringLiteral("Not enough to rank yet."), m_story.quote};
}

ReviewsArt::Bubble ReviewsArt::complaintBubble() const
{
    return {QStringLiteral("What people don't like"), firstThree(m_story.complaints),
            QStringLiteral("No clear complaints."), std::nullopt};
}

// Adds up the same steps paintBubble() takes down the page, so a change to one needs the other.
// Three rows take 3 * (12 + 20) = 96; no rows still take 32 for the line of empty text. The
// quotation wraps at 300 - 40 = 260 wide, in at most 3 lines.
qreal ReviewsArt::bubbleHeight(const Bubble &bubble) const
{
    qreal h = inset + ArtPaint::lineHeight(ArtPaint::font(12, QFont::DemiBold));
    h += bubble.themes.empty() ? 12 + rowHeight : bubble.themes.size() * (12 + rowHeight);
    if (bubble.quote)
        h += 12 + ArtPaint::wrappedHeight(quoted(*bubble.quote), ArtPaint::font(12, QFont::Normal, true),
                                          bubbleWidth - 2 * inset, 3);
    return h + inset;
}

QRectF ReviewsArt::bubbleRect(const Bubble &bubble, bool praise) const
{
    // The whole group is centred: (840 - 806) / 2 = 17, so praise spans 17 to 317, the mascot 345
    // to 495 and complaints 523 to 823. Bubbles of different heights share a vertical centre, not
    // a top edge.
    const qreal left = (design.width() - (2 * bubbleWidth + mascotSize + 2 * spacing)) / 2;
    const qreal h = bubbleHeight(bubble);
    const qreal x = praise ? left : left + bubbleWidth + spacing + mascotSize + spacing;
    return QRectF(x, (design.height() - h) / 2, bubbleWidth, h);
}

QHash<QString, QRectF> ReviewsArt::anchors() const
{
    return {{QStringLiteral("praise"), bubbleRect(praiseBubble(), true)},
            {QStringLiteral("complaints"), bubbleRect(complaintBubble(), false)}};
}

// Draws in the coordinates of `rect`, without tilt or pop. Row i follows the progress of step
// firstRowStep + i, and y moves on even for rows not yet visible, so nothing shifts when they
// arrive.
void ReviewsArt::paintBubble(QPainter &painter, const Bubble &bubble, const QRectF &rect,
                             int firstRowStep, double t)
{
    ArtPaint::panel(painter, *this, rect, 24, color(Theme::border), 0);
    const qreal x = rect.left() + inset;
    const qreal w = rect.width() - 2 * inset;
    qreal y = rect.top() + inset;
    const QFont titleFont = ArtPaint::font(12, QFont::DemiBold);
    ArtPaint::line(painter, QRectF(x, y, w, ArtPaint::lineHeight(titleFont)), bubble.title, titleFont,
                   color(Theme::secondary));
    y += ArtPaint::lineHeight(titleFont);
    const QFont labelFont = ArtPaint::font(14);
    const QFont countFont = ArtPaint::numberFont(14, QFont::DemiBold);
    if (bubble.themes.empty()) {
        y += 12;
        ArtPaint::line(painter, QRectF(x, y, w, rowHeight), bubble.empty, labelFont, color(Theme::muted));
        y += rowHeight;
    }
    for (std::size_t i = 0; i < bubble.themes.size(); ++i) {
        y += 12;
        const double p = reduceMotion() ? 1 : m_beats.toward(firstRowStep + int(i), t);
        if (p > 0) {
            const auto &theme = bubble.themes[i];
            const QString count = QString::number(theme.count) + QStringLiteral("×");
            const qreal cw = ArtPaint::textWidth(countFont, count);
            // A row rises 8 units into place: at p = 0.5 it sits 4 low at half opacity. Opacity is
            // clamped but the offset uses p as it comes.
            const QRectF row(x, y + 8 * (1 - p), w, rowHeight);
            painter.save();
            painter.setOpacity(painter.opacity() * std::clamp(p, 0.0, 1.0));
            ArtPaint::line(painter, QRectF(row.right() - cw, row.top(), cw + 1, row.height()), count, countFont,
                           color(Theme::foreground));
            // The label gets what the count leaves, less a gap of 10: a count 30 wide leaves 260 -
            // 30 - 10 = 220.
            ArtPaint::shrinkingLine(painter, QRectF(row.left(), row.top(), w - cw - 10, row.height()), theme.label,
                                    labelFont, color(Theme::foreground), 0.7);
            painter.restore();
        }
        y += rowHeight;
    }
    // Praise with three rows gives step 2 + 3 - 1 = 4, its last row; with none it gives 2 + 0 - 1
    // = 1, the bubble's own step.
    if (bubble.quote) {
        // With the last row, or with the bubble itself when it has no rows.
        const double p = reduceMotion() ? 1 : m_beats.toward(firstRowStep + int(bubble.themes.size()) - 1, t);
        y += 12;
        if (p > 0) {
            painter.save();
            painter.setOpacity(painter.opacity() * std::clamp(p, 0.0, 1.0));
            ArtPaint::wrapped(painter, QRectF(x, y, w, rect.bottom() - y), quoted(*bubble.quote),
                              ArtPaint::font(12, QFont::Normal, true), color(Theme::secondary), 3);
            painter.restore();
        }
    }
}

void ReviewsArt::paintArt(QPainter &painter)
{
    const double t = now();
    const int P = praiseShown();
    const int C = complaintsShown();
    const bool reduce = reduceMotion();

    const Bubble praise = praiseBubble();
    const Bubble complaints = complaintBubble();
    const QRectF left = bubbleRect(praise, true);
    const QRectF right = bubbleRect(complaints, false);

    // Each bubble pops in from its side towards the mascot, tipped 3 degrees.
    auto pop = [&](const Bubble &bubble, const QRectF &rect, int step, bool isPraise) {
        const double p = reduce ? 1 : m_beats.toward(step, t);
        if (p <= 0)
            return;
        // The bubble grows out of the middle of the edge that faces the mascot, so that point
        // stays put while the scale goes from 0.3 to 1.
        const QPointF pivot = isPraise ? QPointF(rect.right(), rect.center().y())
                                       : QPointF(rect.left(), rect.center().y());
        const qreal scale = 0.3 + 0.7 * p;
        // Tipped text would be drawn as outlines every frame: the bubble is drawn upright into
        // a picture (kept while its rows stand still) and the picture is tipped instead.
        const QTransform &world = painter.worldTransform();
        // Pixels per design unit, rounded up to a quarter so that small size changes reuse the
        // picture: 1.1 on a screen of ratio 2 is 2.2, which becomes 2.25. It is read before the
        // pop's own scale is applied, so popping does not force new pictures.
        const qreal ratio = std::ceil(std::max<qreal>(0.25, std::sqrt(std::abs(world.determinant()))
                                      * (painter.device() ? painter.device()->devicePixelRatioF() : 1.0)) * 4) / 4;
        const int first = isPraise ? 2 : P + 3;
        QString key = QStringLiteral("%1/%2/%3").arg(isPraise).arg(isDark()).arg(ratio);
        // Progress enters the key in 32nds, so a moving row asks for a repaint only when it
        // crosses such a step: 0.5 gives 16. Reduced motion pins it at 32.
        for (int k = first; k <= first + int(bubble.themes.size()); ++k)
            key += QStringLiteral("/%1").arg(reduce ? 32 : std::lround(std::clamp(m_beats.toward(k, t), 0.0, 1.0) * 32));
        QImage &image = m_bubbles[isPraise ? 0 : 1];
        if (image.isNull() || image.text(QStringLiteral("key")) != key) {
            // Two spare units on all sides keep the outline's soft edge from being cut off. The
            // same 2 is taken off again where the picture is placed.
            const qreal margin = 2;
            image = QImage((rect.size() + QSizeF(2 * margin, 2 * margin)).toSize() * ratio,
                           QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            p.setRenderHint(QPainter::TextAntialiasing);
            p.scale(ratio, ratio);
            // Moves the bubble's corner to (2, 2) in the picture, so paintBubble() can go on using
            // scene coordinates.
            p.translate(margin - rect.left(), margin - rect.top());
            paintBubble(p, bubble, rect, first, t);
            p.end();
            // Set after painting, because a painter opened on an image that already has a pixel
            // ratio scales by it, and p.scale() above would then count twice.
            image.setDevicePixelRatio(ratio);
            image.setText(QStringLiteral("key"), key);
        }
        painter.save();
        painter.setOpacity(std::clamp(p, 0.0, 1.0));
        // Qt applies the last transform first: the bubble is tilted about its centre, then scaled
        // about the pivot.
        painter.translate(pivot);
        painter.scale(scale, scale);
        painter.translate(-pivot);
        painter.translate(rect.center());
        painter.rotate(isPraise ? -3 : 3);
        painter.translate(-rect.center());
        QColor shade(0, 0, 0);
        shade.setAlphaF(0.1f);
        // The shadow goes straight to the scene, under the picture, whose margin of 2 leaves no
        // room for it.
        Painting::shadow(painter, rect, 24, shade, 16, QPointF(0, 8));
        painter.drawImage(rect.topLeft() - QPointF(2, 2), image);
        painter.restore();
    };
    pop(praise, left, 1, true);

    const int step = reduce ? m_beats.last() : m_beats.step(t);
    const QRectF mascot(left.right() + spacing, (design.height() - mascotSize) / 2 + 40, mascotSize, mascotSize);
    // The mood turns happy at the last step, P + C + 2, when the final complaint row starts to
    // come in.
    ArtPaint::bot(painter, Bot::Echo, mascotSize, mascot.topLeft(),
                  step >= P + C + 2 ? BotMood::Happy : BotMood::Searching, t);

    pop(complaints, right, P + 2, false);
}

} // namespace Orvane
