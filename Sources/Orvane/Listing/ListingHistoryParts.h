/*
 * Supplies small widget builders and text helpers for the listing history panels. Rows and columns
 * are plain widgets that own their layout, and vbox() and hbox() fetch that layout back so callers
 * can add children to it. Image rows are built from slots of fixed size, so rows of the same kind
 * line up under each other. The functions keep no state; colours come from the shared theme.
 */
#pragma once

#include "Kit/ArtworkImage.h"
#include "Kit/Fonts.h"
#include "Kit/HButton.h"
#include "Kit/Theme.h"
#include "Kit/ThemedLabel.h"
#include "Support/Format.h"

#include <QBoxLayout>
#include <QFrame>
#include <QList>
#include <QStringList>
#include <QWidget>

#include <optional>

// The pieces the listing history screen builds its panels from.
namespace Orvane::ListingHistoryParts {

// Being inline, this is one object shared by all source files that include the header.
inline const QStringList impactFields{"name", "subtitle", "keywords", "promotional_text", "description",
                                      "whats_new", "screenshots"};

inline ThemedLabel *label(const QString &text, qreal size, ColorPair color, QWidget *parent,
                          QFont::Weight weight = QFont::Normal)
{
    auto *shown = new ThemedLabel(text, Fonts::system(size, weight), color, parent);
    shown->setWordWrap(true);
    return shown;
}

// A plain holder laid out as a column or a row, without margins.
template <typename Layout>
inline QWidget *holder(QWidget *parent, int spacing)
{
    // Constructing the layout with the widget installs it there, and the widget then owns it.
    auto *widget = new QWidget(parent);
    auto *layout = new Layout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return widget;
}

inline QWidget *column(QWidget *parent, int spacing)
{
    return holder<QVBoxLayout>(parent, spacing);
}

inline QWidget *line(QWidget *parent, int spacing)
{
    return holder<QHBoxLayout>(parent, spacing);
}

// The cast is unchecked: the widget must come from column() or otherwise carry a QVBoxLayout. A
// widget from line() would make the result invalid to use.
inline QVBoxLayout *vbox(QWidget *widget)
{
    return static_cast<QVBoxLayout *>(widget->layout());
}

// The same rule as vbox(), for widgets made by line().
inline QHBoxLayout *hbox(QWidget *widget)
{
    return static_cast<QHBoxLayout *>(widget->layout());
}

inline QFrame *divider(QWidget *parent)
{
    auto *rule = new QFrame(parent);
    rule->setFrameShape(QFrame::HLine);
    rule->setFixedHeight(1);
    // The colour is written into the style sheet as text when the line is built.
    rule->setStyleSheet(QStringLiteral("background: %1; border: none;")
                            .arg(Theme::shared().color(Theme::border).name()));
    return rule;
}

inline HButton *smallButton(const QString &title, HButton::Kind kind, QWidget *parent)
{
    auto *button = new HButton(title, kind, parent);
    button->setControlSize(ControlSize::Small);
    return button;
}

// One image slot: the picture, or a dashed placeholder of the same size.
inline QWidget *imageSlot(const std::optional<QString> &url, bool icon, std::optional<int> position, QWidget *parent)
{
    auto *slot = column(parent, 2);
    // Icons get a square and screenshots an upright slot; the size depends on the kind and not on
    // the loaded picture.
    const QSize size = icon ? QSize(56, 56) : QSize(72, 140);
    QWidget *picture = nullptr;
    if (url) {
        picture = new ArtworkImage(*url, slot);
    } else {
        auto *frame = new QFrame(slot);
        frame->setStyleSheet(QStringLiteral("border: 1px dashed %1; border-radius: 6px;")
                                 .arg(Theme::shared().color(Theme::border).name()));
        picture = frame;
    }
    // Applied to picture and placeholder alike, so a missing image takes the same room and later
    // slots do not shift.
    picture->setFixedSize(size);
    vbox(slot)->addWidget(picture, 0, Qt::AlignHCenter);
    if (position)
        vbox(slot)->addWidget(label(QString::number(*position), 10, Theme::muted, slot), 0, Qt::AlignHCenter);
    return slot;
}

inline QWidget *imageRow(const QString &title, const QList<std::optional<QString>> &urls, bool icon, QWidget *parent)
{
    auto *row = line(parent, 8);
    auto *caption = label(title, 11, Theme::muted, row);
    caption->setFixedWidth(44);
    hbox(row)->addWidget(caption, 0, Qt::AlignTop);
    // Screenshots are numbered from 1, so index 0 shows "1"; icons get no number. Missing entries
    // still use up a number.
    for (qsizetype i = 0; i < urls.size(); ++i)
        hbox(row)->addWidget(imageSlot(urls[i], icon, icon ? std::nullopt : std::optional(int(i + 1)), row), 0,
                             Qt::AlignTop);
    hbox(row)->addStretch();
    return row;
}

// Both an absent timestamp and one that Format::date() gives no date for end up as the missing
// mark.
inline QString shownDate(const std::optional<QString> &ts)
{
    const std::optional<QDateTime> date = Format::date(ts);
    return date ? Format::abbreviatedDate(*date) : Format::missing();
}

// Only an absent text is replaced; a text that is present but empty stays empty.
inline QString orDash(const std::optional<QString> &text)
{
    return text.value_or(Format::missing());
}

} // namespace Orvane::ListingHistoryParts
