/*
 * Small helpers that give the opportunity screens one look: they turn a tone into a colour, a
 * symbol and a label, and build the empty state, the panel and the save button. They keep no state
 * of their own, and they are inline because several source files can include this header.
 */
#pragma once

#include "AppWidgets/ScreenText.h"
#include "AppWidgets/ViewParts.h"
#include "Kit/EmptyState.h"
#include "Kit/HButton.h"
#include "Kit/Icons.h"
#include "Kit/Panel.h"
#include "Kit/Theme.h"
#include "Rules/OpportunityCopy.h"

// What the Opportunities tabs and the app detail sheet share.
namespace Orvane::OpportunityParts {

using namespace ScreenText;

using namespace ViewParts;

inline const ThemeMetrics &metrics()
{
    return Theme::metrics();
}

inline ColorPair toneColor(OpportunityCopy::Tone tone)
{
    switch (tone) {
    case OpportunityCopy::Tone::Good:
        return Theme::success;
    case OpportunityCopy::Tone::Mixed:
        return Theme::warning;
    case OpportunityCopy::Tone::Bad:
        return Theme::danger;
    case OpportunityCopy::Tone::Neutral:
        break;
    }
    // Neutral breaks out of the switch to this return, so a finding that is neither good nor bad
    // stays muted.
    return Theme::muted;
}

inline Icon toneSymbol(OpportunityCopy::Tone tone)
{
    switch (tone) {
    case OpportunityCopy::Tone::Good:
        return Icon::CheckmarkCircleFill;
    case OpportunityCopy::Tone::Mixed:
        return Icon::MinusCircleFill;
    case OpportunityCopy::Tone::Bad:
        return Icon::XmarkCircleFill;
    case OpportunityCopy::Tone::Neutral:
        break;
    }
    return Icon::InfoCircle;
}

inline QString toneLabel(OpportunityCopy::Tone tone)
{
    switch (tone) {
    case OpportunityCopy::Tone::Good:
        return QStringLiteral("In your favour");
    case OpportunityCopy::Tone::Mixed:
        return QStringLiteral("Mixed");
    case OpportunityCopy::Tone::Bad:
        return QStringLiteral("Against you");
    case OpportunityCopy::Tone::Neutral:
        break;
    }
    return QStringLiteral("For information");
}

inline EmptyState *scoutEmpty(Icon symbol, const QString &title, const QString &message, QWidget *parent)
{
    EmptyState::Content content;
    content.bot = Bot::Scout;
    content.symbol = symbol;
    content.title = title;
    content.message = message;
    auto *state = new EmptyState(std::move(content), parent);
    // The fixed object name lets findChild() reach a screen's empty state whatever its texts are.
    state->setObjectName(QStringLiteral("emptyState"));
    return state;
}

inline QWidget *panelOf(QWidget *content, QWidget *parent, std::optional<QString> title = std::nullopt)
{
    return new Panel(std::move(title), nullptr, false, content, parent);
}

// The button shows the saved state as it was when the button was built. A saved idea gives a
// disabled button, so it cannot be clicked to save again, and a later change of state needs a new
// button.
inline HButton *saveButton(bool saved, QWidget *parent)
{
    auto *button = new HButton(saved ? QStringLiteral("Saved") : QStringLiteral("Save Idea"), HButton::Kind::Secondary,
                               parent);
    button->setSymbol(saved ? Icon::BookmarkFill : Icon::Bookmark);
    button->setEnabled(!saved);
    button->setObjectName(QStringLiteral("saveIdea"));
    return button;
}

} // namespace Orvane::OpportunityParts
