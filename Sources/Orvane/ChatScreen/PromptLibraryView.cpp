/*
 * Builds and runs the prompt drawer: a search field, category chips, a sectioned list with a
 * pinned header, an empty state and a footer count. The field holds the query and m_category the
 * filter; a change of either leads to render, which searches the library, flattens the results
 * into m_entries and hands them to a LazyColumn that asks makeEntry for widgets by index. The
 * column's rows and m_entries must therefore match. Scrolling, resizing and newly made rows lead
 * to placePinnedHeader, and a chosen prompt leaves through the picked signal with its {app} filled
 * in.
 */
#include "ChatScreen/PromptLibraryView.h"

#include "Kit/BotView.h"
#include "Kit/Fonts.h"
#include "Kit/HButton.h"
#include "Kit/Icons.h"
#include "Kit/LazyColumn.h"
#include "Kit/SymbolButton.h"
#include "Kit/ThemedLabel.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace Orvane {

namespace {

const ThemeMetrics &m()
{
    return Theme::metrics();
}

// Looks the pair up in the shared theme at each call. Widgets here therefore keep a ColorPair, as
// Chip does, and ask for the colour while painting, so a repaint follows a theme change.
QColor color(ColorPair pair)
{
    return Theme::shared().color(pair);
}

// Sets the opacity outright; an alpha the colour already had is replaced, not scaled.
QColor withAlpha(ColorPair pair, qreal alpha)
{
    QColor shade = color(pair);
    shade.setAlphaF(float(alpha));
    return shade;
}

// For children that lie on a clickable parent: mouse events then reach the parent, so its hover
// and click work over its whole area.
void passClicksThrough(QWidget *widget)
{
    widget->setAttribute(Qt::WA_TransparentForMouseEvents);
}

// The 30-point badge beside the drawer's title.
class Badge final : public QWidget {
public:
    explicit Badge(QWidget *parent) : QWidget(parent)
    {
        setFixedSize(30, 30);
        Theme::repaintOnChange(this);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color(Theme::accentSubtle));
        painter.drawRoundedRect(QRectF(rect()), Theme::metrics().radius.tile, Theme::metrics().radius.tile);
        Icons::paint(painter, Icon::TextBookClosed, QRectF(rect()), 14, color(Theme::accent),
                     Icons::Weight::Semibold);
    }
};

// The search field's frame: its outline turns to the accent while the field has the focus.
class SearchBox final : public QWidget {
public:
    explicit SearchBox(QWidget *parent) : QWidget(parent) { Theme::repaintOnChange(this); }
    // Set by the drawer after construction, so painting allows for null. The box gets no focus
    // events of its own; the drawer's eventFilter repaints it when the field gains or loses focus.
    QLineEdit *field = nullptr;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool focused = field && field->hasFocus();
        painter.setPen(QPen(focused ? withAlpha(Theme::accent, 0.6) : color(Theme::border), 1));
        painter.setBrush(color(Theme::surface));
        // The half-unit inset puts the centre of the 1-wide pen inside the widget; on the bare
        // edge, half of the outline would be cut off.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), Theme::metrics().radius.control,
                                Theme::metrics().radius.control);
    }
};

// A category filter in a capsule.
class Chip final : public QAbstractButton {
public:
    Chip(const QString &title, Icon symbol, ColorPair tint, QWidget *parent)
        : QAbstractButton(parent), m_symbol(symbol), m_tint(tint)
    {
        setText(title);
        // A click toggles the button before clicked is emitted. The drawer's render then sets the
        // checked state again from m_category, so the chips follow the filter and not their own
        // toggling.
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        setFont(Fonts::system(m().font.caption, QFont::Medium));
        // Clicking a chip leaves the focus in the search field, so typing can go on.
        setFocusPolicy(Qt::NoFocus);
        setAccessibleName(title);
        Theme::repaintOnChange(this);
    }

    QSize sizeHint() const override
    {
        const QFontMetrics metrics(font());
        // Padding 9, symbol 9, gap, title, padding 9. paintEvent places the symbol and the title
        // with the same numbers, so the two must change together.
        return {9 + 9 + m().spacing.xs + metrics.horizontalAdvance(text()) + 9,
                metrics.height() + 2 * 5};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF capsule = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        // Half the height as the radius makes the ends half circles.
        const qreal radius = capsule.height() / 2;
        if (isChecked()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(color(Theme::accent));
        } else {
            painter.setPen(QPen(color(Theme::border), 1));
            painter.setBrush(color(Theme::surface));
        }
        painter.drawRoundedRect(capsule, radius, radius);
        const QColor symbolColor = isChecked() ? color(Theme::white) : color(m_tint);
        const QColor labelColor = isChecked() ? color(Theme::white) : color(Theme::secondary);
        Icons::paint(painter, m_symbol, QRectF(9, 0, 9, height()), 9, symbolColor,
                     Icons::Weight::Semibold);
        painter.setPen(labelColor);
        painter.setFont(font());
        // The rectangle reaches past the right edge, which does no harm: the text is left-aligned
        // and sizeHint has made room for it.
        painter.drawText(QRect(9 + 9 + m().spacing.xs, 0, width(), height()),
                         Qt::AlignLeft | Qt::AlignVCenter, text());
    }

private:
    Icon m_symbol;
    ColorPair m_tint;
};

// The fade at the trailing end of the chips: the row's own colour over its last 6 %.
class Fade final : public QWidget {
public:
    explicit Fade(QWidget *parent) : QWidget(parent)
    {
        // The fade lies over the last chips, which must stay clickable under it.
        passClicksThrough(this);
        Theme::repaintOnChange(this);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        QLinearGradient gradient(0, 0, width(), 0);
        gradient.setColorAt(0, withAlpha(Theme::chrome, 0));
        gradient.setColorAt(1, color(Theme::chrome));
        painter.fillRect(rect(), gradient);
    }
};

// A section's header: symbol, title and the number of its rows, on the drawer's colour so that
// when pinned it covers the rows scrolling under it.
class SectionHeader final : public QWidget {
public:
    explicit SectionHeader(QWidget *parent) : QWidget(parent)
    {
        // Fixed from the title font plus 7 above and below. placePinnedHeader uses this height to
        // work out when the next header starts to push.
        setFixedHeight(QFontMetrics(titleFont()).height() + 2 * 7);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        Theme::repaintOnChange(this);
    }

    // A setter rather than constructor arguments, because the one pinned header is reused for
    // whichever section is at the top.
    void setSection(PromptCategory category, int count)
    {
        m_category = category;
        m_count = count;
        update();
    }
    PromptCategory category() const { return m_category; }

    static QFont titleFont() { return Fonts::system(m().font.caption, QFont::DemiBold); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillRect(rect(), color(Theme::chrome));
        // x runs from left to right: a margin of 10, the symbol's 9 and a gap of 5 put the title
        // at 24; its measured width and another 5 give the capsule's left edge.
        int x = 10;
        Icons::paint(painter, m_category.symbol(), QRectF(x, 0, 9, height()), 9,
                     color(m_category.tint()), Icons::Weight::Semibold);
        x += 9 + 5;
        const QFont title = titleFont();
        painter.setFont(title);
        painter.setPen(color(Theme::secondary));
        const QString text = m_category.title();
        painter.drawText(QRect(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter, text);
        x += QFontMetrics(title).horizontalAdvance(text) + 5;

        QFont badge = Fonts::system(m().font.badge, QFont::Medium);
        const QString number = QString::number(m_count);
        const QFontMetrics metrics(badge);
        // The capsule is 2 higher than its text and centred. With a header height of 30 and a text
        // height of 12 it is 14 high and starts at (30 - 12 - 2) / 2 = 8, leaving 8 below.
        const QRectF capsule(x, (height() - metrics.height() - 2) / 2.0,
                             metrics.horizontalAdvance(number) + 10, metrics.height() + 2);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color(Theme::surfaceSecondary));
        painter.drawRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
        painter.setFont(badge);
        painter.setPen(color(Theme::muted));
        painter.drawText(capsule, Qt::AlignCenter, number);
    }

private:
    // These defaults are not shown: makeEntry sets the section right after construction, and the
    // pinned header stays hidden until it has one.
    PromptCategory m_category = PromptCategory::Start;
    int m_count = 0;
};

// The footer's band, with its line along the top.
class Footer final : public QWidget {
public:
    explicit Footer(QWidget *parent) : QWidget(parent) { Theme::repaintOnChange(this); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), color(Theme::chrome));
        painter.fillRect(QRect(0, 0, width(), 1), color(Theme::border));
    }
};

class Line final : public QWidget {
public:
    explicit Line(QWidget *parent) : QWidget(parent)
    {
        setFixedHeight(1);
        Theme::repaintOnChange(this);
    }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), color(Theme::border)); }
};

// The list's page, on the drawer's colour.
class ListPage final : public QWidget {
public:
    // Takes no parent, as the scroll area or stacked layout it is put into adopts it.
    ListPage() { Theme::repaintOnChange(this); }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), color(Theme::chrome)); }
};

// The side of the round mark at a row's trailing end. The row's constructor reserves this width
// and paintEvent draws the mark there, so both use the one constant.
constexpr int markExtent = 20;

} // namespace

// MARK: PromptLibraryRow

PromptLibraryRow::PromptLibraryRow(PromptLibraryItem item, const QString &appName, QWidget *parent)
    : QAbstractButton(parent), m_item(std::move(item)), m_appName(appName)
{
    setObjectName(QStringLiteral("prompt-") + m_item.id);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The prompt is resolved once, here, so the tooltip keeps the app name the row was made with.
    // PromptLibraryDrawer::reset makes new rows when the name changes.
    setToolTip(QStringLiteral("Add to your message: ") + resolved());
    setAccessibleName(m_item.title);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(m().spacing.ml, Theme::metrics().spacing.cozy, m().spacing.ml,
                            Theme::metrics().spacing.cozy);
    row->setSpacing(m().spacing.ml);
    auto *bot = new BotView(m_item.bot, 24, this);
    bot->setMood(BotMood::Idle, 0);
    bot->setPriority(-1);
    // The bot, title and detail let the mouse through, so the row stays one button.
    passClicksThrough(bot);
    row->addWidget(bot, 0, Qt::AlignTop);

    auto *column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Theme::metrics().spacing.tight);
    auto *titleRow = new QHBoxLayout;
    titleRow->setContentsMargins(0, 0, 0, 0);
    titleRow->setSpacing(Theme::metrics().spacing.snug);
    auto *title = new ThemedLabel(m_item.title, Fonts::system(m().font.body, QFont::DemiBold),
                                  Theme::foreground, this);
    title->setMaximumLines(1);
    passClicksThrough(title);
    titleRow->addWidget(title, 0);
    // Looks at the raw prompt, not the resolved one, so a bracket in the app's name does not bring
    // up the pencil.
    if (m_item.prompt.contains(QLatin1Char('['))) {
        auto *pencil = new SymbolView(Icon::Pencil, 8, Theme::muted, this);
        // The pencil is not passed through like its neighbours, since a widget transparent to the
        // mouse would not get its tooltip event.
        pencil->setToolTip(QStringLiteral("Fill in the [bracket] before sending"));
        m_pencil = pencil;
        titleRow->addWidget(pencil, 0, Qt::AlignVCenter);
    }
    titleRow->addStretch(1);
    column->addLayout(titleRow);
    auto *detail = new ThemedLabel(m_item.detail, Fonts::system(m().font.footnote), Theme::secondary, this);
    detail->setMaximumLines(2);
    passClicksThrough(detail);
    column->addWidget(detail);
    row->addLayout(column, 1);
    // Keeps the texts clear of the mark, which is painted and so unknown to the layout.
    row->addSpacing(m().spacing.s + markExtent);
    Theme::repaintOnChange(this);
}

QString PromptLibraryRow::resolved() const
{
    return PromptLibraryDrawer::resolve(m_item.prompt, m_appName);
}

bool PromptLibraryRow::showsPencil() const
{
    return m_pencil != nullptr;
}

void PromptLibraryRow::setHovered(bool hover)
{
    // Skips the repaint when nothing changes.
    if (m_hover == hover)
        return;
    m_hover = hover;
    update();
}

void PromptLibraryRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (m_hover)
        painter.setPen(QPen(color(Theme::border), 1));
    else
        painter.setPen(Qt::NoPen);
    painter.setBrush(color(m_hover ? Theme::surfaceSecondary : Theme::surface));
    painter.drawRoundedRect(area, Theme::metrics().radius.control, Theme::metrics().radius.control);

    // Ends at the same right margin as the layout and fills the space the constructor reserved.
    // Its top is fixed at 11, so the mark stays beside the title when the detail takes two lines.
    const QRectF mark(width() - m().spacing.ml - markExtent, 9 + 2, markExtent, markExtent);
    if (m_hover) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(color(Theme::accentSubtle));
        painter.drawEllipse(mark);
    }
    Icons::paint(painter, m_hover ? Icon::Plus : Icon::ArrowUpRight, mark, 10,
                 color(m_hover ? Theme::accent : Theme::muted), Icons::Weight::Semibold);
}

void PromptLibraryRow::enterEvent(QEnterEvent *event)
{
    setHovered(true);
    QAbstractButton::enterEvent(event);
}

void PromptLibraryRow::leaveEvent(QEvent *event)
{
    setHovered(false);
    QAbstractButton::leaveEvent(event);
}

// MARK: PromptLibraryDrawer

PromptLibraryDrawer::PromptLibraryDrawer(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("prompts"));
    auto *column = new QVBoxLayout(this);
    // The left margin keeps the children off the edge where paintEvent draws the border.
    column->setContentsMargins(Theme::metrics().spacing.hair, 0, 0, 0);
    column->setSpacing(0);

    // Header.
    auto *header = new QHBoxLayout;
    header->setContentsMargins(m().spacing.xl, m().spacing.xl, m().spacing.xl, m().spacing.l);
    header->setSpacing(m().spacing.ml);
    header->addWidget(new Badge(this), 0, Qt::AlignTop);
    auto *titles = new QVBoxLayout;
    titles->setContentsMargins(0, 0, 0, 0);
    titles->setSpacing(m().spacing.xxs);
    auto *title = new ThemedLabel(QStringLiteral("Prompt library"),
                                  Fonts::system(m().font.subheadline, QFont::DemiBold),
                                  Theme::foreground, this);
    title->setObjectName(QStringLiteral("title"));
    titles->addWidget(title);
    titles->addWidget(new ThemedLabel(QStringLiteral("Ready-made prompts that get better answers."),
                                      Fonts::system(m().font.footnote), Theme::secondary, this));
    header->addLayout(titles, 1);
    header->addSpacing(m().spacing.m);
    SymbolButton::Look closeLook{Icon::Xmark, 11, Icons::Weight::Semibold, Theme::secondary,
                                 Theme::surfaceSecondary, 26};
    auto *close = new SymbolButton(closeLook, QStringLiteral("Close prompt library"), this);
    close->setObjectName(QStringLiteral("close"));
    close->setToolTip(QStringLiteral("Close (Esc)"));
    connect(close, &QAbstractButton::clicked, this, &PromptLibraryDrawer::closeRequested);
    m_close = close;
    header->addWidget(close, 0, Qt::AlignTop);
    column->addLayout(header);

    // Search.
    auto *searchBox = new SearchBox(this);
    m_searchBox = searchBox;
    auto *search = new QHBoxLayout(searchBox);
    search->setContentsMargins(m().spacing.ml, m().spacing.m, m().spacing.ml, m().spacing.m);
    search->setSpacing(Theme::metrics().spacing.compact);
    search->addWidget(new SymbolView(Icon::Magnifyingglass, 12, Theme::muted, searchBox));
    m_field = new QLineEdit(searchBox);
    m_field->setObjectName(QStringLiteral("search"));
    m_field->setFrame(false);
    m_field->setPlaceholderText(QStringLiteral("Search prompts"));
    m_field->setFont(Fonts::system(m().font.body));
    m_field->setAttribute(Qt::WA_MacShowFocusRect, false);
    // A palette holds fixed colours, so it is built now and again on each theme change. The
    // transparent base lets the frame painted by SearchBox show through. The field is also the
    // connection's context, so the captured pointer is not used after the field is gone.
    const auto themeField = [field = m_field] {
        QPalette palette = field->palette();
        palette.setColor(QPalette::Base, Qt::transparent);
        palette.setColor(QPalette::Text, color(Theme::foreground));
        palette.setColor(QPalette::PlaceholderText, color(Theme::muted));
        palette.setColor(QPalette::Highlight, color(Theme::accent));
        palette.setColor(QPalette::HighlightedText, color(Theme::white));
        field->setPalette(palette);
    };
    themeField();
    connect(&Theme::shared(), &Theme::changed, m_field, themeField);
    m_field->installEventFilter(this);
    searchBox->field = m_field;
    // Typing, setQuery and the clear button all arrive here through textChanged. Where the field
    // is emptied as part of a larger change, the signal is blocked and render is called directly.
    connect(m_field, &QLineEdit::textChanged, this, &PromptLibraryDrawer::render);
    connect(m_field, &QLineEdit::returnPressed, this, &PromptLibraryDrawer::pickFirst);
    search->addWidget(m_field, 1);
    auto *clear = new SymbolButton({Icon::XmarkCircleFill, 12, Icons::Weight::Regular, Theme::muted},
                                   QStringLiteral("Clear search"), searchBox);
    clear->setObjectName(QStringLiteral("clear"));
    clear->setToolTip(QStringLiteral("Clear search"));
    // Empties the query alone; a chosen category stays.
    connect(clear, &QAbstractButton::clicked, this, [this] { setQuery({}); });
    m_clear = clear;
    search->addWidget(clear);
    auto *searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(m().spacing.xl, 0, m().spacing.xl, 0);
    searchRow->addWidget(searchBox);
    column->addLayout(searchRow);

    // Chips, scrolling sideways, fading out at the trailing end.
    auto *chips = new QScrollArea(this);
    // chooseChip and eventFilter find the area by this name, so it must match theirs.
    chips->setObjectName(QStringLiteral("chips"));
    chips->setFrameShape(QFrame::NoFrame);
    chips->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chips->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chips->setWidgetResizable(true);
    auto *chipsPage = new ListPage;
    auto *chipRow = new QHBoxLayout(chipsPage);
    chipRow->setContentsMargins(m().spacing.xl, 0, m().spacing.xl, 0);
    chipRow->setSpacing(m().spacing.s);
    // Adds one chip and records it with its category, where no category stands for "All". The
    // click handler copies the category, as the parameter is gone by the time of a click.
    const auto addChip = [&](std::optional<PromptCategory> category, const QString &label, Icon symbol,
                             ColorPair tint) {
        auto *chip = new Chip(label, symbol, tint, chipsPage);
        chip->setObjectName(QStringLiteral("chip-") +
                            (category ? category->rawValue() : QStringLiteral("all")));
        connect(chip, &QAbstractButton::clicked, this, [this, category] {
            if (category)
                chooseChip(category);
            else
                chooseChip(std::nullopt);
        });
        chipRow->addWidget(chip);
        m_chips.emplace_back(category, chip);
    };
    addChip(std::nullopt, QStringLiteral("All"), Icon::SquareGrid2x2, Theme::accent);
    for (const PromptCategory category : PromptCategory::allCases())
        addChip(category, category.chipTitle(), category.symbol(), category.tint());
    chipRow->addStretch(1);
    chips->setWidget(chipsPage);
    // Measured after the chips are in, since the page's size hint comes from them.
    chips->setFixedHeight(chipsPage->sizeHint().height());
    // Wheel and resize events of the row arrive at the viewport, so the filter goes there and not
    // on the area.
    chips->viewport()->installEventFilter(this);
    // A child of the scroll area rather than of its page, so it stays in place while the chips
    // move. eventFilter gives it its size.
    auto *fade = new Fade(chips);
    fade->setObjectName(QStringLiteral("fade"));
    column->addSpacing(m().spacing.l);
    column->addWidget(chips);
    column->addSpacing(m().spacing.l);
    column->addWidget(new Line(this));

    // The list, or the empty state.
    auto *body = new QWidget(this);
    m_body = new QStackedLayout(body);
    m_scroll = new QScrollArea(body);
    m_scroll->setObjectName(QStringLiteral("list"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *page = new ListPage;
    auto *pageColumn = new QVBoxLayout(page);
    pageColumn->setContentsMargins(m().spacing.l, 0, m().spacing.l, m().spacing.l);
    pageColumn->setSpacing(0);
    // Both callbacks index m_entries, so that list must hold the new content before setRows is
    // called. The second gives 26 for a header and 58 for a prompt.
    m_column = new LazyColumn([this](int index, QWidget *parent) { return makeEntry(index, parent); },
                              [this](int index, int) {
                                  return m_entries[size_t(index)].header ? 26 : 58;
                              },
                              5, page);
    // Watched for ChildAdded, the sign that the column has made another row.
    m_column->installEventFilter(this);
    pageColumn->addWidget(m_column);
    pageColumn->addStretch(1);
    m_scroll->setWidget(page);
    // A child of the viewport, not of the page, so that it does not scroll away with the rows.
    auto *pinned = new SectionHeader(m_scroll->viewport());
    pinned->setObjectName(QStringLiteral("pinnedHeader"));
    pinned->hide();
    m_pinned = pinned;
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &PromptLibraryDrawer::placePinnedHeader);
    m_scroll->viewport()->installEventFilter(this);
    m_body->addWidget(m_scroll);

    m_empty = new ListPage;
    m_empty->setObjectName(QStringLiteral("empty"));
    auto *empty = new QVBoxLayout(m_empty);
    empty->setContentsMargins(m().spacing.xxxl, m().spacing.xxxl, m().spacing.xxxl, m().spacing.xxxl);
    empty->setSpacing(m().spacing.m);
    empty->addStretch(1);
    auto *glass = new SymbolView(Icon::Magnifyingglass, 22, Theme::muted, m_empty);
    empty->addWidget(glass, 0, Qt::AlignHCenter);
    empty->addWidget(new ThemedLabel(QStringLiteral("No prompts found"),
                                     Fonts::system(m().font.body, QFont::DemiBold), Theme::foreground,
                                     m_empty),
                     0, Qt::AlignHCenter);
    empty->addWidget(new ThemedLabel(QStringLiteral("Try a different word or pick another category."),
                                     Fonts::system(m().font.footnote), Theme::secondary, m_empty),
                     0, Qt::AlignHCenter);
    m_showAll = new HButton(QStringLiteral("Show all prompts"), HButton::Kind::Secondary, m_empty);
    m_showAll->setObjectName(QStringLiteral("showAll"));
    m_showAll->setControlSize(ControlSize::Small);
    connect(m_showAll, &QAbstractButton::clicked, this, &PromptLibraryDrawer::showAll);
    empty->addSpacing(m().spacing.xs);
    empty->addWidget(m_showAll, 0, Qt::AlignHCenter);
    empty->addStretch(1);
    m_body->addWidget(m_empty);
    column->addWidget(body, 1);

    // Footer.
    auto *footer = new Footer(this);
    auto *footerRow = new QHBoxLayout(footer);
    footerRow->setContentsMargins(m().spacing.xl, m().spacing.l, m().spacing.xl, m().spacing.l);
    footerRow->setSpacing(m().spacing.m);
    QFont countFont = Fonts::system(m().font.caption, QFont::Medium);
    m_count = new ThemedLabel(QString(), countFont, Theme::secondary, footer);
    m_count->setObjectName(QStringLiteral("count"));
    footerRow->addWidget(m_count);
    footerRow->addStretch(1);
    footerRow->addSpacing(m().spacing.m);
    footerRow->addWidget(new ThemedLabel(QStringLiteral("Click to add · [brackets] need one detail"),
                                         Fonts::system(m().font.caption), Theme::muted, footer));
    column->addWidget(footer);

    Theme::repaintOnChange(this);
    // Comes last because it runs render, which uses the list, the chips, the empty page and the
    // footer built above.
    reset(QString());
}

QString PromptLibraryDrawer::resolve(const QString &prompt, const QString &appName)
{
    // A name of nothing but spaces counts as none: "Plan {app}" then becomes "Plan my app".
    QString name = appName.trimmed();
    if (name.isEmpty())
        name = QStringLiteral("my app");
    // A copy, because replace changes the string in place.
    QString text = prompt;
    return text.replace(QStringLiteral("{app}"), name, Qt::CaseSensitive);
}

// Just 1 takes the singular: "0 prompts", "1 prompt", "2 prompts".
QString PromptLibraryDrawer::countText(int count)
{
    return QString::number(count) + QStringLiteral(" prompt") +
           (count == 1 ? QString() : QStringLiteral("s"));
}

// Returns the drawer to its opening state: no category, an empty query, the list at its top and
// the focus in the search field.
void PromptLibraryDrawer::reset(const QString &appName)
{
    // Compared before the new name overwrites the old one.
    const bool renamed = appName != m_appName;
    m_appName = appName;
    m_category.reset();
    if (renamed) {
        // Rows carry the name in their tooltips and texts: make them anew.
        m_entries.clear();
        // The entries do not contain the app name, so without emptying the list render would find
        // them equal and keep the old rows.
        m_column->setRows(0);
    }
    {
        // Without the blocker a non-empty field would render once through textChanged and again
        // below. An already empty field sends no signal at all, so the direct call is needed
        // either way.
        const QSignalBlocker quiet(m_field);
        m_field->clear();
    }
    render();
    m_scroll->verticalScrollBar()->setValue(0);
    m_field->setFocus(Qt::OtherFocusReason);
}

QString PromptLibraryDrawer::query() const
{
    return m_field->text();
}

// The render follows from textChanged; setting the text the field already has sends no signal and
// leaves the list alone.
void PromptLibraryDrawer::setQuery(const QString &query)
{
    m_field->setText(query);
}

void PromptLibraryDrawer::chooseChip(std::optional<PromptCategory> category)
{
    // Choosing the active category again turns it off and so selects "All", as does choosing no
    // category.
    m_category = category && m_category != category ? category : std::nullopt;
    render();
    // The chosen chip stays in sight in the sideways row.
    if (auto *chips = findChild<QScrollArea *>(QStringLiteral("chips")))
        chips->ensureWidgetVisible(chip(m_category), m().spacing.xl, 0);
}

// Clears both filters in one render. Unlike reset it leaves the app name, scroll position and
// focus alone.
void PromptLibraryDrawer::showAll()
{
    m_category.reset();
    const QSignalBlocker quiet(m_field);
    m_field->clear();
    render();
}

// Runs on Return in the search field. It takes the front of the results in the order the search
// gave them, and does nothing when there are none.
void PromptLibraryDrawer::pickFirst()
{
    if (!m_results.empty())
        emit picked(resolve(m_results.front().prompt, m_appName));
}

// No category compares equal to the "All" chip's empty value. Null when nothing matches.
QAbstractButton *PromptLibraryDrawer::chip(std::optional<PromptCategory> category) const
{
    for (const auto &[value, button] : m_chips)
        if (value == category)
            return button;
    return nullptr;
}

bool PromptLibraryDrawer::showsEmptyState() const
{
    return m_body->currentWidget() == m_empty;
}

QString PromptLibraryDrawer::footerText() const
{
    return m_count->text();
}

// Null for an unknown id, and also for a listed prompt whose widget the lazy column has not made.
PromptLibraryRow *PromptLibraryDrawer::row(const QString &id) const
{
    for (size_t i = 0; i < m_entries.size(); ++i)
        if (!m_entries[i].header && m_entries[i].item.id == id)
            return qobject_cast<PromptLibraryRow *>(m_column->widget(int(i)));
    return nullptr;
}

// Brings every part that depends on the query or the category up to date. It can be called at any
// time after construction, and repeating it without a change keeps the rows.
void PromptLibraryDrawer::render()
{
    m_results = PromptLibrary::search(query(), m_category);

    std::vector<Section> sections;
    // Sections follow the order of the categories, not of the results, and a category without
    // results gets none.
    for (const PromptCategory category : PromptCategory::allCases()) {
        Section section{category, {}};
        for (const PromptLibraryItem &item : m_results)
            if (item.category == category)
                section.ids << item.id;
        if (!section.ids.isEmpty())
            sections.push_back(std::move(section));
    }
    std::vector<Entry> entries;
    // Flattens the sections into one list, each header before its prompts. Sections of 2 and 1
    // prompts give 5 entries: header, prompt, prompt, header, prompt.
    for (const Section &section : sections) {
        entries.push_back({section.category, int(section.ids.size()), {}});
        for (const PromptLibraryItem &item : m_results)
            if (item.category == section.category)
                entries.push_back({std::nullopt, 0, item});
    }
    m_sections = std::move(sections);
    if (entries != m_entries) {
        // The old entries must outlive setRows, whose callback compares against them by reference.
        const std::vector<Entry> before = std::move(m_entries);
        m_entries = std::move(entries);
        // Rows that stay keep their widgets (and the pointer's hover).
        m_column->setRows(int(m_entries.size()), [this, &before](int row) {
            // Gives the old index of an equal entry, or -1 for a new one. A header's count is part
            // of the comparison: going from header 2, A, B to header 1, B gives -1 and 2, so the
            // header is made anew and B keeps its widget.
            const auto found = std::find(before.begin(), before.end(), m_entries[size_t(row)]);
            return found == before.end() ? -1 : int(found - before.begin());
        });
    }

    // setChecked does not emit clicked, so this does not lead back into chooseChip.
    for (const auto &[value, button] : m_chips)
        button->setChecked(value == m_category);
    m_clear->setVisible(!query().isEmpty());
    m_body->setCurrentWidget(m_results.empty() ? m_empty : static_cast<QWidget *>(m_scroll));
    // Offered just when a query or a category is there to be cleared.
    m_showAll->setVisible(!query().isEmpty() || m_category.has_value());
    m_count->setText(countText(int(m_results.size())));
    // The entries under an unchanged scroll position may be different ones now.
    placePinnedHeader();
}

// Called by the column with an index into m_entries. The parent it passes owns the widget.
QWidget *PromptLibraryDrawer::makeEntry(int index, QWidget *parent)
{
    const Entry &entry = m_entries[size_t(index)];
    if (entry.header) {
        auto *header = new SectionHeader(parent);
        header->setSection(*entry.header, entry.count);
        return header;
    }
    auto *row = new PromptLibraryRow(entry.item, m_appName, parent);
    // The row is the sender as well as the captured pointer, so it exists whenever this runs.
    connect(row, &QAbstractButton::clicked, this, [this, row] { emit picked(row->resolved()); });
    return row;
}

void PromptLibraryDrawer::placePinnedHeader()
{
    auto *pinned = static_cast<SectionHeader *>(m_pinned);
    const int top = m_scroll->verticalScrollBar()->value() - m_column->y();
    if (top <= 0 || m_entries.empty()) {
        pinned->hide();
        return;
    }
    // The section of the first row in view, pushed up by the next section's header as it
    // arrives at the top.
    int first = -1;
    for (size_t i = 0; i < m_entries.size(); ++i) {
        // Null for rows the column has not made; these are passed over.
        const QWidget *made = m_column->widget(int(i));
        // bottom() is the last row of pixels inside the widget: at y 42 with height 58 it is 99,
        // so with top at 100 that row is out of view.
        if (made && made->geometry().bottom() >= top) {
            first = int(i);
            break;
        }
    }
    // No made row reaches the view yet. The header is placed again once the column adds rows.
    if (first < 0) {
        pinned->hide();
        return;
    }
    // Walks back to the header of the row's section. render starts the entries with a header, so
    // the walk ends on one and its category can be read.
    int header = first;
    while (header > 0 && !m_entries[size_t(header)].header)
        --header;
    pinned->setSection(*m_entries[size_t(header)].header, m_entries[size_t(header)].count);
    int y = 0;
    // Finds the next section's header. With that header at 310, top at 300 and a height of 26, y
    // is min(0, 310 - 300 - 26) = -16: the pinned header is pushed up by 16. While the next one is
    // further away, or not made, y stays 0.
    for (size_t i = size_t(first) + 1; i < m_entries.size(); ++i) {
        if (!m_entries[i].header)
            continue;
        if (const QWidget *next = m_column->widget(int(i)))
            y = std::min(0, next->y() - top - pinned->height());
        break;
    }
    pinned->setGeometry(m_column->x(), y, m_column->width(), pinned->height());
    pinned->setVisible(true);
    // Lifts it above the list's page, which shares the viewport.
    pinned->raise();
}

// Watches the search field, the list's viewport, the column and the chips' viewport. All events
// but the chips' wheel go on to their targets through the base class.
bool PromptLibraryDrawer::eventFilter(QObject *watched, QEvent *event)
{
    // SearchBox reads the field's focus while painting, so a focus change must trigger its
    // repaint.
    if (watched == m_field && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        m_searchBox->update();
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize)
        placePinnedHeader();
    // Rows scrolled into view are made after the scroll: place the header again once they are.
    if (watched == m_column && event->type() == QEvent::ChildAdded && !m_placing) {
        // Many rows may be added in one go; the flag merges them into one placement. ChildAdded
        // arrives while the child is still being constructed, so its position is not known yet,
        // and the zero timer waits until control is back in the event loop.
        m_placing = true;
        QTimer::singleShot(0, this, [this] {
            m_placing = false;
            placePinnedHeader();
        });
    }
    if (auto *chips = findChild<QScrollArea *>(QStringLiteral("chips")); chips && watched == chips->viewport()) {
        if (event->type() == QEvent::Resize) {
            auto *fade = chips->findChild<QWidget *>(QStringLiteral("fade"));
            // 6 % of the width but at least 1: 400 gives 24.
            const int width = std::max(1, int(chips->width() * 0.06));
            fade->setGeometry(chips->width() - width, 0, width, chips->height());
            fade->raise();
        } else if (event->type() == QEvent::Wheel) {
            // A plain wheel scrolls the row sideways.
            auto *wheel = static_cast<QWheelEvent *>(event);
            const QPoint delta = wheel->angleDelta();
            QScrollBar *bar = chips->horizontalScrollBar();
            // Sideways movement wins over vertical when both are there. A usual wheel step down of
            // -120 moves the row 60 to the right, and the bar limits the value to its range.
            bar->setValue(bar->value() - (delta.x() != 0 ? delta.x() : delta.y()) / 2);
            // Handled here, so the step does not also reach the scroll area.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void PromptLibraryDrawer::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), color(Theme::chrome));
    // The border along the left edge, in the margin the layout leaves free.
    painter.fillRect(QRect(0, 0, 1, height()), color(Theme::border));
}

} // namespace Orvane
