#include "Listing/ListingHistoryView.h"

#include "Kit/ArtworkImage.h"
#include "Kit/Fonts.h"
#include "Kit/HButton.h"
#include "Kit/HDropdown.h"
#include "Kit/InlineEmpty.h"
#include "Kit/LoadingLine.h"
#include "Kit/Panel.h"
#include "Kit/Skeleton.h"
#include "Kit/Theme.h"
#include "Kit/ThemedLabel.h"
#include "Listing/ListingHistoryParts.h"
#include "Listing/ListingHistoryStore.h"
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

QWidget *ListingHistoryView::exportPanel()
{
    const ManualRestore &version = *m_store->exported();
    auto *body = column(nullptr, 10);
    vbox(body)->addWidget(label(version.reason, 12, Theme::secondary, body));
    auto *text = new QPlainTextEdit(version.text, body);
    text->setReadOnly(true);
    text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    text->setMinimumHeight(140);
    text->setFrameShape(QFrame::NoFrame);
    text->setStyleSheet(QStringLiteral("QPlainTextEdit { background: %1; color: %2; border-radius: 8px; padding: 10px; }")
                            .arg(Theme::shared().color(Theme::surfaceSecondary).name(),
                                 Theme::shared().color(Theme::foreground).name()));
    vbox(body)->addWidget(text);
    for (const QString &note : version.skipped)
        vbox(body)->addWidget(label(note, 11, Theme::muted, body));
    auto *buttons = line(body, 8);
    auto *copy = new HButton(QStringLiteral("Copy"), HButton::Kind::Secondary, buttons);
    connect(copy, &QAbstractButton::clicked, this, &ListingHistoryView::copyExported);
    auto *json = new HButton(QStringLiteral("Export JSON…"), HButton::Kind::Secondary, buttons);
    connect(json, &QAbstractButton::clicked, this, &ListingHistoryView::exportExported);
    hbox(buttons)->addWidget(copy);
    hbox(buttons)->addWidget(json);
    hbox(buttons)->addStretch();
    vbox(body)->addWidget(buttons);
    auto *close = smallButton(QStringLiteral("Close"), HButton::Kind::Ghost, nullptr);
    connect(close, &QAbstractButton::clicked, this, [store = m_store] {
        if (store)
            store->closeExport();
    });
    return new Panel(QStringLiteral("Restore without App Store Connect"), close, false, body);
}

QWidget *ListingHistoryView::comparePanel()
{
    const std::optional<VersionDiff> &diff = m_store->diff();
    QWidget *trailing = nullptr;
    auto *body = column(nullptr, 8);
    if (!diff) {
        vbox(body)->addWidget(label(m_store->error() ? QStringLiteral("Comparison unavailable. Try selecting the versions again.")
                                                     : QStringLiteral("Loading comparison…"),
                                    12, Theme::secondary, body));
    } else {
        auto *titles = label(title(diff->from) + QStringLiteral(" → ") + title(diff->to), 11, Theme::muted, nullptr);
        titles->setWordWrap(false);
        trailing = titles;
        if (diff->differentLocales)
            vbox(body)->addWidget(label(QStringLiteral("These versions are from different locales."), 12, Theme::warning, body));
        bool any = false;
        for (const FieldDiff &field : diff->fields) {
            if (!field.changed)
                continue;
            any = true;
            vbox(body)->addWidget(fieldDiff(field));
            vbox(body)->addWidget(divider(body));
        }
        if (!any)
            vbox(body)->addWidget(label(QStringLiteral("No differences in recorded fields."), 12, Theme::secondary, body));
    }
    return new Panel(QStringLiteral("Compare"), trailing, false, body);
}

QWidget *ListingHistoryView::fieldDiff(const FieldDiff &field)
{
    auto *box = column(nullptr, 8);
    box->setContentsMargins(0, 4, 0, 4);
    vbox(box)->addWidget(label(field.label, 12, Theme::foreground, box, QFont::DemiBold));
    if (field.kind == QLatin1String("keywords")) {
        const auto chips = [box](const QString &title, const QStringList &terms, ColorPair color, const QString &sign) {
            auto *row = line(box, 6);
            auto *caption = label(title, 11, Theme::muted, row);
            caption->setFixedWidth(56);
            hbox(row)->addWidget(caption);
            if (terms.isEmpty())
                hbox(row)->addWidget(label(QStringLiteral("none"), 11, Theme::muted, row));
            for (const QString &term : terms) {
                auto *chip = label(sign + QLatin1Char(' ') + term, 12, color, row, QFont::Medium);
                chip->setWordWrap(false);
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
            vbox(box)->addWidget(label(QStringLiteral("Kept: ") + field.kept.join(QStringLiteral(", ")), 11, Theme::muted, box));
    } else if (field.kind == QLatin1String("screenshots")) {
        QList<std::optional<QString>> before;
        QList<std::optional<QString>> after;
        for (const auto &[was, now] : field.rows) {
            before.append(was);
            after.append(now);
        }
        auto *rows = column(nullptr, 6);
        vbox(rows)->addWidget(imageRow(QStringLiteral("Before"), before, false, rows));
        vbox(rows)->addWidget(imageRow(QStringLiteral("After"), after, false, rows));
        auto *scroll = new QScrollArea(box);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidget(rows);
        scroll->setFixedHeight(rows->sizeHint().height() + 8);
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        vbox(box)->addWidget(scroll);
        vbox(box)->addWidget(label(QStringLiteral("%1 added · %2 removed · %3 replaced%4")
                                       .arg(field.addedCount)
                                       .arg(field.removedCount)
                                       .arg(field.replaced)
                                       .arg(field.reordered ? QStringLiteral(" · reordered") : QString()),
                                   11, Theme::secondary, box));
    } else if (field.kind == QLatin1String("image")) {
        auto *row = line(box, 20);
        hbox(row)->addWidget(imageRow(QStringLiteral("Before"), {field.before}, true, row));
        hbox(row)->addWidget(imageRow(QStringLiteral("After"), {field.after}, true, row));
        hbox(row)->addStretch();
        vbox(box)->addWidget(row);
    } else {
        const TextDiff::Sides sides = TextDiff::words(field.before.value_or(QString()), field.after.value_or(QString()));
        auto *row = line(box, 20);
        const auto side = [row](const QString &title, const std::vector<TextDiff::Run> &runs, ColorPair color) {
            auto *half = column(row, 4);
            vbox(half)->addWidget(label(title, 11, Theme::muted, half));
            auto *text = new QLabel(TextDiff::html(runs, Theme::shared().color(color).rgb() & 0xFFFFFF), half);
            text->setTextFormat(Qt::RichText);
            text->setWordWrap(true);
            text->setTextInteractionFlags(Qt::TextSelectableByMouse);
            text->setFont(Fonts::system(13));
            vbox(half)->addWidget(text);
            return half;
        };
        hbox(row)->addWidget(side(QStringLiteral("Before"), sides.before, Theme::danger), 1, Qt::AlignTop);
        hbox(row)->addWidget(side(QStringLiteral("After"), sides.after, Theme::success), 1, Qt::AlignTop);
        vbox(box)->addWidget(row);
    }
    return box;
}

} // namespace Orvane
