/*
 * Small inline helpers that give the research tabs the same spacing, placeholders, search fields
 * and table columns.
 */
#pragma once

#include "AppWidgets/ViewParts.h"
#include "Competitors/AppRowsTable.h"
#include "Kit/EmptyState.h"
#include "Kit/HField.h"
#include "Kit/Icons.h"
#include "Kit/Theme.h"

// What the App Research tabs share.
namespace Orvane::ResearchParts {

using namespace ViewParts;

inline const ThemeMetrics &metrics()
{
    return Theme::metrics();
}

// Builds the placeholder with the Scope mascot; showing and hiding it is up to the caller.
inline EmptyState *researchEmpty(Icon symbol, const QString &title, const QString &message, QWidget *parent)
{
    EmptyState::Content content;
    content.bot = Bot::Scope;
    content.symbol = symbol;
    content.title = title;
    content.message = message;
    auto *state = new EmptyState(std::move(content), parent);
    // Placeholders made here share this object name, so a lookup by name should start from the
    // tab's own view.
    state->setObjectName(QStringLiteral("emptyState"));
    return state;
}

inline HField *searchField(const QString &placeholder, QWidget *parent)
{
    HFieldStyle style;
    style.icon = Icon::Magnifyingglass;
    style.clearButton = true;
    auto *field = new HField(style, parent);
    field->setPlaceholderText(placeholder);
    return field;
}

// The title is read as UTF-8, so a plain literal may hold non-ASCII characters. Columns do not
// stretch unless asked to.
inline AppRowsTable::Column tableColumn(const char *title, CompetitorSort::Column kind, int width, bool stretches = false)
{
    return {QString::fromUtf8(title), kind, width, stretches};
}

} // namespace Orvane::ResearchParts
