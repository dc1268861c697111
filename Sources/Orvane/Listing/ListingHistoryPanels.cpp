/*
 * Builds two panels of the listing history screen: one holds a version as selectable text for
 * restoring by hand, the other shows the fields that differ between two versions. Both read the
 * store's current value while they are being built and keep no copy, so a change in the store is
 * seen only by building the panel again. Clicks lead back to the view or the store. The compare
 * panel passes changed fields one at a time to a builder that picks a layout from the field's
 * kind: chips, image rows or two columns of marked text.
 */
#include "Kit/ArtworkImage.h"
#include "Kit/Fonts.h"
#include "Kit/HButton.h"
#include "Kit/HDropdown.h"
#include "Kit/InlineEmpty.h"
#include "Kit/LoadingLine.h"
#include "Kit/Panel.h"
#include "Kit/Skeleton.h"
#include "Kit/TextLabel.h"
#include "Kit/Theme.h"
#include "Kit/ThemedLabel.h"
#include "Listing/ListingHistoryParts.h"
#include "Listing/ListingHistoryStore.h"
#include "Listing/ListingHistoryView.h"
#include "Rules/TextDiff.h"
#include "State/AppState.h"
#include "Support/Completion.h"
#include "Support/Format.h"
#include "Support/Storefronts.h"

#include <QBoxLayout>
#include <QClipboard>
#include <QDateEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFrame>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>

#include <algorithm>

// The version prepared for copying by hand and the comparison of two versions.
namespace Orvane {

using namespace ListingHistoryAPI;
using namespace ListingHistoryParts;

// The store must hold an exported version when this is called, because the optional is
// dereferenced without a test. The body starts without a parent and is handed to the Panel at the
// end.
QWidget *ListingHistoryView::exportPanel()
{
    // This is a reference into the store, good only while the panel is being built: closeExport()
    // empties the value behind it. The click handlers below therefore capture nothing from it.
    const ManualRestore &version = *m_store->exported();
    auto *body = column(nullptr, Theme::metrics().spacing.ml);
    vbox(body)->addWidget(
        textLabel(version.reason, TextRole::footnote, Theme::secondary, body, QFont::Normal, TextFlow::Wrap));
    auto *text = new QPlainTextEdit(version.text, body);
    text->setReadOnly(true);
    text->setFont(Fonts::monospace(Theme::metrics().font.footnote));
    text->setMinimumHeight(140);
    text->setFrameShape(QFrame::NoFrame);
    text->setStyleSheet(QStringLiteral("QPlainTextEdit { background: %1; color: %2; border-radius: 8px; padding: 10px; }")
                            .arg(Theme::shared().color(Theme::surfaceSecondary).name(),
                                 Theme::shared().color(Theme::foreground).name()));
    vbox(body)->addWidget(text);
    // Each skipped note gets its own line under the text; an empty list adds nothing.
    for (const QString &note : version.skipped)
        vbox(body)->addWidget(textLabel(note, TextRole::caption, Theme::muted, body, QFont::Normal, TextFlow::Wrap));
    auto *buttons = line(body, Theme::metrics().spacing.m);
    auto *copy = new HButton(QStringLiteral("Copy"), HButton::Kind::Secondary, buttons);
    connect(copy, &QAbstractButton::clicked, this, &ListingHistoryView::copyExported);
    auto *json = new HButton(QStringLiteral("Export JSON…"), HButton::Kind::Secondary, buttons);
    connect(json, &QAbstractButton::clicked, this, &ListingHistoryView::exportExported);
    hbox(buttons)->addWidget(copy);
    hbox(buttons)->addWidget(json);
    hbox(buttons)->addStretch();
    vbox(body)->addWidget(buttons);
    auto *close = smallButton(QStringLiteral("Close"), HButton::Kind::Ghost, nullptr);
    // The handler keeps its own copy of the store pointer and tests it at click time, so it needs
    // neither the view nor the exported version.
    connect(close, &QAbstractButton::clicked, this, [store = m_store] {
        if (store)
            store->closeExport();
    });
    return new Panel(QStringLiteral("Restore without App Store Connect"), close, false, body);
}

// Shows one of three states: an error hint, a loading line, or the comparison itself. The store
// clears its comparison whenever the selection changes, so an absent one means loading unless an
// error is set.
QWidget *ListingHistoryView::comparePanel()
{
    const std::optional<VersionDiff> &diff = m_store->diff();
    QWidget *trailing = nullptr;
    auto *body = column(nullptr, Theme::metrics().spacing.m);
    if (!diff) {
        vbox(body)->addWidget(
            textLabel(m_store->error() ? QStringLiteral("Comparison unavailable. Try selecting the versions again.")
                                       : QStringLiteral("Loading comparison…"),
                      TextRole::footnote, Theme::secondary, body, QFont::Normal, TextFlow::Wrap));
    } else {
        auto *titles = textLabel(title(diff->from) + QStringLiteral(" → ") + title(diff->to), TextRole::caption,
                                 Theme::muted, nullptr, QFont::Normal, TextFlow::Wrap);
        // The label is created wrapping like the others, then set back to a single line because it
        // sits in the panel's header beside the title. It has no parent yet; the Panel receives it
        // as the trailing widget.
        titles->setWordWrap(false);
        trailing = titles;
        if (diff->differentLocales)
            vbox(body)->addWidget(textLabel(QStringLiteral("These versions are from different locales."),
                                            TextRole::footnote, Theme::warning, body, QFont::Normal, TextFlow::Wrap));
        // Tracks whether a changed field was drawn. The list may hold unchanged fields too, so
        // testing it for emptiness would not tell whether the versions match.
        bool any = false;
        for (const FieldDiff &field : diff->fields) {
            if (!field.changed)
                continue;
            any = true;
            vbox(body)->addWidget(fieldDiff(field));
            vbox(body)->addWidget(divider(body));
        }
        if (!any)
            vbox(body)->addWidget(textLabel(QStringLiteral("No differences in recorded fields."), TextRole::footnote,
                                            Theme::secondary, body, QFont::Normal, TextFlow::Wrap));
    }
    return new Panel(QStringLiteral("Compare"), trailing, false, body);
}

// Turns one changed field into a box with its label on top. The kinds "keywords", "screenshots"
// and "image" have their own layouts; any other kind falls through to the word comparison, so a
// new kind of field is shown as text until it gets a branch here.
QWidget *ListingHistoryView::fieldDiff(const FieldDiff &field)
{
    auto *box = column(nullptr, Theme::metrics().spacing.m);
    box->setContentsMargins(0, Theme::metrics().spacing.xs, 0, Theme::metrics().spacing.xs);
    vbox(box)->addWidget(
        textLabel(field.label, TextRole::footnote, Theme::foreground, box, QFont::DemiBold, TextFlow::Wrap));
    if (field.kind == QLatin1String("keywords")) {
        // Makes one row of terms. The row is a child of the box from the start but is not in its
        // layout, so the caller still has to add the returned widget.
        const auto chips = [box](const QString &title, const QStringList &terms, ColorPair color, const QString &sign) {
            auto *row = line(box, Theme::metrics().spacing.s);
            auto *caption = textLabel(title, TextRole::caption, Theme::muted, row, QFont::Normal, TextFlow::Wrap);
            caption->setFixedWidth(56);
            hbox(row)->addWidget(caption);
            // An empty side says "none" rather than leaving a bare caption, so a change that only
            // adds keywords still shows both rows.
            if (terms.isEmpty())
                hbox(row)->addWidget(textLabel(QStringLiteral("none"), TextRole::caption, Theme::muted, row,
                                               QFont::Normal, TextFlow::Wrap));
            for (const QString &term : terms) {
                auto *chip = textLabel(sign + QLatin1Char(' ') + term, TextRole::footnote, color, row, QFont::Medium,
                                       TextFlow::Wrap);
                // A term of several words stays on one line, which keeps the chip's rounded
                // background in one piece.
                chip->setWordWrap(false);
                // The background is the text colour at 12 percent opacity. It has to be written
                // with HexArgb, since the default name() leaves the alpha out and would give a
                // solid fill hiding the text of the same colour.
                QColor fill = Theme::shared().color(color);
                fill.setAlphaF(0.12);
                chip->setStyleSheet(QStringLiteral("background: %1; border-radius: 9px; padding: 2px 7px;")
                                        .arg(fill.name(QColor::HexArgb)));
                hbox(row)->addWidget(chip);
            }
            hbox(row)->addStretch();
            return row;
        };
        vbox(box)->addWidget(chips(QStringLiteral("Added"), field.added, Theme::success, QStringLiteral("+")));
        vbox(box)->addWidget(chips(QStringLiteral("Removed"), field.removed, Theme::danger, QStringLiteral("−")));
        if (!field.kept.isEmpty())
            vbox(box)->addWidget(textLabel(QStringLiteral("Kept: ") + field.kept.join(QStringLiteral(", ")),
                                           TextRole::caption, Theme::muted, box, QFont::Normal, TextFlow::Wrap));
    } else if (field.kind == QLatin1String("screenshots")) {
        QList<std::optional<QString>> before;
        QList<std::optional<QString>> after;
        // Splits the pairs into two lists of equal length, so slot n of one row is compared with
        // slot n of the other. The pairs (a, b) and (none, c) give a, none before and b, c after;
        // the missing side becomes a dashed placeholder that keeps the numbering aligned.
        for (const auto &[was, now] : field.rows) {
            before.append(was);
            after.append(now);
        }
        auto *rows = column(nullptr, Theme::metrics().spacing.s);
        vbox(rows)->addWidget(imageRow(QStringLiteral("Before"), before, false, rows));
        vbox(rows)->addWidget(imageRow(QStringLiteral("After"), after, false, rows));
        auto *scroll = new QScrollArea(box);
        scroll->setFrameShape(QFrame::NoFrame);
        // The scroll area takes ownership of the rows here, which is why they were created without
        // a parent.
        scroll->setWidget(rows);
        // The height comes from the filled rows, so it must be read after both have been added.
        // With the vertical bar switched off, the area has to be tall enough for both rows; long
        // rows scroll sideways.
        scroll->setFixedHeight(rows->sizeHint().height() + 8);
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        vbox(box)->addWidget(scroll);
        // The last placeholder becomes empty when the order did not change, so the line then ends
        // after the replaced count.
        vbox(box)->addWidget(textLabel(QStringLiteral("%1 added · %2 removed · %3 replaced%4")
                                           .arg(field.addedCount)
                                           .arg(field.removedCount)
                                           .arg(field.replaced)
                                           .arg(field.reordered ? QStringLiteral(" · reordered") : QString()),
                                       TextRole::caption, Theme::secondary, box, QFont::Normal, TextFlow::Wrap));
    } else if (field.kind == QLatin1String("image")) {
        // A single image per side, drawn as an icon: the smaller square slot without a position
        // number.
        auto *row = line(box, Theme::metrics().spacing.xxl);
        hbox(row)->addWidget(imageRow(QStringLiteral("Before"), {field.before}, true, row));
        hbox(row)->addWidget(imageRow(QStringLiteral("After"), {field.after}, true, row));
        hbox(row)->addStretch();
        vbox(box)->addWidget(row);
    } else {
        // A missing text is compared as an empty one. A field that was absent before and now reads
        // "New look" thus has nothing on the left and its whole text as the right side.
        const TextDiff::Sides sides = TextDiff::words(field.before.value_or(QString()), field.after.value_or(QString()));
        auto *row = line(box, Theme::metrics().spacing.xxl);
        const auto side = [row](const QString &title, const std::vector<TextDiff::Run> &runs, ColorPair color) {
            auto *half = column(row, Theme::metrics().spacing.xs);
            vbox(half)->addWidget(
                textLabel(title, TextRole::caption, Theme::muted, half, QFont::Normal, TextFlow::Wrap));
            // The mask drops the alpha byte from the colour value and leaves the 24 bits of red,
            // green and blue: 0xFF102030 becomes 0x102030.
            auto *text = new QLabel(TextDiff::html(runs, Theme::shared().color(color).rgb() & 0xFFFFFF), half);
            // The format is set outright so that QLabel does not have to guess from the content
            // whether it was given markup.
            text->setTextFormat(Qt::RichText);
            text->setWordWrap(true);
            text->setTextInteractionFlags(Qt::TextSelectableByMouse);
            text->setFont(textFont(TextRole::body));
            vbox(half)->addWidget(text);
            return half;
        };
        // Equal stretch gives both halves the same width, and top alignment keeps their captions
        // level when one text is longer.
        hbox(row)->addWidget(side(QStringLiteral("Before"), sides.before, Theme::danger), 1, Qt::AlignTop);
        hbox(row)->addWidget(side(QStringLiteral("After"), sides.after, Theme::success), 1, Qt::AlignTop);
        vbox(box)->addWidget(row);
    }
    return box;
}

} // namespace Orvane
