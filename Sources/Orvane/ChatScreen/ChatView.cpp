/*
 * Builds the chat screen and keeps it in step with the chat store. User actions go to the store,
 * or to the composer for a picked prompt, and what the store then holds comes back through
 * refresh(), which picks the key set-up or the conversation and hands the state to the transcript
 * and composer. Both drawers are switched only through setHistory() and setPrompts(), which keep
 * at most one requested open and the top bar buttons matching. Text left in the store for the
 * composer waits until the view is visible.
 */
#include "ChatScreen/ChatView.h"

#include "Changes/ChangeStore.h"
#include "Chat/ChatStore.h"
#include "Chat/MentionPicker.h"
#include "ChatScreen/ChatComposer.h"
#include "ChatScreen/ChatDrawers.h"
#include "ChatScreen/ChatTranscript.h"
#include "ChatScreen/ChatWidgets.h"
#include "ChatScreen/PromptLibraryView.h"
#include "Kit/Fonts.h"
#include "Kit/ThemedLabel.h"
#include "State/AppState.h"
#include "State/Connections.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QShortcut>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace Orvane {

namespace {

const ThemeMetrics &m()
{
    return Theme::metrics();
}

// Fills itself and draws a one-pixel border in its bottom row: at the fixed height of 56 that is y
// = 55, so the line takes no space from the layout below.
class TopBar final : public QWidget {
public:
    explicit TopBar(QWidget *parent) : QWidget(parent)
    {
        setFixedHeight(56);
        Theme::repaintOnChange(this);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Theme::shared().color(Theme::chrome));
        painter.fillRect(QRect(0, height() - 1, width(), 1), Theme::shared().color(Theme::border));
    }
};

} // namespace

// A null `chat` falls back to the store belonging to `state`. The child widgets are made before
// the signals are connected, since the handlers use them without null checks.
ChatView::ChatView(AppState &state, QWidget *parent, ChatStore *chat)
    : QWidget(parent), m_state(&state), m_chat(chat ? chat : ChatStore::of(state)),
      m_changes(std::make_unique<ChangeStore>(&state))
{
    setObjectName(QStringLiteral("chatView"));
    // Filled before any child is made, because the key set-up, transcript, composer and history
    // panel are all constructed from it.
    m_context = {m_state, m_chat, m_changes.get()};

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_topBar = new TopBar(this);
    auto *bar = new QHBoxLayout(m_topBar);
    bar->setContentsMargins(Theme::metrics().spacing.xxxl, 0, Theme::metrics().spacing.xxxl, 0);
    bar->setSpacing(m().spacing.xs);
    auto *title = new ThemedLabel(QStringLiteral("Chat"), Fonts::system(m().font.callout, QFont::DemiBold),
                                  Theme::foreground, m_topBar);
    // The screen's title, as every screen names it.
    title->setObjectName(QStringLiteral("title"));
    bar->addWidget(title);
    bar->addStretch(1);
    auto *tasks = new IconButton(Icon::ClockBadgeCheckmark, QStringLiteral("Scheduled Tasks"), m_topBar);
    tasks->setObjectName(QStringLiteral("chat-scheduled-tasks"));
    connect(tasks, &QAbstractButton::clicked, this, [this] {
        if (m_state)
            m_state->openChatControls(ChatControlFeature::ScheduledTasks);
    });
    m_promptsButton = new IconButton(Icon::TextBookClosed, QStringLiteral("Prompt library (Ctrl+L)"), m_topBar);
    m_promptsButton->setObjectName(QStringLiteral("prompts"));
    connect(m_promptsButton, &QAbstractButton::clicked, this, &ChatView::togglePrompts);
    auto *newChat = new IconButton(Icon::SquareAndPencil, QStringLiteral("New chat (Ctrl+Shift+N)"), m_topBar);
    newChat->setObjectName(QStringLiteral("newChat"));
    connect(newChat, &QAbstractButton::clicked, this, &ChatView::startNewChat);
    m_historyButton = new IconButton(Icon::ClockArrowCirclepath, QStringLiteral("History (Ctrl+Y)"), m_topBar);
    m_historyButton->setObjectName(QStringLiteral("history"));
    connect(m_historyButton, &QAbstractButton::clicked, this, &ChatView::toggleHistory);
    for (IconButton *button : {tasks, m_promptsButton, newChat, m_historyButton})
        bar->addWidget(button);
    column->addWidget(m_topBar);

    auto *body = new QWidget(this);
    m_body = new QStackedLayout(body);
    m_keySetup = new ChatKeySetup(m_context, body);
    m_body->addWidget(m_keySetup);
    m_conversation = new QWidget(body);
    auto *conversation = new QVBoxLayout(m_conversation);
    conversation->setContentsMargins(0, 0, 0, 0);
    conversation->setSpacing(0);
    m_transcript = new ChatTranscript(m_context, m_conversation);
    conversation->addWidget(m_transcript, 1);
    m_composer = new ChatComposer(m_context, m_conversation);
    conversation->addWidget(m_composer);
    m_body->addWidget(m_conversation);
    column->addWidget(body, 1);
    // The mention menu floats over the transcript's bottom edge, just above the field.
    m_mentionMenu = new MentionMenu(*m_composer->mentions(), this);
    connect(m_composer->mentions(), &MentionPicker::changed, this, &ChatView::placeMentionMenu);
    connect(m_mentionMenu, &MentionMenu::picked, this, [this] { m_composer->focusField(); });
    // Opens rather than toggles, so a second request leaves an open library as it is.
    connect(m_transcript->welcome(), &ChatWelcome::browsePrompts, this, [this] { setPrompts(true); });

    m_historyPanel = new ChatHistoryPanel(m_context);
    m_historyDrawer = new ChatDrawer(m_historyPanel, this);
    connect(m_historyDrawer, &ChatDrawer::closeRequested, this, [this] { setHistory(false); });
    connect(m_historyPanel, &ChatHistoryPanel::closeRequested, this, [this] { setHistory(false); });
    connect(m_historyPanel, &ChatHistoryPanel::newChatRequested, this, &ChatView::startNewChat);
    connect(m_historyPanel, &ChatHistoryPanel::selected, this, [this](const QUuid &id) {
        if (m_chat)
            m_chat->select(id);
        setHistory(false);
        refresh();
        m_composer->focusField();
    });
    m_promptsPanel = new PromptLibraryDrawer;
    m_promptsDrawer = new ChatDrawer(m_promptsPanel, this, PromptLibraryDrawer::drawerWidth);
    connect(m_promptsDrawer, &ChatDrawer::closeRequested, this, [this] { setPrompts(false); });
    connect(m_promptsPanel, &PromptLibraryDrawer::closeRequested, this, [this] { setPrompts(false); });
    connect(m_promptsPanel, &PromptLibraryDrawer::picked, this, &ChatView::addPrompt);

    // The chat's keys work whenever the screen is shown, also while the focus is still in the
    // sidebar that opened it; Escape only closes a drawer when the focus is in here.
    const auto shortcut = [this](QKeySequence keys, Qt::ShortcutContext context, auto action) {
        // Parented to the view, so each shortcut is deleted with it.
        auto *key = new QShortcut(keys, this);
        key->setContext(context);
        connect(key, &QShortcut::activated, this, action);
        return key;
    };
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_L), Qt::WindowShortcut, [this] { togglePrompts(); });
    shortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N), Qt::WindowShortcut, [this] { startNewChat(); });
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_Y), Qt::WindowShortcut, [this] { toggleHistory(); });
    // One press closes one drawer. With neither open, the key does nothing here.
    shortcut(QKeySequence(Qt::Key_Escape), Qt::WidgetWithChildrenShortcut, [this] {
        if (promptsOpen())
            setPrompts(false);
        else if (historyOpen())
            setHistory(false);
    });

    // The test is for equality: a change that reports the draft together with something else takes
    // the full refresh.
    if (m_chat)
        connect(m_chat, &ChatStore::changed, this, [this](ChatStore::Changes what) {
            // A keystroke changes the draft alone: only the composer shows it.
            if (what == ChatStore::Change::Draft)
                m_composer->refresh();
            else
                refresh();
        });
    connect(&state.connections(), &Connections::changed, this, [this] { m_transcript->refreshConnections(); });
    // The welcome's starters are the selected app's, in the storefront, as of the last sync.
    connect(&state, &AppState::appsChanged, this, [this] { refresh(); });
    connect(&state.navigation(), &AppNavigation::storefrontChanged, this, [this] { refresh(); });
    connect(&state.sync(), &SyncService::statusChanged, this, [this] { refresh(); });
    // The first draw. The view is not visible yet, so this call neither moves the focus nor uses
    // up a prefill.
    refresh();
}

ChatView::~ChatView()
{
    // Closing the window moves the focus, which makes the mention picker report a change; by
    // then this view is half destroyed, so it must no longer hear of it.
    disconnect(m_composer->mentions(), nullptr, this, nullptr);
}

// Finds a button by the object name given in the constructor, such as "history". Null when no icon
// button in the bar has that name; "title" gives null too, as it belongs to a label.
IconButton *ChatView::topButton(const QString &name) const
{
    return m_topBar->findChild<IconButton *>(name);
}

// Safe to repeat: it reads the store's present state each time and does nothing once the store is
// gone. While the store is not ready, the transcript and composer keep what they last showed.
void ChatView::refresh()
{
    if (!m_chat)
        return;
    const bool ready = m_chat->ready();
    m_body->setCurrentWidget(ready ? m_conversation : m_keySetup);
    if (ready) {
        // The transcript is asked first how many rows it will keep, so the store is read only past
        // them. With 40 messages and 38 kept, the first 38 entries stay empty and the last 2 are
        // read. The count holds for this transcript and this moment only, so the state goes
        // straight to it.
        m_transcript->setState(TranscriptState::of(*m_chat, m_transcript->messagesKept(*m_chat)));
        m_composer->refresh();
        // Only the step from not ready to ready takes the focus. Without the m_wasReady test,
        // every store change during a streamed answer would pull the focus out of a drawer's
        // search field.
        if (!m_wasReady && isVisible())
            m_composer->focusField();
    }
    m_wasReady = ready;
    if (historyOpen())
        m_historyPanel->refresh();
    takePrefill();
}

// Moves the store's prefill into the draft, replacing what was typed. While the view is hidden the
// prefill stays in the store, and showEvent() calls again to collect it.
void ChatView::takePrefill()
{
    if (!m_chat || !m_chat->composerPrefill() || !isVisible())
        return;
    // Copied before the store's value is cleared. Clearing comes before the draft is set, so a
    // refresh set off by either call finds no prefill and cannot apply it twice.
    const QString text = *m_chat->composerPrefill();
    m_chat->setComposerPrefill(std::nullopt);
    m_chat->setDraft(text);
    m_composer->refresh();
    m_composer->focusField();
}

void ChatView::startNewChat()
{
    if (m_chat)
        m_chat->newChat();
    setHistory(false);
    setPrompts(false);
    refresh();
    m_composer->focusField();
}

bool ChatView::historyOpen() const
{
    return m_historyDrawer->isOpen();
}

bool ChatView::promptsOpen() const
{
    return m_promptsDrawer->isOpen();
}

// Opening closes the prompts first. The two setters call each other, but the inner call always
// passes false, which skips this branch, so the recursion ends there.
void ChatView::setHistory(bool open)
{
    if (open) {
        setPrompts(false);
        // refresh() updates the panel only while the drawer is open, so its list may be out of
        // date by now.
        m_historyPanel->refresh();
    }
    m_historyDrawer->setOpen(open);
    m_historyButton->setActive(open);
}

void ChatView::setPrompts(bool open)
{
    if (open)
        setHistory(false);
    // Read before setOpen() changes the answer. Asking for an open drawer again therefore leaves
    // the search as it is.
    const bool opening = open && !promptsOpen();
    m_promptsDrawer->setOpen(open);
    // Each opening starts from the whole library, the search field ready for typing.
    if (opening) {
        // With no app selected, or the app state gone, the library is reset with an empty name.
        const std::optional<SavedApp> app = m_state ? m_state->selectedApp() : std::nullopt;
        m_promptsPanel->reset(app ? app->name : QString());
    }
    m_promptsButton->setActive(open);
}

void ChatView::toggleHistory()
{
    setHistory(!historyOpen());
}

void ChatView::togglePrompts()
{
    setPrompts(!promptsOpen());
}

void ChatView::closeDrawers()
{
    setHistory(false);
    setPrompts(false);
}

void ChatView::addPrompt(const QString &text)
{
    m_composer->addPrompt(text);
    setPrompts(false);
    m_composer->focusField();
}

void ChatView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Theme::shared().color(Theme::background));
}

// Runs when the mentions change and when the view is resized. The menu is refreshed first, because
// that decides whether it is shown and how tall it is.
void ChatView::placeMentionMenu()
{
    m_mentionMenu->refresh();
    if (m_mentionMenu->isHidden())
        return;
    const QWidget *field = m_composer->field()->parentWidget();
    // The menu is a child of this view while the field sits deeper in the composer, so the
    // position has to be mapped into this view's coordinates.
    const QPoint fieldTop = field->mapTo(this, QPoint(0, 0));
    const int x = fieldTop.x() - 4;
    const int height = m_mentionMenu->height();
    // The bottom edge ends a little above the field, and the top never leaves the view. With a
    // spacing of 8, a field top of 400 and a height of 120 give 400 - 120 - 8 + 4 = 276; a field
    // top of 60 would give -64 and becomes 0.
    const int y = std::max(0, fieldTop.y() - height - Theme::metrics().spacing.m + 4);
    m_mentionMenu->setGeometry(x, y, MentionMenu::menuWidth, height);
    m_mentionMenu->raise();
}

void ChatView::resizeEvent(QResizeEvent *event)
{
    // The mention menu and the drawers lie outside the column layout, so their geometry is set by
    // hand. A visible drawer covers the whole view, top bar included.
    placeMentionMenu();
    for (ChatDrawer *drawer : {m_historyDrawer, m_promptsDrawer})
        if (drawer->isVisible())
            drawer->setGeometry(rect());
    QWidget::resizeEvent(event);
}

void ChatView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Collects a prefill that arrived while the view was hidden. The focus is then set on each
    // showing, which also covers a store that became ready out of sight, where refresh() leaves
    // the focus alone.
    takePrefill();
    if (m_chat && m_chat->ready())
        m_composer->focusField();
}

} // namespace Orvane
