#pragma once

#include "ChatScreen/ChatCards.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class QStackedLayout;

namespace Orvane {

class ChatComposer;
class ChatDrawer;
class ChatHistoryPanel;
class ChatKeySetup;
class ChatTranscript;
class IconButton;
class MentionMenu;
class PromptLibraryDrawer;

// The chat route: the top bar, the current conversation with its composer (or the key set-up
// while no AI connection can answer) and the history and prompt drawers. It keeps no
// conversation data: it shows the app's chat store and hands every action to it.
class ChatView final : public QWidget {
    Q_OBJECT

public:
    // `chat` defaults to the state's own chat store.
    ChatView(AppState &state, QWidget *parent = nullptr, ChatStore *chat = nullptr);
    ~ChatView() override;

    // Draws the store's state now (it otherwise follows the store's change signal).
    void refresh();

    void startNewChat();
    void toggleHistory();
    void togglePrompts();
    void closeDrawers();
    void addPrompt(const QString &text);

    bool historyOpen() const;
    bool promptsOpen() const;
    ChatTranscript *transcript() const { return m_transcript; }
    ChatComposer *composer() const { return m_composer; }
    ChatKeySetup *keySetup() const { return m_keySetup; }
    ChatHistoryPanel *history() const { return m_historyPanel; }
    PromptLibraryDrawer *prompts() const { return m_promptsPanel; }
    MentionMenu *mentionMenu() const { return m_mentionMenu; }
    ChangeStore *changes() const { return m_changes.get(); }
    IconButton *topButton(const QString &name) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void takePrefill();
    void setHistory(bool open);
    void setPrompts(bool open);
    void placeMentionMenu();

    QPointer<AppState> m_state;
    QPointer<ChatStore> m_chat;
    std::unique_ptr<ChangeStore> m_changes;
    ChatContext m_context;
    QStackedLayout *m_body;
    ChatKeySetup *m_keySetup;
    QWidget *m_conversation;
    ChatTranscript *m_transcript;
    ChatComposer *m_composer;
    ChatDrawer *m_historyDrawer;
    ChatHistoryPanel *m_historyPanel;
    ChatDrawer *m_promptsDrawer;
    PromptLibraryDrawer *m_promptsPanel;
    MentionMenu *m_mentionMenu;
    IconButton *m_promptsButton;
    IconButton *m_historyButton;
    QWidget *m_topBar;
    bool m_wasReady = false;
};

} // namespace Orvane
