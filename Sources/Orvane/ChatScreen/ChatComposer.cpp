#include "ChatScreen/ChatComposer.h"

#include "Chat/ChatAgent.h"
#include "Chat/ChatStore.h"
#include "Chat/MentionPicker.h"
#include "Kit/BotView.h"
#include "Kit/Fonts.h"
#include "Kit/Icons.h"
#include "Kit/ThemedLabel.h"
#include "State/AppState.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QAbstractTextDocumentLayout>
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

// Whether the draft has nothing to send, without making a trimmed copy at each keystroke.
bool isBlank(const QString &text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.isSpace(); });
}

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
    // The text wraps at the field's width, a word longer than a line too, so the field never
    // scrolls sideways. Until the field has a width its lines are laid out unwrapped, and moving
    // the cursor to the end of a text set then scrolls sideways to it: that offset would stay
    // once the field is drawn, cutting off the start of every line.
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this](int offset) {
        if (offset != 0)
            horizontalScrollBar()->setValue(0);
    });
    setViewportMargins(0, m().spacing.s, 0, m().spacing.s);
    // The field lies inside the flat part of the composer's box, so its text area fills itself
    // with the box's colour (set by the composer): a keystroke repaints the line it changed and
    // not the box, the frame and the screen under it.
    viewport()->setAutoFillBackground(true);
    // Most keystrokes keep the field as high: then the layouts around have nothing to redo.
    connect(document(), &QTextDocument::contentsChanged, this, [this] {
        const int height = sizeHint().height();
        if (height != m_hintHeight) {
            m_hintHeight = height;
            updateGeometry();
        }
    });
}

QSize ComposerField::sizeHint() const
{
    const QFontMetrics metrics(font());
    // The document lays out its blocks only when they are drawn or asked for: asking for a
    // block's rectangle lays it out at the field's present width, so a text set before the
    // field was ever drawn (a draft brought back at launch) counts its wrapped lines too.
    const QAbstractTextDocumentLayout *layout = document()->documentLayout();
    int lines = 0;
    for (QTextBlock block = document()->begin(); block.isValid() && lines < maximumLines; block = block.next()) {
        layout->blockBoundingRect(block);
        lines += std::max(1, block.layout() ? block.layout()->lineCount() : 1);
    }
    lines = std::clamp(lines, 1, maximumLines);
    return {200, lines * metrics.lineSpacing() + 2 * m().spacing.s + 2};
}

void ComposerField::resizeEvent(QResizeEvent *event)
{
    QPlainTextEdit::resizeEvent(event);
    // Another width wraps the text into another number of lines.
    if (event->size().width() != event->oldSize().width()) {
        m_hintHeight = sizeHint().height();
        updateGeometry();
    }
}

bool ComposerField::composing() const
{
    const QTextBlock block = textCursor().block();
    return block.layout() && !block.layout()->preeditAreaText().isEmpty();
}

bool ComposerField::event(QEvent *event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        // Ctrl+Y (redo here otherwise) and Ctrl+L are the chat screen's; redo stays on
        // Ctrl+Shift+Z.
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->modifiers() == Qt::ControlModifier && (key->key() == Qt::Key_Y || key->key() == Qt::Key_L)) {
            event->ignore();
            return true;
        }
    }
    return QPlainTextEdit::event(event);
}

void ComposerField::keyPressEvent(QKeyEvent *event)
{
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
    layout->setContentsMargins(Theme::metrics().spacing.xxxl, m().spacing.m, Theme::metrics().spacing.xxxl,
                               m().spacing.xl);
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
        palette.setColor(QPalette::Base, Theme::shared().color(Theme::surface));
        palette.setColor(QPalette::PlaceholderText, Qt::transparent);
        m_field->setPalette(palette);
        update();
    };
    applyTheme();
    connect(&Theme::shared(), &Theme::changed, this, applyTheme);

    // The mention menu reads and completes the store's draft; the field follows on refresh.
    m_mentions = new MentionPicker(
        [chat = m_context.chat] { return chat ? chat->draft() : QString(); },
        [this](QString draft) {
            if (m_context.chat)
                m_context.chat->setDraft(std::move(draft));
            refresh();
        },
        this);
    m_mentions->attach(m_field);
    connect(m_field, &QPlainTextEdit::textChanged, this, [this] {
        if (m_syncing)
            return;
        if (m_context.chat)
            m_context.chat->setDraft(m_field->toPlainText());
        m_mentions->draftChanged();
        refreshButton();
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
        m_mentions->draftChanged();
    }
    refreshButton();
}

void ChatComposer::refreshButton()
{
    ChatStore *chat = m_context.chat;
    auto *button = static_cast<RoundButton *>(m_button);
    const bool busy = chat && chat->busy();
    const bool enabled = busy || (chat && !isBlank(chat->draft()));
    // Most keystrokes leave the button as it was: then it is not drawn again.
    if (m_buttonShown && button->stop == busy && button->isEnabled() == enabled)
        return;
    m_buttonShown = true;
    button->stop = busy;
    button->setToolTip(busy ? QStringLiteral("Stop") : QStringLiteral("Send (Return)"));
    button->setAccessibleName(button->toolTip());
    button->setEnabled(enabled);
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
    // A blank draft is cleared; any other text stays until the store takes it, so a send the
    // store refuses (another connection, a missing tool, no key) leaves it to be sent again.
    if (text.trimmed().isEmpty())
        chat->setDraft(QString());
    else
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
    painter.drawRoundedRect(box, Theme::metrics().radius.composer, Theme::metrics().radius.composer);
}

// MARK: MentionMenu

namespace {

class MentionRow final : public QWidget {
public:
    MentionRow(const ChatAgent &agent, QWidget *parent) : QWidget(parent)
    {
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(m().spacing.m, m().spacing.s, m().spacing.m, m().spacing.s);
        row->setSpacing(m().spacing.m);
        auto *bot = new BotView(agent.bot(), 22, this);
        bot->setPokeable(false);
        bot->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(bot);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(Theme::metrics().spacing.hair);
        auto *title = new ThemedLabel(agent.title(), Fonts::system(m().font.body, QFont::DemiBold), Theme::foreground, this);
        auto *blurb = new ThemedLabel(agent.blurb, Fonts::system(m().font.caption), Theme::secondary, this);
        blurb->setMaximumLines(1);
        blurb->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        texts->addWidget(title);
        texts->addWidget(blurb);
        row->addLayout(texts, 1);
        row->addWidget(
            new ThemedLabel(QStringLiteral("@") + agent.handle, Fonts::monospace(m().font.caption), Theme::muted, this));
        for (QWidget *child : findChildren<QWidget *>())
            child->setAttribute(Qt::WA_TransparentForMouseEvents);
        Theme::repaintOnChange(this);
    }
    bool highlighted = false;
    std::function<void()> hovered;
    std::function<void()> clicked;

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!highlighted)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Theme::shared().color(Theme::accentSubtle));
        painter.drawRoundedRect(QRectF(rect()), Theme::metrics().radius.control, Theme::metrics().radius.control);
    }
    void enterEvent(QEnterEvent *event) override
    {
        if (hovered)
            hovered();
        QWidget::enterEvent(event);
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        event->accept();
        if (clicked)
            clicked();
    }
};

} // namespace

MentionMenu::MentionMenu(MentionPicker &picker, QWidget *parent) : QWidget(parent), m_picker(picker)
{
    setObjectName(QStringLiteral("mentionMenu"));
    setFixedWidth(menuWidth);
    auto *column = new QVBoxLayout(this);
    // The panel is drawn 4 points in, leaving room for its shadow.
    column->setContentsMargins(m().spacing.ml, m().spacing.ml, m().spacing.ml, m().spacing.ml);
    column->setSpacing(m().spacing.xxs);
    auto *heading = new ThemedLabel(QStringLiteral("Tag an agent"), Fonts::system(m().font.caption, QFont::Medium),
                                    Theme::muted, this);
    heading->setContentsMargins(m().spacing.m, m().spacing.xs, 0, m().spacing.xs);
    column->addWidget(heading);
    m_list = new QVBoxLayout;
    m_list->setSpacing(0);
    column->addLayout(m_list);
    connect(&picker, &MentionPicker::changed, this, &MentionMenu::refresh);
    Theme::repaintOnChange(this);
    refresh();
}

QWidget *MentionMenu::row(int index) const
{
    return index >= 0 && size_t(index) < m_rows.size() ? m_rows[size_t(index)] : nullptr;
}

void MentionMenu::refresh()
{
    const std::vector<ChatAgent> items = m_picker.items();
    std::vector<QString> handles;
    for (const ChatAgent &agent : items)
        handles.push_back(agent.handle);
    const int highlight = items.empty() ? -1 : m_picker.highlight();
    // Typing without an "@" word keeps the menu hidden and empty: nothing to lay out again.
    if (m_followed && handles.empty() && m_rows.empty())
        return;
    m_followed = true;
    if (handles != m_handles) {
        for (QWidget *row : m_rows)
            delete row;
        m_rows.clear();
        for (size_t i = 0; i < items.size(); ++i) {
            auto *row = new MentionRow(items[i], this);
            row->hovered = [this, i] { m_picker.setHighlight(int(i)); };
            row->clicked = [this, agent = items[i]] {
                m_picker.pick(agent);
                emit picked();
            };
            m_list->addWidget(row);
            row->show();
            m_rows.push_back(row);
        }
        m_handles = std::move(handles);
    }
    m_highlight = highlight;
    for (size_t i = 0; i < m_rows.size(); ++i) {
        auto *row = static_cast<MentionRow *>(m_rows[i]);
        row->highlighted = int(i) == highlight;
        row->update();
    }
    setVisible(!m_rows.empty());
    for (QWidget *row : m_rows)
        row->ensurePolished();
    layout()->invalidate();
    layout()->activate();
    resize(menuWidth, layout()->sizeHint().height());
}

void MentionMenu::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A soft shadow, then the panel.
    for (int i = 4; i >= 1; --i) {
        QColor shadow = Theme::shared().color(Theme::black);
        shadow.setAlphaF(0.045f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(shadow);
        painter.drawRoundedRect(QRectF(rect()).adjusted(4 - i, 4 - i + 1, i - 4, i - 4), 10 + i, 10 + i);
    }
    painter.setBrush(Theme::shared().color(Theme::surface));
    painter.setPen(QPen(Theme::shared().color(Theme::border), 1));
    painter.drawRoundedRect(QRectF(rect()).adjusted(4.5, 4.5, -4.5, -4.5), Theme::metrics().radius.card,
                            Theme::metrics().radius.card);
}

} // namespace Orvane
