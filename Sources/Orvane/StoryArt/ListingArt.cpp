/*
 * Paints an app's store listing as an animated row: a score ring, the top of a phone and a column
 * of findings tied to the page by lines. The constructor stores the data and then measures it once
 * into m_layout, and painting, anchors() and connectorPath() read their rectangles from there.
 * Each frame, paintArt() takes the time, draws ring and phone, then the findings, and last the
 * connectors, so that the lines lie on top. A finding reaches its place on the page through
 * field(), whose answer must match one of the "f:" keys in anchors(). findingTime() sets the start
 * for a finding's text, line and dot alike.
 */
#include "StoryArt/ListingArt.h"

#include "Kit/Painting.h"
#include "StoryArt/ArtPaint.h"
#include "Support/Format.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace Orvane {

namespace {
constexpr qreal rowSpacing = 70;
constexpr qreal rowHeight = 340;
constexpr qreal ringSize = 150;
constexpr qreal phoneWidth = 340;
constexpr qreal reasonsWidth = 340;
constexpr qreal messageSize = 17;
} // namespace

ListingArt::ListingArt(ListingStory story, QString name, std::optional<AppProfile> profile,
                       std::optional<QString> icon, QWidget *parent)
    : StoryArt(design, parent),
      m_story(std::move(story)),
      m_name(std::move(name)),
      m_profile(std::move(profile)),
      m_icon(std::move(icon))
{
    setReplaysOnShow(true);
    // layout() measures m_name, the subtitle and the issue messages, so it can run only once those
    // members are set. Nothing recomputes it later: code that changes one of them must call
    // layout() again, or rectangles and text drift apart.
    m_layout = layout();
    setAccessibleName(summary());
}

QString ListingArt::field(const ListingStory::Issue &issue)
{
    const QString label = issue.fieldLabel.toLower();
    // "subtitle" contains "title", so it has to be tested first; the other way round, "Subtitle"
    // would be linked to the app's name.
    if (label.contains(QStringLiteral("subtitle")))
        return QStringLiteral("subtitle");
    if (label.contains(QStringLiteral("title")) || label.contains(QStringLiteral("name")))
        return QStringLiteral("title");
    if (label.contains(QStringLiteral("screenshot")))
        return QStringLiteral("shots");
    // A label that matches none of the words, such as "Keywords", falls back to the facts row, so
    // each finding gets a page part.
    return QStringLiteral("meta");
}

// Loops over issues, bullets and messages are all bounded by this count, which keeps their indexes
// in range when the story has fewer than three issues.
int ListingArt::findings() const { return int(std::min<std::size_t>(3, m_story.issues.size())); }

QString ListingArt::subtitleLine() const
{
    return m_profile && m_profile->subtitle ? *m_profile->subtitle : QStringLiteral("No subtitle yet");
}

std::array<std::pair<QString, QString>, 3> ListingArt::facts() const
{
    const QString dash = QStringLiteral("–");
    std::pair<QString, QString> rating{dash, QStringLiteral("No ratings")};
    std::pair<QString, QString> category{dash, QStringLiteral("Category")};
    std::pair<QString, QString> languages{dash, QStringLiteral("Languages")};
    // Without a profile the dashes stay. With one, the language column shows a number even at
    // zero: an empty list gives "0" over "Languages", one entry gives "1" over "Language".
    if (m_profile) {
        // Value and label of the rating are filled separately, each only if the profile has it;
        // 4.66 is shown as "4.7 ★".
        if (m_profile->rating)
            rating.first = QString::asprintf("%.1f ★", *m_profile->rating);
        if (m_profile->ratingCount)
            rating.second = Format::compact(m_profile->ratingCount) + QStringLiteral(" ratings");
        if (m_profile->category)
            category.first = *m_profile->category;
        const qsizetype count = m_profile->languages.size();
        languages = {QString::number(count),
                     count == 1 ? QStringLiteral("Language") : QStringLiteral("Languages")};
    }
    return {rating, category, languages};
}

double ListingArt::duration() const
{
    const int n = findings();
    // Ends 0.9 s after the last finding starts, just past its 0.8 s ease. Three findings start at
    // 1.6, 2.8 and 4.0, which gives 4.9; with none, 1.4 still covers the ring's 1.3 s fill.
    return std::max(1.4, n ? findingTime(n - 1) + 0.9 : 0.0);
}

ListingArt::Layout ListingArt::layout() const
{
    Layout l;
    // The columns and gaps add up to 150 + 340 + 340 + 2 * 70 = 970 against a design width of 940,
    // so rowLeft is -15 and the phone spans 205 to 545.
    const qreal rowLeft = (design.width() - (ringSize + phoneWidth + reasonsWidth + 2 * rowSpacing)) / 2;
    const qreal top = (design.height() - rowHeight) / 2;
    l.ring = QRectF(rowLeft, top + (rowHeight - ringSize) / 2, ringSize, ringSize);
    l.phone = QRectF(l.ring.right() + rowSpacing, top, phoneWidth, rowHeight);

    // The page: header, facts, screenshots, inset 26 at the sides and 52 at the top.
    const qreal x = l.phone.left() + 26;
    const qreal width = phoneWidth - 52;
    qreal y = l.phone.top() + 52;
    l.icon = QRectF(x, y, 78, 78);
    const qreal tx = l.icon.right() + 14;
    // The width left beside the icon, up to the page's right inset: 545 - 26 - 323 = 196.
    const qreal tw = l.phone.right() - 26 - tx;
    // The fonts measured here are chosen again in paintPhone(). A size or weight changed in one
    // place must be changed in the other, or the text no longer fits its rectangle.
    const QFont nameFont = ArtPaint::font(16, QFont::DemiBold);
    const qreal nameHeight = ArtPaint::wrappedHeight(m_name, nameFont, tw, 2);
    // The rectangle hugs the text instead of filling the column, because connectors start at its
    // right edge. A name too long for one line takes the full width, and an empty one still gets a
    // rectangle 1 wide and one line high.
    const qreal nameWidth = std::min(tw, ArtPaint::textWidth(nameFont, m_name));
    l.name = QRectF(tx, y, std::max<qreal>(1, nameWidth), std::max(nameHeight, ArtPaint::lineHeight(nameFont)));
    const QFont subFont = ArtPaint::font(13);
    l.subtitle = QRectF(tx, l.name.bottom() + 3,
                        std::min(tw, ArtPaint::textWidth(subFont, subtitleLine())),
                        ArtPaint::lineHeight(subFont));
    const QFont getFont = ArtPaint::font(12, QFont::Bold);
    // The extra 36 and 10 are the button's padding, 18 at each end and 5 above and below, since
    // the label is centred in it.
    l.get = QRectF(tx, l.subtitle.bottom() + 3 + 4, ArtPaint::textWidth(getFont, QStringLiteral("GET")) + 36,
                   ArtPaint::lineHeight(getFont) + 10);
    // A name on two lines can push the button below the icon, so the facts row starts under
    // whichever ends lower.
    y = std::max(l.icon.bottom(), l.get.bottom()) + 18;
    l.meta = QRectF(x, y, width, ArtPaint::lineHeight(ArtPaint::font(13)) + 2 + ArtPaint::lineHeight(ArtPaint::font(10)));
    y = l.meta.bottom() + 18;
    // Three 96-wide slots need 308 of the page's 288: the row stands centred on the phone.
    const qreal shotsWidth = 3 * 96 + 2 * 10;
    l.shots = QRectF(l.phone.center().x() - shotsWidth / 2, y, shotsWidth, 200);

    // Findings: bullet and wrapped message, centred as a column in the row's height.
    const qreal left = l.phone.right() + rowSpacing;
    const QFont messageFont = ArtPaint::font(messageSize);
    std::vector<qreal> heights;
    qreal total = 0;
    for (int k = 0; k < findings(); ++k) {
        const qreal h = ArtPaint::wrappedHeight(m_story.issues[std::size_t(k)].message, messageFont,
                                                reasonsWidth - 20);
        heights.push_back(h);
        // The gap of 30 counts only between findings. Heights of 40, 20 and 40 total 160, so the
        // column starts at 5 + (340 - 160) / 2 = 95 and its second message at 95 + 40 + 30 = 165.
        total += h + (k ? 30 : 0);
    }
    qreal ry = top + (rowHeight - total) / 2;
    for (int k = 0; k < findings(); ++k) {
        const qreal h = heights[std::size_t(k)];
        // The 8-wide bullet is centred on the whole message, not on its first line: a message 40
        // high at 95 puts it at 111, with its middle at 115.
        l.bullets.emplace_back(left, ry + h / 2 - 4, 8, 8);
        l.messages.emplace_back(left + 20, ry, reasonsWidth - 20, h);
        ry += h + 30;
    }
    return l;
}

QHash<QString, QRectF> ListingArt::anchors() const
{
    QHash<QString, QRectF> out{{QStringLiteral("f:title"), m_layout.name},
                               {QStringLiteral("f:subtitle"), m_layout.subtitle},
                               {QStringLiteral("f:meta"), m_layout.meta},
                               {QStringLiteral("f:shots"), m_layout.shots}};
    // One "i:" entry per bullet, numbered from 0 like the findings; connectorPath() looks them up
    // under the same text.
    for (std::size_t k = 0; k < m_layout.bullets.size(); ++k)
        out.insert(QStringLiteral("i:%1").arg(k), m_layout.bullets[k]);
    return out;
}

std::optional<QPainterPath> ListingArt::connectorPath(int k) const
{
    if (k < 0 || k >= findings())
        return std::nullopt;
    const QHash<QString, QRectF> registry = anchors();
    // Both ends come from the registry that anchors() hands out, so a renamed key there makes the
    // connector vanish without an error.
    const auto from = registry.constFind(QStringLiteral("f:") + field(m_story.issues[std::size_t(k)]));
    const auto to = registry.constFind(QStringLiteral("i:%1").arg(k));
    if (from == registry.constEnd() || to == registry.constEnd())
        return std::nullopt;
    // The line leaves 6 to the right of the page part and stops 8 short of the bullet, so that it
    // touches neither.
    const QPointF start(from->right() + 6, from->center().y());
    const QPointF end(to->left() - 8, to->center().y());
    // The path runs level for 45% of the way, slants over the next 18 and runs level again at the
    // bullet's height. From the screenshots, whose right edge is 529, it starts at 535, turns at
    // 567.4 and ends at 607.
    const qreal bend = start.x() + (end.x() - start.x()) * 0.45;
    QPainterPath path(start);
    path.lineTo(bend, start.y());
    path.lineTo(bend + 18, end.y());
    path.lineTo(end);
    return path;
}

QString ListingArt::summary() const
{
    QString text = m_name + QStringLiteral(". Listing score ") + QString::number(m_story.score)
                   + QStringLiteral(" out of 100, an estimate. ");
    QStringList parts;
    for (int k = 0; k < findings(); ++k) {
        const auto &issue = m_story.issues[std::size_t(k)];
        parts << issue.fieldLabel + QStringLiteral(": ") + issue.message;
    }
    return text + parts.join(u' ');
}

void ListingArt::paintRing(QPainter &painter, const QRectF &ring, double t)
{
    // Half of the 6-wide pen falls outside the path, so an inset of 3 keeps the stroke within the
    // ring's rectangle.
    const QRectF circle = ring.adjusted(3, 3, -3, -3);
    painter.setPen(QPen(color(Theme::border), 6));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(circle);
    const double target = std::clamp<double>(m_story.score, 0, 100) / 100.0;
    const double fill = target * ArtMotion::easeOut(0, 1.3, t);
    if (fill > 0) {
        painter.setPen(QPen(color(Theme::accent), 6, Qt::SolidLine, Qt::RoundCap));
        // From the top, clockwise.
        painter.drawArc(circle, 90 * 16, -int(std::round(fill * 360 * 16)));
    }
    // Uses the same ease as the arc, so number and ring arrive together.
    const QString number = QString::number(ArtPaint::rounded(m_story.score * ArtMotion::easeOut(0, 1.3, t)));
    const QFont big = ArtPaint::numberFont(44, QFont::Bold);
    const QFont small = ArtPaint::font(15);
    const QFont caption = ArtPaint::font(12);
    const QString out = QStringLiteral("/100");
    const qreal w = ArtPaint::textWidth(big, number) + 2 + ArtPaint::textWidth(small, out);
    const qreal bigHeight = QFontMetricsF(big).ascent();
    const qreal block = bigHeight + 2 + ArtPaint::lineHeight(caption);
    // Text is drawn from a point on its baseline, so the block of number and caption is centred
    // first and the number's ascent added. "/100" shares that baseline in its smaller font.
    const qreal baseline = ring.center().y() - block / 2 + bigHeight;
    const qreal x = ring.center().x() - w / 2;
    painter.setFont(big);
    painter.setPen(color(Theme::foreground));
    painter.drawText(QPointF(x, baseline), number);
    painter.setFont(small);
    painter.setPen(color(Theme::muted));
    painter.drawText(QPointF(x + ArtPaint::textWidth(big, number) + 2, baseline), out);
    ArtPaint::line(painter, QRectF(ring.left(), baseline + 5, ring.width(), ArtPaint::lineHeight(caption)),
                   QStringLiteral("estimate"), caption, color(Theme::muted), Qt::AlignHCenter);
}

void ListingArt::paintPhone(QPainter &painter, const Layout &l)
{
    // Only the phone's top shows: a 620-high body cut at the row's height.
    const QRectF body(l.phone.left(), l.phone.top(), phoneWidth, 620);
    const QPainterPath shape = Painting::continuousRect(body.adjusted(1, 1, -1, -1), 44);
    painter.save();
    // The margin of 2 at the top and sides leaves room for the outline, while the bottom edge cuts
    // the body flat.
    painter.setClipRect(l.phone.adjusted(-2, -2, 2, 0));
    painter.fillPath(shape, color(Theme::surface));
    painter.strokePath(shape, QPen(color(Theme::border), 2));
    // Replaces the first clip rather than adding to it, and holds the page inside the phone. The
    // screenshots need it: they start at 171 or lower and are 200 high, while the phone ends at
    // 345.
    painter.setClipRect(l.phone.adjusted(1, 1, -1, 0));

    ArtPaint::appIcon(painter, *this, l.icon, m_icon, m_name);
    const QFont nameFont = ArtPaint::font(16, QFont::DemiBold);
    // The text gets the whole column up to the inset, not the tight measured width kept for the
    // connectors.
    ArtPaint::wrapped(painter, QRectF(l.name.left(), l.name.top(), l.phone.right() - 26 - l.name.left(), l.name.height()),
                      m_name, nameFont, color(Theme::foreground), 2);
    ArtPaint::line(painter, QRectF(l.subtitle.left(), l.subtitle.top(), l.phone.right() - 26 - l.subtitle.left(), l.subtitle.height()),
                   subtitleLine(), ArtPaint::font(13), color(Theme::secondary));
    painter.fillPath(Painting::capsule(l.get), color(Theme::accent));
    ArtPaint::line(painter, l.get, QStringLiteral("GET"), ArtPaint::font(12, QFont::Bold), QColor(Qt::white),
                   Qt::AlignHCenter);

    const auto stats = facts();
    const QFont valueFont = ArtPaint::font(13, QFont::DemiBold);
    const QFont labelFont = ArtPaint::font(10);
    for (int i = 0; i < 3; ++i) {
        const auto &[value, label] = stats[std::size_t(i)];
        const qreal w = std::max(ArtPaint::textWidth(valueFont, value), ArtPaint::textWidth(labelFont, label));
        // The first column sits flush left, the second is centred and the third flush right, each
        // as wide as the wider of its value and label.
        const qreal x = i == 0 ? l.meta.left() : i == 1 ? l.meta.center().x() - w / 2 : l.meta.right() - w;
        const qreal vh = ArtPaint::lineHeight(valueFont);
        ArtPaint::line(painter, QRectF(x, l.meta.top(), w, vh), value, valueFont,
                       color(Theme::foreground), Qt::AlignHCenter);
        ArtPaint::line(painter, QRectF(x, l.meta.top() + vh + 2, w, ArtPaint::lineHeight(labelFont)), label,
                       labelFont, color(Theme::muted), Qt::AlignHCenter);
    }

    const QStringList shots = m_profile ? m_profile->screenshots : QStringList();
    for (int i = 0; i < 3; ++i) {
        // Slots are 96 wide with gaps of 10, hence the step of 106. All three are drawn even if
        // the profile has fewer screenshots; the rest are passed no picture.
        const QRectF slot(l.shots.left() + i * 106, l.shots.top(), 96, 200);
        ArtPaint::picture(painter, *this, slot, 10,
                          i < shots.size() ? std::optional<QString>(shots[i]) : std::nullopt);
    }
    painter.restore();
}

void ListingArt::paintArt(QPainter &painter)
{
    const double t = now();
    const Layout &l = m_layout;
    paintRing(painter, l.ring, t);
    paintPhone(painter, l);

    const QFont messageFont = ArtPaint::font(messageSize);
    for (int k = 0; k < findings(); ++k) {
        const double shown = ArtMotion::easeOut(findingTime(k), 0.8, t);
        if (shown <= 0)
            continue;
        painter.save();
        painter.setOpacity(shown);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color(Theme::accent));
        painter.drawEllipse(l.bullets[std::size_t(k)]);
        ArtPaint::wrapped(painter, l.messages[std::size_t(k)], m_story.issues[std::size_t(k)].message,
                          messageFont, color(Theme::foreground));
        painter.restore();
    }

    // The connectors draw over everything, each from its page part to its bullet.
    QColor stroke = color(Theme::accent);
    stroke.setAlphaF(0.55f);
    // A second loop, so that no finding's text or bullet is painted over a line.
    for (int k = 0; k < findings(); ++k) {
        const std::optional<QPainterPath> path = connectorPath(k);
        if (!path)
            continue;
        const double drawn = ArtMotion::easeOut(findingTime(k), 0.8, t);
        if (drawn > 0) {
            // drawPath() also fills with the current brush, which would colour in the bent line.
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(stroke, 1, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
            painter.drawPath(ArtPaint::trimmed(*path, drawn));
        }
        // The dot marks the page end of the path and takes 0.5 s against the line's 0.8 s, so it
        // is complete while the line is still growing.
        const double dot = ArtMotion::easeOut(findingTime(k), 0.5, t);
        if (dot > 0) {
            painter.save();
            painter.setOpacity(dot);
            painter.setPen(Qt::NoPen);
            painter.setBrush(color(Theme::accent));
            painter.drawEllipse(path->pointAtPercent(0), 3, 3);
            painter.restore();
        }
    }
}

} // namespace Orvane
