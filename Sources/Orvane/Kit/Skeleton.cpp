/*
 * Draws loading placeholders from plain lists of shapes. The static layout functions turn a width
 * into shapes and a total height, and larger placeholders are put together from smaller ones with
 * append() and card(). SkeletonView takes both its height and its painting from layoutFor(), so
 * the space asked for matches what is drawn. One shared PulseClock repaints the subscribed views,
 * and each works out its own opacity from the time it appeared. Shapes are painted in list order,
 * so a card must come before the blocks on it.
 */
#include "Kit/Skeleton.h"

#include "Kit/Fonts.h"
#include "Kit/Motion.h"
#include "Kit/Painting.h"
#include "Kit/Theme.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace Orvane {

namespace {

using Kind = SkeletonShape::Kind;

SkeletonShape block(qreal x, qreal y, qreal w, qreal h, qreal radius)
{
    return {Kind::Block, QRectF(x, y, w, h), radius};
}

// A card: the content laid out for the width inside the padding, on a surface behind it.
SkeletonLayout card(const SkeletonLayout &content, qreal width, qreal radius = SkeletonStyle::cardRadius,
                    qreal padding = SkeletonStyle::cardPadding)
{
    // The content is only moved, not scaled, so it must already be laid out for the width less the
    // padding on both sides.
    SkeletonLayout out;
    out.height = content.height + 2 * padding;
    out.shapes.push_back({Kind::Card, QRectF(0, 0, width, out.height), radius});
    out.append(content, QPointF(padding, padding));
    return out;
}

} // namespace

std::vector<QRectF> SkeletonLayout::blocks() const
{
    std::vector<QRectF> out;
    for (const auto &shape : shapes)
        if (shape.kind == Kind::Block)
            out.push_back(shape.rect);
    return out;
}

// Adds moved copies and leaves this layout's height alone; the caller has to set that itself.
void SkeletonLayout::append(const SkeletonLayout &other, QPointF offset)
{
    for (SkeletonShape shape : other.shapes) {
        shape.rect.translate(offset);
        shapes.push_back(shape);
    }
}

// The phase runs up for one half period and back down for the next: forward is 0 at the start, 1
// after one half period, 0.5 after one and a half, and 0 again after two. Opacity drops from 1
// towards dimOpacity as the eased value rises. A negative time counts as 0.
qreal SkeletonStyle::pulseOpacity(qint64 elapsedMs)
{
    static const Motion ease = Motion::easeInOut(pulseHalfPeriodMs / 1000.0);
    const qint64 phase = std::max<qint64>(0, elapsedMs) % (2 * pulseHalfPeriodMs);
    const qreal forward = phase < pulseHalfPeriodMs ? phase / qreal(pulseHalfPeriodMs)
                                                    : 2 - phase / qreal(pulseHalfPeriodMs);
    return 1 - (1 - dimOpacity) * ease.valueAt(forward);
}

PulseClock &PulseClock::shared()
{
    // Never deleted, so a view destroyed late during shutdown can still unsubscribe.
    static PulseClock *clock = new PulseClock;
    return *clock;
}

void PulseClock::subscribe(QWidget *widget)
{
    m_widgets.insert(widget);
    // The clock runs only while someone is subscribed. A fresh start clears the time left from the
    // previous run before the new subscriber can read it.
    if (state() != Running) {
        m_elapsed = 0;
        start();
    }
}

void PulseClock::unsubscribe(QWidget *widget)
{
    m_widgets.remove(widget);
    if (m_widgets.isEmpty())
        stop();
}

void PulseClock::updateCurrentTime(int currentTime)
{
    m_elapsed = currentTime;
    for (QWidget *widget : std::as_const(m_widgets))
        widget->update();
}

SkeletonView::SkeletonView(const QString &label, QWidget *parent) : QWidget(parent)
{
    setAccessibleName(label);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // The reduced motion setting is read again here, so a view starts or stops pulsing without
    // being hidden first.
    connect(&Theme::shared(), &Theme::changed, this, [this] {
        updatePulse();
        update();
    });
}

SkeletonView::~SkeletonView()
{
    // Without this the clock could keep a pointer to a deleted widget and call update() on it at
    // the next tick.
    PulseClock::shared().unsubscribe(this);
}

qreal SkeletonView::blockOpacity() const
{
    if (!m_pulsing)
        return 1.0;
    // Subtracting the start gives each view its own phase on the shared clock: one that subscribed
    // at 700 ms and paints at 900 ms uses 200 ms.
    return SkeletonStyle::pulseOpacity(PulseClock::shared().elapsed() - m_pulseStart);
}

void SkeletonView::updatePulse()
{
    const bool pulse = isVisible() && !Theme::shared().reduceMotion();
    // Leaving when nothing changed keeps a theme change from restarting a pulse that is already
    // running.
    if (pulse == m_pulsing)
        return;
    m_pulsing = pulse;
    PulseClock &clock = PulseClock::shared();
    if (pulse) {
        // Subscribing can reset the clock to 0, so the start time has to be read after it.
        clock.subscribe(this);
        // Every placeholder starts its pulse afresh, at full opacity, when it appears.
        m_pulseStart = clock.elapsed();
    } else {
        clock.unsubscribe(this);
    }
}

void SkeletonView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    updatePulse();
}

void SkeletonView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    updatePulse();
}

int SkeletonView::heightForWidth(int width) const
{
    // Rounded up so that a fractional height does not cut off the last shape. A natural width
    // takes precedence over the offered one.
    return int(std::ceil(layoutFor(naturalWidth().value_or(width)).height));
}

QSize SkeletonView::sizeHint() const
{
    const qreal width = naturalWidth().value_or(320);
    return QSize(int(std::ceil(width)), heightForWidth(int(width)));
}

QSize SkeletonView::minimumSizeHint() const
{
    const auto natural = naturalWidth();
    // Without a natural width the view may shrink to nothing sideways but still asks for the
    // height its layout has at width 0.
    return natural ? sizeHint() : QSize(0, heightForWidth(0));
}

void SkeletonView::paintEvent(QPaintEvent *)
{
    const Theme &theme = Theme::shared();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Only blocks pulse; cards and dividers keep a steady colour.
    const QColor blockColor = Painting::faded(theme.color(Theme::border), blockOpacity());
    for (const SkeletonShape &shape : layoutFor(naturalWidth().value_or(width())).shapes) {
        switch (shape.kind) {
        case Kind::Block:
            painter.fillPath(Painting::continuousRect(shape.rect, shape.radius), blockColor);
            break;
        case Kind::Card:
            painter.fillPath(Painting::continuousRect(shape.rect, shape.radius), theme.color(Theme::surface));
            break;
        case Kind::Divider:
            painter.fillRect(shape.rect, Painting::faded(theme.color(Theme::border), SkeletonStyle::dividerOpacity));
            break;
        }
    }
}

SkeletonBlock::SkeletonBlock(std::optional<qreal> width, qreal height, qreal radius, QWidget *parent)
    : SkeletonView({}, parent), m_width(width), m_height(height), m_radius(radius)
{
    // Replaces the expanding policy from SkeletonView, since a block with a given width must not
    // stretch.
    if (width)
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

SkeletonLayout SkeletonBlock::layout(std::optional<qreal> width, qreal height, qreal radius, qreal offered)
{
    return {{block(0, 0, width.value_or(offered), height, radius)}, height};
}

SkeletonText::SkeletonText(int lines, qreal lineHeight, QWidget *parent)
    : SkeletonView({}, parent), m_lines(lines), m_lineHeight(lineHeight)
{
}

SkeletonLayout SkeletonText::layout(int lines, qreal lineHeight, qreal width)
{
    SkeletonLayout out;
    for (int i = 0; i < lines; ++i) {
        // Only the last of two or more lines is capped, like the short end of a paragraph; a
        // single line keeps the full width.
        const bool limited = lines >= 2 && i == lines - 1;
        const qreal w = limited ? std::min(width, SkeletonStyle::lastLineMaxWidth) : width;
        out.shapes.push_back(block(0, i * (lineHeight + SkeletonStyle::textSpacing), w, lineHeight, 4));
    }
    // Spacing counts only between lines: three lines of 10 take 30 plus two spacings.
    out.height = lines > 0 ? lines * lineHeight + (lines - 1) * SkeletonStyle::textSpacing : 0;
    return out;
}

// The base class is initialised first, so the label is read before options is moved from.
SkeletonRows::SkeletonRows(Options options, QWidget *parent)
    : SkeletonView(options.label, parent), m_options(std::move(options))
{
    if (m_options.widths.isEmpty())
        m_options.widths = Options().widths;
}

SkeletonLayout SkeletonRows::layout(const Options &options, qreal width)
{
    constexpr qreal vertical = 10, horizontal = 12, spacing = 12, iconSide = 32;
    constexpr qreal firstLine = 11, secondLine = 9, lineSpacing = 6, column = 44, columnHeight = 10;
    // The defaults are applied here too because this function can be called without a SkeletonRows
    // object. The list must not be empty, as its size is the divisor in the index wrapping below.
    const QList<qreal> widths = options.widths.isEmpty() ? Options().widths : options.widths;
    const int n = int(widths.size());
    const qreal textHeight = firstLine + lineSpacing + secondLine;
    const qreal content = std::max({options.icon ? iconSide : 0, textHeight,
                                    options.columns > 0 ? columnHeight : 0});
    // The two text lines take 11 + 6 + 9 = 26, so a row is 32 + 20 = 52 high with an icon and 26 +
    // 20 = 46 without.
    const qreal rowHeight = content + 2 * vertical;

    SkeletonLayout out;
    // The card goes in first to lie behind the rows, with an empty rectangle that is filled in
    // once the total height is known.
    out.shapes.push_back({Kind::Card, QRectF(), 10});
    qreal y = 0;
    for (int i = 0; i < options.count; ++i) {
        const qreal middle = y + rowHeight / 2;
        qreal x = horizontal;
        if (options.icon) {
            out.shapes.push_back(block(x, middle - iconSide / 2, iconSide, iconSide, 7));
            x += iconSide + spacing;
        }
        const qreal top = middle - textHeight / 2;
        out.shapes.push_back(block(x, top, widths[i % n], firstLine, 4));
        // Taking the width two places further on keeps the second line from simply repeating the
        // first at 0.6 scale when the widths differ.
        out.shapes.push_back(block(x, top + firstLine + lineSpacing, 0.6 * widths[(i + 2) % n], secondLine, 4));
        // Columns are placed from the right edge inwards: the first starts at width - 56, the next
        // at width - 112.
        qreal right = width - horizontal;
        for (int c = 0; c < options.columns; ++c) {
            out.shapes.push_back(block(right - column, middle - columnHeight / 2, column, columnHeight, 4));
            right -= column + spacing;
        }
        y += rowHeight;
        // Dividers go between rows only and add no height: each covers the top unit of the next
        // row.
        if (i + 1 < options.count)
            out.shapes.push_back({Kind::Divider, QRectF(0, y, width, 1), 0});
    }
    out.height = y;
    out.shapes.front().rect = QRectF(0, 0, width, y);
    return out;
}

SkeletonMetricCard::SkeletonMetricCard(QWidget *parent) : SkeletonView({}, parent) {}

SkeletonLayout SkeletonMetricCard::layout(qreal width)
{
    // The height of 64 is the bottom of the last block, 56 + 8, and has to be changed along with
    // the blocks.
    SkeletonLayout content{{block(0, 0, 90, 10, 4), block(0, 20, 70, 26, 6), block(0, 56, 120, 8, 4)}, 64};
    return card(content, width);
}

SkeletonMetricRow::SkeletonMetricRow(int count, QWidget *parent)
    : SkeletonView(QStringLiteral("Loading"), parent), m_count(count)
{
}

SkeletonLayout SkeletonMetricRow::layout(int count, qreal width)
{
    constexpr qreal spacing = 16;
    SkeletonLayout out;
    // Also keeps the division below from dividing by zero.
    if (count <= 0)
        return out;
    // Four cards in a width of 1000 get (1000 - 48) / 4 = 238 each and start at 0, 254, 508 and
    // 762, so the last ends exactly at 1000.
    const qreal each = (width - spacing * (count - 1)) / count;
    for (int i = 0; i < count; ++i) {
        const SkeletonLayout one = SkeletonMetricCard::layout(each);
        out.append(one, QPointF(i * (each + spacing), 0));
        out.height = one.height;
    }
    return out;
}

SkeletonPanel::SkeletonPanel(int lines, QWidget *parent)
    : SkeletonView(QStringLiteral("Loading"), parent), m_lines(lines)
{
}

SkeletonLayout SkeletonPanel::layout(int lines, qreal width)
{
    // Has to use the same padding that card() adds by default, or the text would not line up with
    // the card's right side.
    const qreal inner = width - 2 * SkeletonStyle::cardPadding;
    SkeletonLayout content{{block(0, 0, 140, 12, 4)}, 12};
    const SkeletonLayout text = SkeletonText::layout(lines, 10, inner);
    // The text starts below the 12 high heading and a gap of 12.
    content.append(text, QPointF(0, 12 + 12));
    content.height = 12 + 12 + text.height;
    return card(content, width);
}

SkeletonChart::SkeletonChart(qreal height, QList<qreal> bars, QWidget *parent)
    : SkeletonView(QStringLiteral("Loading chart"), parent), m_height(height), m_bars(std::move(bars))
{
}

SkeletonLayout SkeletonChart::layout(qreal plotHeight, const QList<qreal> &bars, qreal width)
{
    constexpr qreal barSpacing = 6;
    const qreal inner = width - 2 * SkeletonStyle::cardPadding;
    SkeletonLayout content{{block(0, 0, 160, 12, 4)}, 0};
    const qreal plotTop = 12 + 12;
    const int n = int(bars.size());
    // With no bars the plot area stays empty but keeps its height, and the bar width is not
    // divided by zero.
    if (n > 0) {
        const qreal barWidth = (inner - barSpacing * (n - 1)) / n;
        for (int i = 0; i < n; ++i) {
            // Bars are fractions of the plot height and stand on its bottom edge: 0.25 of a plot
            // of 100 is 25 high and runs from 99 to 124, where the content ends.
            const qreal h = plotHeight * bars[i];
            content.shapes.push_back(block(i * (barWidth + barSpacing), plotTop + plotHeight - h, barWidth, h, 3));
        }
    }
    content.height = plotTop + plotHeight;
    return card(content, width);
}

AppDetailSkeleton::AppDetailSkeleton(QWidget *parent) : SkeletonView(QStringLiteral("Loading app"), parent) {}

// Stacks a header, four metric cards, four tall blocks and a text panel, with y carrying the top
// of the next part. Each part's height is added before the next is placed, so a change in one
// moves all those below it.
SkeletonLayout AppDetailSkeleton::layout(qreal width)
{
    constexpr qreal spacing = 24;
    SkeletonLayout out{{block(0, 0, 88, 88, 20), block(104, 0, 220, 18, 5), block(104, 26, 150, 11, 4),
                        block(104, 45, 260, 10, 4)},
                       0};
    qreal y = 88 + spacing;
    const SkeletonLayout metrics = SkeletonMetricRow::layout(4, width);
    out.append(metrics, QPointF(0, y));
    y += metrics.height + spacing;
    // These blocks have a fixed size and span 4 * 140 + 3 * 12 = 596 whatever the width, unlike
    // the cards above and the panel below.
    for (int i = 0; i < 4; ++i)
        out.shapes.push_back(block(i * (140 + 12), y, 140, 300, 12));
    y += 300 + spacing;
    const SkeletonLayout panel = SkeletonPanel::layout(5, width);
    out.append(panel, QPointF(0, y));
    out.height = y + panel.height;
    return out;
}

SkeletonStatus::SkeletonStatus(const QString &text, QWidget *parent) : QLabel(text, parent)
{
    setFont(Fonts::system(Theme::metrics().font.footnote));
    setTextFormat(Qt::PlainText);
    applyTheme();
    // Only the colour follows the theme; the font is set once in the constructor.
    connect(&Theme::shared(), &Theme::changed, this, &SkeletonStatus::applyTheme);
}

void SkeletonStatus::applyTheme()
{
    QPalette p = palette();
    p.setColor(QPalette::WindowText, Theme::shared().color(Theme::secondary));
    setPalette(p);
}

} // namespace Orvane
