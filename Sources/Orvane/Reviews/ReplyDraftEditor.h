#pragma once

#include <QString>
#include <QWidget>

#include <functional>

class QPlainTextEdit;

namespace Orvane {

class HButton;

// A reply to one review, written and kept on this computer only: every edit is saved at once
// through `save`, and "Copy draft" puts the whole text on the clipboard. Nothing is sent.
class ReplyDraftEditor final : public QWidget {
    Q_OBJECT

public:
    static const QString copiedText;

    ReplyDraftEditor(const QString &text, std::function<void(const QString &)> save, QWidget *parent = nullptr);

    QPlainTextEdit *editor() const { return m_editor; }
    HButton *copyButton() const { return m_copy; }
    // Whether the text holds more than white space.
    static bool copyable(const QString &text);
    void copy();

private:
    std::function<void(const QString &)> m_save;
    QPlainTextEdit *m_editor;
    HButton *m_copy;
};

} // namespace Orvane
