/*
 * Draws and measures text in a palette colour, with two modes chosen by m_maximumLines. At 0 the
 * painting and most of the sizing are left to QLabel; with a limit this class wraps, cuts and
 * paints the lines itself. Measurements are kept in mutable members, and checkMeasurements() must
 * run before any of them is read, since it clears them when the layout key has changed. The height
 * comes from the same visibleLines() that painting uses, so the measured and drawn lines agree.
 */
#include "Kit/ThemedLabel.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QMovie>
#include <QPainter>
#include <QPicture>
#include <QPixmap>
#include <QTextLayout>

#include <cmath>

namespace Orvane {

namespace {

// Enough for the widths one layout pass tries and a window being resized.
constexpr std::size_t keptWidths = 8;

// The pointer goes into the vector and holds only until the next keep() or clear on it; null means
// the width has not been measured.
template <typename Value>
const Value *kept(const std::vector<std::pair<int, Value>> &entries, int width)
{
    for (const auto &[at, value] : entries) {
        if (at == width)
            return &value;
    }
    return nullptr;
}

// Drops the entry added first when full, so a ninth width pushes out the first. It does not look
// for duplicates: callers try kept() beforehand.
template <typename Value>
const Value &keep(std::vector<std::pair<int, Value>> &entries, int width, Value value)
{
    if (entries.size() >= keptWidths)
        entries.erase(entries.begin());
    entries.emplace_back(width, std::move(value));
    return entries.back().second;
}

} // namespace

ThemedLabel::ThemedLabel(const QString &text, std::optional<QFont> font, ColorPair color, QWidget *parent)
    : QLabel(text, parent), m_color(color)
{
    if (font)
        setFont(*font);
    // Keeps QLabel from detecting rich text, so markup in the text shows as typed.
    setTextFormat(Qt::PlainText);
    applyTheme();
    connect(&Theme::shared(), &Theme::changed, this, &ThemedLabel::applyTheme);
}

void ThemedLabel::setColor(ColorPair color)
{
    if (m_color == color)
        return;
    m_color = color;
    applyTheme();
}

void ThemedLabel::setMaximumLines(int lines)
{
    m_maximumLines = std::max(0, lines);
    // A limit of one needs no wrapping because its text is elided. Wrapping switched on here stays
    // on if the limit is lowered later.
    if (m_maximumLines > 1)
        setWordWrap(true);
    updateGeometry();
    update();
}

void ThemedLabel::applyTheme()
{
    const QColor color = Theme::shared().color(m_color);
    // Starts from the label's own palette so that the roles not set here keep their colours.
    QPalette p = palette();
    p.setColor(QPalette::WindowText, color);
    p.setColor(QPalette::Text, color);
    setPalette(p);
    update();
}

ThemedLabel::LayoutKey ThemedLabel::layoutKey() const
{
    return {text(), font(), m_maximumLines, wordWrap(), margin(), indent(), contentsMargins(), textFormat(), alignment(), frameWidth(), minimumSize()};
}

void ThemedLabel::checkMeasurements() const
{
    // Comparing the whole key on each query avoids having to catch every QLabel setter that could
    // change the layout.
    LayoutKey now = layoutKey();
    if (now == m_measuredFor)
        return;
    m_measuredFor = std::move(now);
    m_heights.clear();
    m_lines.clear();
    m_advance.reset();
    m_oneLine.reset();
}

bool ThemedLabel::measuresOneLine() const
{
    // Anything QLabel would size differently, such as a picture, a buddy's mnemonic or empty text,
    // is left to it.
    return m_maximumLines == 0 && !wordWrap() && textFormat() == Qt::PlainText && !text().isEmpty() && !buddy() &&
           pixmap().isNull() && !movie() && picture().isNull();
}

QSize ThemedLabel::oneLineSize() const
{
    // Polishing can change the font, so it has to happen before the key is taken.
    ensurePolished();
    checkMeasurements();
    if (!m_oneLine) {
        // As QLabel sizes plain text, without the widths that only matter when it wraps.
        const QFontMetrics metrics = fontMetrics();
        const Qt::Alignment align = alignment();
        int horizontal = 2 * margin();
        int vertical = horizontal;
        int indentation = indent();
        // A negative indent means QLabel's automatic one, which applies only with a frame and is
        // derived from the width of an x.
        if (indentation < 0 && frameWidth())
            indentation = metrics.horizontalAdvance(u'x') - margin() * 2;
        if (indentation > 0) {
            if (align & (Qt::AlignLeft | Qt::AlignRight))
                horizontal += indentation;
            if (align & (Qt::AlignTop | Qt::AlignBottom))
                vertical += indentation;
        }
        const int flags = int(align & ~(Qt::AlignVCenter | Qt::AlignHCenter));
        const QMargins contents = contentsMargins();
        const QRect bounds = metrics.boundingRect(0, 0, 2000 - (horizontal + contents.left() + contents.right()), 2000,
                                                  flags, text());
        m_oneLine = QSize(bounds.width() + horizontal, bounds.height() + vertical) +
                    QSize(contents.left() + contents.right(), contents.top() + contents.bottom());
    }
    return m_oneLine->expandedTo(minimumSize());
}

QStringList ThemedLabel::visibleLines(int width) const
{
    checkMeasurements();
    if (const QStringList *lines = kept(m_lines, width))
        return *lines;
    const QString content = text();
    const QFontMetricsF metrics(font());
    // Newlines become spaces so that a single line holds the whole text, and a negative width is
    // elided as 0.
    if (m_maximumLines == 1 || width <= 0)
        return keep(m_lines, width,
                    QStringList{metrics.elidedText(QString(content).replace(u'\n', u' '), Qt::ElideRight, std::max(width, 0))});
    QTextLayout layout(content, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        // With a limit of 3 this is met once two lines are held, so the third takes the rest. With
        // a limit of 0 the comparison is with -1, which never matches, and the text wraps uncut.
        if (int(lines.size()) == m_maximumLines - 1) {
            // The last line allowed takes the rest of the text, cut to the width.
            const QString rest = content.mid(line.textStart()).replace(u'\n', u' ');
            lines.append(metrics.elidedText(rest, Qt::ElideRight, width));
            break;
        }
        // Drops the space at which the line was broken, which would otherwise shift centred or
        // right-aligned text.
        lines.append(content.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return keep(m_lines, width, std::move(lines));
}

QSize ThemedLabel::sizeHint() const
{
    if (measuresOneLine())
        return oneLineSize();
    if (m_maximumLines == 0)
        return QLabel::sizeHint();
    const QFontMetricsF metrics(font());
    // Has to come before m_advance is read, or a width measured for an earlier text or font would
    // be returned.
    checkMeasurements();
    if (!m_advance)
        m_advance = int(std::ceil(metrics.horizontalAdvance(text())));
    const int width = *m_advance;
    if (m_maximumLines == 1)
        return QSize(width, int(std::ceil(metrics.height())));
    // Long text asks for at most 360 pixels and the height it wraps to there: an advance of 500
    // gives 360, one of 200 stays 200.
    const int preferred = std::min(width, 360);
    return QSize(preferred, heightForWidth(preferred));
}

QSize ThemedLabel::minimumSizeHint() const
{
    if (measuresOneLine())
        return oneLineSize();
    if (m_maximumLines == 0)
        return QLabel::minimumSizeHint();
    const QFontMetricsF metrics(font());
    // Room for the ellipsis; the text gives way before anything else in its row.
    return QSize(int(std::ceil(metrics.horizontalAdvance(QStringLiteral("W…")))),
                 m_maximumLines == 1 ? int(std::ceil(metrics.height())) : heightForWidth(60));
}

bool ThemedLabel::hasHeightForWidth() const
{
    // A limit of one line has the same height at every width, so layouts need not ask.
    return m_maximumLines == 0 ? QLabel::hasHeightForWidth() : m_maximumLines > 1;
}

int ThemedLabel::heightForWidth(int width) const
{
    checkMeasurements();
    if (const int *height = kept(m_heights, width))
        return *height;
    if (m_maximumLines == 0)
        return keep(m_heights, width, QLabel::heightForWidth(width));
    const QFontMetricsF metrics(font());
    // Empty text may give no lines but still takes the height of one.
    const qsizetype lines = std::max<qsizetype>(1, visibleLines(width).size());
    // Line spacing is height plus leading, and the last line needs no leading below it: with a
    // height of 16 and a leading of 2, two lines take 36 - 2 = 34.
    return keep(m_heights, width, int(std::ceil(lines * metrics.lineSpacing() - metrics.leading())));
}

void ThemedLabel::paintEvent(QPaintEvent *event)
{
    if (m_maximumLines == 0) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.setFont(font());
    // The pen takes the theme's colour directly; the palette set in applyTheme() serves QLabel's
    // own painting above.
    painter.setPen(Theme::shared().color(m_color));
    const QFontMetricsF metrics(font());
    const QRect area = contentsRect();
    const QStringList lines = visibleLines(area.width());
    qreal y = area.top();
    // A single line sits in the middle of a taller box, as QLabel's own text would.
    if (m_maximumLines == 1)
        y += (area.height() - metrics.height()) / 2;
    // Alignment without a horizontal part falls back to left when the line is drawn.
    const Qt::Alignment horizontal = alignment() & Qt::AlignHorizontal_Mask;
    for (const QString &line : lines) {
        painter.drawText(QRectF(area.left(), y, area.width(), metrics.height()),
                         int(horizontal ? horizontal : Qt::AlignLeft) | Qt::AlignTop, line);
        y += metrics.lineSpacing();
    }
}

} // namespace Orvane
