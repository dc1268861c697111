/*
 * Builds the labels, columns, scroll areas and buttons of the page with shared settings, and words
 * a few of its texts. The widgets made here belong to the parent they are given.
 */
#pragma once

#include "Kit/Fonts.h"
#include "Kit/HButton.h"
#include "Kit/Theme.h"
#include "Kit/ThemedLabel.h"
#include "Workflows/WorkflowRecord.h"

#include <QFrame>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWidget>

// The small pieces the Scheduled Tasks page builds its panes from.
namespace Orvane::TaskViewParts {

inline ThemedLabel *text(const QString &value, qreal size, ColorPair color, QWidget *parent = nullptr,
                         QFont::Weight weight = QFont::Normal, bool wraps = true)
{
    auto *label = new ThemedLabel(value, Fonts::system(size, weight), color, parent);
    label->setWordWrap(wraps);
    return label;
}

inline QString taskName(const JSONValue &task)
{
    return WorkflowRecord::text(task, QStringLiteral("name")).value_or(QStringLiteral("Scheduled task"));
}

// Hands the new layout back through the pointer, which must not be null; the returned widget owns
// that layout. Margins default to zero instead of the style's own.
inline QWidget *column(QWidget *parent, int spacing, QVBoxLayout **layout, QMargins margins = {})
{
    auto *widget = new QWidget(parent);
    auto *box = new QVBoxLayout(widget);
    box->setContentsMargins(margins);
    box->setSpacing(spacing);
    *layout = box;
    return widget;
}

inline QScrollArea *hiddenBarsScroll(QWidget *parent)
{
    auto *scroll = new QScrollArea(parent);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Hiding the bars does not stop the wheel from scrolling.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Lets what lies behind the area show through the viewport; the content widget has its own
    // background setting.
    scroll->viewport()->setAutoFillBackground(false);
    return scroll;
}

inline HButton *plainButton(const QString &title, ColorPair color, QWidget *parent)
{
    auto *button = new HButton(title, HButton::Kind::Ghost, parent);
    button->setLabelColor(color);
    button->setControlSize(ControlSize::Small);
    return button;
}

// Both noun and verb forms turn on the count: 1 gives "1 needs review", 3 gives "3 need review".
inline QString reviewPillText(int count)
{
    return count == 1 ? QStringLiteral("1 needs review") : QString::number(count) + QStringLiteral(" need review");
}

} // namespace Orvane::TaskViewParts
