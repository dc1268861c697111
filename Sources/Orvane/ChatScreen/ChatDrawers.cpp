/*
 * Builds a drawer that slides in from its parent's right edge over a dimming scrim, and the chat
 * history panel. ChatDrawer turns one progress value, 0 closed to 1 open, into both the panel's
 * position and the strength of scrim and shadow. The history panel reads its rows from the chat
 * store on refresh() and rebuilds the row widgets when the rows differ. Closing, picking a chat
 * and starting a new one go out as signals for the owner to act on, while deleting calls the store
 * directly.
 */
#include "ChatScreen/ChatDrawers.h"

#include "Chat/ChatStore.h"
#include "ChatScreen/ChatWidgets.h"
#include "Kit/Fonts.h"
#include "Kit/HButton.h"
#include "Kit/TextLabel.h"
#include "Kit/ThemedLabel.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace Orvane {

namespace {

const ThemeMetrics &m()
{
    return Theme::metrics();
}

void paintDrawerPanel(QWidget *widget)
{
    QPainter painter(widget);
    painter.fillRect(widget->rect(), Theme::shared().color(Theme::chrome));
    painter.fillRect(QRect(0, 0, 1, widget->height()), Theme::shared().color(Theme::border));
}

// Hands back two things: the layout, which has no parent until the caller adds it to its own, and
// through `close` the button, which the caller must connect. The label and button are children of
// `panel`, so they are freed with it.
QHBoxLayout *drawerHeader(const QString &title, QWidget *panel, IconButton *&close)
{
    auto *header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    header->addWidget(new ThemedLabel(title, textFont(TextRole::body, QFont::DemiBold), Theme::foreground, panel));
    header->addStretch(1);
    close = new IconButton(Icon::Xmark, QStringLiteral("Close (Esc)"), panel);
    header->addWidget(close);
    return header;
}

// The history list's page, on the drawer's colour.
class ListPage final : public QWidget {
public:
    ListPage() { Theme::repaintOnChange(this); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Theme::shared().color(Theme::chrome));
    }
};

// Title and selection are fixed at construction, so a change to either needs a new row. The title
// is cut with an ellipsis when too long; the tooltip keeps it whole.
class HistoryRow final : public QAbstractButton {
public:
    HistoryRow(const QString &title, bool selected, QWidget *parent) : QAbstractButton(parent), m_selected(selected)
    {
        setText(title);
        setToolTip(title);
        setCursor(Qt::PointingHandCursor);
        setFont(textFont(TextRole::footnote));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        Theme::repaintOnChange(this);
    }
    std::function<void()> remove;
    bool isSelected() const { return m_selected; }

    QSize sizeHint() const override { return {100, QFontMetrics(font()).height() + 2 * m().spacing.s}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        std::optional<ColorPair> fill;
        if (m_selected)
            fill = Theme::accentSubtle;
        else if (underMouse())
            fill = Theme::surfaceSecondary;
        if (fill) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(Theme::shared().color(*fill));
            painter.drawRoundedRect(QRectF(rect()), Theme::metrics().radius.control, Theme::metrics().radius.control);
        }
        painter.setPen(Theme::shared().color(m_selected ? Theme::foreground : Theme::secondary));
        painter.setFont(font());
        const QRect area = rect().adjusted(m().spacing.m, 0, -m().spacing.m, 0);
        painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter,
                         QFontMetrics(font()).elidedText(text(), Qt::ElideRight, area.width()));
    }
    void enterEvent(QEnterEvent *event) override
    {
        // The hover fill depends on underMouse(), so entering and leaving must each ask for a
        // repaint.
        update();
        QAbstractButton::enterEvent(event);
    }
    void leaveEvent(QEvent *event) override
    {
        update();
        QAbstractButton::leaveEvent(event);
    }
    void contextMenuEvent(QContextMenuEvent *event) override
    {
        QMenu menu(this);
        QAction *action = menu.addAction(QStringLiteral("Delete Chat"));
        // exec() waits until the menu closes and returns null when it is dismissed, so only a real
        // choice of the action deletes.
        if (menu.exec(event->globalPos()) == action && remove)
            remove();
    }

private:
    bool m_selected;
};

} // namespace

// MARK: ChatDrawer

ChatDrawer::ChatDrawer(QWidget *panel, QWidget *parent, int width)
    : QWidget(parent), m_panel(panel), m_width(width)
{
    // The panel becomes the drawer's child: it is placed in the drawer's coordinates and destroyed
    // with it.
    panel->setParent(this);
    panel->setFixedWidth(width);
    m_animation.setDuration(200);
    m_animation.setEasingCurve(QEasingCurve::OutCubic);
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_progress = value.toDouble();
        place();
        update();
    });
    connect(&m_animation, &QVariantAnimation::finished, this, [this] {
        // A closing drawer must stay visible until its slide ends, so it is hidden here and not in
        // setOpen(). The m_open test keeps an opening slide from hiding it.
        if (!m_open)
            hide();
    });
    hide();
}

void ChatDrawer::setOpen(bool open)
{
    if (m_open == open)
        return;
    m_open = open;
    if (open) {
        // Opening needs a parent widget, whose whole area the drawer covers, above its siblings.
        // Showing it before the isVisible() test below lets the slide run; if it is still not
        // visible, because an ancestor is hidden, the end state is set at once.
        setGeometry(parentWidget()->rect());
        show();
        raise();
    }
    m_animation.stop();
    if (Theme::shared().reduceMotion() || !isVisible()) {
        m_progress = open ? 1 : 0;
        place();
        setVisible(open);
        return;
    }
    // Starting from the present progress lets a drawer reversed midway turn back from where it
    // stands: closed at 0.4, it runs from 0.4 to 0 without a jump.
    m_animation.setStartValue(m_progress);
    m_animation.setEndValue(open ? 1.0 : 0.0);
    m_animation.start();
}

void ChatDrawer::place()
{
    // The panel keeps its full width and only its left edge moves. With a drawer 1000 wide and a
    // panel of 300, progress 0 gives x = 1000, just out of sight, 0.5 gives 850 and 1 gives 700.
    const int x = width() - int(m_width * m_progress);
    m_panel->setGeometry(x, 0, m_width, height());
}

void ChatDrawer::resizeEvent(QResizeEvent *event)
{
    place();
    QWidget::resizeEvent(event);
}

void ChatDrawer::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QColor scrim = Theme::shared().color(Theme::black);
    scrim.setAlphaF(float(0.25 * m_progress));
    painter.fillRect(rect(), scrim);
    // The panel's shadow towards the leading side.
    const QRect panel = m_panel->geometry();
    for (int i = 1; i <= 16; ++i) {
        QColor shadow = Theme::shared().color(Theme::black);
        // Each strip is one pixel wide and fainter the further it lies from the panel: fully open,
        // the alpha falls from about 0.03 at i = 1 to 0 at i = 16.
        shadow.setAlphaF(float(0.25 * m_progress * (16 - i) / 16.0 / 8));
        painter.fillRect(QRect(panel.left() - i - 4, 0, 1, height()), shadow);
    }
}

void ChatDrawer::mousePressEvent(QMouseEvent *event)
{
    // A press the panel's widgets leave unhandled travels up to the drawer, so the position is
    // checked: only one on the scrim asks to close. Accepting the event stops it from going on to
    // the parent.
    if (!m_panel->geometry().contains(event->position().toPoint()))
        emit closeRequested();
    event->accept();
}

// MARK: ChatHistoryPanel

ChatHistoryPanel::ChatHistoryPanel(ChatContext context, QWidget *parent) : QWidget(parent), m_context(std::move(context))
{
    setObjectName(QStringLiteral("history"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(m().spacing.l, m().spacing.l, m().spacing.l, m().spacing.l);
    column->setSpacing(m().spacing.m);
    IconButton *close = nullptr;
    column->addLayout(drawerHeader(QStringLiteral("History"), this, close));
    connect(close, &QAbstractButton::clicked, this, &ChatHistoryPanel::closeRequested);
    auto *newChat = new HButton(QStringLiteral("New chat"), HButton::Kind::Secondary, this);
    newChat->setObjectName(QStringLiteral("newChat"));
    newChat->setSymbol(Icon::SquareAndPencil);
    newChat->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(newChat, &QAbstractButton::clicked, this, &ChatHistoryPanel::newChatRequested);
    column->addWidget(newChat);
    auto *recent =
        new ThemedLabel(QStringLiteral("Recent"), textFont(TextRole::caption, QFont::Medium), Theme::muted, this);
    recent->setContentsMargins(m().spacing.s, m().spacing.m, m().spacing.s, 0);
    column->addWidget(recent);
    m_empty = new ThemedLabel(QStringLiteral("No chats yet."), textFont(TextRole::footnote), Theme::muted, this);
    m_empty->setContentsMargins(m().spacing.s, 0, m().spacing.s, 0);
    column->addWidget(m_empty);
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *list = new ListPage;
    m_list = new QVBoxLayout(list);
    m_list->setContentsMargins(0, 0, 0, 0);
    m_list->setSpacing(m().spacing.xxs);
    // The stretch stays last and takes the spare height, which keeps the rows at the top;
    // refresh() inserts rows before it.
    m_list->addStretch(1);
    scroll->setWidget(list);
    column->addWidget(scroll, 1);
    Theme::repaintOnChange(this);
    refresh();
}

// Keeps the store's order and leaves out conversations without messages, so a chat just begun gets
// no row until it has one.
std::vector<ChatHistoryPanel::Row> ChatHistoryPanel::rows(const ChatStore &chat)
{
    std::vector<Row> rows;
    for (const Conversation &conversation : chat.conversations()) {
        if (conversation.messages.empty())
            continue;
        rows.push_back({conversation.id, conversation.title, chat.currentID() == conversation.id});
    }
    return rows;
}

bool ChatHistoryPanel::showsEmptyNote() const
{
    // isHidden() tells whether the note itself was hidden, so the answer holds even while the
    // drawer around it is closed; isVisible() would then be false regardless.
    return !m_empty->isHidden();
}

// m_rows and m_rowWidgets run in parallel, so an index found in one serves the other. The pointer
// is good only until refresh() next rebuilds the rows; an unknown id gives null.
QWidget *ChatHistoryPanel::rowWidget(const QUuid &id) const
{
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].id == id)
            return m_rowWidgets[i];
    return nullptr;
}

void ChatHistoryPanel::refresh()
{
    std::vector<Row> rows = m_context.chat ? ChatHistoryPanel::rows(*m_context.chat) : std::vector<Row>();
    m_empty->setVisible(rows.empty());
    // With nothing changed the widgets are kept, and with them any hover or open menu.
    if (rows == m_rows && m_rowWidgets.size() == rows.size())
        return;
    // Deleting a widget also takes it out of the layout, leaving only the stretch, so inserting
    // can start again at index 0.
    for (QWidget *widget : m_rowWidgets)
        delete widget;
    m_rowWidgets.clear();
    m_rows = std::move(rows);
    int index = 0;
    for (const Row &row : m_rows) {
        auto *widget = new HistoryRow(row.title, row.selected, m_list->parentWidget());
        // The handlers outlive this loop and m_rows is replaced on a rebuild, so they capture a
        // copy of the id, not a reference to the row.
        const QUuid id = row.id;
        connect(widget, &QAbstractButton::clicked, this, [this, id] { emit selected(id); });
        widget->remove = [chat = m_context.chat, id] {
            if (chat)
                chat->remove(id);
        };
        m_list->insertWidget(index++, widget);
        widget->show();
        m_rowWidgets.push_back(widget);
    }
}

void ChatHistoryPanel::paintEvent(QPaintEvent *)
{
    paintDrawerPanel(this);
}

} // namespace Orvane
