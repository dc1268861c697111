#include "ChatScreen/ChatComposer.h"

#include "Chat/ChatStore.h"
#include "Kit/Fonts.h"
#include "Kit/Icons.h"
#include "Kit/ThemedLabel.h"
#include "State/AppState.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QTextBlock>
#include <QTextLayout>
#include <QVBoxLayout>

namespace Orvane {

namespace {

const ThemeMetrics &m()
{
    return Theme::metrics();
}

constexpr int maximumLines = 8;

class RoundButton final : public QAbstractButton {
public:
    explicit RoundButton(QWidget *parent) : QAbstractButton(parent)
    {
        setFixedSize(28, 28);
        setCursor(Qt::PointingHandCursor);
        Theme::repaintOnChange(this);
    }
    bool stop = false;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        ColorPair circle = Theme::accent;
        ColorPair symbol = Theme::white;
        if (stop) {
            circle = Theme::foreground;
            symbol = Theme::background;
        } else if (!isEnabled()) {
            circle = Theme::surfaceSecondary;
            symbol = Theme::muted;
        }
        painter.setBrush(Theme::shared().color(circle));
        painter.drawEllipse(QRectF(rect()));
        Icons::paint(painter, stop ? Icon::StopFill : Icon::ArrowUp, QRectF(rect()), stop ? 11 : 13,
                     Theme::shared().color(symbol), Icons::Weight::Semibold);
    }
};

} // namespace

// MARK: ComposerField

ComposerField::ComposerField(QWidget *parent) : QPlainTextEdit(parent)
{
    setObjectName(QStringLiteral("composerField"));
    setFrameShape(QFrame::NoFrame);
    setFont(Fonts::system(m().font.callout));
    setPlaceholderText(QStringLiteral("Ask anything…"));
    setTabChangesFocus(false);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    document()->setDocumentMargin(0);
    setViewportMargins(0, m().spacing.s, 0, m().spacing.s);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; }"));
    connect(document(), &QTextDocument::contentsChanged, this, [this] { updateGeometry(); });
}

QSize ComposerField::sizeHint() const
{
    const QFontMetrics metrics(font());
    int lines = 0;
    const int width = std::max(1, viewport()->width());
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        lines += std::max(1, block.layout() && block.layout()->lineCount() > 0 && width > 1
                                 ? block.layout()->lineCount()
                                 : 1);
    lines = std::clamp(lines, 1, maximumLines);
    return {200, lines * metrics.lineSpacing() + 2 * m().spacing.s + 2};
}

bool ComposerField::composing() const
{
    const QTextBlock block = textCursor().block();
    return block.layout() && !block.layout()->preeditAreaText().isEmpty();
}

bool ComposerField::event(QEvent *event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        // Ctrl+Y (redo here otherwise), Ctrl+L and Ctrl+N are the chat screen's; redo stays on
        // Ctrl+Shift+Z.
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->modifiers() == Qt::ControlModifier
            && (key->key() == Qt::Key_Y || key->key() == Qt::Key_L || key->key() == Qt::Key_N)) {
            event->ignore();
            return true;
        }
    }
    // Escape reaches the mention menu before the window's shortcuts.
    if (event->type() == QEvent::ShortcutOverride && mentionKeys) {
        auto *key = static_cast<QKeyEvent *>(event);
        QKeyEvent probe(QEvent::KeyPress, key->key(), key->modifiers());
        probe.setAccepted(false);
        if (key->key() == Qt::Key_Escape && mentionKeys(&probe)) {
            event->accept();
            return true;
        }
    }
    return QPlainTextEdit::event(event);
}

void ComposerField::keyPressEvent(QKeyEvent *event)
{
    if (!composing() && mentionKeys && mentionKeys(event)) {
        event->accept();
        return;
    }
    const bool isReturn = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (isReturn) {
        if (event->modifiers() & (Qt::AltModifier | Qt::ShiftModifier)) {
            textCursor().insertText(QStringLiteral("\n"));
            ensureCursorVisible();
        } else if (!composing()) {
            emit submitted();
        }
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void ComposerField::focusInEvent(QFocusEvent *event)
{
    QPlainTextEdit::focusInEvent(event);
    emit focusChanged(true);
}

void ComposerField::focusOutEvent(QFocusEvent *event)
{
    QPlainTextEdit::focusOutEvent(event);
    emit focusChanged(false);
}

void ComposerField::paintEvent(QPaintEvent *event)
{
    QPlainTextEdit::paintEvent(event);
    if (document()->isEmpty()) {
        // The placeholder in the muted colour, which the stock one does not follow.
        QPainter painter(viewport());
        painter.setPen(Theme::shared().color(Theme::muted));
        painter.setFont(font());
        painter.drawText(viewport()->rect(), Qt::AlignLeft | Qt::AlignTop, placeholderText());
    }
}

// MARK: ChatComposer

ChatComposer::ChatComposer(ChatContext context, QWidget *parent) : QWidget(parent), m_context(std::move(context))
{
    setObjectName(QStringLiteral("composer"));
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *column = new QWidget(this);
    column->setMaximumWidth(760);
    outer->addWidget(column, 1);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(24, m().spacing.m, 24, m().spacing.xl);
    layout->setSpacing(m().spacing.s);

    m_box = new QWidget(column);
    auto *row = new QHBoxLayout(m_box);
    row->setContentsMargins(m().spacing.xl, m().spacing.m, m().spacing.m, m().spacing.m);
    row->setSpacing(m().spacing.m);
    m_field = new ComposerField(m_box);
    row->addWidget(m_field, 1, Qt::AlignBottom);
    auto *button = new RoundButton(m_box);
    m_button = button;
    row->addWidget(button, 0, Qt::AlignBottom);
    layout->addWidget(m_box);
    auto *hint = new ThemedLabel(QStringLiteral("Return to send · Alt+Return for a new line · @ to tag an agent · "
                                                "AI can make mistakes, so check key numbers."),
                                 Fonts::system(m().font.caption), Theme::muted, column);
    hint->setWordWrap(true);
    layout->addWidget(hint);

    auto applyTheme = [this] {
        QPalette palette = m_field->palette();
        palette.setColor(QPalette::Text, Theme::shared().color(Theme::foreground));
        palette.setColor(QPalette::Base, Qt::transparent);
        palette.setColor(QPalette::PlaceholderText, Qt::transparent);
        m_field->setPalette(palette);
        update();
    };
    applyTheme();
    connect(&Theme::shared(), &Theme::changed, this, applyTheme);

    connect(m_field, &QPlainTextEdit::textChanged, this, [this] {
        if (m_syncing)
            return;
        if (m_context.chat && m_context.chat->draft() != m_field->toPlainText())
            m_context.chat->setDraft(m_field->toPlainText());
        refresh();
    });
    connect(m_field, &ComposerField::submitted, this, &ChatComposer::send);
    connect(m_field, &ComposerField::focusChanged, this, qOverload<>(&QWidget::update));
    connect(m_button, &QAbstractButton::clicked, this, [this] {
        if (m_context.chat && m_context.chat->busy())
            m_context.chat->stop();
        else
            send();
    });
    refresh();
}

void ChatComposer::refresh()
{
    ChatStore *chat = m_context.chat;
    const QString draft = chat ? chat->draft() : QString();
    if (draft != m_field->toPlainText()) {
        m_syncing = true;
        m_field->setPlainText(draft);
        m_field->moveCursor(QTextCursor::End);
        m_syncing = false;
    }
    auto *button = static_cast<RoundButton *>(m_button);
    const bool busy = chat && chat->busy();
    button->stop = busy;
    button->setToolTip(busy ? QStringLiteral("Stop") : QStringLiteral("Send (Return)"));
    button->setAccessibleName(button->toolTip());
    button->setEnabled(busy || !draft.trimmed().isEmpty());
    button->update();
}

bool ChatComposer::showsStop() const
{
    return static_cast<RoundButton *>(m_button)->stop;
}

void ChatComposer::send()
{
    ChatStore *chat = m_context.chat;
    if (!chat || chat->busy() || !m_context.state)
        return;
    const QString text = chat->draft();
    chat->setDraft(QString());
    chat->send(text, *m_context.state);
    refresh();
}

QString ChatComposer::withPrompt(const QString &draft, const QString &prompt)
{
    if (draft.trimmed().isEmpty())
        return prompt;
    return draft + (draft.endsWith(QLatin1Char('\n')) ? QStringLiteral("\n") : QStringLiteral("\n\n")) + prompt;
}

void ChatComposer::addPrompt(const QString &text)
{
    if (!m_context.chat)
        return;
    m_context.chat->setDraft(withPrompt(m_context.chat->draft(), text));
    refresh();
}

void ChatComposer::focusField()
{
    m_field->setFocus(Qt::OtherFocusReason);
    m_field->moveCursor(QTextCursor::End);
}

void ChatComposer::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(m_box->geometry().translated(m_box->parentWidget()->pos())).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setBrush(Theme::shared().color(Theme::surface));
    QColor outline = Theme::shared().color(m_field->hasFocus() ? Theme::accent : Theme::border);
    if (m_field->hasFocus())
        outline.setAlphaF(0.6f);
    painter.setPen(QPen(outline, 1));
    painter.drawRoundedRect(box, 18, 18);
}

} // namespace Orvane
