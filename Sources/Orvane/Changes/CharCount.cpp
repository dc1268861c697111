/*
 * Turns a field's measured length and its limit into a short label, and colours the label by
 * whether the limit is passed.
 */
#include "Changes/CharCount.h"

#include "Kit/Fonts.h"
#include "Kit/Theme.h"
#include "Rules/BulkEdit.h"

namespace Orvane {

CharCount::Content CharCount::content(const QString &field, const QString &text, std::int64_t max)
{
    const std::int64_t n = BulkEdit::measure(field, text);
    // A keywords text measuring 101 against 100 shows "101/100 B" and counts as over; exactly 100
    // does not.
    QString shown = QString::number(n) + u'/' + QString::number(max);
    if (field == QLatin1String("keywords"))
        shown += QStringLiteral(" B");
    return {shown, n > max};
}

CharCount::CharCount(QWidget *parent)
    : ThemedLabel(QString(), Fonts::monospace(Theme::metrics().font.badge), Theme::muted, parent)
{
}

void CharCount::setCount(const QString &field, const QString &text, std::int64_t max)
{
    m_content = content(field, text, max);
    setText(m_content.text);
    setColor(m_content.over ? Theme::danger : Theme::muted);
}

} // namespace Orvane
