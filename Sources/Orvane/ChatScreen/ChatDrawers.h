#pragma once

#include "ChatScreen/ChatCards.h"

#include <QUuid>
#include <QVariantAnimation>
#include <QWidget>

class QVBoxLayout;

namespace Orvane {

class IconButton;
class ThemedLabel;

// A panel that slides in from the trailing edge over a scrim covering the whole screen; a click
// on the scrim closes it.
class ChatDrawer final : public QWidget {
    Q_OBJECT

public:
    static constexpr int panelWidth = 280;

    ChatDrawer(QWidget *panel, QWidget *parent, int width = panelWidth);
    void setOpen(bool open);
    bool isOpen() const { return m_open; }
    QWidget *panel() const { return m_panel; }

signals:
    void closeRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void place();

    QWidget *m_panel;
    int m_width;
    bool m_open = false;
    // 0 closed, 1 open.
    double m_progress = 0;
    QVariantAnimation m_animation;
};

// The conversation history: a new chat, then every conversation with messages.
class ChatHistoryPanel final : public QWidget {
    Q_OBJECT

public:
    ChatHistoryPanel(ChatContext context, QWidget *parent = nullptr);
    void refresh();

    struct Row {
        QUuid id;
        QString title;
        bool selected = false;
        bool operator==(const Row &) const = default;
    };
    // The listed conversations, in the store's order.
    static std::vector<Row> rows(const ChatStore &chat);
    const std::vector<Row> &shownRows() const { return m_rows; }
    bool showsEmptyNote() const;
    QWidget *rowWidget(const QUuid &id) const;

signals:
    void closeRequested();
    void newChatRequested();
    void selected(const QUuid &id);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ChatContext m_context;
    std::vector<Row> m_rows;
    QVBoxLayout *m_list;
    ThemedLabel *m_empty;
    std::vector<QWidget *> m_rowWidgets;
};

} // namespace Orvane
