/*
 * Draws the chat as a scrolled column holding the welcome, the rows, a live status line and a
 * failure card. A `TranscriptState` snapshot enters through `setState`, which draws it at once or,
 * when only streamed text changed, holds it for the next frame; `apply` then updates the item list
 * and hands changed items to their row widgets. Rows and items correspond by index throughout. A
 * row widget exists for each item, but its content is made only when the lazy column asks for it
 * or the end is being prepared while hidden. The last applied state decides what can be kept,
 * delayed or scrolled.
 */
#include "ChatScreen/ChatTranscript.h"

#include "AppWidgets/SectionBot.h"
#include "Chat/ChatStore.h"
#include "ChatScreen/ChatWidgets.h"
#include "Kit/BotView.h"
#include "Kit/Fonts.h"
#include "Kit/LazyColumn.h"
#include "Kit/Scrollbars.h"
#include "Kit/SymbolButton.h"
#include "Kit/TextLabel.h"
#include "Kit/ThemedLabel.h"
#include "State/AppState.h"
#include "State/SyncService.h"
#include "Support/Completion.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace Orvane {

namespace {

const ThemeMetrics &m()
{
    return Theme::metrics();
}

// The scrolled page, on the screen's background.
class Page final : public QWidget {
public:
    Page()
    {
        // It fills all it covers, so a scroll moves what is drawn and paints only the strip it
        // brings into view; grown, it paints only the part that came into view.
        setAttribute(Qt::WA_OpaquePaintEvent);
        setAttribute(Qt::WA_StaticContents);
        Theme::repaintOnChange(this);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // The whole rectangle has to be filled: with the opaque attribute set, Qt does not clear
        // the background first.
        painter.fillRect(rect(), Theme::shared().color(Theme::background));
    }
};

// A guess at a row's height before it is made, from its text's length; the column corrects it
// when the row comes into view.
int estimatedHeight(const ChatItem &item, int width)
{
    static const QFontMetrics body(textFont(TextRole::body));
    static const QFontMetrics callout(textFont(TextRole::callout));
    // Lines needed for this many average characters: 100 characters of 8 pixels in a room of 400
    // take 50 to a line, so 2 lines. The lower bounds avoid a division by zero and give an empty
    // text one line.
    const auto wrapped = [](const QFontMetrics &metrics, qsizetype characters, int room) {
        const qreal perLine = std::max<qreal>(1, room / std::max<qreal>(1, metrics.averageCharWidth()));
        return int(std::ceil(qreal(std::max<qsizetype>(1, characters)) / perLine));
    };
    switch (item.kind) {
    case ChatItem::Kind::User:
        return wrapped(callout, item.text.size(), std::max(1, width - 80 - 28)) * callout.lineSpacing()
            + 2 * m().spacing.ml;
    case ChatItem::Kind::Context:
        return textFont(TextRole::caption).pixelSize() + 10 + callout.height() / 2;
    case ChatItem::Kind::Tool:
        return body.lineSpacing() + m().spacing.s;
    case ChatItem::Kind::Text:
        break;
    }
    // Markdown is measured line by line, and a run of lines without a blank one between them is a
    // block. Gaps are counted between blocks only, so "a", a blank line and "b" make two lines and
    // one gap, while a text of blank lines alone has height 0.
    int height = 0;
    int blocks = 0;
    bool inBlock = false;
    for (const QStringView line : QStringView(item.text).split(u'\n')) {
        if (line.trimmed().isEmpty()) {
            inBlock = false;
            continue;
        }
        if (!inBlock)
            ++blocks;
        inBlock = true;
        // A table line is taken as one unwrapped row with its padding, and a heading as one and a
        // half lines.
        if (line.startsWith(u'|'))
            height += body.lineSpacing() + m().spacing.m;
        else if (line.startsWith(u'#'))
            height += body.lineSpacing() * 3 / 2;
        else
            height += wrapped(body, line.size(), width) * body.lineSpacing();
    }
    return height + std::max(0, blocks - 1) * m().spacing.ml;
}

// The width includes the padding on both sides, so the content is at most 760 - 2 * 24 = 712
// pixels wide.
constexpr int columnWidth = 760;
constexpr int columnPadding = 24;

// The five mascots, overlapping, the middle one largest and on top.
class MascotRow final : public QWidget {
public:
    MascotRow(BotMoods &moods, QWidget *parent) : QWidget(parent)
    {
        static constexpr Bot::Value bots[] = {Bot::Watch, Bot::Tune, Bot::Scope, Bot::Echo, Bot::Scout};
        static constexpr int sizes[] = {34, 54, 84, 54, 34};
        int x = 0;
        for (int i = 0; i < 5; ++i) {
            auto *bot = new SectionBot(moods, bots[i], sizes[i], true, false, this);
            m_bots.push_back({bot, x, sizes[i]});
            // Each mascot starts 14 pixels before the last one ends, which puts them at 0, 20, 60,
            // 130 and 170. After the loop `x` is 190, and giving back the last overlap makes the
            // row 204 wide, just where the last one ends.
            x += sizes[i] - 14;
        }
        m_width = x + 14;
        setFixedSize(m_width, 84);
        // Nearer the middle is drawn above.
        m_bots[0].bot->raise();
        m_bots[4].bot->raise();
        m_bots[1].bot->raise();
        m_bots[3].bot->raise();
        m_bots[2].bot->raise();
    }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        // Smaller mascots are centred on the row's height: one of 34 in a row of 84 starts at 25.
        for (const Placed &placed : m_bots)
            placed.bot->setGeometry(placed.x, (height() - placed.size) / 2, placed.size, placed.size);
    }

private:
    struct Placed {
        SectionBot *bot;
        int x;
        int size;
    };
    std::vector<Placed> m_bots;
    int m_width = 0;
};

// A starter drawn as one large button. Its child widgets let mouse events through, so a click
// anywhere on it, the mascot and texts included, reaches the button itself.
class SuggestionCard final : public QAbstractButton {
public:
    SuggestionCard(const ChatSuggestion &starter, QWidget *parent) : QAbstractButton(parent)
    {
        setToolTip(starter.text);
        setAccessibleName(starter.title);
        setCursor(Qt::PointingHandCursor);
        setMinimumHeight(64);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(m().spacing.l, m().spacing.l, m().spacing.l, m().spacing.l);
        row->setSpacing(m().spacing.l);
        auto *bot = new BotView(starter.bot, 28, this);
        bot->setPokeable(false);
        bot->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(bot);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(Theme::metrics().spacing.tight);
        auto *title =
            new ThemedLabel(starter.title, textFont(TextRole::body, QFont::DemiBold), Theme::foreground, this);
        title->setMaximumLines(1);
        auto *detail = new ThemedLabel(starter.detail, textFont(TextRole::footnote), Theme::secondary, this);
        detail->setMaximumLines(2);
        for (QWidget *label : {static_cast<QWidget *>(title), static_cast<QWidget *>(detail)}) {
            label->setAttribute(Qt::WA_TransparentForMouseEvents);
            // Ignoring the labels' own width keeps a long title or detail from widening the card
            // and upsetting the grid's two equal columns.
            label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            texts->addWidget(label);
        }
        row->addLayout(texts, 1);
        m_arrow = new SymbolView(Icon::ArrowUpRight, int(m().font.caption), Theme::muted, this);
        m_arrow->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(m_arrow);
        Theme::repaintOnChange(this);
    }

    QSize sizeHint() const override { return layout()->sizeHint().expandedTo({0, 64}); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Theme::shared().color(m_hover ? Theme::surfaceSecondary : Theme::surface));
        painter.drawRoundedRect(QRectF(rect()), Theme::metrics().radius.card, Theme::metrics().radius.card);
    }
    void enterEvent(QEnterEvent *event) override { setHover(true), QAbstractButton::enterEvent(event); }
    void leaveEvent(QEvent *event) override { setHover(false), QAbstractButton::leaveEvent(event); }

private:
    // The hover is kept in a flag because two things follow it: the card's background, painted
    // here, and the arrow, which is a widget with a colour of its own.
    void setHover(bool hover)
    {
        m_hover = hover;
        m_arrow->setColor(hover ? Theme::foreground : Theme::muted);
        update();
    }

    SymbolView *m_arrow;
    bool m_hover = false;
};

class BrowseButton final : public QAbstractButton {
public:
    explicit BrowseButton(QWidget *parent) : QAbstractButton(parent)
    {
        setText(QStringLiteral("Browse all prompts"));
        setToolTip(QStringLiteral("Open the prompt library (Ctrl+L)"));
        setCursor(Qt::PointingHandCursor);
        setFont(textFont(TextRole::footnote, QFont::Medium));
        Theme::repaintOnChange(this);
    }
    // The 12 pixels of the icon and the gap after it are the same ones `paintEvent` uses to place
    // the text; changed in one place only, the text would be cut off or leave a space.
    QSize sizeHint() const override
    {
        const QFontMetrics metrics(font());
        return {metrics.horizontalAdvance(text()) + 12 + m().spacing.xs, metrics.height() + 4};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const QColor color = Theme::shared().color(underMouse() ? Theme::foreground : Theme::secondary);
        Icons::paint(painter, Icon::TextBookClosed, QRectF(0, 0, 12, height()), 12, color);
        painter.setPen(color);
        painter.setFont(font());
        painter.drawText(rect().adjusted(12 + m().spacing.xs, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, text());
    }
};

} // namespace

// Takes a snapshot of the chat. Messages before `unread` are not copied but stand as empty values,
// so the count and every index stay right: with `unread` 3 of 5 messages, three are empty and two
// are copied. `unread` must not exceed what `messagesKept` gives for the transcript the state goes
// to, as the empty ones would otherwise be read as messages.
TranscriptState TranscriptState::of(const ChatStore &chat, std::size_t unread)
{
    TranscriptState state;
    state.currentID = chat.currentID();
    state.revision = chat.conversationsRevision();
    if (const Conversation *current = chat.current()) {
        const JSONValue::Array &messages = current->messages;
        unread = std::min(unread, messages.size());
        state.messages.resize(unread);
        state.messages.insert(state.messages.end(), messages.begin() + qsizetype(unread), messages.end());
    }
    state.live = chat.live();
    state.running = chat.runningTools();
    state.busy = chat.busy();
    state.status = chat.status();
    state.error = chat.error();
    state.errorOpensSettings = chat.errorOpensSettings();
    return state;
}

// MARK: ChatWelcome

ChatWelcome::ChatWelcome(ChatContext context, QWidget *parent)
    : QWidget(parent), m_context(std::move(context)), m_store(m_context.state)
{
    // The cards follow the store's signal alone, so the fixed starters and the tailored ones
    // arrive by the same path.
    connect(&m_store, &ChatStartersStore::changed, this, [this] { setStarters(m_store.starters()); });
    setObjectName(QStringLiteral("welcome"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(m().spacing.xl);
    column->addSpacing(60 - m().spacing.xl);
    // The mascots take their moods from the app state, so without one the row is left out.
    if (m_context.state)
        column->addWidget(new MascotRow(m_context.state->moods(), this), 0, Qt::AlignHCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(m().spacing.s);
    auto *question = new ThemedLabel(QStringLiteral("What do you want to know?"),
                                     textFont(TextRole::pageTitle, QFont::DemiBold), Theme::foreground, this);
    question->setAlignment(Qt::AlignHCenter);
    texts->addWidget(question);
    auto *line = new ThemedLabel(
        QStringLiteral("Ask about your apps, competitors, keywords or reviews. Answers use live App Store data."),
        textFont(TextRole::body), Theme::secondary, this);
    line->setAlignment(Qt::AlignHCenter);
    line->setWordWrap(true);
    texts->addWidget(line);
    column->addLayout(texts);
    column->addSpacing(m().spacing.m);
    m_grid = new QGridLayout;
    m_grid->setHorizontalSpacing(m().spacing.l);
    m_grid->setVerticalSpacing(m().spacing.l);
    m_grid->setColumnStretch(0, 1);
    m_grid->setColumnStretch(1, 1);
    column->addLayout(m_grid);
    auto *browse = new BrowseButton(this);
    connect(browse, &QAbstractButton::clicked, this, &ChatWelcome::browsePrompts);
    column->addWidget(browse, 0, Qt::AlignHCenter);
}

// Called whenever an empty chat is applied. That costs little, because the store returns early
// while nothing it depends on has changed.
void ChatWelcome::follow()
{
    m_store.follow();
}

void ChatWelcome::hideEvent(QHideEvent *event)
{
    // Coming back starts over with the fixed starters and a new build.
    m_store.reset();
    QWidget::hideEvent(event);
}

void ChatWelcome::setStarters(const std::vector<ChatSuggestion> &starters)
{
    // The same starters again keep their cards, as when the welcome comes back and the fixed ones
    // are shown once more.
    if (starters == m_starters && !m_cards.empty())
        return;
    m_starters = starters;
    for (QAbstractButton *card : m_cards)
        delete card;
    m_cards.clear();
    for (size_t i = 0; i < starters.size(); ++i) {
        auto *card = new SuggestionCard(starters[i], this);
        // The text is captured by value, since the list it comes from may be replaced while the
        // card still stands.
        connect(card, &QAbstractButton::clicked, this, [this, text = starters[i].text] {
            // The card's prompt is sent as it stands; the store empties the draft.
            if (m_context.chat && m_context.state)
                m_context.chat->send(text, *m_context.state);
        });
        // Two cards to a row: starter 3 goes to row 1, column 1.
        m_grid->addWidget(card, int(i / 2), int(i % 2));
        // A child added to a parent already on screen stays hidden until it is shown.
        card->show();
        m_cards.push_back(card);
    }
}

// MARK: ChatTranscript

ChatTranscript::ChatTranscript(ChatContext context, QWidget *parent)
    : QScrollArea(parent), m_context(std::move(context))
{
    setObjectName(QStringLiteral("transcript"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *page = new Page;
    auto *centre = new QHBoxLayout(page);
    centre->setContentsMargins(0, 0, 0, 0);
    m_column = new QWidget(page);
    m_column->setMaximumWidth(columnWidth);
    // The column and the rows draw nothing of their own: grown by a streamed line, they
    // repaint only the line, not all they show.
    m_column->setAttribute(Qt::WA_StaticContents);
    // The column alone has a stretch, so it takes all the width up to its maximum; what is left
    // over goes to the two sides and centres it.
    centre->addStretch(0);
    centre->addWidget(m_column, 1);
    centre->addStretch(0);
    auto *layout = new QVBoxLayout(m_column);
    layout->setContentsMargins(columnPadding, columnPadding, columnPadding, columnPadding);
    layout->setSpacing(m().spacing.xl);
    m_welcome = new ChatWelcome(m_context, m_column);
    layout->addWidget(m_welcome);
    m_rowsColumn = new LazyColumn(
        [this](int row, QWidget *) -> QWidget * {
            // Called when the column needs a row's widget. The row gets its parent before its
            // content is made, and its width before its layout is activated, so the height it
            // reports is the one for that width.
            ChatItemView *view = m_rows[std::size_t(row)];
            // Until it is made a row is no child of the column: the column's paints and
            // layouts pass over the rows made only, not over the whole conversation.
            if (view->parentWidget() != m_rowsColumn)
                view->setParent(m_rowsColumn);
            view->realise();
            // Its content takes the column's width before it shows (bubbles fit their text to it).
            view->resize(m_rowsColumn->width(), std::max(1, view->height()));
            view->layout()->activate();
            return view;
        },
        [this](int row, int width) { return estimatedHeight(m_items.items()[std::size_t(row)], width); },
        m().spacing.xl, m_column);
    m_rowsColumn->setAttribute(Qt::WA_StaticContents);
    layout->addWidget(m_rowsColumn);

    m_statusRow = new QWidget(m_column);
    auto *status = new QHBoxLayout(m_statusRow);
    status->setContentsMargins(0, 0, 0, 0);
    status->setSpacing(m().spacing.xs);
    m_statusText = new ThemedLabel(QString(), textFont(TextRole::footnote), Theme::secondary, m_statusRow);
    auto *hourglass = new SymbolView(Icon::Hourglass, int(m().font.footnote), Theme::secondary, m_statusRow);
    hourglass->setObjectName(QStringLiteral("hourglass"));
    m_dots = new TypingDots(m_statusRow);
    status->addWidget(hourglass);
    status->addWidget(m_statusText);
    status->addWidget(m_dots);
    status->addStretch(1);
    layout->addWidget(m_statusRow);
    m_failure = new ChatFailureCard(m_context, m_column);
    layout->addWidget(m_failure);
    layout->addStretch(1);
    setWidget(page);
    // While the view is at the end, growth below it moves the view along; otherwise a longer page
    // leaves the reader's position alone.
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, [this](int, int maximum) {
        if (m_atEnd)
            verticalScrollBar()->setValue(maximum);
    });
    // Any move away from the maximum stops the following. Coming back to the end by hand does not
    // start it again here; `scrollToBottom` does.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (value != verticalScrollBar()->maximum())
            m_atEnd = false;
    });
    m_frame.setSingleShot(true);
    m_frame.setTimerType(Qt::PreciseTimer);
    connect(&m_frame, &QTimer::timeout, this, [this] {
        // The waiting state is taken out before it is applied, so it is drawn once only.
        if (std::optional<TranscriptState> waiting = std::exchange(m_waiting, std::nullopt))
            apply(*waiting);
    });
    // Applying an empty state settles at once which of the welcome, status line and failure card
    // are visible.
    setState(TranscriptState());
}

// The clock behind the frame limit, in milliseconds from its first use. It is returned by
// reference, so another can be put in its place; `setState` and `apply` both read it, which keeps
// their times comparable.
std::function<qint64()> &ChatTranscript::frameClock()
{
    static std::function<qint64()> clock = [] {
        static const QElapsedTimer started = [] {
            QElapsedTimer timer;
            timer.start();
            return timer;
        }();
        return started.elapsed();
    };
    return clock;
}

int &ChatTranscript::frameMilliseconds()
{
    // The display's refresh: drawing a stream faster than the screen shows it is lost work.
    static int milliseconds = [] {
        const QScreen *screen = QGuiApplication::primaryScreen();
        const qreal rate = screen && screen->refreshRate() > 1 ? screen->refreshRate() : 60;
        // A 60 Hz display gives 17 ms and a 144 Hz one 7. A reported rate of 10 Hz would give 100
        // and is held to 50. The screen is asked once, on first use.
        return std::clamp(int(std::lround(1000 / rate)), 4, 50);
    }();
    return milliseconds;
}

// The number to pass as `unread` when taking the next state. It uses the same rule as `apply`, so
// the messages left out there are the ones not read here.
std::size_t ChatTranscript::messagesKept(const ChatStore &chat) const
{
    return kept(chat.currentID(), chat.conversationsRevision());
}

// With 5 messages shown, 4 are kept and the fifth is read again. Another conversation, a different
// revision or no revision at all keeps none.
std::size_t ChatTranscript::kept(const std::optional<QUuid> &currentID, std::optional<std::uint64_t> revision) const
{
    // Within one conversation as the store keeps growing it, the rows of the messages before the
    // last one shown stay; the last may have been replaced.
    return m_last && m_last->currentID == currentID && revision && m_last->revision == revision
            && m_last->messages > 0
        ? m_last->messages - 1
        : 0;
}

// Whether the state differs from the one drawn only in the contents of its live blocks. A new
// block, a new message, a tool starting or ending, a status or an error makes this false, so such
// changes are drawn without delay.
bool ChatTranscript::onlyStreamed(const TranscriptState &state) const
{
    return m_last && !state.messages.empty() && m_last->currentID == state.currentID
        && m_last->revision == state.revision && m_last->messages == state.messages.size()
        && m_last->busy == state.busy && m_last->running == state.running && !state.error && !state.status
        && !m_last->live.empty() && m_last->live.size() == state.live.size() && m_last->live != state.live;
}

void ChatTranscript::setState(const TranscriptState &state)
{
    const qint64 now = frameClock()();
    // With frames of 17 ms and the last one drawn at 100, a streamed change at 105 waits 12 ms.
    // Later ones replace it meanwhile, and only the newest is drawn.
    if (onlyStreamed(state) && m_drawnAt && now - *m_drawnAt < frameMilliseconds()) {
        m_waiting = state;
        // A running timer is not started again; otherwise a steady stream could put the drawing
        // off without end.
        if (!m_frame.isActive())
            m_frame.start(int(frameMilliseconds() - (now - *m_drawnAt)));
        return;
    }
    // This state is newer than the waiting one, which would take the transcript back if its timer
    // still fired.
    m_frame.stop();
    m_waiting.reset();
    apply(state);
}

ChatTranscript::~ChatTranscript()
{
    // The rows not made yet belong to no widget.
    for (ChatItemView *row : m_rows) {
        // Rows with a parent are deleted by Qt along with it; deleting only the others keeps each
        // row to one owner.
        if (!row->parent())
            delete row;
    }
}

bool ChatTranscript::showsWelcome() const
{
    // `isHidden` tells the widget's own setting, so this answers rightly even while the transcript
    // itself is not on screen. The queries below rely on the same.
    return !m_welcome->isHidden();
}

bool ChatTranscript::showsTypingDots() const
{
    return !m_statusRow->isHidden() && !m_dots->isHidden();
}

std::optional<QString> ChatTranscript::shownStatus() const
{
    if (m_statusRow->isHidden() || m_statusText->isHidden())
        return std::nullopt;
    return m_statusText->text();
}

bool ChatTranscript::showsFailure() const
{
    return !m_failure->isHidden();
}

void ChatTranscript::apply(const TranscriptState &state)
{
    m_drawnAt = frameClock()();
    const bool empty = state.messages.empty();
    m_welcome->setVisible(empty);
    if (empty)
        m_welcome->follow();

    const bool sameConversation = m_last && m_last->currentID == state.currentID;
    // Without stored messages the list is emptied, the running turn's blocks included, so no rows
    // stand beside the welcome. The update needs the previous `m_last` to know what it may keep.
    const ChatItemList::Changed changed = empty
        ? m_items.update({}, 0, {})
        : m_items.update(state.messages, kept(state.currentID, state.revision), state.live);
    const std::vector<ChatItem> &items = m_items.items();
    const std::size_t before = m_rows.size();
    // Rows belong to positions, not to items: surplus ones go from the end, and the rest are given
    // new items, even those of another conversation.
    while (m_rows.size() > items.size()) {
        delete m_rows.back();
        m_rows.pop_back();
    }
    const auto show = [&](std::size_t i) {
        if (i >= m_rows.size()) {
            // Made when it comes near the view; until then it only keeps its item.
            auto *row = new ChatItemView(m_context, nullptr, ChatItemView::Content::Later);
            row->setAttribute(Qt::WA_StaticContents);
            // A shown widget without a parent would be a window of its own, so the row stays
            // hidden until the column takes it.
            row->hide();
            // The request is posted, not handled on the spot, so several rows changing height
            // together lead to one new layout: Qt merges layout requests waiting for the same
            // widget.
            connect(row, &ChatItemView::resized, m_rowsColumn, [column = m_rowsColumn] {
                QCoreApplication::postEvent(column, new QEvent(QEvent::LayoutRequest));
            });
            m_rows.push_back(row);
        }
        m_rows[i]->setItem(items[i], state.running, state.busy, ChatItem::repeatsFailure(items, i));
    };
    // Whether a call runs follows the turn: then every row hears of it.
    const bool turnChanged = !m_last || m_last->busy != state.busy || m_last->running != state.running;
    // In an unchanged turn with rows changed from 6 on and an earlier call at 2, rows 2 and 3 are
    // set first and then 6 to the end; 0, 1, 4 and 5 are left alone.
    const std::size_t from = turnChanged ? 0 : std::min(changed.from, before);
    for (const std::size_t earlier : changed.earlier) {
        // A row shows a repeated failure in short after a call that failed the same way.
        for (std::size_t i = earlier; i <= earlier + 1 && i < from; ++i)
            show(i);
    }
    for (std::size_t i = from; i < items.size(); ++i)
        show(i);
    // Another conversation's rows not made yet take new estimates.
    if (m_rows.size() != before || !sameConversation)
        m_rowsColumn->setRows(int(m_rows.size()), [](int row) { return row; });

    // One live line: the status, else the dots while nothing streams or runs yet.
    const bool dots = !state.status && state.busy && state.live.empty() && state.running.empty();
    m_statusRow->setVisible(!empty && (state.status || dots));
    m_statusText->setVisible(bool(state.status));
    m_statusRow->findChild<SymbolView *>(QStringLiteral("hourglass"))->setVisible(bool(state.status));
    m_statusText->setText(state.status.value_or(QString()));
    m_dots->setVisible(dots);

    // The failure card does not depend on there being messages, so an error shows under the
    // welcome too.
    if (state.error) {
        m_failure->setFailure(ChatFailure(*state.error, QString()), state.errorOpensSettings);
        m_failure->setVisible(true);
    } else {
        m_failure->setVisible(false);
    }

    // The comparison has to come before `m_last` is replaced below. A status, an error or a tool
    // starting does not scroll by itself.
    const bool scroll = !m_last || m_last->live != state.live || m_last->messages != state.messages.size()
        || m_last->currentID != state.currentID;
    const bool first = !m_last;
    m_last = Shown{state.currentID, state.revision, state.messages.size(), state.live, state.running, state.busy};
    // Opening the screen does not scroll; each streamed change, new message or other
    // conversation does.
    if (scroll && !first)
        scrollToBottom();
}

void ChatTranscript::showEvent(QShowEvent *event)
{
    // The base class handles the event first. A scroll asked for while hidden is then repeated
    // with the widget visible.
    QScrollArea::showEvent(event);
    if (m_bottomWhenShown)
        scrollToBottom();
}

void ChatTranscript::refreshConnections()
{
    for (ChatItemView *row : m_rows)
        row->refresh();
}

// Goes to the end of the transcript and follows it from then on. Visible, it lays out and scrolls
// in turns until the end stays put; hidden, it first makes the last rows and leaves a note for
// `showEvent` to do it again.
void ChatTranscript::scrollToBottom()
{
    // The rows made at the end may differ from their estimates and move the end: a few rounds
    // until it holds.
    QScrollBar *bar = verticalScrollBar();
    // Hidden, the sizes are not laid out yet: the end is sought again once shown.
    m_bottomWhenShown = !isVisible();
    if (!isVisible()) {
        // Nothing is made while hidden; the rows the end shows are made now, so they are ready
        // (and can be read) before the transcript is shown.
        const int width = m_rowsColumn->width() > 0 ? m_rowsColumn->width() : columnWidth - 2 * columnPadding;
        // A hidden viewport's size may not be laid out yet; it is at most its window's.
        const int room = std::max({viewport()->height(), window()->height(), 1});
        int filled = 0;
        // Goes back from the last row until the estimates fill the room: with 600 pixels and rows
        // of 220 including the gap, the last three are made. The count is tested before it is
        // lowered, so row 0 is included and an empty list makes none.
        for (std::size_t i = m_rows.size(); i-- > 0 && filled < room;) {
            if (!m_rows[i]->parent())
                m_rows[i]->setParent(m_rowsColumn);
            m_rows[i]->realise();
            filled += estimatedHeight(m_items.items()[i], width) + m().spacing.xl;
        }
    }
    // The limit ends the search even if the heights keep changing.
    for (int round = 0; round < 8; ++round) {
        m_rowsColumn->relayout();
        if (QWidget *page = widget())
            page->layout()->activate();
        // Delivers the waiting layout requests now, those the rows posted on changing height among
        // them; left to the event loop, they would move the end only after this has returned.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        // The first round always scrolls, because only a layout made after a scroll shows whether
        // the rows it brought into view moved the end.
        if (round > 0 && bar->value() == bar->maximum())
            break;
        bar->setValue(bar->maximum());
    }
    // Set last, as scroll bar changes during the rounds may have cleared it.
    m_atEnd = true;
}

} // namespace Orvane
