/*
 * Compares two wordings of one listing field and plays the change in three steps. words() splits
 * the texts, missing() finds what one has and the other lacks, and marked() turns that into styled
 * runs, which listing() puts into a StoreListing. paintArt() places the two columns and
 * paintColumn() draws each: step 1 marks the dropped words, step 2 brings in the suggested column,
 * step 3 marks its new words. Cards are kept as pictures in m_cards, so a frame of sliding or
 * fading repaints only the heading, shadow and caption.
 */
#include "StoryArt/RewriteArt.h"

#include "Kit/Painting.h"
#include "StoryArt/ArtPaint.h"

#include <QPainter>
#include <QSet>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>

namespace Orvane {

namespace {
constexpr qreal columnWidth = 340;
constexpr qreal columnSpacing = 22;
constexpr ColorPair struck{0x9C4668, 0xE0A0BA};

bool isWordCharacter(char32_t c) { return QChar::isLetterOrNumber(c); }

// Words are compared in lower case, so a change of capitals alone counts as no change.
QSet<QString> lowered(const QStringList &words)
{
    QSet<QString> out;
    for (const QString &w : words)
        out.insert(w.toLower());
    return out;
}

int graphemes(const QString &text)
{
    // Counts what a reader sees as one character, so a letter followed by a combining accent is 1,
    // not 2. The finder returns -1 past the end, which ends the loop and gives 0 for empty text.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}
} // namespace

RewriteArt::RewriteArt(RewriteStory story, QString name, std::optional<QString> icon,
                       std::optional<AppProfile> profile, QWidget *parent)
    : StoryArt(design, parent),
      m_story(std::move(story)),
      m_name(std::move(name)),
      m_icon(std::move(icon)),
      m_profile(std::move(profile))
{
    setAccessibleName(summary());
}

QStringList RewriteArt::words(const QString &text)
{
    QStringList out;
    QString current;
    // Walks whole code points rather than UTF-16 units, so a letter stored as a surrogate pair
    // stays in one piece. "Don't" gives "Don" and "t", since the apostrophe is neither letter nor
    // number.
    for (const char32_t c : text.toUcs4()) {
        if (isWordCharacter(c)) {
            current += QString::fromUcs4(&c, 1);
        } else if (!current.isEmpty()) {
            out << current;
            current.clear();
        }
    }
    if (!current.isEmpty())
        out << current;
    return out;
}

// From "Photo Editor" in "photo collage maker" this returns "collage" and "maker". Swapping the
// arguments gives the other side of the change, which is how dropped and added words both come
// from here.
QStringList RewriteArt::missing(const QString &from, const QString &in)
{
    const QSet<QString> known = lowered(words(from));
    QStringList out;
    for (const QString &w : words(in))
        if (!known.contains(w.toLower()))
            out << w;
    return out;
}

// Splits text by the same word test as words(), so what missing() returns can be found again here
// as whole runs. The pieces joined in order give the text back, separators included. With `on`
// false the pieces are the same but plain.
StyledText RewriteArt::marked(const QString &text, const QStringList &highlights, bool suggested, bool on,
                              const QColor &accent, const QColor &struckColor)
{
    const QSet<QString> marks = lowered(highlights);
    StyledText out;
    QString run;
    // Closes the word collected so far. It runs at a separator and once more after the loop,
    // without which a text ending in a word would lose that word.
    auto finish = [&] {
        if (run.isEmpty())
            return;
        StyledRun piece{run};
        if (on && marks.contains(run.toLower())) {
            if (suggested) {
                piece.color = accent;
                piece.semibold = true;
            } else {
                piece.color = struckColor;
                piece.struck = true;
            }
        }
        out.push_back(piece);
        run.clear();
    };
    for (const char32_t c : text.toUcs4()) {
        const QString character = QString::fromUcs4(&c, 1);
        if (isWordCharacter(c)) {
            run += character;
        } else {
            // The word must be stored before its separator to keep the order. In "Fast, new" the
            // comma starts a piece and the space joins it as ", ", while the last-character test
            // keeps "Fast" from taking them in.
            finish();
            // Separators stay plain, one piece each, merged with a plain piece before them.
            if (!out.empty() && !out.back().color && !out.back().struck && !out.back().semibold
                && !isWordCharacter(out.back().text.back().unicode()))
                out.back().text += character;
            else
                out.push_back(StyledRun{character});
        }
    }
    finish();
    return out;
}

QString RewriteArt::caption(bool suggested) const
{
    const QString shown = suggested ? m_story.after : m_story.before;
    const QString other = suggested ? m_story.before : m_story.after;
    // Words of the shown side that the other side lacks: the added ones for the suggestion, the
    // dropped ones for the current text. None at all gives the fixed sentences below.
    const QStringList highlights = missing(other, shown);
    if (highlights.isEmpty())
        return suggested ? QStringLiteral("Same words, new order") : QStringLiteral("Keeps every word");
    // Names at most three words, though the marks in the listing cover all of them. The count
    // after them is for the whole suggestion, not for the added words.
    QString text = (suggested ? QStringLiteral("Adds ") : QStringLiteral("Drops "))
                   + highlights.mid(0, 3).join(QStringLiteral(", "));
    if (suggested)
        text += QStringLiteral(" · %1/30").arg(graphemes(m_story.after));
    return text;
}

// The rewritten field decides the place: a title goes in the name line, unmarked, beside the
// profile's subtitle; any other field goes in the subtitle line, where its words can be marked. An
// empty text reads like "No subtitle yet".
StoreListing RewriteArt::listing(bool suggested, int step) const
{
    const QString shown = suggested ? m_story.after : m_story.before;
    const QString other = suggested ? m_story.before : m_story.after;
    // The current side is marked from step 1 and the suggested side from step 3, one step after it
    // slides in. paintColumn() repeats this test for its key, so the two must agree.
    const bool on = suggested ? step > 2 : step > 0;
    StoreListing l;
    if (m_story.field == QStringLiteral("title")) {
        l.name = shown;
        if (m_profile && m_profile->subtitle)
            l.subtitle = StyledText{StyledRun{*m_profile->subtitle}};
    } else {
        l.name = m_name;
        l.subtitle = shown.isEmpty()
                         ? StyledText{StyledRun{QStringLiteral("No ") + m_story.field + QStringLiteral(" yet")}}
                         : marked(shown, missing(other, shown), suggested, on, color(Theme::accent), color(struck));
    }
    l.icon = m_icon;
    if (m_profile) {
        l.rating = m_profile->rating;
        l.ratingCount = m_profile->ratingCount;
        l.developer = m_profile->developer;
        l.screenshots = m_profile->screenshots;
    }
    l.keepShotSpace = true;
    return l;
}

int RewriteArt::beat() const { return reduceMotion() ? m_beats.last() : m_beats.step(time()); }

double RewriteArt::duration() const { return m_beats.settled(); }

QString RewriteArt::summary() const
{
    return QStringLiteral("Your ") + m_story.field + QStringLiteral(" now reads ")
           + (m_story.before.isEmpty() ? QStringLiteral("empty") : m_story.before) + QStringLiteral(". Suggested: ")
           + m_story.after + QStringLiteral(". Removed: ")
           + missing(m_story.after, m_story.before).join(QStringLiteral(", ")) + QStringLiteral(". Added: ")
           + missing(m_story.before, m_story.after).join(QStringLiteral(", ")) + QStringLiteral(". Preview only.");
}

// Heading, gap of 10, card, gap of 10, caption, as paintColumn() lays them out. The 32 is the
// card's padding of 16 above and below. Step 0 will do, since marks change colour and weight but
// not the listing's height.
qreal RewriteArt::columnHeight(bool suggested) const
{
    return ArtPaint::lineHeight(ArtPaint::font(12, QFont::DemiBold)) + 10 + 32 + listing(suggested, 0).height() + 10
           + ArtPaint::lineHeight(ArtPaint::font(11));
}

QRectF RewriteArt::columnRect(bool suggested) const
{
    // The taller column sets the top for both, so their headings line up even when the heights
    // differ. Across, (720 - 702) / 2 = 9 puts them at 9 to 349 and 371 to 711.
    const qreal h = std::max(columnHeight(false), columnHeight(true));
    const qreal left = (design.width() - (2 * columnWidth + columnSpacing)) / 2;
    return QRectF(left + (suggested ? columnWidth + columnSpacing : 0), (design.height() - h) / 2, columnWidth,
                  columnHeight(suggested));
}

QHash<QString, QRectF> RewriteArt::anchors() const
{
    return {{QStringLiteral("now"), columnRect(false)}, {QStringLiteral("suggested"), columnRect(true)}};
}

void RewriteArt::paintColumn(QPainter &painter, const QRectF &rect, bool suggested, int step, double t)
{
    qreal y = rect.top();
    const QFont titleFont = ArtPaint::font(12, QFont::DemiBold);
    ArtPaint::line(painter, QRectF(rect.left(), y, rect.width(), ArtPaint::lineHeight(titleFont)),
                   suggested ? QStringLiteral("Suggested") : QStringLiteral("Now"), titleFont,
                   color(suggested ? Theme::accent : Theme::secondary));
    y += ArtPaint::lineHeight(titleFont) + 10;
    const StoreListing l = listing(suggested, step);
    const QRectF card(rect.left(), y, columnWidth, l.height() + 32);
    QColor stroke = suggested ? color(Theme::accent) : color(Theme::border);
    if (suggested)
        stroke.setAlphaF(0.5f);
    // The card only changes when its marks come on: drawn once per look at the pixels it lands
    // on, then placed, so sliding and fading it costs a blit.
    const QTransform &world = painter.worldTransform();
    // Pixels per design unit, rounded up to a quarter, so 2.2 becomes 2.25 and slight resizing
    // does not call for a new card.
    const qreal ratio = std::ceil(std::max<qreal>(0.25, std::sqrt(std::abs(world.determinant()))
                                  * (painter.device() ? painter.device()->devicePixelRatioF() : 1.0)) * 4) / 4;
    const bool on = suggested ? step > 2 : step > 0;
    // Anything new that alters the card's look has to join this key, or an old picture will be
    // shown. Position and opacity stay out because they are applied when the picture is placed.
    const QString key = QStringLiteral("%1/%2/%3/%4").arg(suggested).arg(on).arg(isDark()).arg(ratio);
    // A reference into the hash, good only until another entry is added, so nothing may be
    // inserted into m_cards before it is drawn below.
    QImage &cached = m_cards[key];
    if (cached.isNull()) {
        const qreal margin = 2;
        cached = QImage((card.size() + QSizeF(2 * margin, 2 * margin)).toSize() * ratio,
                        QImage::Format_ARGB32_Premultiplied);
        cached.fill(Qt::transparent);
        QPainter p(&cached);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.scale(ratio, ratio);
        // The card is drawn at the picture's own corner, not at `rect`, which moves while the
        // column slides.
        const QRectF local(margin, margin, card.width(), card.height());
        ArtPaint::panel(p, *this, local, 24, stroke, 0);
        l.paint(p, *this, local.topLeft() + QPointF(16, 16), columnWidth - 32);
        p.end();
        // Comes after painting, since the painter was scaled by hand and would otherwise be scaled
        // twice.
        cached.setDevicePixelRatio(ratio);
    }
    QColor shade(0, 0, 0);
    shade.setAlphaF(0.1f);
    Painting::shadow(painter, card, 24, shade, 16, QPointF(0, 8));
    painter.drawImage(card.topLeft() - QPointF(2, 2), cached);
    y = card.bottom() + 10;
    // The caption comes in on the same step as its column's marks: 1 for the current text, 3 for
    // the suggestion. Its opacity is multiplied into the painter's, so it never outshines a column
    // that is still fading.
    const double captionShown = reduceMotion() ? 1 : m_beats.toward(suggested ? 3 : 1, t);
    if (captionShown > 0) {
        painter.save();
        painter.setOpacity(painter.opacity() * std::clamp(captionShown, 0.0, 1.0));
        const QFont captionFont = ArtPaint::font(11);
        ArtPaint::line(painter, QRectF(rect.left(), y, rect.width(), ArtPaint::lineHeight(captionFont)),
                       caption(suggested), captionFont, color(Theme::muted));
        painter.restore();
    }
}

void RewriteArt::paintArt(QPainter &painter)
{
    const double t = now();
    const int step = beat();
    {
        const double p = ArtMotion::spring(0, 0.5, 0.85, t);
        painter.save();
        painter.setOpacity(std::clamp(p, 0.0, 1.0));
        // The current column rises 12 units as it fades in: at p = 0.5 it is 6 low at half
        // opacity.
        paintColumn(painter, columnRect(false).translated(0, 12 * (1 - p)), false, step, t);
        painter.restore();
    }
    const double in = reduceMotion() ? 1 : m_beats.toward(2, t);
    if (in > 0) {
        painter.save();
        painter.setOpacity(std::clamp(in, 0.0, 1.0));
        // The suggestion comes from 60 units to the right, so halfway it is still 30 off. Before
        // step 2 makes progress it is not drawn at all.
        paintColumn(painter, columnRect(true).translated(60 * (1 - in), 0), true, step, t);
        painter.restore();
    }
}

} // namespace Orvane
