#pragma once

#include "ChatScreen/ChatCards.h"

#include <QPlainTextEdit>
#include <QWidget>

#include <functional>

class QAbstractButton;

namespace Orvane {

class MentionPicker;
class ThemedLabel;
struct ChatAgent;

// The "Tag an agent" menu over the composer: the agents the typed "@" word matches, one
// highlighted; the pointer highlights a row, a click picks it.
class MentionMenu final : public QWidget {
    Q_OBJECT

public:
    static constexpr int menuWidth = 340;

    MentionMenu(MentionPicker &picker, QWidget *parent = nullptr);
    // Follows the picker: hidden without items.
    void refresh();
    const std::vector<QString> &shownHandles() const { return m_handles; }
    int shownHighlight() const { return m_highlight; }
    QWidget *row(int index) const;

signals:
    void picked();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    MentionPicker &m_picker;
    std::vector<QString> m_handles;
    int m_highlight = -1;
    bool m_followed = false;
    std::vector<QWidget *> m_rows;
    class QVBoxLayout *m_list;
};

// The message field: Return sends, Alt+Return or Shift+Return makes a new line; it grows with
// its text up to eight lines before it scrolls.
class ComposerField final : public QPlainTextEdit {
    Q_OBJECT

public:
    explicit ComposerField(QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    // Input-method text not yet committed.
    bool composing() const;

signals:
    void submitted();
    void focusChanged(bool focused);

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // The height of the size hint the layouts were last told of.
    int m_hintHeight = -1;
};

// The composer under the transcript: the field bound to the chat's draft, the send or stop
// button and the hint line.
class ChatComposer final : public QWidget {
    Q_OBJECT

public:
    ChatComposer(ChatContext context, QWidget *parent = nullptr);

    // Follows the store: the draft into the field, the button's form.
    void refresh();
    // Sends the draft as it stands (the store trims it); nothing while a turn runs.
    void send();
    // A picked prompt goes into the draft: in place of a blank draft, else after a blank line.
    void addPrompt(const QString &text);
    static QString withPrompt(const QString &draft, const QString &prompt);
    void focusField();

    ComposerField *field() const { return m_field; }
    MentionPicker *mentions() const { return m_mentions; }
    QAbstractButton *button() const { return m_button; }
    bool showsStop() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // The send or stop button's form, touched only when it changes.
    void refreshButton();

    ChatContext m_context;
    QWidget *m_box;
    ComposerField *m_field;
    QAbstractButton *m_button;
    MentionPicker *m_mentions;
    bool m_syncing = false;
    bool m_buttonShown = false;
};

} // namespace Orvane
