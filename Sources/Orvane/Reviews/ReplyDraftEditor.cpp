/*
 * Builds a small editor for a reply draft and keeps its copy button in step with the text. The
 * constructor fills the editor, sets the button's first state and only then listens for edits;
 * from there an edit updates the button and goes to the save callback. Copying reads the editor
 * again, so it takes the text as it stands at that moment.
 */
#include "Reviews/ReplyDraftEditor.h"

#include "Kit/ErrorToastCenter.h"
#include "Kit/Fonts.h"
#include "Kit/HButton.h"
#include "Kit/TextLabel.h"
#include "Kit/Theme.h"
#include "Kit/ThemedLabel.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace Orvane {

const QString ReplyDraftEditor::copiedText = QStringLiteral("Reply draft copied.");

ReplyDraftEditor::ReplyDraftEditor(const QString &text, std::function<void(const QString &)> save, QWidget *parent)
    : QWidget(parent), m_save(std::move(save))
{
    setObjectName(QStringLiteral("replyDraft"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Theme::metrics().spacing.m);
    column->addWidget(new ThemedLabel(QStringLiteral("Reply draft"), textFont(TextRole::body, QFont::DemiBold),
                                      Theme::foreground, this));
    m_editor = new QPlainTextEdit(text, this);
    m_editor->setFont(textFont(TextRole::body));
    m_editor->setAccessibleName(QStringLiteral("Reply draft"));
    m_editor->setMinimumHeight(90);
    m_editor->setMaximumHeight(150);
    m_editor->setFrameShape(QFrame::NoFrame);
    // The field look of the kit: a rounded box on the secondary surface, outlined, in both looks.
    const auto restyle = [editor = m_editor] {
        const Theme &theme = Theme::shared();
        editor->setStyleSheet(QStringLiteral("QPlainTextEdit { background: %1; color: %2; border: 1px solid %3; "
                                             "border-radius: 8px; padding: 6px; }")
                                  .arg(theme.color(Theme::surfaceSecondary).name(), theme.color(Theme::foreground).name(),
                                       theme.color(Theme::controlBorder).name()));
    };
    restyle();
    // The style sheet holds fixed colour names, so a theme change has to build it again. With
    // m_editor as context, the connection ends when the editor is destroyed.
    connect(&Theme::shared(), &Theme::changed, m_editor, restyle);
    column->addWidget(m_editor);
    auto *row = new QHBoxLayout;
    row->setSpacing(Theme::metrics().spacing.m);
    auto *note = new ThemedLabel(QStringLiteral("Saved on this computer. Copy and review before posting a reply."),
                                 textFont(TextRole::caption), Theme::muted, this);
    note->setWordWrap(true);
    row->addWidget(note, 1);
    m_copy = new HButton(QStringLiteral("Copy draft"), HButton::Kind::Secondary, this);
    m_copy->setControlSize(ControlSize::Small);
    m_copy->setSymbol(Icon::DocOnDoc);
    row->addWidget(m_copy);
    column->addLayout(row);
    // No textChanged signal reaches this widget for the initial text, so the button's first state
    // is set by hand.
    m_copy->setEnabled(copyable(text));
    // Connected after the editor was filled, so opening a draft does not save it.
    connect(m_editor, &QPlainTextEdit::textChanged, this, [this] {
        const QString now = m_editor->toPlainText();
        m_copy->setEnabled(copyable(now));
        // An empty callback is allowed; calling an empty std::function would throw.
        if (m_save)
            m_save(now);
    });
    connect(m_copy, &QAbstractButton::clicked, this, &ReplyDraftEditor::copy);
}

bool ReplyDraftEditor::copyable(const QString &text)
{
    // Trims only for the test: " \n " counts as empty, while " Hi " is copied with its spaces.
    return !text.trimmed().isEmpty();
}

void ReplyDraftEditor::copy()
{
    const QString text = m_editor->toPlainText();
    // copy() is public and can be called without the button, so the disabled state alone is not
    // enough.
    if (!copyable(text))
        return;
    QClipboard *clipboard = QApplication::clipboard();
    clipboard->clear();
    clipboard->setText(text);
    ErrorToastCenter::shared().show(copiedText, {}, ToastKind::Success);
}

} // namespace Orvane
