/*
 * Builds the card for one listing change from a header, a middle part chosen by the field key and
 * a context block. The constructor lays these out once; later only the word comparison changes, on
 * expanding, collapsing or a new theme, and both ways lead through renderWords(). ComparisonText
 * keeps that comparison cheap by measuring and drawing from a document of its own.
 * estimatedHeight() repeats the layout as plain arithmetic, so a change to image sizes, gaps or
 * sections in the builders has to be matched there.
 */
#include "Competitors/CompetitorEventCard.h"

#include "Kit/AppIcon.h"
#include "Kit/ArtworkImage.h"
#include "Kit/Fonts.h"
#include "Kit/HButton.h"
#include "Kit/Painting.h"
#include "Kit/TextLabel.h"
#include "Kit/Theme.h"
#include "Kit/ThemedLabel.h"
#include "Rules/CompetitorText.h"
#include "Rules/TextDiff.h"

#include <QAbstractTextDocumentLayout>
#include <QBoxLayout>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QScrollArea>
#include <QStyle>
#include <QStyleOption>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <cmath>

namespace Orvane {

namespace {

// Counts what a reader sees as characters, not UTF-16 units: an "e" followed by a combining accent
// has size 2 but counts as 1. Empty text gives 0.
int characterCount(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

void makeSelectable(QLabel *label)
{
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setCursor(Qt::IBeamCursor);
}

// One side of a word comparison: rich text wrapped to the width its half of the card gives it.
// Qt's own size hints for rich text lay the whole text out some ten times over (each time
// shaping it again) to find a preferred width the even split never uses; this side asks only
// for its widest unbreakable piece, so a long word still widens its half as before, and
// answers heights at the widths the layout asks about, each once.
class ComparisonText final : public ThemedLabel {
public:
    ComparisonText() : ThemedLabel({}, textFont(TextRole::body), Theme::foreground)
    {
        // Set explicitly because a QLabel otherwise guesses from the content whether it is HTML.
        setTextFormat(Qt::RichText);
        // Word wrap and top alignment are also what allow the document below to be used:
        // measuresOwnDocument() asks for the first and paintEvent() for the second.
        setWordWrap(true);
        setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }

    // The pieces' widths, shared by the two sides of one comparison: they have most of their
    // words in common, and each measure shapes its piece.
    using PieceWidths = QHash<QString, qreal>;

    // The HTML and the runs must describe the same text: the HTML is shown, while the runs' plain
    // text is measured so that tags do not count as words. The widths are stored by text alone, so
    // one hash may only serve labels with the same font.
    void setComparison(const QString &html, const std::vector<TextDiff::Run> &runs, PieceWidths &widths)
    {
        QString plain;
        for (const TextDiff::Run &run : runs)
            plain += run.text;
        m_widest = widestPiece(plain, widths);
        setText(html);
    }

    QSize sizeHint() const override { return minimumSizeHint(); }
    // One line is only the least height. The real height depends on wrapping and comes from
    // heightForWidth().
    QSize minimumSizeHint() const override { return {m_widest, QFontMetrics(font()).lineSpacing()}; }

    // QLabel measures rich text by setting its document's width and setting it back, two full
    // layouts (each shaping the text again) per width asked. A document of our own, set up as
    // QLabel sets up its own, lays out once per width to the same height.
    int heightForWidth(int width) const override
    {
        if (width <= 0 || !measuresOwnDocument())
            return ThemedLabel::heightForWidth(width);
        // Has to come before the search: it empties the stored heights when the text, font,
        // alignment, margins or minimum size changed.
        const Measured &now = measured();
        for (const auto &[at, height] : m_heights) {
            if (at == width)
                return height;
        }
        // The text gets the asked width, raised to the label's minimum, less the contents margins:
        // 300 with margins of 10 on both sides lays out at 280. The height is still stored under
        // the width that was asked for.
        layOutAt(std::max(width, now.minimum.width()) - now.contents.left() - now.contents.right());
        // Rounded up so that a fraction of a pixel does not cut the last line: 40.2 becomes 41.
        const int height = std::max(int(std::ceil(m_document.size().height())) + now.contents.top() + now.contents.bottom(),
                                    now.minimum.height());
        // Keeps the eight widths measured last and drops the oldest, which bounds both the memory
        // and the search above.
        if (m_heights.size() >= 8)
            m_heights.erase(m_heights.begin());
        m_heights.emplace_back(width, height);
        return height;
    }

protected:
    // Drawn from the document the heights came from, already laid out at the width shown, as
    // QLabel draws its own: QLabel would fill and lay out a second document (shaping the text
    // once for each of its settings) before its first paint. A selection, which only QLabel's
    // document holds, and style sheets, which change the palette, are left to QLabel.
    void paintEvent(QPaintEvent *event) override
    {
        // The document is drawn from the top of the contents rectangle, so text centred vertically
        // or aligned to the bottom has to go to QLabel as well.
        if (!measuresOwnDocument() || (alignment() & (Qt::AlignVCenter | Qt::AlignBottom)) || hasSelectedText() ||
            style()->inherits("QStyleSheetStyle")) {
            ThemedLabel::paintEvent(event);
            return;
        }
        QPainter painter(this);
        drawFrame(&painter);
        const QRectF area = QRectF(contentsRect()).toAlignedRect();
        // Called for its effect, not its result: the text may have changed since the last height
        // was asked for, and the document must be current before it is laid out.
        measured();
        layOutAt(area.width());
        QStyleOption option;
        option.initFrom(this);
        QAbstractTextDocumentLayout::PaintContext context;
        context.palette = option.palette;
        // The document layout draws uncoloured text in the Text role, while renderWords() sets the
        // label's colour on WindowText. Without this copy the words outside the marked changes
        // would take the wrong colour.
        if (foregroundRole() != QPalette::Text && isEnabled())
            context.palette.setColor(QPalette::Text, context.palette.color(foregroundRole()));
        painter.save();
        painter.translate(area.topLeft());
        // The painter already stands at the area's corner, so the clip starts at 0,0. It cuts off
        // the lines that do not fit a collapsed label, as the document is always laid out in full.
        painter.setClipRect(area.translated(-area.x(), -area.y()));
        painter.save();
        m_document.documentLayout()->draw(&painter, context);
        painter.restore();
        painter.restore();
    }

private:
    // All that the stored document and heights depend on. Text, font and alignment shape the
    // document; the margins and the minimum size affect only the heights.
    struct Measured {
        QString text;
        QFont font;
        Qt::Alignment alignment;
        QMargins contents;
        QSize minimum;
        bool operator==(const Measured &) const = default;
    };
    // These are mutable because heightForWidth() is const and fills them on demand.
    mutable Measured m_measured;
    mutable QTextDocument m_document;
    mutable bool m_documentSet = false;
    // The width of the document's present layout; -1 means it has none yet.
    mutable qreal m_laidOutFor = -1;
    // Pairs of asked width and resulting height, oldest first.
    mutable std::vector<std::pair<int, int>> m_heights;

    // Where QLabel would place the text otherwise than in the contents rectangle, it measures
    // and draws it itself.
    bool measuresOwnDocument() const { return margin() == 0 && indent() <= 0 && frameWidth() == 0 && wordWrap(); }

    // The document as QLabel sets up its own (the label's font, HTML, alignment, word wrap, no
    // frame margin), set up again when any of that changed.
    const Measured &measured() const
    {
        Measured now{text(), font(), alignment(), contentsMargins(), minimumSize()};
        if (m_documentSet && now == m_measured)
            return m_measured;
        // Must be worked out before the new values are moved over the old ones. When only the
        // margins or the minimum size changed, the heights are dropped but the document and its
        // layout are kept.
        const bool sameDocument = m_documentSet && now.text == m_measured.text && now.font == m_measured.font &&
                                  now.alignment == m_measured.alignment;
        m_measured = std::move(now);
        m_heights.clear();
        if (sameDocument)
            return m_measured;
        m_documentSet = true;
        // New content has no layout at any width, so the next layOutAt() must not skip its work.
        m_laidOutFor = -1;
        m_document.setUndoRedoEnabled(false);
        m_document.setDefaultFont(m_measured.font);
        m_document.setHtml(m_measured.text);
        QTextOption option = m_document.defaultTextOption();
        option.setAlignment(m_measured.alignment);
        option.setWrapMode(QTextOption::WordWrap);
        m_document.setDefaultTextOption(option);
        // Has to follow setHtml(), which starts the document afresh with its default margin. That
        // margin would narrow the lines and add to the height.
        QTextFrameFormat frame = m_document.rootFrame()->frameFormat();
        frame.setMargin(0);
        m_document.rootFrame()->setFrameFormat(frame);
        // The shaped glyphs stay with each line, so drawing does not shape the text again.
        for (QTextBlock block = m_document.begin(); block.isValid(); block = block.next())
            block.layout()->setCacheEnabled(true);
        return m_measured;
    }

    void layOutAt(qreal width) const
    {
        // Painting at the width measured last costs no new layout. Going back to an earlier width
        // does, though its stored height stays valid.
        if (width == m_laidOutFor)
            return;
        m_document.setTextWidth(width);
        m_laidOutFor = width;
    }

    // Splits the text wherever a line may break and returns the width of the widest piece, which
    // is the narrowest the label can be without cutting a word. Empty text gives 0.
    int widestPiece(const QString &plain, PieceWidths &widths) const
    {
        const QFontMetricsF metrics(font());
        QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, plain);
        qreal widest = 0;
        qsizetype from = 0;
        while (breaks.toNextBoundary() != -1) {
            const qsizetype to = breaks.position();
            // Trimmed because a space at the end of a line needs no room: "new look" is measured
            // as "new" and "look".
            const QString piece = plain.mid(from, to - from).trimmed();
            auto known = widths.constFind(piece);
            if (known == widths.constEnd())
                known = widths.insert(piece, metrics.horizontalAdvance(piece));
            widest = std::max(widest, *known);
            from = to;
        }
        return int(std::ceil(widest));
    }

    int m_widest = 0;
};

} // namespace

// Matching is case-sensitive, and any key containing "screenshots" counts as media. Unknown keys,
// and the empty key of an event without a field, fall through to the word comparison.
CompetitorEventCard::Section CompetitorEventCard::sectionFor(const QString &field)
{
    if (field.contains(QLatin1String("screenshots")))
        return Section::Media;
    if (field == QLatin1String("icon"))
        return Section::Icon;
    if (field == QLatin1String("price") || field == QLatin1String("iap") || field == QLatin1String("languages"))
        return Section::Line;
    return Section::Words;
}

int CompetitorEventCard::estimatedHeight(const Event &event, int width)
{
    struct Sizes {
        int caption, caption2, captionLine, heading, textLine, title;
        qreal textChar, captionChar;
    };
    // Measured on the first call and reused, so estimating a long list costs no font work per
    // card.
    static const Sizes sizes = [] {
        const QFontMetrics caption(textFont(TextRole::caption));
        const QFontMetrics text(textFont(TextRole::body));
        return Sizes{caption.height(),
                     QFontMetrics(textFont(TextRole::badge)).height(),
                     caption.lineSpacing(),
                     QFontMetrics(textFont(TextRole::caption, QFont::DemiBold)).height(),
                     text.lineSpacing(),
                     QFontMetrics(Fonts::system(Theme::metrics().font.callout, QFont::DemiBold)).height(),
                     qreal(text.averageCharWidth()),
                     qreal(caption.averageCharWidth())};
    }();
    // Estimates wrapped lines from an average character: 100 characters of width 7 in a room of
    // 300 give 700 / 300, rounded up to 3. Empty text still takes one line, and the room is at
    // least 1 to avoid dividing by zero on a very narrow card.
    const auto lines = [](qsizetype length, qreal charWidth, int room) {
        return std::max(1, int(std::ceil(qreal(length) * charWidth / std::max(1, room))));
    };
    const int inner = width - 2 * padding;
    // 28 is the side of the app icon that header() makes.
    const int header = std::max({28, sizes.title, sizes.caption});
    const QString field = event.field.value_or(QString());
    int middle = 0;
    switch (sectionFor(field)) {
    case Section::Media: {
        const auto row = [&](const QStringList &images) {
            // Follows mediaRow(): the title, a gap, then either the "No images" line or a 180 high
            // frame with its number below. The 5 and 3 stand where that method uses the snug and
            // tight spacings.
            return sizes.caption + 5 + (images.isEmpty() ? sizes.caption : 180 + 3 + sizes.caption2);
        };
        middle = row(event.beforeImages) + spacing + row(event.afterImages) + spacing + sizes.caption;
        break;
    }
    case Section::Icon:
        // The two icons stand side by side, so the height of one 72 frame is enough.
        middle = sizes.caption + 5 + 72 + 3 + sizes.caption2;
        break;
    case Section::Line:
        // The 3 is the length of the " → " that joins the two values.
        middle = lines(event.beforeText.size() + event.afterText.size() + 3, sizes.textChar, inner) * sizes.textLine;
        break;
    case Section::Words: {
        const int side = (inner - Theme::metrics().spacing.xxl) / 2;
        // The taller side decides, up to the collapsed limit, because a new card starts collapsed:
        // sides of 2 and 9 lines give 6.
        const int shown = std::min(collapsedLines, std::max(lines(event.beforeText.size(), sizes.textChar, side),
                                                            lines(event.afterText.size(), sizes.textChar, side)));
        middle = sizes.caption + 5 + shown * sizes.textLine;
        // size() counts UTF-16 units, which is quicker than the character count in words() and
        // never smaller. The 24 allows for the button.
        if (std::max(event.beforeText.size(), event.afterText.size()) > expandableLength)
            middle += spacing + 24;
        break;
    }
    }
    // Heading, footnote and the one gap between them; each line in the loop then adds itself and
    // one more gap.
    int context = sizes.heading + sizes.caption + Theme::metrics().spacing.xs;
    for (const QString &line : event.contextLines)
        context += Theme::metrics().spacing.xs + lines(line.size(), sizes.captionChar, inner) * sizes.captionLine;
    return 2 * padding + header + spacing + middle + spacing + context;
}

// Members are initialised in the order the class declares them, so the event is in place before
// the field key is read from it, and the key before the section. The parameter has been moved
// from, so everything reads m_event.
CompetitorEventCard::CompetitorEventCard(Event event, QWidget *parent, ArtworkCache *cache)
    : QWidget(parent), m_event(std::move(event)), m_field(m_event.field.value_or(QString())),
      m_section(sectionFor(m_field))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(spacing);
    column->addWidget(header(cache));

    switch (m_section) {
    case Section::Media: {
        column->addWidget(mediaRow(QStringLiteral("Before"), m_event.beforeImages, cache));
        column->addWidget(mediaRow(QStringLiteral("After"), m_event.afterImages, cache));
        column->addWidget(textLabel(m_event.screenshotSummary, TextRole::caption, Theme::secondary));
        break;
    }
    case Section::Icon: {
        auto *row = new QWidget;
        auto *pair = new QHBoxLayout(row);
        pair->setContentsMargins(0, 0, 0, 0);
        pair->setSpacing(Theme::metrics().spacing.xxl);
        // One icon a side, an empty frame where the side has none.
        pair->addWidget(mediaRow(QStringLiteral("Before"), {m_event.beforeURL.value_or(QString())}, cache));
        pair->addWidget(mediaRow(QStringLiteral("After"), {m_event.afterURL.value_or(QString())}, cache));
        pair->addStretch();
        column->addWidget(row);
        break;
    }
    case Section::Line: {
        auto *line = new ThemedLabel(m_event.beforeText + QStringLiteral(" → ") + m_event.afterText,
                                     textFont(TextRole::body), Theme::foreground);
        line->setWordWrap(true);
        makeSelectable(line);
        m_line = line;
        column->addWidget(line);
        break;
    }
    case Section::Words:
        column->addWidget(words());
        break;
    }
    column->addWidget(context());
    // paintEvent() reads the background colour from the theme, so a theme change only needs a
    // repaint here.
    Theme::repaintOnChange(this);
}

QWidget *CompetitorEventCard::header(ArtworkCache *cache)
{
    auto *row = new QWidget;
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(Theme::metrics().spacing.ml);
    const std::optional<QString> &name = m_event.name;
    line->addWidget(new AppIcon(m_event.icon, name.value_or(QString()), 28, nullptr, cache),
                    0, Qt::AlignVCenter);
    auto *title = new ThemedLabel(name.value_or(QStringLiteral("App")) + QStringLiteral(" · ") +
                                      CompetitorText::fieldLabel(m_field),
                                  Fonts::system(Theme::metrics().font.callout, QFont::DemiBold),
                                  Theme::foreground);
    title->setMaximumLines(1);
    // With its own width ignored the title takes just the room that icon and date leave, so a long
    // app name cannot widen the card.
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_title = title;
    line->addWidget(title, 1, Qt::AlignVCenter);
    const std::optional<QString> &ts = m_event.ts;
    auto *date = textLabel(CompetitorText::dayText(ts) + QStringLiteral(" · ") + m_event.country.value_or(QString()),
                           TextRole::caption, Theme::muted);
    // The label shows the day; the tooltip gives the timestamp as it was received, and no tooltip
    // appears without one.
    date->setToolTip(ts.value_or(QString()));
    m_date = date;
    line->addWidget(date, 0, Qt::AlignVCenter);
    return row;
}

QWidget *CompetitorEventCard::mediaRow(const QString &title, const QStringList &images, ArtworkCache *cache)
{
    auto *block = new QWidget;
    auto *column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Theme::metrics().spacing.snug);
    column->addWidget(textLabel(title, TextRole::caption, Theme::muted));
    if (images.isEmpty()) {
        column->addWidget(textLabel(QStringLiteral("No images"), TextRole::caption, Theme::foreground));
        return block;
    }
    // Depends on m_field, which the constructor sets before any row is made. estimatedHeight()
    // repeats both frame heights.
    const bool icon = m_field == QLatin1String("icon");
    const QSize frame = icon ? QSize(72, 72) : QSize(100, 180);
    auto *strip = new QWidget;
    auto *line = new QHBoxLayout(strip);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(Theme::metrics().spacing.ml);
    for (qsizetype i = 0; i < images.size(); ++i) {
        auto *cell = new QWidget;
        auto *stack = new QVBoxLayout(cell);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(Theme::metrics().spacing.tight);
        auto *image = new ArtworkImage(images[i], nullptr, cache);
        image->setFixedSize(frame);
        stack->addWidget(image);
        stack->addWidget(textLabel(QString::number(i + 1), TextRole::badge, Theme::muted));
        line->addWidget(cell);
    }
    line->addStretch();
    auto *scroller = new QScrollArea;
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setWidget(strip);
    // The strip keeps its natural width, so many screenshots run past the edge and scroll instead
    // of being squeezed.
    scroller->setWidgetResizable(false);
    scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Keeps the scroll area from covering the card's own background.
    scroller->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    // A scroll area that does not resize its widget leaves the size to the caller. Without this
    // the strip would not get the size its images need.
    strip->adjustSize();
    scroller->setFixedHeight(strip->sizeHint().height());
    // An icon shares its row with a stretch, so its scroller must not become narrower than the
    // icon. A screenshot strip may shrink to any width.
    scroller->setMinimumWidth(icon ? strip->sizeHint().width() : 0);
    column->addWidget(scroller);
    return block;
}

QWidget *CompetitorEventCard::words()
{
    auto *block = new QWidget;
    auto *column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    auto *sides = new QHBoxLayout;
    sides->setSpacing(Theme::metrics().spacing.xxl);
    for (const bool before : {true, false}) {
        auto *side = new QVBoxLayout;
        side->setSpacing(Theme::metrics().spacing.snug);
        side->addWidget(
            textLabel(before ? QStringLiteral("Before") : QStringLiteral("After"), TextRole::caption, Theme::muted));
        auto *text = new ComparisonText;
        makeSelectable(text);
        (before ? m_beforeText : m_afterText) = text;
        side->addWidget(text);
        // Keeps the shorter text at the top beside a longer one; the equal stretch of the two
        // sides splits the card in halves.
        side->addStretch();
        sides->addLayout(side, 1);
    }
    column->addLayout(sides);

    const QString &beforeValue = m_event.beforeText;
    const QString &afterValue = m_event.afterText;
    // The longer side decides, and the limit itself is still short: 300 characters get no button,
    // 301 do.
    if (std::max(characterCount(beforeValue), characterCount(afterValue)) > expandableLength) {
        m_expand = new HButton(QStringLiteral("Show full text"), HButton::Kind::Ghost);
        m_expand->setControlSize(ControlSize::Small);
        connect(m_expand, &QAbstractButton::clicked, this, [this] { setExpanded(!m_expanded); });
        column->addWidget(m_expand, 0, Qt::AlignLeft);
    }
    renderWords();
    // The colours are written into the HTML, so a new theme needs the text made again; a repaint
    // would keep the old ones.
    connect(&Theme::shared(), &Theme::changed, this, &CompetitorEventCard::renderWords);
    return block;
}

void CompetitorEventCard::renderWords()
{
    // setExpanded() also gets here for cards of the other sections, which have no comparison
    // labels.
    if (!m_beforeText)
        return;
    const QString &beforeValue = m_event.beforeText;
    const QString &afterValue = m_event.afterText;
    // Cached by the pair, so redrawing the same change costs nothing.
    const TextDiff::Sides sides = TextDiff::words(beforeValue, afterValue);
    const Theme &theme = Theme::shared();
    // Keeps the lower 24 bits, dropping the alpha byte: 0xFFCC0000 becomes 0xCC0000.
    const auto rgb = [&](ColorPair pair) { return std::uint32_t(theme.color(pair).rgb() & 0xFFFFFF); };
    ComparisonText::PieceWidths widths;
    // The class declares plain QLabel pointers because ComparisonText is known only in this file.
    // The cast holds as long as words() is the one place that sets them.
    static_cast<ComparisonText *>(m_beforeText)->setComparison(TextDiff::html(sides.before, rgb(Theme::danger)), sides.before, widths);
    static_cast<ComparisonText *>(m_afterText)->setComparison(TextDiff::html(sides.after, rgb(Theme::success)), sides.after, widths);
    const int lineHeight = QFontMetrics(m_beforeText->font()).lineSpacing();
    for (QLabel *text : {m_beforeText, m_afterText}) {
        QPalette palette = text->palette();
        palette.setColor(QPalette::WindowText, theme.color(Theme::foreground));
        text->setPalette(palette);
        // Collapsing only limits the label's height: with a line height of 18 it is 6 * 18 = 108.
        // QWIDGETSIZE_MAX lifts the limit again.
        text->setMaximumHeight(m_expanded ? QWIDGETSIZE_MAX : collapsedLines * lineHeight);
    }
}

void CompetitorEventCard::setExpanded(bool expanded)
{
    if (expanded == m_expanded)
        return;
    m_expanded = expanded;
    // Short texts and the other sections have no button, yet the expanded state still changes.
    if (m_expand)
        m_expand->setText(expanded ? QStringLiteral("Show less") : QStringLiteral("Show full text"));
    renderWords();
}

QWidget *CompetitorEventCard::context()
{
    m_context = new QWidget;
    auto *column = new QVBoxLayout(m_context);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Theme::metrics().spacing.xs);
    column->addWidget(textLabel(QStringLiteral("Happened after · before → 7 days after"), TextRole::caption,
                                Theme::secondary, nullptr, QFont::DemiBold));
    for (const QString &line : m_event.contextLines) {
        auto *label = textLabel(line, TextRole::caption, Theme::secondary);
        label->setWordWrap(true);
        column->addWidget(label);
    }
    column->addWidget(
        textLabel(QStringLiteral("Missing observations are unavailable. Association does not imply causation."),

                  TextRole::caption, Theme::muted));
    return m_context;
}

QStringList CompetitorEventCard::contextTexts() const
{
    QStringList texts;
    // The labels became children in the order they were added, so the texts come out from heading
    // to footnote. Wrapping a label in another widget would drop it from this list.
    for (const QLabel *label : m_context->findChildren<QLabel *>(Qt::FindDirectChildrenOnly))
        texts.append(label->text());
    return texts;
}

void CompetitorEventCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Smooths the rounded corners. Only the rounded shape is filled, so whatever lies behind the
    // card shows at its corners.
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(Painting::continuousRect(QRectF(rect()), cornerRadius),
                     Theme::shared().color(Theme::surfaceSecondary));
}

} // namespace Orvane
