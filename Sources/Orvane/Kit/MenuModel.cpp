/*
 * Holds a menu's search text and highlighted row, and narrows a list of options by that text. Each
 * setter returns early on an unchanged value and otherwise stores it before emitting, so a slot
 * that reads the model back sees the new state. A new query leaves the highlight where it was.
 */
#include "Kit/MenuModel.h"

namespace Orvane {

namespace {

// A tab is a control character and not a space separator, so it needs its own test.
bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}

// Only spaces and tabs: a line break typed or pasted into the field stays part of the text.
QString trimmed(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isBlank(text[start]))
        ++start;
    while (end > start && isBlank(text[end - 1]))
        --end;
    return text.mid(start, end - start);
}

} // namespace

void MenuModel::setQuery(const QString &query)
{
    if (m_query == query)
        return;
    m_query = query;
    emit queryChanged(query);
}

void MenuModel::setHighlight(int highlight)
{
    if (m_highlight == highlight)
        return;
    m_highlight = highlight;
    emit highlightChanged(highlight);
}

QList<HOption> MenuModel::filtered(const QList<HOption> &options) const
{
    return filtered(options, m_query);
}

QList<HOption> MenuModel::filtered(const QList<HOption> &options, const QString &query)
{
    const QString needle = trimmed(query);
    // A query of blanks alone, such as two spaces, is empty by now and keeps the entire list.
    if (needle.isEmpty())
        return options;
    QList<HOption> matches;
    for (const HOption &option : options)
        if (option.title.contains(needle, Qt::CaseInsensitive))
            matches << option;
    return matches;
}

} // namespace Orvane
