#pragma once

#include "Kit/Fonts.h"
#include "Kit/Theme.h"
#include "Kit/ThemedLabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QStringList>
#include <QVBoxLayout>
#include <QWidget>

namespace Orvane::ViewParts {

// A plain holder whose layout is a row or a column without margins.
inline QWidget *box(QWidget *parent, bool horizontal, int spacing)
{
    auto *widget = new QWidget(parent);
    QBoxLayout *layout = horizontal ? static_cast<QBoxLayout *>(new QHBoxLayout(widget))
                                    : static_cast<QBoxLayout *>(new QVBoxLayout(widget));
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return widget;
}

inline QBoxLayout *boxLayout(QWidget *widget)
{
    return static_cast<QBoxLayout *>(widget->layout());
}

// Removes and deletes every item of a layout the view rebuilds.
inline void clear(QLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget())
            delete widget;
        else if (QLayout *inner = item->layout())
            clear(inner);
        delete item;
    }
}

// Removes every item of a layout; its widgets hide at once and go later, so a button of it that
// was pressed finishes its click first.
inline void clearLater(QLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        } else if (QLayout *inner = item->layout()) {
            clearLater(inner);
        }
        delete item;
    }
}

// Shows `texts` one a line as the labels of `layout`: a kept label takes its line's text, a
// missing one is made by `make(text)` (its parent the layout's widget), and labels past the list
// hide, so a list that changes keeps its widgets.
template <typename Make>
void showLines(QLayout *layout, const QStringList &texts, Make make)
{
    qsizetype index = 0;
    for (; index < texts.size(); ++index) {
        QLayoutItem *item = layout->itemAt(int(index));
        auto *label = item ? qobject_cast<QLabel *>(item->widget()) : nullptr;
        if (!label) {
            label = make(texts[index]);
            layout->addWidget(label);
        } else {
            label->setText(texts[index]);
        }
        label->show();
    }
    for (; index < layout->count(); ++index)
        if (QWidget *widget = layout->itemAt(int(index))->widget())
            widget->hide();
}

} // namespace Orvane::ViewParts
