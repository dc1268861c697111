#pragma once

#include "AI/ChatControlFeature.h"
#include "AI/ChatFailure.h"
#include "ChatScreen/ChatItem.h"
#include "Mascots/Bot.h"
#include "Mascots/BotMood.h"
#include "State/Route.h"

#include <QPointer>
#include <QWidget>

#include <set>

class QLabel;
class QVBoxLayout;

namespace Orvane {

class AppState;
class BotView;
class ChangeCard;
class ChangeStore;
class ChatStore;
class HButton;
class MarkdownView;
class RichText;
class ThemedLabel;

// What every view of the chat screen reads and acts on.
struct ChatContext {
    QPointer<AppState> state;
    QPointer<ChatStore> chat;
    QPointer<ChangeStore> changes;
};

// App Store Connect counts as connected when the state says so or, while it has not said,
// when the engine's "asc" data source is configured.
bool ascConnected(const AppState &state);

// Why a failure happened, how to fix it and the one action that does.
class ChatFailureCard final : public QWidget {
    Q_OBJECT

public:
    ChatFailureCard(ChatContext context, QWidget *parent = nullptr);

    void setFailure(const ChatFailure &failure, bool opensAISettings);
    const std::optional<ChatFailure> &failure() const { return m_failure; }
    // The action's title, or the note standing in for it; none without either.
    std::optional<QString> actionTitle() const;
    std::optional<QString> note() const;
    HButton *actionButton() const { return m_action; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void act();

    ChatContext m_context;
    std::optional<ChatFailure> m_failure;
    bool m_opensSettings = false;
    QVBoxLayout *m_layout;
    QPointer<QWidget> m_content;
    HButton *m_action = nullptr;
    ThemedLabel *m_note = nullptr;
};

// Shown in place of the transcript and composer while no AI connection can answer.
class ChatKeySetup final : public QWidget {
    Q_OBJECT

public:
    ChatKeySetup(ChatContext context, QWidget *parent = nullptr);
    HButton *settingsButton() const { return m_button; }

private:
    HButton *m_button;
};

// App Store Connect is connected now; offers to send the request that stopped for it again.
class ASCConnectedCard final : public QWidget {
    Q_OBJECT

public:
    ASCConnectedCard(ChatContext context, QWidget *parent = nullptr);
    void refresh();
    HButton *retryButton() const { return m_retry; }

private:
    ChatContext m_context;
    HButton *m_retry;
};

// A hand-over to one of the app's own screens, opened in the chat controls sheet.
class ChatControlsCard final : public QWidget {
    Q_OBJECT

public:
    ChatControlsCard(ChatContext context, ChatControlFeature feature, QWidget *parent = nullptr);
    ChatControlFeature feature() const { return m_feature; }
    void refresh();
    bool showsConnected() const;
    HButton *openButton() const { return m_open; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    ChatContext m_context;
    ChatControlFeature m_feature;
    QWidget *m_panel;
    HButton *m_open;
    ASCConnectedCard *m_connected;
};

// One tool call, shown as the work of the specialist agent of the tool's area.
class ToolCallCard final : public QWidget {
    Q_OBJECT

public:
    struct Call {
        QString id;
        QString name;
        std::optional<QString> result;
        bool isError = false;
        bool running = false;
        bool repeatsFailure = false;
        bool operator==(const Call &) const = default;
    };
    struct Agent {
        Route route;
        Bot bot;
    };

    // The name without the "mcp__<server>__" prefix that MCP clients add.
    static QString bare(const QString &name);
    static Agent agent(const QString &name);
    // The phrase a running call shows, the same for one id on every redraw.
    static QString runningPhrase(const QString &id);
    // The failure no longer applies: it was the missing App Store Connect, connected since.
    static bool resolved(const Call &call, bool ascConnected);
    static QString status(const Call &call, bool ascConnected);

    ToolCallCard(ChatContext context, QWidget *parent = nullptr);
    void setCall(const Call &call);
    const Call &call() const { return m_call; }
    void refresh();
    QString statusText() const;
    BotMood mood() const;
    ChatFailureCard *failureCard() const { return m_failure; }
    ASCConnectedCard *connectedCard() const { return m_connected; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    ChatContext m_context;
    Call m_call;
    bool m_hasCall = false;
    BotView *m_bot;
    ThemedLabel *m_title;
    ThemedLabel *m_status;
    ChatFailureCard *m_failure;
    ASCConnectedCard *m_connected;
};

// One transcript row: a bubble, a context chip, Markdown, or what a tool call turns into (a
// change card for a proposal, an app-control card, a tool-call card). Updated in place.
class ChatItemView final : public QWidget {
    Q_OBJECT

public:
    enum class Form { Hidden, User, Context, Markdown, Change, Controls, Tool };

    // A row made `later` keeps its item without making its content until `realise` (a long
    // transcript makes only the rows near the view).
    enum class Content { Now, Later };

    ChatItemView(ChatContext context, QWidget *parent = nullptr, Content content = Content::Now);
    void setItem(const ChatItem &item, const std::set<QString> &running, bool busy, bool repeatsFailure);
    void realise();
    bool realised() const { return m_realised; }
    // Redraws what depends on the connections (App Store Connect) and the chat's busy state.
    void refresh();

    const ChatItem &item() const { return m_item; }
    Form form() const { return m_form; }
    // None until the row is realised.
    QWidget *content() const { return m_content; }

    // The height at a width, kept until the row's content or layout changes: a long transcript
    // then lays out only the rows that changed.
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

signals:
    // The row's height may differ now.
    void resized();

protected:
    bool event(QEvent *event) override;

private:
    void invalidateHeight();
    Form formFor(const ChatItem &item, std::optional<ChatControlFeature> &feature, QByteArray &change) const;

    ChatContext m_context;
    ChatItem m_item;
    Form m_form = Form::Hidden;
    QByteArray m_changeKey;
    std::optional<ChatControlFeature> m_feature;
    QVBoxLayout *m_layout;
    QPointer<QWidget> m_content;
    bool m_busy = false;
    bool m_repeats = false;
    bool m_running = false;
    bool m_hasItem = false;
    bool m_realised = true;
    struct Measured {
        int width;
        int height;
    };
    // For each width asked (a few at most): the layouts ask at the column's width and at hint
    // widths in every pass.
    mutable std::vector<Measured> m_heights;
};

} // namespace Orvane
