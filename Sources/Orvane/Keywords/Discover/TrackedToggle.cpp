/*
 * Derives the button's label, symbol and colour from three flags: busy, pointer over and enabled.
 * The setter and the event handlers end in apply(), which writes the whole look again, so nothing
 * of an earlier look has to be undone.
 */
#include "Keywords/Discover/TrackedToggle.h"

#include <QEvent>

namespace Orvane {

// Busy wins over hover for text and symbol but not for colour: look(true, true, true) gives
// "Removing…" with no symbol, in the hover colour.
TrackedToggle::Look TrackedToggle::look(bool busy, bool hover, bool enabled)
{
    const ColorPair color = hover && enabled ? Theme::secondary : Theme::success;
    if (busy)
        return {QStringLiteral("Removing\u2026"), std::nullopt, color};
    if (hover && enabled)
        return {QStringLiteral("Untrack"), Icon::Xmark, color};
    return {QStringLiteral("Tracked"), Icon::Checkmark, color};
}

TrackedToggle::TrackedToggle(bool busy, std::function<void()> action, QWidget *parent)
    : HButton(QString(), Kind::Secondary, parent), m_busy(busy), m_action(std::move(action))
{
    setControlSize(ControlSize::Small);
    // As wide as its widest label, so the row does not shift under the pointer.
    int widest = 0;
    for (const Look &each :
         {look(false, false, true), look(false, true, true), look(true, false, true)}) {
        setText(each.title);
        setSymbol(each.symbol);
        widest = std::max(widest, sizeHint().width());
    }
    setMinimumWidth(widest);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_action)
            m_action();
    });
    // Measuring left the last candidate's label on the button, so the real one is set here.
    apply();
}

void TrackedToggle::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    apply();
}

void TrackedToggle::enterEvent(QEnterEvent *event)
{
    m_pointerOver = true;
    apply();
    HButton::enterEvent(event);
}

void TrackedToggle::leaveEvent(QEvent *event)
{
    m_pointerOver = false;
    apply();
    HButton::leaveEvent(event);
}

void TrackedToggle::changeEvent(QEvent *event)
{
    HButton::changeEvent(event);
    // The pointer flag survives a disabled spell, so enabling the toggle under a resting pointer
    // shows "Untrack" at once.
    if (event->type() == QEvent::EnabledChange)
        apply();
}

void TrackedToggle::apply()
{
    const Look now = currentLook();
    setText(now.title);
    setSymbol(now.symbol);
    setLabelColor(now.color);
}

} // namespace Orvane
