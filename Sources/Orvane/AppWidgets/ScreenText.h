#pragma once

#include "State/AppState.h"

#include <QString>
#include <QStringList>

namespace Orvane::ScreenText {

// Spaces and tabs trimmed from both ends; a line break typed into a field stays part of it.
inline QString trimmedHorizontal(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (start < end && blank(text[start]))
        ++start;
    while (end > start && blank(text[end - 1]))
        --end;
    return text.mid(start, end - start);
}

// A text setting of the state's suite, empty when missing or not a text.
inline QString setting(const AppState *state, const QString &key)
{
    if (!state)
        return {};
    const std::optional<JSONValue> stored = state->defaults()->value(key);
    return stored && stored->isString() ? *stored->string() : QString();
}

// Stores it; false when it was already so.
inline bool storeSetting(AppState *state, const QString &key, const QString &value)
{
    if (!state || setting(state, key) == value)
        return false;
    state->defaults()->set(key, JSONValue(value));
    return true;
}

// The storefront the screens work in; the US one when the state is gone.
inline QString storefrontOf(const AppState *state)
{
    return state ? state->navigation().storefront() : QStringLiteral("US");
}

// Every "_" a space, each word capitalised ("very_easy" reads Very Easy).
inline QString humanised(const QString &key)
{
    QStringList words = QString(key).replace(u'_', u' ').split(u' ', Qt::SkipEmptyParts);
    for (QString &word : words)
        word = word.left(1).toUpper() + word.mid(1).toLower();
    return words.join(u' ');
}

} // namespace Orvane::ScreenText
