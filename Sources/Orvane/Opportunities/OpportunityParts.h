#pragma once

#include "AppWidgets/PageTabs.h"
#include "AppWidgets/ScreenText.h"
#include "AppWidgets/SectionPage.h"
#include "AppWidgets/ViewParts.h"
#include "AppWidgets/VolumeCell.h"
#include "Competitors/CompetitorChangesView.h"
#include "Kit/AppIcon.h"
#include "Kit/ArtworkImage.h"
#include "Kit/AsyncButton.h"
#include "Kit/BotView.h"
#include "Kit/EmptyState.h"
#include "Kit/HDropdown.h"
#include "Kit/HField.h"
#include "Kit/HSegmented.h"
#include "Kit/LoadFailed.h"
#include "Kit/NoticeBanner.h"
#include "Kit/Panel.h"
#include "Kit/SettingDivider.h"
#include "Kit/Skeleton.h"
#include "Kit/SymbolButton.h"
#include "Kit/ToastHost.h"
#include "Opportunities/OpportunityStores.h"
#include "Rules/OpportunityCopy.h"
#include "State/AppState.h"
#include "Support/CheckedInteger.h"
#include "Support/Format.h"
#include "Support/Storefronts.h"

#include <QDesktopServices>
#include <QGridLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QShortcut>
#include <QShowEvent>
#include <QUrl>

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
    state->setObjectName(QStringLiteral("emptyState"));
    return state;
}

inline QWidget *panelOf(QWidget *content, QWidget *parent, std::optional<QString> title = std::nullopt)
{
    return new Panel(std::move(title), nullptr, false, content, parent);
}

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
