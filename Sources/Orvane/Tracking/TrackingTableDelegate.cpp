/*
 * Draws each cell of the keyword table by hand and catches clicks on the link in its listing
 * column. For a cell, paint first lets the style draw the background, then switches on the column
 * and draws from the looks that TrackingTableModel::cells has prepared; volume is worked out from
 * the keyword itself. Fonts and shortened texts are kept in static tables shared by all instances,
 * which are filled while painting. The link is not a widget: paint and editorEvent both get its
 * place from addToListingRect, so what is drawn and what reacts to a click stay the same area.
 */
#include "Tracking/TrackingTableDelegate.h"

#include "Kit/AppIcon.h"
#include "Kit/ConfidenceDot.h"
#include "Kit/Fonts.h"
#include "Kit/Icons.h"
#include "Kit/Painting.h"
#include "AppWidgets/VolumeCell.h"
#include "Tracking/TrackingSparklineView.h"
#include "Tracking/TrackingTableModel.h"
#include "Tracking/TrackingTagView.h"

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QHash>
#include <QMouseEvent>
#include <QPainter>
#include <QTextLayout>

namespace Orvane {

namespace {

constexpr int tagSpacing = 6;
const QString addToListingTitle = QStringLiteral("Add to listing");

// The cells' fonts, made once: a table paints hundreds of cells per frame.
const QFont &font(qreal size, QFont::Weight weight = QFont::Normal)
{
    static QHash<int, QFont> made;
    // Size in tenths and weight packed into one number: 13 at weight 600 gives 130 * 1000 + 600 =
    // 130600. Sizes that differ by less than a tenth can share an entry.
    const int key = int(size * 10) * 1000 + int(weight);
    auto found = made.find(key);
    if (found == made.end())
        found = made.insert(key, Fonts::system(size, weight));
    // The reference points into the hash, and a later insert may move its entries, so callers use
    // or copy the font at once rather than hold it across another call.
    return *found;
}

const QFont &buttonFont()
{
    return font(Theme::metrics().font.caption);
}

// The three inputs that decide a shortened text. Leaving one out would return text cut for another
// font or column width.
struct ElideKey {
    QString text;
    QFont font;
    int width = 0;
    bool operator==(const ElideKey &) const = default;
};

size_t qHash(const ElideKey &key, size_t seed = 0)
{
    return qHashMulti(seed, key.text, key.font, key.width);
}

// A cell's text cut to its width, kept: the table paints the same cells again and again (a
// scroll, a hover, the window shown), and cutting lays the whole text out each time.
const QString &elided(const QString &text, const QFont &font, int width)
{
    static QHash<ElideKey, QString> made;
    ElideKey key{text, font, width};
    auto found = made.constFind(key);
    if (found == made.constEnd()) {
        // Resizing a column makes new keys for each width it passes through, so the table is
        // emptied at 8192 entries instead of growing without end. This also ends the life of
        // references handed out earlier.
        if (made.size() >= 8192)
            made.clear();
        // The key may be moved here because the shortening reads the function's own parameters,
        // not the key's members.
        found = made.insert(std::move(key), QFontMetrics(font).elidedText(text, Qt::ElideRight, width));
    }
    return *found;
}

void drawText(QPainter &painter, const QRect &cell, const QString &text, const QFont &font, const QColor &color,
              Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter)
{
    painter.setFont(font);
    painter.setPen(color);
    // The text is cut with the same font the painter has just been given; measuring with another
    // would cut too early or let the text be clipped.
    painter.drawText(cell, alignment, elided(text, font, cell.width()));
}

} // namespace

TrackingTableDelegate::TrackingTableDelegate(TrackingTableModel *model, QObject *parent)
    : QStyledItemDelegate(parent), m_model(model)
{
}

// Takes the full cell rectangle and applies the padding itself. Passing an already padded one
// would shift the link right by another 10 pixels.
QRectF TrackingTableDelegate::addToListingRect(const QRect &cell)
{
    const QRect inner = cell.adjusted(cellPadding, 0, -cellPadding, 0);
    // Measures the tag that listingCell makes for a missing keyword, so this label must stay equal
    // to the one there or the link would overlap the tag or drift away from it.
    const QSize tag = TrackingTagView::sizeOf({QStringLiteral("Missing"), {}, {}});
    const QFontMetrics metrics(buttonFont());
    return QRectF(inner.left() + tag.width() + tagSpacing, inner.center().y() - metrics.height() / 2.0,
                  metrics.horizontalAdvance(addToListingTitle) + 2, metrics.height());
}

QSize TrackingTableDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const
{
    // Sizes come from the column table and a fixed row height, so no cell's content is measured.
    return {TrackingTableModel::column(index.column()).idealWidth, TrackingTableModel::rowHeight};
}

void TrackingTableDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                  const QModelIndex &index) const
{
    // The row's background and selection as the style draws them, without its text.
    QStyleOptionViewItem background = option;
    // This fills in the text from the model, so the clearing has to follow it; otherwise the style
    // would draw the text underneath the hand-painted one.
    initStyleOption(&background, index);
    background.text.clear();
    background.features &= ~QStyleOptionViewItem::HasDisplay;
    QStyle *style = option.widget ? option.widget->style() : nullptr;
    if (style)
        style->drawControl(QStyle::CE_ItemViewItem, &background, painter, option.widget);

    // Leaving here is balanced because the painter's state has not been saved yet. Rows are looked
    // up in m_model by number, so indexes must come straight from that model: a reordering proxy
    // in between would paint another row's keyword.
    if (index.row() >= m_model->rows().size())
        return;
    const TrackedKeyword &keyword = m_model->rows()[index.row()];
    const TrackingTableModel::Cells &cells = m_model->cells(index.row());
    const Theme &theme = Theme::shared();
    const QRect cell = option.rect.adjusted(cellPadding, 0, -cellPadding, 0);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    switch (TrackingTableModel::Column(index.column())) {
    case TrackingTableModel::Keyword:
        drawText(*painter, cell, keyword.keyword, font(Theme::metrics().font.body, QFont::DemiBold),
                 theme.color(Theme::foreground));
        break;
    case TrackingTableModel::Rank: {
        const TrackingTableModel::Text &text = cells.rank;
        drawText(*painter, cell, text.text, font(text.size, text.semibold ? QFont::DemiBold : QFont::Normal),
                 theme.color(text.color));
        break;
    }
    case TrackingTableModel::Change: {
        const TrackingTableModel::ChangeLook &look = cells.change;
        const QColor color = theme.color(look.color);
        QRect rest = cell;
        // The arrow takes 12 pixels and the number starts at 14, leaving a gap of 2. Without an
        // arrow the text starts at the cell's edge.
        if (look.arrow) {
            Icons::paint(*painter, *look.arrow, QRectF(rest.left(), rest.top(), 12, rest.height()), 11, color,
                         Icons::Weight::Semibold);
            rest.setLeft(rest.left() + 14);
        }
        drawText(*painter, rest, look.text, font(Theme::metrics().font.footnote), color);
        break;
    }
    case TrackingTableModel::Trend: {
        const TrackingTableModel::TrendLook &look = cells.trend;
        if (look.note) {
            painter->setFont(font(Theme::metrics().font.caption));
            painter->setPen(theme.color(Theme::muted));
            painter->drawText(cell, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, *look.note);
        } else {
            const QRectF spark(cell.center().x() - 36.0, cell.center().y() - 11.0, 72, 22);
            TrackingSparklineView::paint(*painter, spark, look.line);
        }
        break;
    }
    case TrackingTableModel::Volume: {
        const VolumeCell::Content content = VolumeCell::content(keyword.volume);
        QRect rest = cell;
        // A dot needs a volume to read the confidence from, and it is left out when the label is a
        // dash, since there is no figure to rate.
        if (keyword.volume && content.label != QStringLiteral("\u2014")) {
            const ColorPair dot = ConfidenceDot::color(ConfidenceDot::level(keyword.volume->confidence));
            painter->setPen(Qt::NoPen);
            painter->setBrush(theme.color(dot));
            painter->drawEllipse(QRectF(rest.left(), rest.center().y() - 3.0, 7, 7));
            rest.setLeft(rest.left() + 13);
        }
        drawText(*painter, rest, content.label, font(Theme::metrics().font.footnote), theme.color(content.color));
        break;
    }
    case TrackingTableModel::Difficulty: {
        const TrackingTableModel::DifficultyLook &look = cells.difficulty;
        // A placeholder replaces the bars. Its length picks the font: a word such as "Checking…"
        // gets the caption size, the single dash the footnote size.
        if (look.placeholder) {
            drawText(
                *painter, cell, *look.placeholder,
                font(look.placeholder->size() > 1 ? Theme::metrics().font.caption : Theme::metrics().font.footnote),

                theme.color(Theme::muted));
            break;
        }
        painter->setPen(Qt::NoPen);
        // Bars are 9 wide at steps of 11, so five take 53 pixels. With filled = 3, bars 0 to 2 get
        // the look's color and bars 3 and 4 the border color.
        for (int bar = 0; bar < 5; ++bar) {
            const QRectF box(cell.left() + bar * 11.0, cell.center().y() - 3.5, 9, 7);
            painter->setBrush(theme.color(bar < look.filled ? look.color : Theme::border));
            painter->drawPath(Painting::continuousRect(box, 1.5));
        }
        break;
    }
    case TrackingTableModel::Listing: {
        const TrackingTableModel::ListingLook &look = cells.listing;
        // No tags means the listing is still being checked or is not available, so the plain text
        // is shown instead.
        if (look.tags.isEmpty()) {
            drawText(*painter, cell, look.text, font(Theme::metrics().font.caption), theme.color(Theme::muted));
            break;
        }
        const qreal tagHeight = TrackingTagView::sizeOf(look.tags.front()).height();
        // Later tags keep their full width ("Partial"); the first one is cut when space is short.
        int after = 0;
        for (qsizetype index = 1; index < look.tags.size(); ++index)
            after += TrackingTagView::sizeOf(look.tags[index]).width() + tagSpacing;
        qreal x = cell.left();
        for (qsizetype index = 0; index < look.tags.size(); ++index) {
            const TrackingTag &tag = look.tags[index];
            // Only the first tag gives up space for the later ones. With 129 pixels left and a
            // second tag 50 wide, after is 56 and the first tag may use 73.
            const int room = int(cell.right() - x) - (index == 0 ? after : 0);
            if (room <= 0)
                break;
            x += TrackingTagView::paint(*painter, QPointF(x, cell.center().y() - tagHeight / 2 + 0.5), tag, room,
                                        look.fillOpacity) + tagSpacing;
        }
        if (look.kind == TrackingTableModel::ListingLook::Kind::NotFound) {
            painter->setFont(buttonFont());
            painter->setPen(theme.color(Theme::accent));
            // Gets option.rect, not the padded cell, to match the call in editorEvent.
            painter->drawText(addToListingRect(option.rect), Qt::AlignLeft | Qt::AlignVCenter, addToListingTitle);
        }
        break;
    }
    case TrackingTableModel::TopApp: {
        const std::optional<QString> &name = cells.topApp;
        if (!name) {
            drawText(*painter, cell, QStringLiteral("\u2014"), font(Theme::metrics().font.body),
                     theme.color(Theme::muted));
            break;
        }
        // The app icon's fallback: its initial on a plain square.
        const QRectF icon(cell.left(), cell.center().y() - 10.0, 20, 20);
        painter->setPen(Qt::NoPen);
        painter->setBrush(theme.color(Theme::surfaceSecondary));
        painter->drawPath(Painting::continuousRect(icon, 20 * 0.225));
        painter->setFont(font(20 * 0.42, QFont::DemiBold));
        painter->setPen(theme.color(Theme::muted));
        painter->drawText(icon, Qt::AlignCenter, AppIcon::initial(*name));
        // The name starts 28 pixels in: the 20 pixel icon and a gap of 8.
        drawText(*painter, cell.adjusted(28, 0, 0, 0), *name, font(Theme::metrics().font.body),
                 theme.color(Theme::foreground));
        break;
    }
    case TrackingTableModel::ColumnCount:
        break;
    }
    // The row the keys act on, ringed while the table has the keyboard: each cell draws its
    // part of the ring.
    const auto *view = qobject_cast<const QAbstractItemView *>(option.widget);
    // Done after the switch so that the ring lies on top of the cell's content. The cast gives
    // null when the option's widget is not an item view, and then no ring is drawn.
    if (view && Painting::showsFocus(*view) && view->currentIndex().row() == index.row()) {
        const QColor accent = theme.color(Theme::accent);
        const QRect edge = option.rect;
        painter->fillRect(QRect(edge.left(), edge.top(), edge.width(), 2), accent);
        // QRect::bottom() is the last pixel row inside the rectangle, so starting one above it
        // keeps both pixels of the line in the cell; the right edge below works the same way.
        painter->fillRect(QRect(edge.left(), edge.bottom() - 1, edge.width(), 2), accent);
        if (index.column() == 0)
            painter->fillRect(QRect(edge.left(), edge.top(), 2, edge.height()), accent);
        if (index.column() == index.model()->columnCount() - 1)
            painter->fillRect(QRect(edge.right() - 1, edge.top(), 2, edge.height()), accent);
    }
    painter->restore();
}

bool TrackingTableDelegate::editorEvent(QEvent *event, QAbstractItemModel *model,
                                        const QStyleOptionViewItem &option, const QModelIndex &index)
{
    // The type check makes the cast to QMouseEvent valid, and the row check has to pass before
    // cells() is called, which does not check its argument.
    if (event->type() == QEvent::MouseButtonRelease && index.column() == TrackingTableModel::Listing &&
        index.row() < m_model->rows().size()) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        const TrackingTableModel::ListingLook &look = m_model->cells(index.row()).listing;
        // The link exists just for missing keywords, so a click at the same spot in another row
        // goes on to the base class. The signal carries no keyword, so a receiver cannot tell from
        // it which row was clicked.
        if (mouse->button() == Qt::LeftButton && look.kind == TrackingTableModel::ListingLook::Kind::NotFound &&
            addToListingRect(option.rect).contains(mouse->position())) {
            emit addToListing();
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

} // namespace Orvane
