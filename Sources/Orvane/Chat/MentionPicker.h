#pragma once

#include "Chat/ChatAgent.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace Orvane {

// The mention menu's state for one chat view: which row is highlighted, whether Escape closed
// the menu for the draft as it stands, and the composer's keys while the menu is open (Up, Down,
// Return, Tab, Enter pick or move; Escape closes), caught by an event filter on the composer so
// the composer keeps the keyboard. Main thread only.
class MentionPicker final : public QObject {
    Q_OBJECT

public:
    // Reads and writes the composer's text (the chat store's draft).
    MentionPicker(std::function<QString()> readDraft, std::function<void(QString)> writeDraft,
                  QObject *parent = nullptr);

    // Watches the composer's keys and input-method composing; one composer at a time.
    void attach(QWidget *composer);
    void detach();

    // What the menu lists now: none while the composer lacks focus, after Escape for this
    // draft, or without an "@" word being typed.
    std::vector<ChatAgent> items() const;
    // The row to draw highlighted: never past the last item.
    int highlight() const;
    void setHighlight(int row);
    const std::optional<QString> &dismissedFor() const { return m_dismissedFor; }
    bool focused() const { return m_focused; }
    void setFocused(bool focused);
    // The composer's text changed: the highlight goes back to the first row and an Escape no
    // longer hides the menu.
    void draftChanged();
    // Completes the draft with the agent and resets the highlight.
    void pick(const ChatAgent &agent);

    // One key press as the filter sees it; true when the menu took it. `composing`: an input
    // method holds marked text, so the composer gets every key.
    bool handleKey(int key, Qt::KeyboardModifiers modifiers, bool composing = false);

signals:
    void changed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::function<QString()> m_readDraft;
    std::function<void(QString)> m_writeDraft;
    QPointer<QWidget> m_composer;
    int m_highlight = 0;
    std::optional<QString> m_dismissedFor;
    bool m_focused = false;
    bool m_composing = false;
};

} // namespace Orvane
