/*
 * Runs a menu of agents from the text and keys of a composer widget. The list is not stored:
 * items() works it out from the focus, the draft and the dismissed text on each call, and
 * highlight(), the key handling and the event filter build on it. The filter brings in focus,
 * composing state and keys; a pick goes out through the write callback, and changed() tells views
 * to ask again.
 */
#include "Chat/MentionPicker.h"

#include <QEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>

#include <algorithm>

namespace Orvane {

MentionPicker::MentionPicker(std::function<QString()> readDraft,
                             std::function<void(QString)> writeDraft, QObject *parent)
    : QObject(parent), m_readDraft(std::move(readDraft)), m_writeDraft(std::move(writeDraft))
{
}

void MentionPicker::attach(QWidget *composer)
{
    // Takes the filter off the previous composer and clears the composing state that belonged to
    // it.
    detach();
    m_composer = composer;
    if (composer) {
        composer->installEventFilter(this);
        // A composer that already has the focus sends no FocusIn, so the state is read once here.
        setFocused(composer->hasFocus());
    }
}

void MentionPicker::detach()
{
    if (m_composer)
        m_composer->removeEventFilter(this);
    m_composer.clear();
    m_composing = false;
}

std::vector<ChatAgent> MentionPicker::items() const
{
    if (!m_focused || !m_readDraft)
        return {};
    const QString draft = m_readDraft();
    if (m_dismissedFor == draft)
        return {};
    const std::optional<QString> word = ChatAgent::query(draft);
    if (!word)
        return {};
    return ChatAgent::matches(*word);
}

int MentionPicker::highlight() const
{
    const int count = static_cast<int>(items().size());
    // Clamps without storing: a highlight of 7 over 3 items reads as 2.
    return count == 0 ? 0 : std::min(m_highlight, count - 1);
}

void MentionPicker::setHighlight(int row)
{
    if (row == m_highlight)
        return;
    m_highlight = row;
    emit changed();
}

void MentionPicker::setFocused(bool focused)
{
    if (focused == m_focused)
        return;
    m_focused = focused;
    emit changed();
}

void MentionPicker::draftChanged()
{
    m_highlight = 0;
    m_dismissedFor.reset();
    emit changed();
}

void MentionPicker::pick(const ChatAgent &agent)
{
    if (m_readDraft && m_writeDraft)
        m_writeDraft(ChatAgent::complete(m_readDraft(), agent));
    m_highlight = 0;
    emit changed();
}

bool MentionPicker::handleKey(int key, Qt::KeyboardModifiers modifiers, bool composing)
{
    const std::vector<ChatAgent> shown = items();
    if (shown.empty() || composing)
        return false;
    const int count = static_cast<int>(shown.size());
    // Keypad and the like do not count as modifiers.
    const bool plain = !(modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier
                                      | Qt::MetaModifier));
    switch (key) {
    case Qt::Key_Escape:
        // items() was not empty, so m_readDraft is set. Keeping the text instead of a flag ties
        // the dismissal to this exact draft.
        m_dismissedFor = m_readDraft();
        emit changed();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Tab:
        if (!plain)
            return false;
        pick(shown[static_cast<std::size_t>(std::min(m_highlight, count - 1))]);
        return true;
    case Qt::Key_Down:
        if (!plain)
            return false;
        // Clamped before the step, as the list may have become shorter than m_highlight; with 3
        // rows, row 2 goes to 0.
        m_highlight = (std::min(m_highlight, count - 1) + 1) % count;
        emit changed();
        return true;
    case Qt::Key_Up:
        if (!plain)
            return false;
        // Adding count keeps the left side of % from going negative: with 3 rows, row 0 gives (0 -
        // 1 + 3) % 3 = 2.
        m_highlight = (std::min(m_highlight, count - 1) - 1 + count) % count;
        emit changed();
        return true;
    default:
        return false;
    }
}

bool MentionPicker::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_composer) {
        switch (event->type()) {
        case QEvent::FocusIn:
            setFocused(true);
            break;
        case QEvent::FocusOut:
            setFocused(false);
            break;
        case QEvent::InputMethod:
            // Empty preedit text means that composing has ended.
            m_composing = !static_cast<QInputMethodEvent *>(event)->preeditString().isEmpty();
            break;
        case QEvent::ShortcutOverride:
        case QEvent::KeyPress: {
            auto *key = static_cast<QKeyEvent *>(event);
            // Tab would move the focus before the composer saw it: claim it early.
            if (event->type() == QEvent::ShortcutOverride) {
                // Accepting the override makes Qt deliver the key as a normal KeyPress, which
                // handleKey() then takes, instead of triggering a shortcut.
                if (!items().empty() && !m_composing
                    && (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Escape)) {
                    event->accept();
                    return true;
                }
                break;
            }
            if (handleKey(key->key(), key->modifiers(), m_composing))
                return true;
            break;
        }
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace Orvane
