#pragma once

#include "Chat/ChatSuggestions.h"
#include "ChatScreen/ChatCards.h"
#include "ChatScreen/ChatItem.h"
#include "ChatScreen/ChatItemList.h"
#include "ChatScreen/ChatStartersStore.h"
#include "Mascots/Bot.h"

#include <QAbstractButton>
#include <QScrollArea>
#include <QTimer>
#include <QUuid>

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <vector>

class QGridLayout;
class QLabel;
class QVBoxLayout;

namespace Orvane {

class ChatFailureCard;
class LazyColumn;
class TypingDots;
class ThemedLabel;

// What the transcript shows, read from the chat store in one go (tests build it directly).
struct TranscriptState {
    std::optional<QUuid> currentID;
    // The store's count of the times its conversations were set anew: while it and the
    // selection stay, the messages only grow or have their last one replaced, and the rows of
    // the earlier ones are kept. None: every message is read again.
    std::optional<std::uint64_t> revision;
    JSONValue::Array messages;
    JSONValue::Array live;
    std::set<QString> running;
    bool busy = false;
    std::optional<QString> status;
    std::optional<QString> error;
    bool errorOpensSettings = false;

    // The store's state. The first `unread` messages are left empty: those a transcript keeps
    // the rows of (`ChatTranscript::messagesKept`) are not read again.
    static TranscriptState of(const ChatStore &chat, std::size_t unread = 0);
};

// The empty chat: the mascots, a question, starter cards and the way to the prompt library.
class ChatWelcome final : public QWidget {
    Q_OBJECT

public:
    ChatWelcome(ChatContext context, QWidget *parent = nullptr);

    // Shows the fixed starters for the selected app, then the ones made from its data; made
    // again when the app, the storefront or the last sync changes.
    void follow();
    void setStarters(const std::vector<ChatSuggestion> &starters);
    const std::vector<ChatSuggestion> &starters() const { return m_starters; }
    // The cards in order; clicking one sends its prompt.
    const std::vector<QAbstractButton *> &cards() const { return m_cards; }

signals:
    void browsePrompts();

protected:
    void hideEvent(QHideEvent *event) override;

private:
    ChatContext m_context;
    ChatStartersStore m_store;
    std::vector<ChatSuggestion> m_starters;
    std::vector<QAbstractButton *> m_cards;
    QGridLayout *m_grid;
};

// The conversation as a column of rows, each row's widget made once and updated in place as the
// turn streams; a longer conversation only adds rows at its end, and only the rows of what
// changed are made again. A row's content is made when
// the row comes near the view, so a long conversation opens at the cost of what it shows.
class ChatTranscript final : public QScrollArea {
    Q_OBJECT

public:
    ChatTranscript(ChatContext context, QWidget *parent = nullptr);
    ~ChatTranscript() override;

    // Draws the state. A streamed change (the live turn's text grown, nothing else) that comes
    // within a frame of the last one drawn waits for the next frame, where the last state of
    // the burst is drawn at once: a token costs a layout and a paint per frame, not per token.
    // Any other change is drawn at once, with what waited.
    void setState(const TranscriptState &state);
    // The milliseconds since some start, and a frame's; tests give their own.
    static std::function<qint64()> &frameClock();
    static int &frameMilliseconds();
    // How many of the store's messages the next state keeps the rows of.
    std::size_t messagesKept(const ChatStore &chat) const;
    // Redraws what follows the connections (App Store Connect) without a store change.
    void refreshConnections();

    const std::vector<ChatItem> &items() const { return m_items.items(); }
    // Rows made from stored messages so far; tests read it to see what a change remade.
    std::size_t itemsMade() const { return m_items.rowsMade(); }
    const std::vector<ChatItemView *> &rows() const { return m_rows; }
    ChatWelcome *welcome() const { return m_welcome; }
    bool showsWelcome() const;
    bool showsTypingDots() const;
    std::optional<QString> shownStatus() const;
    ChatFailureCard *failureCard() const { return m_failure; }
    bool showsFailure() const;
    // To the end, with the rows there made; while hidden, again when shown.
    void scrollToBottom();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void apply(const TranscriptState &state);
    // How many messages of a state of this conversation and revision keep their rows.
    std::size_t kept(const std::optional<QUuid> &currentID, std::optional<std::uint64_t> revision) const;
    // Whether the state differs from the last drawn only by the live turn's text.
    bool onlyStreamed(const TranscriptState &state) const;

    ChatContext m_context;
    QWidget *m_column;
    LazyColumn *m_rowsColumn;
    ChatWelcome *m_welcome;
    QWidget *m_statusRow;
    ThemedLabel *m_statusText;
    TypingDots *m_dots;
    ChatFailureCard *m_failure;
    ChatItemList m_items;
    std::vector<ChatItemView *> m_rows;
    // What the last state showed, for the next one to tell what changed.
    struct Shown {
        std::optional<QUuid> currentID;
        std::optional<std::uint64_t> revision;
        std::size_t messages = 0;
        JSONValue::Array live;
        std::set<QString> running;
        bool busy = false;
    };
    std::optional<Shown> m_last;
    bool m_bottomWhenShown = false;
    // Sent to the end and not scrolled away since: rows that settle their heights after the
    // change (a block just made, laid out once shown) keep the end in view.
    bool m_atEnd = false;
    // A streamed change waiting for its frame, and when the last state was drawn.
    std::optional<TranscriptState> m_waiting;
    std::optional<qint64> m_drawnAt;
    QTimer m_frame;
};

} // namespace Orvane
