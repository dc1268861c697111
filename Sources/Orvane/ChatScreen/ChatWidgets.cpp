#include "ChatScreen/ChatWidgets.h"

#include "Kit/Fonts.h"
#include "Kit/SettingDivider.h"
#include "Kit/SymbolButton.h"
#include "Kit/TextLabel.h"
#include "Kit/ThemedLabel.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QDesktopServices>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QTextDocument>
#include <QTextFrame>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace Orvane {

namespace {

const ThemeMetrics &m()
{
    return Theme::metrics();
}

QString hex(const ColorPair &pair)
{
    return Theme::shared().color(pair).name(QColor::HexRgb);
}

// A rounded panel behind a block: its fill, and an outline when given.
void paintPanel(QWidget *widget, ColorPair fill, std::optional<ColorPair> outline, qreal radius)
{
    QPainter painter(widget);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area = QRectF(widget->rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setBrush(Theme::shared().color(fill));
    if (outline)
        painter.setPen(QPen(Theme::shared().color(*outline), 1));
    else
        painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(area, radius, radius);
}

// The small blocks of a Markdown view: each paints its own background.
class Filled final : public QWidget {
public:
    Filled(ColorPair fill, std::optional<ColorPair> outline, qreal radius, QWidget *parent)
        : QWidget(parent), m_fill(fill), m_outline(outline), m_radius(radius)
    {
        Theme::repaintOnChange(this);
    }

protected:
    void paintEvent(QPaintEvent *) override { paintPanel(this, m_fill, m_outline, m_radius); }

private:
    ColorPair m_fill;
    std::optional<ColorPair> m_outline;
    qreal m_radius;
};

class QuoteBar final : public QWidget {
public:
    explicit QuoteBar(QWidget *parent) : QWidget(parent)
    {
        setFixedWidth(3);
        Theme::repaintOnChange(this);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Theme::shared().color(Theme::border));
    }
};

constexpr int codeButtonExtent = 26;
constexpr int codeButtonInset = 7;
constexpr int bulletIndent = 16;

} // namespace

// MARK: IconButton

IconButton::IconButton(Icon symbol, const QString &help, QWidget *parent)
    : QAbstractButton(parent), m_symbol(symbol)
{
    setToolTip(help);
    setAccessibleName(help);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(sizeHint());
    Theme::repaintOnChange(this);
}

void IconButton::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    update();
}

void IconButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    ColorPair symbol = Theme::secondary;
    std::optional<ColorPair> fill;
    if (m_active) {
        symbol = Theme::accent;
        fill = Theme::accentSubtle;
    } else if (m_hover) {
        symbol = Theme::foreground;
        fill = Theme::surfaceSecondary;
    }
    if (fill) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Theme::shared().color(*fill));
        painter.drawRoundedRect(QRectF(rect()), Theme::metrics().radius.control, Theme::metrics().radius.control);
    }
    Icons::paint(painter, m_symbol, QRectF(rect()), 14, Theme::shared().color(symbol), Icons::Weight::Medium);
}

void IconButton::enterEvent(QEnterEvent *event)
{
    m_hover = true;
    update();
    QAbstractButton::enterEvent(event);
}

void IconButton::leaveEvent(QEvent *event)
{
    m_hover = false;
    update();
    QAbstractButton::leaveEvent(event);
}

// MARK: RichText

RichText::RichText(QFont font, ColorPair color, QWidget *parent) : QLabel(parent), m_color(color)
{
    setFont(font);
    setWordWrap(true);
    setTextFormat(Qt::RichText);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse);
    setOpenExternalLinks(false);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    connect(this, &QLabel::linkActivated, this, [](const QString &link) {
        // The model's text may carry any scheme: only web and mail links leave the app.
        if (Markdown::opensLink(link))
            linkOpener()(QUrl(link));
    });
    applyTheme();
    connect(&Theme::shared(), &Theme::changed, this, &RichText::applyTheme);
}

std::function<void(const QUrl &)> &RichText::linkOpener()
{
    static std::function<void(const QUrl &)> opener = [](const QUrl &url) { QDesktopServices::openUrl(url); };
    return opener;
}

void RichText::setMarkdown(const QString &source)
{
    if (!m_plain && source == m_source && !text().isEmpty())
        return;
    m_plain = false;
    m_source = source;
    render();
}

void RichText::setPlain(const QString &text)
{
    if (m_plain && text == m_source)
        return;
    m_plain = true;
    m_source = text;
    render();
}

void RichText::setColor(ColorPair color)
{
    if (m_color == color)
        return;
    m_color = color;
    applyTheme();
}

void RichText::setLineSpacing(int spacing)
{
    m_lineSpacing = spacing;
    render();
}

void RichText::render()
{
    QString html = m_plain ? m_source.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"))
                           : Markdown::inlineHTML(m_source, hex(Theme::surfaceSecondary));
    if (m_lineSpacing > 0) {
        const int height = QFontMetrics(font()).lineSpacing() + m_lineSpacing;
        html = QStringLiteral("<div style=\"line-height:%1px\">%2</div>").arg(height).arg(html);
    }
    setHtml(html);
}

void RichText::setHtml(const QString &html)
{
    if (html == text())
        return;
    forgetHeights();
    // A new text has no selection.
    m_interacted = false;
    setText(html);
}

RichText::~RichText() = default;

void RichText::forgetHeights()
{
    m_heights.clear();
    m_measure.reset();
}

int RichText::measure(int width) const
{
    const QMargins margins = contentsMargins();
    if (width < 0 || !measurable())
        return QLabel::heightForWidth(width);
    if (!m_measure) {
        // Set up as the label sets up its own document.
        m_measure = std::make_unique<QTextDocument>();
        m_measure->setUndoRedoEnabled(false);
        m_measure->setDefaultFont(font());
        m_measure->setHtml(text());
        QTextOption option = m_measure->defaultTextOption();
        option.setAlignment(alignment());
        option.setWrapMode(QTextOption::WordWrap);
        m_measure->setDefaultTextOption(option);
        QTextFrameFormat frame = m_measure->rootFrame()->frameFormat();
        frame.setMargin(0);
        m_measure->rootFrame()->setFrameFormat(frame);
    }
    // Laid out again only at another width: a paint draws what the last measure laid out.
    const qreal textWidth = std::max(std::max(width, minimumWidth()) - margins.left() - margins.right(), 0);
    if (m_measure->textWidth() != textWidth)
        m_measure->setTextWidth(textWidth);
    const int height = int(std::ceil(m_measure->size().height())) + margins.top() + margins.bottom();
    return std::max(height, minimumHeight());
}

void RichText::changeEvent(QEvent *event)
{
    // Another font, style or margin lays the same text out at other heights.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange
        || event->type() == QEvent::ContentsRectChange)
        forgetHeights();
    QLabel::changeEvent(event);
}

bool RichText::measurable() const
{
    return !text().isEmpty() && textFormat() == Qt::RichText && wordWrap() && indent() <= 0 && margin() == 0
        && frameWidth() == 0;
}

bool RichText::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::FocusIn:
    case QEvent::ContextMenu:
    case QEvent::KeyPress:
        // The user selects or follows a link: the label's own document draws it from now on,
        // with its selection.
        m_interacted = true;
        break;
    default:
        break;
    }
    return QLabel::event(event);
}

void RichText::paintEvent(QPaintEvent *event)
{
    if (!m_interacted && measurable()) {
        // The text as measured: the label would read it into a document of its own and lay it
        // out again for this paint. It is drawn as the label draws its own document.
        const QRect contents = contentsRect();
        measure(contents.width() + contentsMargins().left() + contentsMargins().right());
        QPainter painter(this);
        QAbstractTextDocumentLayout::PaintContext context;
        context.palette = palette();
        if (isEnabled())
            context.palette.setColor(QPalette::Text, context.palette.color(foregroundRole()));
        painter.translate(contents.topLeft());
        painter.setClipRect(QRect(QPoint(0, 0), contents.size()));
        m_measure->documentLayout()->draw(&painter, context);
        return;
    }
    // The label reads its new text into its document and lays it out in its first paint, and
    // the document then asks to be painted again: a second frame of the same text. What this
    // paint draws is that new layout, so the request is not passed on.
    if (!m_control) {
        for (QObject *child : children()) {
            if (qstrcmp(child->metaObject()->className(), "QWidgetTextControl") == 0) {
                m_control = child;
                break;
            }
        }
    }
    const QSignalBlocker quiet(m_control.data());
    QLabel::paintEvent(event);
}

int RichText::heightForWidth(int width) const
{
    for (const Measured &measured : m_heights) {
        if (measured.width == width)
            return measured.height;
    }
    const int height = measure(width);
    if (m_heights.size() >= 4)
        m_heights.erase(m_heights.begin());
    m_heights.push_back({width, height});
    return height;
}

QSize RichText::minimumSizeHint() const
{
    const QFontMetrics metrics(font());
    const QMargins margins = contentsMargins();
    return {metrics.averageCharWidth() * 4 + margins.left() + margins.right(),
            metrics.height() + margins.top() + margins.bottom()};
}

QSize RichText::sizeHint() const
{
    const QFontMetrics metrics(font());
    const QMargins margins = contentsMargins();
    return {metrics.averageCharWidth() * 40 + margins.left() + margins.right(),
            metrics.height() + margins.top() + margins.bottom()};
}

void RichText::applyTheme()
{
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, Theme::shared().color(m_color));
    palette.setColor(QPalette::Text, Theme::shared().color(m_color));
    palette.setColor(QPalette::Link, Theme::shared().color(Theme::accent));
    palette.setColor(QPalette::Highlight, Theme::shared().color(Theme::accentSubtle));
    palette.setColor(QPalette::HighlightedText, Theme::shared().color(Theme::foreground));
    setPalette(palette);
    forgetHeights();
    if (!m_source.isEmpty() && !m_plain)
        render();
}

// MARK: TypingDots

TypingDots::TypingDots(QWidget *parent) : QWidget(parent)
{
    setFixedSize(sizeHint());
    m_tick.setInterval(50);
    connect(&m_tick, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    Theme::repaintOnChange(this);
}

void TypingDots::showEvent(QShowEvent *event)
{
    m_started = QDateTime::currentMSecsSinceEpoch();
    if (!Theme::shared().reduceMotion())
        m_tick.start();
    QWidget::showEvent(event);
}

void TypingDots::hideEvent(QHideEvent *event)
{
    m_tick.stop();
    QWidget::hideEvent(event);
}

void TypingDots::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const double elapsed = (QDateTime::currentMSecsSinceEpoch() - m_started) / 1000.0;
    for (int dot = 0; dot < 3; ++dot) {
        // Ease in and out between dim and full over 0.6 s, each dot 0.2 s behind the one before.
        double phase = std::max(0.0, elapsed - dot * 0.2) / 0.6;
        double cycle = std::fmod(phase, 2.0);
        double t = cycle <= 1 ? cycle : 2 - cycle;
        t = (1 - std::cos(t * M_PI)) / 2;
        if (!m_tick.isActive())
            t = 1;
        QColor color = Theme::shared().color(Theme::muted);
        color.setAlphaF(float(0.3 + 0.7 * t));
        painter.setBrush(color);
        painter.drawEllipse(QRectF(dot * 10, 3, 6, 6));
    }
}

// MARK: CodeBlockView

int &CodeBlockView::confirmationMilliseconds()
{
    static int milliseconds = 1500;
    return milliseconds;
}

CodeBlockView::CodeBlockView(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(m().spacing.l, m().spacing.l, m().spacing.l + 30, m().spacing.l);
    m_text = new ThemedLabel(QString(), Fonts::monospace(m().font.footnote), Theme::foreground, this);
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    layout->addWidget(m_text);
    setMinimumHeight(40);

    class CopyButton final : public QAbstractButton {
    public:
        CopyButton(CodeBlockView *owner) : QAbstractButton(owner), m_owner(owner)
        {
            setFixedSize(codeButtonExtent, codeButtonExtent);
            setCursor(Qt::PointingHandCursor);
            setAttribute(Qt::WA_Hover);
        }
        bool hover = false;

    protected:
        void paintEvent(QPaintEvent *) override
        {
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            const bool copied = m_owner->copied();
            painter.setPen(Qt::NoPen);
            painter.setBrush(Theme::shared().color(hover ? Theme::surfaceSecondary : Theme::surface));
            painter.drawRoundedRect(QRectF(rect()), Theme::metrics().radius.control, Theme::metrics().radius.control);
            const ColorPair color = copied ? Theme::success : hover ? Theme::foreground : Theme::secondary;
            Icons::paint(painter, copied ? Icon::Checkmark : Icon::DocOnDoc, QRectF(rect()), 12,
                         Theme::shared().color(color));
        }
        void enterEvent(QEnterEvent *event) override
        {
            hover = true;
            update();
            QAbstractButton::enterEvent(event);
        }
        void leaveEvent(QEvent *event) override
        {
            hover = false;
            update();
            QAbstractButton::leaveEvent(event);
        }

    private:
        CodeBlockView *m_owner;
    };
    m_button = new CopyButton(this);
    connect(m_button, &QAbstractButton::clicked, this, &CodeBlockView::copy);
    m_reset.setSingleShot(true);
    connect(&m_reset, &QTimer::timeout, this, [this] {
        m_copied = false;
        updateButton();
    });
    updateButton();
    Theme::repaintOnChange(this);
}

void CodeBlockView::setCode(const QString &code)
{
    if (code == m_code && !m_text->text().isEmpty())
        return;
    m_code = code;
    m_text->setText(code);
    // A block that grows is no longer what was copied.
    m_copied = false;
    updateButton();
}

void CodeBlockView::copy()
{
    QApplication::clipboard()->setText(m_code);
    m_copied = true;
    m_reset.start(confirmationMilliseconds());
    updateButton();
}

void CodeBlockView::updateButton()
{
    m_button->setVisible(!m_code.isEmpty());
    const QString label = m_copied ? QStringLiteral("Copied") : QStringLiteral("Copy");
    m_button->setToolTip(label);
    m_button->setAccessibleName(m_copied ? QStringLiteral("Copied") : QStringLiteral("Copy text"));
    m_button->update();
    placeButton();
}

void CodeBlockView::placeButton()
{
    m_button->move(width() - codeButtonInset - codeButtonExtent, codeButtonInset);
    m_button->raise();
}

void CodeBlockView::resizeEvent(QResizeEvent *event)
{
    placeButton();
    QWidget::resizeEvent(event);
}

void CodeBlockView::paintEvent(QPaintEvent *)
{
    paintPanel(this, Theme::surface, Theme::border, m().radius.card);
}

// MARK: MarkdownView

namespace {

// A block's height at a width, as a box layout would give it.
int blockHeight(const QWidget *block, int width)
{
    const int wanted = block->hasHeightForWidth() ? block->heightForWidth(width) : block->sizeHint().height();
    return std::clamp(wanted, block->minimumHeight(), block->maximumHeight());
}

} // namespace

MarkdownView::MarkdownView(QWidget *parent) : QWidget(parent)
{
    // Another theme may draw the blocks' text otherwise; their own changes come first.
    connect(&Theme::shared(), &Theme::changed, this, [this] {
        forgetHeights();
        updateGeometry();
    }, Qt::QueuedConnection);
    // It draws nothing of its own: grown, it repaints only what came into view.
    setAttribute(Qt::WA_StaticContents);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void MarkdownView::setText(const QString &text)
{
    if (text == m_text && (!m_widgets.empty() || text.isEmpty()))
        return;
    m_text = text;
    std::vector<Markdown::Block> blocks = m_parser.parse(text);
    // The blocks closed before this text are the ones shown.
    size_t keep = std::min({m_parser.kept(), blocks.size(), m_blocks.size(), m_widgets.size()});
    bool widthsMoved = false;
    while (keep < blocks.size() && keep < m_blocks.size()) {
        if (!(blocks[keep] == m_blocks[keep])) {
            if (!update(m_widgets[keep], m_blocks[keep], blocks[keep]))
                break;
            // Its text changed in place: only its own heights are measured again.
            m_blockHeights[keep] = {};
            widthsMoved = widthsMoved || blocks[keep].kind == Markdown::Block::Kind::Code;
        }
        ++keep;
    }
    widthsMoved = widthsMoved || keep != m_widgets.size() || keep != blocks.size();
    for (size_t i = m_widgets.size(); i-- > keep;)
        delete m_widgets[i];
    m_widgets.resize(keep);
    for (size_t i = keep; i < blocks.size(); ++i) {
        QWidget *widget = make(blocks[i]);
        // Shown now when the view is (not on the next turn), at the view's width, so it is
        // measured with all it holds and nothing is laid out at a passing size; otherwise with
        // the view.
        if (isVisible()) {
            widget->resize(width(), std::max(1, widget->height()));
            widget->show();
        }
        m_widgets.push_back(widget);
    }
    m_blockHeights.resize(keep);
    m_blockHeights.resize(m_widgets.size());
    m_blocks = std::move(blocks);
    if (widthsMoved)
        m_minimumHint.reset();
    // The new heights hold before the row around asks for its own, in this same pass.
    m_heights.clear();
    updateGeometry();
    place();
}

void MarkdownView::forgetHeights()
{
    m_heights.clear();
    std::fill(m_blockHeights.begin(), m_blockHeights.end(), BlockHeights());
    m_minimumHint.reset();
}

int MarkdownView::blockHeightAt(size_t index, int width) const
{
    // Hidden, a block's layout leaves out what it holds: nothing is kept until it is shown.
    if (!isVisible())
        return blockHeight(m_widgets[index], width);
    BlockHeights &kept = m_blockHeights[index];
    for (Measured &measured : kept.at) {
        if (measured.width == width)
            return measured.height;
    }
    const int height = blockHeight(m_widgets[index], width);
    // Two widths: the row's and the one its layout asks at besides.
    kept.at[1] = kept.at[0];
    kept.at[0] = {width, height};
    return height;
}

int MarkdownView::heightForWidth(int width) const
{
    for (const Measured &measured : m_heights) {
        if (measured.width == width)
            return measured.height;
    }
    int height = 0;
    for (size_t i = 0; i < m_widgets.size(); ++i)
        height += blockHeightAt(i, width);
    height += m().spacing.ml * std::max(0, int(m_widgets.size()) - 1);
    if (!isVisible())
        return height;
    if (m_heights.size() >= 4)
        m_heights.erase(m_heights.begin());
    m_heights.push_back({width, height});
    return height;
}

QSize MarkdownView::sizeHint() const
{
    // The row around gives the view its width and asks its height for it: the hint's width is
    // a nominal one, as a text block's.
    const int nominal = fontMetrics().averageCharWidth() * 40;
    return {nominal, heightForWidth(width() > 0 ? width() : nominal)};
}

QSize MarkdownView::minimumSizeHint() const
{
    if (!m_minimumHint) {
        int widest = 0;
        for (const QWidget *widget : m_widgets)
            widest = std::max(widest, widget->minimumSizeHint().width());
        m_minimumHint = widest;
    }
    return {*m_minimumHint, 0};
}

void MarkdownView::place()
{
    const int w = width();
    int y = 0;
    for (size_t i = 0; i < m_widgets.size(); ++i) {
        const QRect area(0, y, w, blockHeightAt(i, w));
        if (m_widgets[i]->geometry() != area)
            m_widgets[i]->setGeometry(area);
        y += area.height() + m().spacing.ml;
    }
}

bool MarkdownView::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::LayoutRequest: {
        // A block's size hints changed. A text block's change came through a new text, which
        // measured it again already; a block laying out what it holds (a list item, a table, a
        // code block) may have laid it out anew since.
        const std::vector<Measured> before = std::exchange(m_heights, {});
        for (size_t i = 0; i < m_widgets.size(); ++i) {
            if (m_widgets[i]->layout())
                m_blockHeights[i] = {};
        }
        // The row around hears of it only when the view's own heights moved.
        const bool same = !before.empty()
            && std::all_of(before.begin(), before.end(), [this](const Measured &measured) {
                   return heightForWidth(measured.width) == measured.height;
               });
        if (!same)
            updateGeometry();
        place();
        break;
    }
    case QEvent::Show:
        // Shown, the blocks' layouts count what they hold.
        forgetHeights();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

void MarkdownView::changeEvent(QEvent *event)
{
    // The blocks are laid out at other heights in another font or style.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        forgetHeights();
        updateGeometry();
    }
    QWidget::changeEvent(event);
}

void MarkdownView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

namespace {

TextRole headingRole(int level)
{
    return level == 1 ? TextRole::heading : level == 2 ? TextRole::title3 : TextRole::callout;
}

// A bullet or numbered item: the marker, then the text, on the first text baseline.
QWidget *itemRow(const QString &marker, const QString &text, int indent, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(indent, 0, 0, 0);
    layout->setSpacing(m().spacing.m);
    const QFont markerFont = textFont(TextRole::callout);
    auto *mark = new ThemedLabel(marker, markerFont, Theme::muted, row);
    mark->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    mark->setObjectName(QStringLiteral("marker"));
    auto *body = new RichText(textFont(TextRole::callout), Theme::foreground, row);
    body->setLineSpacing(3);
    body->setMarkdown(text);
    layout->addWidget(mark, 0, Qt::AlignTop);
    layout->addWidget(body, 1);
    return row;
}

// A table on its panel: a header line, then a line a row, with dividers between. A streamed
// table grows in place: its cells take their new text and new rows are added below.
class TableView final : public QWidget {
public:
    TableView(const std::vector<QStringList> &rows, QWidget *parent) : QWidget(parent)
    {
        m_layout = new QVBoxLayout(this);
        m_layout->setContentsMargins(0, 0, 0, 0);
        m_layout->setSpacing(0);
        for (const QStringList &row : rows)
            m_columns = std::max(m_columns, row.size());
        setRows(rows);
        Theme::repaintOnChange(this);
    }

    // False when the rows can't be shown by growing this table (another number of columns,
    // fewer rows).
    bool setRows(const std::vector<QStringList> &rows)
    {
        qsizetype columns = 0;
        for (const QStringList &row : rows)
            columns = std::max(columns, row.size());
        if (columns != m_columns || rows.size() < m_cells.size())
            return false;
        const size_t had = m_cells.size();
        for (size_t r = 0; r < rows.size(); ++r) {
            if (r == m_cells.size())
                addLine(r == 0);
            bool changed = false;
            for (qsizetype c = 0; c < m_columns; ++c) {
                RichText *cell = m_cells[r][size_t(c)];
                const QString text = c < rows[r].size() ? rows[r][c] : QString();
                changed = changed || cell->source() != text;
                cell->setMarkdown(text);
            }
            // The line's new height holds for the table at once, not after the line's own pass.
            if (changed && r < had)
                m_lines[r]->updateGeometry();
        }
        for (size_t r = had; r < m_lines.size() && isVisible(); ++r) {
            if (m_dividers[r])
                m_dividers[r]->show();
            m_lines[r]->resize(width(), std::max(1, m_lines[r]->height()));
            m_lines[r]->show();
        }
        return true;
    }

protected:
    void paintEvent(QPaintEvent *) override { paintPanel(this, Theme::surface, std::nullopt, 10); }

private:
    void addLine(bool header)
    {
        QWidget *divider = m_cells.empty() ? nullptr : new SettingDivider(this);
        if (divider)
            m_layout->addWidget(divider);
        m_dividers.push_back(divider);
        QWidget *line = header ? static_cast<QWidget *>(new Filled(Theme::surfaceSecondary, std::nullopt, 0, this))
                               : new QWidget(this);
        auto *cells = new QHBoxLayout(line);
        cells->setContentsMargins(m().spacing.l, m().spacing.m, m().spacing.l, m().spacing.m);
        cells->setSpacing(m().spacing.l);
        std::vector<RichText *> made;
        for (qsizetype c = 0; c < m_columns; ++c) {
            auto *cell = new RichText(textFont(TextRole::body, header ? QFont::DemiBold : QFont::Normal),
                                      header ? Theme::secondary : Theme::foreground, line);
            cells->addWidget(cell, 1, Qt::AlignTop);
            made.push_back(cell);
        }
        m_layout->addWidget(line);
        m_lines.push_back(line);
        m_cells.push_back(std::move(made));
    }

    QVBoxLayout *m_layout;
    std::vector<QWidget *> m_lines;
    // Above each line; none above the header.
    std::vector<QWidget *> m_dividers;
    qsizetype m_columns = 0;
    std::vector<std::vector<RichText *>> m_cells;
};

} // namespace

QWidget *MarkdownView::make(const Markdown::Block &block)
{
    using Kind = Markdown::Block::Kind;
    switch (block.kind) {
    case Kind::Heading: {
        auto *label = new RichText(textFont(headingRole(block.level), QFont::DemiBold), Theme::foreground, this);
        label->setContentsMargins(0, m().spacing.xs, 0, 0);
        label->setMarkdown(block.text);
        return label;
    }
    case Kind::Paragraph: {
        auto *label = new RichText(textFont(TextRole::callout), Theme::foreground, this);
        label->setLineSpacing(3);
        label->setMarkdown(block.text);
        return label;
    }
    case Kind::Bullet:
        return itemRow(QStringLiteral("•"), block.text, bulletIndent * block.level, this);
    case Kind::Numbered:
        return itemRow(block.marker, block.text, 0, this);
    case Kind::Code: {
        auto *code = new CodeBlockView(this);
        code->setCode(block.text);
        return code;
    }
    case Kind::Table:
        return new TableView(block.rows, this);
    case Kind::Quote: {
        auto *row = new QWidget(this);
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(m().spacing.l - 3);
        layout->addWidget(new QuoteBar(row));
        auto *label = new RichText(textFont(TextRole::callout), Theme::secondary, row);
        label->setMarkdown(block.text);
        layout->addWidget(label, 1);
        return row;
    }
    case Kind::Rule:
        return new SettingDivider(this);
    }
    return new QWidget(this);
}

bool MarkdownView::update(QWidget *widget, const Markdown::Block &old, const Markdown::Block &block)
{
    using Kind = Markdown::Block::Kind;
    if (old.kind != block.kind)
        return false;
    switch (block.kind) {
    case Kind::Paragraph:
        static_cast<RichText *>(widget)->setMarkdown(block.text);
        return true;
    case Kind::Heading:
        if (old.level != block.level)
            return false;
        static_cast<RichText *>(widget)->setMarkdown(block.text);
        return true;
    case Kind::Code:
        static_cast<CodeBlockView *>(widget)->setCode(block.text);
        return true;
    case Kind::Bullet:
    case Kind::Numbered:
        if (old.level != block.level || old.marker != block.marker)
            return false;
        widget->findChild<RichText *>()->setMarkdown(block.text);
        return true;
    case Kind::Quote:
        widget->findChild<RichText *>()->setMarkdown(block.text);
        return true;
    case Kind::Table:
        return static_cast<TableView *>(widget)->setRows(block.rows);
    case Kind::Rule:
        return false;
    }
    return false;
}

} // namespace Orvane
