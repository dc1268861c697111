#pragma once

#include "ChatScreen/MarkdownBlocks.h"
#include "Kit/Icons.h"
#include "Kit/Theme.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QTextDocument;
class QVBoxLayout;

namespace Orvane {

// The chat's square icon button: a symbol in a 30-point square, accent-tinted while active.
class IconButton final : public QAbstractButton {
    Q_OBJECT

public:
    IconButton(Icon symbol, const QString &help, QWidget *parent = nullptr);

    bool isActive() const { return m_active; }
    void setActive(bool active);
    QSize sizeHint() const override { return {30, 30}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    Icon m_symbol;
    bool m_active = false;
    bool m_hover = false;
};

// Selectable rich text from the chat's inline Markdown, in one palette colour. Links open only
// for the schemes Markdown::opensLink allows.
class RichText final : public QLabel {
    Q_OBJECT

public:
    RichText(QFont font, ColorPair color, QWidget *parent = nullptr);
    ~RichText() override;

    // The Markdown source of one block; nothing is redrawn when it did not change.
    void setMarkdown(const QString &source);
    // Plain text, drawn as typed.
    void setPlain(const QString &text);
    const QString &source() const { return m_source; }
    void setColor(ColorPair color);
    // Extra space between lines, in points.
    void setLineSpacing(int spacing);

    // Rich text as it stands (already escaped).
    void setHtml(const QString &html);

    // The height at a width, kept for each width asked until the text changes: the layouts
    // around a transcript ask at the real width and at their hint widths in every pass.
    int heightForWidth(int width) const override;
    // A few characters: the layouts around it wrap the text by its height for the width, so
    // the stock minimum (the text laid out one word per line) is never needed.
    QSize minimumSizeHint() const override;
    // A nominal width and one line: the text's own preferred size would cost two more layouts
    // of it, and every place it sits in gives it its width and asks for its height.
    QSize sizeHint() const override;

    // Where an activated link goes; tests watch it. The default opens it with the desktop.
    static std::function<void(const QUrl &)> &linkOpener();

protected:
    bool event(QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void render();
    // Rich text the measuring document lays out as the label's own.
    bool measurable() const;
    void applyTheme();

    QString m_source;
    bool m_plain = false;
    ColorPair m_color;
    int m_lineSpacing = 0;
    void forgetHeights();
    // The height at a width laid out in a document of its own: the label's would be laid out
    // at that width and again at its own to measure it.
    int measure(int width) const;

    struct Measured {
        int width;
        int height;
    };
    // A few widths at most; the oldest goes first.
    mutable std::vector<Measured> m_heights;
    mutable std::unique_ptr<QTextDocument> m_measure;
    // The label's own text control, which lays its document out for the first paint after a
    // change.
    QPointer<QObject> m_control;
    // Pressed, focused or asked for its menu since its text was set.
    bool m_interacted = false;
};

// Three dots that pulse while the turn waits for its first answer.
class TypingDots final : public QWidget {
    Q_OBJECT

public:
    explicit TypingDots(QWidget *parent = nullptr);
    QSize sizeHint() const override { return {26, 12}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QTimer m_tick;
    qint64 m_started = 0;
};

// One fenced code block: monospaced, wrapping, selectable, with a copy button in its corner.
class CodeBlockView final : public QWidget {
    Q_OBJECT

public:
    explicit CodeBlockView(QWidget *parent = nullptr);

    void setCode(const QString &code);
    const QString &code() const { return m_code; }
    bool copied() const { return m_copied; }
    QAbstractButton *copyButton() const { return m_button; }
    // Puts the code on the clipboard and shows the confirmation for a moment.
    void copy();

    // How long the confirmation shows; tests shorten it.
    static int &confirmationMilliseconds();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeButton();
    void updateButton();

    QString m_code;
    QLabel *m_text;
    QAbstractButton *m_button;
    bool m_copied = false;
    QTimer m_reset;
};

// A piece of chat Markdown: its blocks stacked, each block's widget kept by position and only
// redrawn when its block changed, so a growing answer touches only its last blocks. The blocks
// are placed at their own heights for the view's width, never squeezed into the view's height
// while it grows: the blocks above one that grew stay where they are.
class MarkdownView final : public QWidget {
    Q_OBJECT

public:
    explicit MarkdownView(QWidget *parent = nullptr);

    void setText(const QString &text);
    const QString &text() const { return m_text; }
    const std::vector<Markdown::Block> &blocks() const { return m_blocks; }
    QWidget *blockWidget(size_t index) const { return index < m_widgets.size() ? m_widgets[index] : nullptr; }

    bool hasHeightForWidth() const override { return true; }
    // The blocks' heights at a width and the spaces between them, kept for each width asked
    // until a block changes.
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *make(const Markdown::Block &block);
    // Updates the widget in place when the block's kind allows; false when it must be made anew.
    bool update(QWidget *widget, const Markdown::Block &old, const Markdown::Block &block);
    // Each block at its height for the view's width, one under the other.
    void place();
    int blockHeightAt(size_t index, int width) const;
    void forgetHeights();

    QString m_text;
    Markdown::GrowingText m_parser;
    std::vector<Markdown::Block> m_blocks;
    std::vector<QWidget *> m_widgets;
    struct Measured {
        int width = -1;
        int height = 0;
    };
    // Each block's heights at the last widths asked, kept until the block changes: a token
    // changes the last block, and the others are not measured again.
    struct BlockHeights {
        Measured at[2];
    };
    mutable std::vector<BlockHeights> m_blockHeights;
    // The view's own heights at the widths asked.
    mutable std::vector<Measured> m_heights;
    mutable std::optional<int> m_minimumHint;
};

} // namespace Orvane
