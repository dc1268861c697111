/*
 * Paints a search in progress: a keyword is typed, results fade in and the app's own entry springs
 * up with its rank, beside a column of further keywords. The constructor takes the first item as
 * the main one and derives m_timeline from its length, so a longer keyword delays what follows it
 * in the panel. The column ignores that timeline and runs on fixed delays. panelHeight(),
 * anchors() and paintSearch() each add up the same stack of heights, including a placeholder above
 * the entry from position 2 on, and have to be changed together.
 */
#include "StoryArt/RanksArt.h"

#include "Kit/Painting.h"
#include "StoryArt/ArtPaint.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>

namespace Orvane {

namespace {
constexpr qreal searchWidth = 420;
constexpr qreal columnWidth = 280;
constexpr qreal rowSpacing = 40;
constexpr qreal fieldHeight = 42 + 28;
constexpr qreal skeletonHeight = 60;
constexpr qreal resultHeight = 79;
constexpr qreal columnRowHeight = 46;

QFont headingFont()
{
    QFont f = ArtPaint::font(11, QFont::Bold);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    return f;
}

void skeleton(QPainter &painter, const StoryArt &art, const QRectF &row, qreal opacity)
{
    if (opacity <= 0)
        return;
    painter.save();
    // Multiplies into the opacity already set, so a placeholder also follows any fade of its
    // caller.
    painter.setOpacity(painter.opacity() * opacity);
    const QColor fill = art.color(Theme::surfaceSecondary);
    const qreal x = row.left() + 14;
    const qreal cy = row.center().y();
    painter.fillPath(Painting::continuousRect(QRectF(x, cy - 22, 44, 44), 10), fill);
    painter.fillPath(Painting::capsule(QRectF(x + 56, cy - 10, 130, 8)), fill);
    painter.fillPath(Painting::capsule(QRectF(x + 56, cy + 4, 84, 6)), fill);
    painter.restore();
}
} // namespace

// Letters come 0.09 s apart from 0.5 s on, results 0.44 s after the last one and the app's entry
// 0.5 s later. Eight characters give 1.13, 1.57 and 2.07. An empty keyword counts as one step,
// which keeps the last letter from landing before 0.5.
RanksArt::Timeline RanksArt::Timeline::of(int characters)
{
    Timeline t;
    t.steps = std::max(1, characters);
    t.lastCharacter = 0.5 + 0.09 * (t.steps - 1);
    t.results = t.lastCharacter + 0.09 + 0.35;
    t.found = t.results + 0.5;
    return t;
}

RanksArt::RanksArt(RankStory story, OnboardingApp app, std::optional<AppProfile> profile,
                   QWidget *parent)
    : StoryArt(design, parent), m_story(std::move(story))
{
    setReplaysOnShow(true);
    // With no items m_item keeps its default value, so the panel can still be laid out. It must be
    // set before the timeline, which counts the characters of its keyword.
    if (!m_story.items.empty())
        m_item = m_story.items.front();
    m_name = profile ? profile->name : app.name;
    m_subtitle = profile ? profile->subtitle : std::nullopt;
    m_icon = profile && profile->icon ? profile->icon : app.icon;
    m_timeline = Timeline::of(characters(m_item.keyword));
    setAccessibleName(summary());
}

int RanksArt::characters(const QString &text)
{
    // Counts what a reader sees as characters: a letter with a combining accent, or an emoji made
    // of several code points, is one step. The finder returns -1 at the end, which stops the loop.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

QString RanksArt::prefix(const QString &text, int count)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    for (int i = 0; i < count; ++i) {
        const qsizetype next = finder.toNextBoundary();
        if (next < 0)
            break;
        end = next;
    }
    // Cuts on a grapheme boundary, so typing shows no half-built character. A count beyond the
    // text returns all of it, and zero returns an empty string.
    return text.left(end);
}

int RanksArt::typedAt(double t) const
{
    if (reduceMotion())
        return m_timeline.steps;
    if (t < 0.5)
        return 0;
    // The first letter is there at exactly 0.5 s. The tiny addition keeps a quotient such as
    // 0.99999999999 from being floored one letter short at 0.59 s, where the second is due.
    return std::min(m_timeline.steps, 1 + int(std::floor((t - 0.5) / 0.09 + 1e-9)));
}

double RanksArt::duration() const
{
    // The caret blinks until the results come; the last column row settles by about 2 s.
    return std::max(m_timeline.found + 1.5, 0.15 * 5 + 1.5);
}

qreal RanksArt::panelHeight() const
{
    const qreal above = m_item.position >= 2 ? skeletonHeight : 0;
    // Comes to 227 for position 1 and to 287 from position 2 on, where the upper placeholder adds
    // 60.
    return 6 + fieldHeight + above + resultHeight + skeletonHeight + 6 + 6;
}

QRectF RanksArt::panelRect() const
{
    // A lone item has no column, so the panel is centred by itself; otherwise the row of 420 + 40
    // + 280 = 740 is centred as a whole.
    const bool column = m_story.items.size() > 1;
    const qreal rowWidth = searchWidth + (column ? rowSpacing + columnWidth : 0);
    return QRectF((design.width() - rowWidth) / 2, (design.height() - panelHeight()) / 2,
                  searchWidth, panelHeight());
}

QHash<QString, QRectF> RanksArt::anchors() const
{
    const QRectF panel = panelRect();
    // Repeats the steps paintSearch() takes down the panel, so that "you" marks the entry's
    // resting place without the spring's shift or scale.
    const qreal top = panel.top() + 6 + fieldHeight + (m_item.position >= 2 ? skeletonHeight : 0);
    return {{QStringLiteral("panel"), panel},
            {QStringLiteral("you"), QRectF(panel.left() + 8, top, searchWidth - 16, resultHeight)}};
}

QString RanksArt::summary() const
{
    QStringList items;
    for (const auto &item : m_story.items)
        items << item.keyword + QStringLiteral(": number ") + QString::number(item.position);
    return QStringLiteral("Where you rank. ") + items.join(QStringLiteral(". "));
}

void RanksArt::paintSearch(QPainter &painter, const QRectF &panel, double t)
{
    ArtPaint::panel(painter, *this, panel, 22, color(Theme::border));
    const bool reduce = reduceMotion();
    qreal y = panel.top() + 6;

    // The field, with the typed part of the keyword and a blinking caret.
    const QRectF field(panel.left() + 14, y + 14, searchWidth - 28, 42);
    painter.fillPath(Painting::continuousRect(field, 10), color(Theme::surfaceSecondary));
    ArtPaint::magnifier(painter, QRectF(field.left() + 14, field.center().y() - 7, 14, 14), color(Theme::muted));
    const QFont queryFont = ArtPaint::font(16, QFont::Medium);
    const QString query = reduce ? m_item.keyword : prefix(m_item.keyword, typedAt(t));
    const qreal qx = field.left() + 14 + 14 + 8;
    // Holds back 14 for padding and 10 for the caret, its gap of 8 and width of 2. A long query is
    // therefore limited to 332, and the caret stays inside the field.
    const qreal qw = std::min(ArtPaint::textWidth(queryFont, query), field.right() - 14 - 10 - qx);
    ArtPaint::line(painter, QRectF(qx, field.top(), qw + 1, field.height()), query, queryFont,
                   color(Theme::foreground));
    const double resultsShown = reduce ? 1 : ArtMotion::easeOut(m_timeline.results, 0.5, t);
    if (!reduce && t < m_timeline.results) {
        // One blink lasts 1.1 s: the caret fades from 1 to 0.15 in the first half and back in the
        // second, so at t = 1.65 it is at its faintest.
        const double phase = std::fmod(t, 1.1);
        const double blink = phase < 0.55 ? 1 - 0.85 * ArtMotion::easeInOut(0, 0.55, phase)
                                          : 0.15 + 0.85 * ArtMotion::easeInOut(0.55, 0.55, phase);
        painter.save();
        painter.setOpacity(blink);
        painter.fillRect(QRectF(qx + qw + 8, field.center().y() - 9, 2, 18), color(Theme::accent));
        painter.restore();
    }
    y += fieldHeight;

    if (m_item.position >= 2) {
        skeleton(painter, *this, QRectF(panel.left(), y, searchWidth, skeletonHeight), resultsShown);
        y += skeletonHeight;
    }

    // The app's own result springs up into place.
    const double found = reduce ? 1 : ArtMotion::spring(m_timeline.found, 0.6, 0.8, t);
    const QRectF row(panel.left() + 8, y, searchWidth - 16, resultHeight);
    if (found > 0) {
        painter.save();
        painter.setOpacity(std::clamp(found, 0.0, 1.0));
        const qreal scale = 0.94 + 0.06 * found;
        // Moving the origin to the row's centre, scaling and moving back makes the row grow about
        // its middle. At found = 0.5 it is scaled by 0.97 and sits 8 below its place.
        painter.translate(row.center() + QPointF(0, 16 * (1 - found)));
        painter.scale(scale, scale);
        painter.translate(-row.center());
        painter.fillPath(Painting::continuousRect(row, 12), color(Theme::surfaceSecondary));
        const QRectF icon(row.left() + 14, row.center().y() - 26, 52, 52);
        ArtPaint::appIcon(painter, *this, icon, m_icon, m_name);
        const QFont numberFont = ArtPaint::numberFont(40, QFont::Bold);
        const QString number = QStringLiteral("#%1").arg(m_item.position);
        const qreal nw = ArtPaint::textWidth(numberFont, number);
        const qreal nx = row.right() - 14 - nw;
        const qreal nh = ArtPaint::lineHeight(numberFont);
        QFont you = headingFont();
        // Keeps the heading's weight and letter spacing and changes only the size, so it has to
        // come before the label is measured.
        you.setPixelSize(int(Theme::metrics().font.micro));
        const qreal yh = ArtPaint::lineHeight(you);
        const qreal ny = row.center().y() - (nh + yh) / 2;
        ArtPaint::line(painter, QRectF(nx, ny, nw + 1, nh), number, numberFont, color(Theme::foreground),
                       Qt::AlignHCenter);
        ArtPaint::line(painter, QRectF(nx, ny + nh - 4, nw + 1, yh), QStringLiteral("YOU"), you,
                       color(Theme::muted), Qt::AlignHCenter);
        const qreal tx = icon.right() + 12;
        // A wide rank number takes its room from the name, whose width is kept from going
        // negative.
        const qreal tw = std::max<qreal>(0, nx - 8 - tx);
        const QFont nameFont = ArtPaint::font(15, QFont::DemiBold);
        const bool subtitle = m_subtitle && !m_subtitle->isEmpty();
        const qreal h1 = ArtPaint::lineHeight(nameFont);
        // Includes the gap of 2 above the subtitle, taken off again when it is drawn. Without a
        // subtitle it is 0 and the name alone is centred.
        const qreal h2 = subtitle ? 2 + ArtPaint::lineHeight(ArtPaint::font(12)) : 0;
        const qreal ty = row.center().y() - (h1 + h2) / 2;
        ArtPaint::line(painter, QRectF(tx, ty, tw, h1), m_name, nameFont, color(Theme::foreground));
        if (subtitle)
            ArtPaint::line(painter, QRectF(tx, ty + h1 + 2, tw, h2 - 2), *m_subtitle, ArtPaint::font(12),
                           color(Theme::secondary));
        painter.restore();
    }
    y += resultHeight;
    skeleton(painter, *this, QRectF(panel.left(), y, searchWidth, skeletonHeight), 0.6 * resultsShown);
}

void RanksArt::paintColumn(QPainter &painter, const QRectF &column, double t)
{
    // Needs a story with at least one item, since the unsigned size() - 1 would wrap round on an
    // empty one; paintArt() calls this only for two or more. The first item is left out because
    // the panel shows it.
    const int rows = int(std::min<std::size_t>(3, m_story.items.size() - 1));
    const QFont heading = headingFont();
    const qreal headingHeight = ArtPaint::lineHeight(heading);
    // Three rows add 3 * (12 + 46) = 174 to the heading, and the whole block is centred on the
    // column.
    const qreal total = headingHeight + rows * (12 + columnRowHeight);
    qreal y = column.center().y() - total / 2;
    ArtPaint::line(painter, QRectF(column.left(), y, column.width(), headingHeight),
                   QStringLiteral("ALSO SHOWING UP FOR"), heading, color(Theme::muted));
    y += headingHeight + 12;
    const QFont keywordFont = ArtPaint::font(15, QFont::Medium);
    const QFont numberFont = ArtPaint::numberFont(18, QFont::Bold);
    for (int i = 0; i < rows; ++i) {
        const auto &item = m_story.items[std::size_t(i + 1)];
        // Rows start at 0.45, 0.6 and 0.75 s, so the column can be complete while the keyword is
        // still being typed.
        const double p = ArtMotion::spring(0.15 * (i + 3), 0.5, 0.85, t);
        if (p > 0) {
            painter.save();
            painter.setOpacity(std::clamp(p, 0.0, 1.0));
            const QRectF row(column.left(), y + 10 * (1 - p), column.width(), columnRowHeight);
            ArtPaint::panel(painter, *this, row, 12, color(Theme::border));
            const QString number = QStringLiteral("#%1").arg(item.position);
            const qreal nw = ArtPaint::textWidth(numberFont, number);
            ArtPaint::line(painter, QRectF(row.right() - 14 - nw, row.top(), nw + 1, row.height()), number,
                           numberFont, color(Theme::secondary));
            ArtPaint::line(painter, QRectF(row.left() + 14, row.top(), row.width() - 28 - nw - 12, row.height()),
                           item.keyword, keywordFont, color(Theme::foreground));
            painter.restore();
        }
        // Moves on even when a row has not appeared yet, so the others do not jump as it comes in.
        y += columnRowHeight + 12;
    }
}

void RanksArt::paintArt(QPainter &painter)
{
    const double t = now();
    const QRectF panel = panelRect();
    paintSearch(painter, panel, t);
    // The column gets the full design height, which centres it on the same middle line as the
    // panel.
    if (m_story.items.size() > 1)
        paintColumn(painter, QRectF(panel.right() + rowSpacing, 0, columnWidth, design.height()), t);
}

} // namespace Orvane
