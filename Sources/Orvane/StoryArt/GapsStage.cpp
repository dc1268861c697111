/*
 * Runs the gaps card: a phone that shows search results for one keyword at a time, beside buttons
 * that choose it. GapsPhone holds the gaps and the selection, which it works out from the time
 * until pick() fixes it. Both ways of changing it end in selectionChanged, on which GapKeywordList
 * refreshes its rows. GapsStage builds the phone before the list, because the list reads the
 * phone's gaps. These are set once, in the phone's constructor, so row indices stay valid.
 */
#include "StoryArt/GapsStage.h"

#include "Kit/Painting.h"
#include "StoryArt/GapKeywordRow.h"
#include "StoryArt/ArtPaint.h"
#include "StoryArt/StoreListing.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace Orvane {

namespace {
constexpr qreal screenWidth = 330;
constexpr qreal screenHeight = 640;
constexpr qreal contentInset = 16;
// Padding, tag line, gap, icon and padding of the dashed row, 94 in all. paintResults() places the
// parts by the same numbers.
constexpr qreal missingHeight = 10 + 14 + 8 + 52 + 10;
const QString note = QStringLiteral("Public search results. The order shoppers see may differ.");

StoreListing listingOf(const GapStory::Result &r)
{
    StoreListing l;
    l.name = r.name;
    if (!r.line.isEmpty())
        l.subtitle = StyledText{StyledRun{r.line}};
    l.icon = r.icon;
    l.rating = r.rating;
    l.ratingCount = r.ratingCount;
    l.screenshots = r.screenshots;
    return l;
}
} // namespace

GapsPhone::GapsPhone(GapStory story, QString name, std::optional<QString> icon, QWidget *parent)
    : StoryArt(design, parent), m_name(std::move(name)), m_icon(std::move(icon))
{
    const std::size_t shown = std::min<std::size_t>(5, story.gaps.size());
    m_gaps.assign(story.gaps.begin(), story.gaps.begin() + std::ptrdiff_t(shown));
    setAccessibleName(summary());
    // The walk changes the selection without a call, so each tick compares it with the last one
    // announced. pick() updates m_lastSelected itself, which keeps the next tick from announcing
    // the same change twice.
    connect(this, &StoryArt::ticked, this, [this] {
        if (selected() != m_lastSelected) {
            m_lastSelected = selected();
            setAccessibleName(summary());
            emit selectionChanged();
        }
    });
}

int GapsPhone::walkedAt(double t) const
{
    if (m_gaps.empty())
        return 0;
    if (reduceMotion())
        return 0;
    const int last = int(m_gaps.size()) - 1;
    // The walk stops at the last gap. With five gaps, 6 s gives floor(2.3) = 2, and from 10.4 s on
    // it stays at 4. The cap on t keeps the quotient within int.
    return std::min(last, int(std::floor(std::min(t, 1e6) / walkSeconds)));
}

int GapsPhone::selected() const { return m_touched ? m_picked : walkedAt(time()); }

void GapsPhone::pick(int index)
{
    if (index < 0 || index >= int(m_gaps.size()))
        return;
    // Read before m_touched is set, since selected() then answers m_picked. If the walk stood at
    // 2, a first pick would otherwise fade from the initial 0.
    m_before = selected();
    m_touched = true;
    m_picked = index;
    m_pickedAt = time();
    m_lastSelected = index;
    setAccessibleName(summary());
    emit selectionChanged();
    wake();
}

double GapsPhone::duration() const
{
    if (m_touched)
        return m_pickedAt + 0.5;
    // With five gaps the last change comes at 10.4 s, and 0.5 s more covers its 0.35 s fade, 10.9
    // s in all. With no gaps the formula is negative, so 0.5 stands.
    return std::max<double>(0.5, (int(m_gaps.size()) - 1) * walkSeconds + 0.5);
}

QHash<QString, QRectF> GapsPhone::anchors() const
{
    // The same rectangle as `screen` in paintArt(); the two must change together.
    return {{QStringLiteral("screen"), QRectF(10, 3, screenWidth, screenHeight)}};
}

QString GapsPhone::summary() const
{
    if (m_gaps.empty())
        return {};
    const auto &gap = m_gaps[std::size_t(selected())];
    QStringList names;
    for (std::size_t i = 0; i < std::min<std::size_t>(3, gap.results.size()); ++i)
        names << gap.results[i].name;
    return QStringLiteral("App Store search for ") + gap.keyword + QStringLiteral(". ") + names.join(QStringLiteral("; "))
           + QStringLiteral(". ") + m_name + QStringLiteral(" was not in the top 25 results checked.");
}

void GapsPhone::paintResults(QPainter &painter, int index, qreal top)
{
    const auto &gap = m_gaps[std::size_t(index)];
    const qreal x = 10 + contentInset;
    const qreal width = screenWidth - 2 * contentInset;
    qreal y = top;
    auto result = [&](const GapStory::Result &r) {
        const StoreListing l = listingOf(r);
        l.paint(painter, *this, QPointF(x, y), width);
        y += l.height() + 14;
    };
    if (!gap.results.empty())
        result(gap.results.front());

    // Where the user's app would be.
    const QRectF missing(x, y, width, missingHeight);
    QColor dash = color(Theme::accent);
    dash.setAlphaF(0.6f);
    QPen pen(dash, 1, Qt::CustomDashLine);
    // Dash lengths count in pen widths, so 5 and 4 are design points only while the pen is 1 wide.
    pen.setDashPattern({5, 4});
    painter.strokePath(Painting::continuousRect(missing.adjusted(0.5, 0.5, -0.5, -0.5), 14), pen);
    const QFont tagFont = ArtPaint::font(11, QFont::DemiBold);
    ArtPaint::line(painter, QRectF(x + 10, y + 10, width - 20, 14), QStringLiteral("You're not here yet"), tagFont,
                   color(Theme::accent));
    const QRectF icon(x + 10, y + 10 + 14 + 8, 52, 52);
    painter.save();
    // setOpacity() replaces the value, so the caller's cross-fade is multiplied in: halfway
    // through a fade the icon is drawn at 0.5 * 0.4 = 0.2.
    painter.setOpacity(painter.opacity() * 0.4);
    ArtPaint::appIcon(painter, *this, icon, m_icon, m_name);
    painter.restore();
    const QFont nameFont = ArtPaint::font(13, QFont::DemiBold);
    const QFont lineFont = ArtPaint::font(11);
    const qreal tx = icon.right() + 10;
    const qreal h1 = ArtPaint::lineHeight(nameFont), h2 = ArtPaint::lineHeight(lineFont);
    const qreal ty = icon.center().y() - (h1 + 2 + h2) / 2;
    ArtPaint::line(painter, QRectF(tx, ty, missing.right() - 10 - tx, h1), m_name, nameFont, color(Theme::muted));
    ArtPaint::line(painter, QRectF(tx, ty + h1 + 2, missing.right() - 10 - tx, h2),
                   QStringLiteral("Not in the top 25 results checked"), lineFont, color(Theme::muted));
    y = missing.bottom() + 14;

    // Rows that would start at 640 or lower are skipped; one that starts higher and runs past the
    // edge is cut by the clip in paintArt().
    for (std::size_t i = 1; i < gap.results.size() && y < screenHeight; ++i)
        result(gap.results[i]);
}

void GapsPhone::paintArt(QPainter &painter)
{
    if (m_gaps.empty())
        return;
    const double t = now();
    const QRectF screen(10, 3, screenWidth, screenHeight);
    const QPainterPath shape = Painting::continuousRect(screen, 46);
    painter.fillPath(shape, color(Theme::surface));
    painter.save();
    // Keeps the results inside the rounded screen. It is lifted again before the rim is stroked,
    // whose outer half would be cut off.
    painter.setClipPath(shape);

    const qreal x = screen.left() + contentInset;
    const qreal width = screenWidth - 2 * contentInset;
    qreal y = screen.top() + 12;
    painter.fillPath(Painting::capsule(QRectF(screen.center().x() - 48, y, 96, 26)), QColor(Qt::black));
    y += 26 + 12;

    const int index = selected();
    const QRectF field(x, y, width, 34);
    painter.fillPath(Painting::continuousRect(field, 10), color(Theme::surfaceSecondary));
    ArtPaint::magnifier(painter, QRectF(field.left() + 12, field.center().y() - 6.5, 13, 13), color(Theme::muted));
    ArtPaint::line(painter, QRectF(field.left() + 12 + 13 + 8, field.top(), width - 45, field.height()),
                   m_gaps[std::size_t(index)].keyword, ArtPaint::font(14), color(Theme::foreground));
    y += 34 + 12;

    // The results cross-fade when the selection changes.
    double fade = 1;
    int previous = index;
    if (!reduceMotion()) {
        // A pick fades from the gap shown before it, the walk from the previous gap in the list.
        // The walk's start times must match walkedAt(): gap 2 comes at 5.2 s and is fully in at
        // 5.55 s. Gap 0 has nothing to fade from.
        if (m_touched) {
            previous = m_before;
            fade = ArtMotion::easeInOut(m_pickedAt, 0.25, t);
        } else if (index > 0) {
            previous = index - 1;
            fade = ArtMotion::easeInOut(index * walkSeconds, 0.35, t);
        }
    }
    if (fade < 1 && previous != index) {
        painter.save();
        painter.setOpacity(1 - fade);
        paintResults(painter, previous, y);
        painter.restore();
    }
    painter.save();
    // Picking the selected gap again leaves both equal, and the results stay opaque.
    painter.setOpacity(previous != index ? fade : 1);
    paintResults(painter, index, y);
    painter.restore();

    painter.restore();
    QColor rim = color(Theme::foreground);
    rim.setAlphaF(0.3f);
    painter.strokePath(shape, QPen(rim, 5));
}

GapKeywordList::GapKeywordList(GapsPhone *phone, QWidget *parent) : QWidget(parent), m_phone(phone)
{
    // Made in index order, so m_rows[i] shows gap i; as children the rows are deleted with the
    // list.
    for (int i = 0; i < int(phone->gaps().size()); ++i)
        m_rows.push_back(new GapKeywordRow(phone, i, this));
    connect(phone, &GapsPhone::selectionChanged, this, [this] {
        for (GapKeywordRow *row : m_rows)
            row->refresh();
    });
    Theme::repaintOnChange(this);
}

QSize GapKeywordList::sizeHint() const
{
    const int rows = int(m_phone->gaps().size());
    const qreal h = rows * rowHeight + std::max(0, rows - 1) * 2 + 18 + ArtPaint::lineHeight(ArtPaint::font(11));
    return QSize(360, int(std::ceil(h)));
}

std::optional<int> GapKeywordList::rowAt(QPointF point) const
{
    // Uses the same pitch of 37 as resizeEvent(). The strip of 2 between rows belongs to none: y =
    // 36 gives nothing, y = 37 gives row 1.
    for (int i = 0; i < int(m_phone->gaps().size()); ++i)
        if (QRectF(0, i * (rowHeight + 2), width(), rowHeight).contains(point))
            return i;
    return std::nullopt;
}

void GapKeywordList::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        m_rows[i]->setGeometry(0, int(i * (rowHeight + 2)), width(), int(rowHeight));
}

void GapKeywordList::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The gap after the last row is taken off: five rows give 5 * 37 - 2 + 18 = 201, the same
    // start for the note as in sizeHint().
    const qreal y = m_phone->gaps().size() * (rowHeight + 2) - 2 + 18;
    ArtPaint::line(painter, QRectF(0, y, width(), ArtPaint::lineHeight(ArtPaint::font(11))), note,
                   ArtPaint::font(11), m_phone->color(Theme::muted));
}

GapsStage::GapsStage(GapStory story, QString name, std::optional<QString> icon, QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(Theme::metrics().spacing.page);

    auto *left = new QWidget(this);
    left->setFixedWidth(360 + 48);
    m_column = new QVBoxLayout(left);
    m_column->setContentsMargins(Theme::metrics().spacing.story, Theme::metrics().spacing.xxxl, 0,
                                 Theme::metrics().spacing.xxxl);
    m_column->setSpacing(Theme::metrics().spacing.group);
    m_phone = new GapsPhone(std::move(story), std::move(name), std::move(icon), this);
    m_keywords = new GapKeywordList(m_phone, left);
    // Equal stretches above and below centre the group; setHeading() counts on this one being item
    // 0.
    m_column->addStretch(1);
    m_column->addWidget(m_keywords);
    m_column->addStretch(1);
    row->addWidget(left);

    auto *right = new QVBoxLayout;
    right->setContentsMargins(0, Theme::metrics().spacing.showcase, Theme::metrics().spacing.page,
                              Theme::metrics().spacing.xxxl);
    right->addWidget(m_phone);
    row->addLayout(right, 1);
    setAccessibleName(QStringLiteral("Keyword gaps"));
}

QString GapsStage::rivals(std::int64_t count)
{
    return QString::number(count) + (count == 1 ? QStringLiteral(" rival") : QStringLiteral(" rivals"));
}

void GapsStage::setHeading(QWidget *heading)
{
    // The stage owns the heading and deletes the old one first, so each call needs a different
    // widget; null just removes it. Index 1 lies below the top stretch and above the keywords.
    delete m_heading;
    m_heading = heading;
    if (heading)
        m_column->insertWidget(1, heading);
}

void GapsStage::setNextButton(QWidget *button)
{
    delete m_next;
    m_next = button;
    // The place is looked up because the keywords are item 1 without a heading and item 2 with
    // one.
    if (button)
        m_column->insertWidget(m_column->indexOf(m_keywords) + 1, button, 0, Qt::AlignLeft);
}

void GapsStage::setAppearance(std::optional<Appearance> appearance)
{
    m_phone->setAppearance(appearance);
    m_keywords->update();
    // The rows draw in the phone's colours, so they need a repaint too.
    for (GapKeywordRow *row : m_keywords->rows())
        row->update();
}

void GapsStage::setReduceMotion(bool reduce) { m_phone->setReduceMotion(reduce); }

} // namespace Orvane
