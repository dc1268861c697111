#pragma once

#include "AppWidgets/AppPicker.h"
#include "AppWidgets/PageTabs.h"
#include "AppWidgets/SectionPage.h"
#include "AppWidgets/ViewParts.h"
#include "Competitors/AppRowsTable.h"
#include "Kit/AsyncButton.h"
#include "Kit/EmptyState.h"
#include "Kit/Exporter.h"
#include "Kit/FlowLayout.h"
#include "Kit/HChip.h"
#include "Kit/HField.h"
#include "Kit/HSegmented.h"
#include "Kit/MetricCard.h"
#include "Kit/Skeleton.h"
#include "Research/DiscoverStore.h"
#include "Research/ResearchStores.h"
#include "State/AppState.h"
#include "Support/Format.h"
#include "Support/Storefronts.h"

#include <QDesktopServices>
#include <QGridLayout>
#include <QHelpEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QShowEvent>
#include <QToolTip>
#include <QUrl>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

// What the App Research tabs share.
namespace Orvane::ResearchParts {

using namespace ViewParts;

inline const ThemeMetrics &metrics()
{
    return Theme::metrics();
}

inline EmptyState *researchEmpty(Icon symbol, const QString &title, const QString &message, QWidget *parent)
{
    EmptyState::Content content;
    content.bot = Bot::Scope;
    content.symbol = symbol;
    content.title = title;
    content.message = message;
    auto *state = new EmptyState(std::move(content), parent);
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

inline AppRowsTable::Column tableColumn(const char *title, CompetitorSort::Column kind, int width, bool stretches = false)
{
    return {QString::fromUtf8(title), kind, width, stretches};
}

} // namespace Orvane::ResearchParts
