/*
 * Draws the saved versions of the active language as rows that open in place, and reuses the
 * widgets from one draw to the next. renderHistory builds keys from the store and the view's own
 * state, compares them with those of the last draw and remakes the parts whose key differs. A
 * missing row comes from row, which calls details when the version is open. Presses go to the
 * view's handlers or straight to the store, and their effect appears at the next renderHistory.
 * Whatever a widget displays therefore has to be part of the key that guards it, or it goes stale.
 */
#include "Listing/ListingHistoryView.h"

#include "AppWidgets/ViewParts.h"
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
#include "Kit/TextLabel.h"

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
#include <set>

// The version timeline: its actions, the language filter, the rows and their details.
namespace Orvane {

using namespace ListingHistoryAPI;
using namespace ListingHistoryParts;

// rebuild calls this after every change of the store, the theme or the view's own state, so it
// often finds nothing to do. The order matters: drop the panel on a new look, make one if there is
// none, then compare the actions, the top lines and the rows. A row that is kept also keeps what
// lives just in its widgets, such as an unfolded saved listing.
void ListingHistoryView::renderHistory()
{
    // The panel, its actions and its rows are kept: the actions and the lines above the rows are
    // made again when what they show changed, each row when its version or its state did.
    // The panel's frame and the rows' rules take their colours when made: a new theme makes them again.
    const QString look = Theme::shared().color(Theme::border).name() + Theme::shared().color(Theme::accentSubtle).name();
    // The rows sit inside the panel and are deleted with it, so they must be forgotten here, or
    // the loop below would put deleted widgets back into a layout. The pointers to the columns of
    // the old panel are replaced when the new one is made.
    if (m_history && look != m_historyLook) {
        m_history->hide();
        m_history->deleteLater();
        m_history = nullptr;
        m_keptRows.clear();
        m_historyActionsKey.clear();
        m_historyTopKey.clear();
    }
    m_historyLook = look;
    if (!m_history) {
        m_historyActions = line(nullptr, Theme::metrics().spacing.m);
        auto *body = column(nullptr, 0);
        m_historyTop = column(body, 0);
        vbox(body)->addWidget(m_historyTop);
        m_historyRows = column(body, 0);
        vbox(body)->addWidget(m_historyRows);
        m_history = new Panel(QStringLiteral("Listing history"), m_historyActions, false, body);
        vbox(m_before)->addWidget(m_history);
    }
    const QList<Version> shown = visibleVersions();
    // The number of versions enters as a yes or no: going from one to two adds the compare button,
    // going from two to three leaves the actions alone.
    const QStringList actionsKey{look, QString::number(inCompareMode()), QString::number(shown.size() >= 2),
                                 QString::number(m_store->busy()), QString::number(m_store->canImport())};
    if (actionsKey != m_historyActionsKey) {
        m_historyActionsKey = actionsKey;
        ViewParts::clearLater(m_historyActions->layout());
        QWidget *actions = m_historyActions;
        if (inCompareMode()) {
            auto *cancel = smallButton(QStringLiteral("Cancel comparison"), HButton::Kind::Secondary, actions);
            connect(cancel, &QAbstractButton::clicked, this, &ListingHistoryView::cancelComparing);
            hbox(actions)->addWidget(cancel);
        } else if (visibleVersions().size() >= 2) {
            auto *compare = smallButton(QStringLiteral("Compare versions"), HButton::Kind::Secondary, actions);
            connect(compare, &QAbstractButton::clicked, this, &ListingHistoryView::startComparing);
            hbox(actions)->addWidget(compare);
        }
        // The menu is a child of this button, so replacing the actions frees both together.
        auto *more = new HButton(Icon::Ellipsis, HButton::Kind::Icon, actions);
        more->setAccessibleName(QStringLiteral("History actions"));
        more->setToolTip(QStringLiteral("History actions"));
        auto *menu = new QMenu(more);
        QAction *sync = menu->addAction(QStringLiteral("Sync now"));
        sync->setEnabled(!m_store->busy());
        // The store and its state are checked again at the press. A store made from given content
        // has no state, and then there is nothing to sync.
        connect(sync, &QAction::triggered, this, [store = m_store] {
            if (store && store->state())
                store->state()->sync().syncNow();
        });
        // A store that can't import gets no entry at all, while one that is busy keeps a greyed
        // one. Both answers are in the actions key, so the entry wakes up once the work has ended.
        if (m_store->canImport()) {
            QAction *import = menu->addAction(QStringLiteral("Import from App Store Connect"));
            import->setEnabled(!m_store->busy());
            connect(import, &QAction::triggered, this, [store = m_store] {
                if (store)
                    store->importNow();
            });
        }
        menu->addSeparator();
        connect(menu->addAction(QStringLiteral("Compare performance by date…")), &QAction::triggered, this,
                &ListingHistoryView::compareByDate);
        // The point at the button's full height, mapped to the screen, puts the menu right under
        // its lower left corner. popup returns at once, so no nested event loop runs inside the
        // press.
        connect(more, &QAbstractButton::clicked, more, [more, menu] { menu->popup(more->mapToGlobal(QPoint(0, more->height()))); });
        hbox(actions)->addWidget(more);
    }
    const QStringList all = locales();
    // Emptiness is asked of all versions, not of those shown in this language, and the number
    // chosen is here because the hint prints it. A new line above the rows needs its values in
    // this key too.
    const QStringList topKey{look, all.join(u','), activeLocale(), QString::number(m_store->versions().isEmpty()),
                             QString::number(m_store->loading()), QString::number(inCompareMode()),
                             QString::number(m_store->selected().size()), QString::number(m_store->canImport())};
    if (topKey != m_historyTopKey) {
        m_historyTopKey = topKey;
        ViewParts::clearLater(m_historyTop->layout());
        QWidget *top = m_historyTop;
        // Two or more languages give a picker, one gives a plain caption and none gives no line.
        // The code is both the label and the value that pickLocale gets back.
        if (all.size() >= 2) {
            QList<HOption> options;
            for (const QString &code : all)
                options.append(HOption{code, code});
            auto *picker = new HDropdown(QStringLiteral("Language"), options, QString(), 240, std::nullopt, false, top);
            // Set before the signal is connected, so filling the picker can't call pickLocale and
            // start another rebuild from within this one.
            picker->setSelection(activeLocale());
            connect(picker, &HDropdown::activated, this, [this](const QVariant &value) { pickLocale(value.toString()); });
            vbox(top)->addWidget(picker, 0, Qt::AlignLeft);
        } else if (all.size() == 1) {
            vbox(top)->addWidget(textLabel(all.first(), TextRole::caption, Theme::secondary, top, QFont::Normal,
                                           TextFlow::Wrap));
        }
        if (m_store->versions().isEmpty()) {
            // The placeholder appears just while there is nothing to show: a reload of a filled
            // list leaves its rows in place.
            if (m_store->loading()) {
                vbox(top)->addWidget(new SkeletonRows({4, true, 2, QStringLiteral("Loading listing history"),
                                                        {180, 140, 210, 160, 120, 190}},
                                                       top));
            } else {
                // Without App Store Connect a sync reads no listing to save and there is nothing
                // to import: the first version comes once it is connected.
                const QString how = m_store->canImport()
                                        ? QStringLiteral("Sync or import your listing to save the first version.")
                                        : QStringLiteral("Versions come from App Store Connect. Connect it in "
                                                         "Integrations, then sync or import your listing to save "
                                                         "the first version.");
                vbox(top)->addWidget(new InlineEmpty(Icon::ClockArrowCirclepath, QStringLiteral("No versions yet"), how,
                                                      Theme::accent, top));
            }
        }
        if (inCompareMode()) {
            // Reads 0/2 when comparison starts and 1/2 after one choice; at two the hint gives way
            // to the order in which they are compared.
            const qsizetype count = m_store->selected().size();
            vbox(top)->addWidget(textLabel(count == 2 ? QStringLiteral("Comparing two versions, oldest first.")
                                                   : QStringLiteral("Select two versions to compare (%1/2).").arg(count), TextRole::footnote, Theme::secondary, top, QFont::Normal, TextFlow::Wrap));
        }
    }

    // The rows in order, each the kept one while nothing it shows changed.
    while (QLayoutItem *item = vbox(m_historyRows)->takeAt(0))
        delete item;
    // Deleting a layout item leaves its widget alive as a child of the rows column, so the kept
    // rows outlive the emptying above and are added again in the current order. The ids gathered
    // here tell the last loop which rows no longer belong.
    std::set<std::int64_t> present;
    for (const Version &version : shown) {
        present.insert(version.id);
        const bool selected = m_store->selected().contains(version.id);
        // row works this out in the same way, and the two must agree, or the stored state would
        // describe a different widget from the one made.
        const bool expanded = m_expanded == version.id && m_store->selected().isEmpty() && !m_comparing;
        // What the row was drawn from, compared as a whole. The fifth member says whether it can
        // be pressed: with two versions chosen, the others can't. The strings are filled for the
        // open row alone, since its details show them, so the start of a restore remakes that row
        // and leaves the closed ones. -1 means no restore is running.
        KeptRow wanted{version, inCompareMode(), selected, expanded,
                       !(m_store->selected().size() == 2 && !selected),
                       expanded ? QStringList{QString::number(m_store->impactLoading()),
                                              QString::number(m_store->restoring().value_or(-1)),
                                              QString::number(m_store->canImport())}
                                : QStringList(),
                       look};
        auto found = m_keptRows.find(version.id);
        // Hidden now but deleted later, because the press that led here may come from this very
        // row: its button calls tapRow, which rebuilds and arrives here while the button is still
        // sending its signal. Deleting it at once would destroy the sender under its own call.
        if (found != m_keptRows.end() && !(found->second.state == wanted)) {
            found->second.row->hide();
            found->second.row->deleteLater();
            found->second.divider->hide();
            found->second.divider->deleteLater();
            m_keptRows.erase(found);
            // The erased iterator can't be used again; pointing it at the end sends a changed row
            // down the same path as a new one.
            found = m_keptRows.end();
        }
        if (found == m_keptRows.end())
            found = m_keptRows.emplace(version.id, KeptRowWidgets{wanted, row(version), divider(m_historyRows)}).first;
        // A new row was made without a parent, and adding it hands it to the rows column. A kept
        // one just takes its place in the order.
        vbox(m_historyRows)->addWidget(found->second.row);
        vbox(m_historyRows)->addWidget(found->second.divider);
        found->second.row->show();
        found->second.divider->show();
    }
    // Removes the rows of versions that left the list or belong to another language. erase returns
    // the next entry, so the loop steps on by itself only past rows that stay.
    for (auto kept = m_keptRows.begin(); kept != m_keptRows.end();) {
        if (present.contains(kept->first)) {
            ++kept;
            continue;
        }
        // Out of the layout but still a child of the column, the row would go on being painted
        // until its deletion runs, so it is hidden first.
        kept->second.row->hide();
        kept->second.row->deleteLater();
        kept->second.divider->hide();
        kept->second.divider->deleteLater();
        kept = m_keptRows.erase(kept);
    }
}

// Makes one row from the state as it is now: a button as the whole header, with the details under
// it when open. Nothing updates the row afterwards, so whatever is read here must also be in the
// state renderHistory compares.
QWidget *ListingHistoryView::row(const Version &version)
{
    const std::int64_t id = version.id;
    const bool compare = inCompareMode();
    const bool selected = m_store->selected().contains(id);
    const bool expanded = m_expanded == id && m_store->selected().isEmpty() && !m_comparing;
    auto *holder = column(nullptr, Theme::metrics().spacing.m);
    holder->setContentsMargins(Theme::metrics().spacing.l, Theme::metrics().spacing.l, Theme::metrics().spacing.l,
                               Theme::metrics().spacing.l);
    if (selected) {
        holder->setAttribute(Qt::WA_StyledBackground);
        QColor tint = Theme::shared().color(Theme::accentSubtle);
        tint.setAlphaF(0.6);
        // Only the row itself: the texts inside would lay the tint over it a second time.
        holder->setObjectName(QStringLiteral("selectedVersion"));
        // The name with alpha is needed to keep the tint see-through: 0.6 of 255 is 153, so the
        // colour is written as #99 followed by its six digits. The plain name would drop the alpha
        // and paint a solid background.
        holder->setStyleSheet(QStringLiteral("#selectedVersion { background: %1; border-radius: 6px; }")
                                  .arg(tint.name(QColor::HexArgb)));
    }
    auto *button = new QPushButton(holder);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; text-align: left; }"));
    auto *face = new QHBoxLayout(button);
    face->setContentsMargins(0, 0, 0, 0);
    face->setSpacing(Theme::metrics().spacing.l);
    if (compare) {
        auto *mark = new HButton(selected ? Icon::CheckmarkCircleFill : Icon::Circle, HButton::Kind::Icon, button);
        // The mark is a button itself and would take the press. Letting mouse events through
        // passes them to the row's button beneath; the texts and the chevron do the same.
        mark->setAttribute(Qt::WA_TransparentForMouseEvents);
        mark->setLabelColor(selected ? Theme::accent : Theme::muted);
        face->addWidget(mark);
    }
    auto *texts = column(button, Theme::metrics().spacing.xs);
    texts->setAttribute(Qt::WA_TransparentForMouseEvents);
    vbox(texts)->addWidget(textLabel(title(version), TextRole::body, Theme::foreground, texts, QFont::DemiBold,
                                     TextFlow::Wrap));
    vbox(texts)->addWidget(textLabel(summary(version), TextRole::footnote, Theme::secondary, texts, QFont::Normal,
                                     TextFlow::Wrap));
    face->addWidget(texts, 1);
    if (!compare) {
        auto *chevron = new HButton(expanded ? Icon::ChevronUp : Icon::ChevronDown, HButton::Kind::Icon, button);
        chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
        chevron->setControlSize(ControlSize::Small);
        face->addWidget(chevron);
    }
    // A push button takes its size from its own text and icon, not from a layout placed in it.
    // This one has neither, so without a minimum the title and summary could be cut off.
    button->setMinimumHeight(texts->sizeHint().height());
    // A third choice would drop the oldest of the two, so the rows not chosen are disabled at that
    // point. The two chosen stay enabled, as pressing one is the way to take it back.
    button->setEnabled(!(m_store->selected().size() == 2 && !selected));
    const QString verb = compare ? (selected ? QStringLiteral("Deselect") : QStringLiteral("Select"))
                                 : (expanded ? QStringLiteral("Collapse") : QStringLiteral("Expand"));
    // The button has no text of its own for a screen reader, so the name tells what a press will
    // do, as in "Expand version Before holiday update", and the description tells the present
    // state.
    button->setAccessibleName(verb + QStringLiteral(" version ") + title(version));
    button->setAccessibleDescription(selected ? QStringLiteral("Selected")
                                              : (expanded ? QStringLiteral("Expanded") : QString()));
    button->setObjectName(QStringLiteral("version-%1").arg(id));
    // Takes the id by value: the version refers to a list that ends with this draw, long before
    // the press.
    connect(button, &QPushButton::clicked, this, [this, id] { tapRow(id); });
    vbox(holder)->addWidget(button);
    // Placed under the button rather than in it, so a press among the details doesn't close the
    // row.
    if (expanded)
        vbox(holder)->addWidget(details(version));
    return holder;
}

// Called by row for the expanded version, so closed rows don't pay for it. Results, the impact
// button and the saved fields are left out when there is nothing to show. The saved fields are
// built here as well, hidden until they are unfolded.
QWidget *ListingHistoryView::details(const Version &version)
{
    auto *box = column(nullptr, Theme::metrics().spacing.l);
    auto *caption = textLabel(shownDate(version.ts) + QStringLiteral(" · ") + version.label, TextRole::caption,
                              Theme::muted, box, QFont::Normal, TextFlow::Wrap);
    // The caption shows a worded date, the tooltip the timestamp as the version holds it.
    caption->setToolTip(version.ts.value_or(QString()));
    vbox(box)->addWidget(caption);
    if (!version.windows.isEmpty()) {
        QStringList windows;
        for (const ResultWindow &window : version.windows)
            windows.append(windowText(window));
        auto *results = textLabel(QStringLiteral("Happened after · ") + windows.join(QStringLiteral(" · ")),
                                  TextRole::caption, Theme::secondary, box, QFont::Normal, TextFlow::Wrap);
        results->setToolTip(QStringLiteral("Observed 7 and 14 days after this version. Rank positions are estimates. "
                                           "Changes happened after this version; they are not necessarily caused by it."));
        vbox(box)->addWidget(results);
    }
    auto *actions = line(box, Theme::metrics().spacing.l);
    const std::int64_t id = version.id;
    // Versions whose changes can't be measured get no button. While impact is loading it is
    // disabled, and since that is part of the open row's state, the row is made again with a live
    // button afterwards.
    if (offersImpact(version)) {
        auto *impact = smallButton(QStringLiteral("View impact"), HButton::Kind::Secondary, actions);
        impact->setEnabled(!m_store->impactLoading());
        connect(impact, &QAbstractButton::clicked, this, [this, id] { viewImpact(id); });
        hbox(actions)->addWidget(impact);
    }
    auto *more = smallButton(QStringLiteral("Version actions"), HButton::Kind::Ghost, actions);
    more->setToolTip(QStringLiteral("Restore prepares a draft for review. Apply it separately to update your listing."));
    auto *menu = new QMenu(more);
    // Captures the whole version by value, because the dialog needs its id and its present name
    // after the reference has ended.
    connect(menu->addAction(QStringLiteral("Rename…")), &QAction::triggered, this,
            [this, version] { openRename(version); });
    // Three wordings for one call to restore: this version is being prepared, the store can import
    // and so makes a draft, or it can't and the user copies the version by hand.
    const QString restoreTitle = m_store->restoring() == id
                                     ? QStringLiteral("Preparing…")
                                     : (m_store->canImport() ? QStringLiteral("Restore as draft…")
                                                             : QStringLiteral("Copy or export version…"));
    QAction *restore = menu->addAction(restoreTitle);
    // Disabled while a restore of any version runs, not just of this one. The store doesn't queue
    // restores, so a second press would start another beside the first.
    restore->setEnabled(!m_store->restoring());
    connect(restore, &QAction::triggered, this, [store = m_store, id] {
        if (store)
            store->restore(id);
    });
    connect(more, &QAbstractButton::clicked, more, [more, menu] { menu->popup(more->mapToGlobal(QPoint(0, more->height()))); });
    hbox(actions)->addWidget(more);
    hbox(actions)->addStretch();
    vbox(box)->addWidget(actions);

    if (!version.fields.empty()) {
        auto *toggle = smallButton(QStringLiteral("Saved listing"), HButton::Kind::Ghost, box);
        toggle->setSymbol(Icon::ChevronRight);
        auto *saved = column(box, Theme::metrics().spacing.l);
        saved->setContentsMargins(0, Theme::metrics().spacing.m, 0, 0);
        // Folded at first. Whether it is open is known to this widget alone, so a row that is made
        // again starts folded.
        saved->setVisible(false);
        for (const auto &[key, value] : version.fields) {
            auto *field = column(saved, Theme::metrics().spacing.xs);
            vbox(field)->addWidget(textLabel(fieldLabel(key), TextRole::footnote, Theme::foreground, field,
                                             QFont::DemiBold, TextFlow::Wrap));
            switch (value.kind) {
            case FieldValue::Kind::Text:
                // The icon is held as text like a title, but that text names an image, so it is
                // drawn as a row of one picture.
                if (key == QLatin1String("icon")) {
                    vbox(field)->addWidget(imageRow(QString(), {value.text}, true, field));
                } else {
                    auto *text = textLabel(value.text, TextRole::footnote, Theme::foreground, field, QFont::Normal,
                                           TextFlow::Wrap);
                    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
                    vbox(field)->addWidget(text);
                }
                break;
            case FieldValue::Kind::Images: {
                QList<std::optional<QString>> urls;
                for (const QString &url : value.images)
                    urls.append(url);
                // The pictures scroll sideways in a fixed height, so ten screenshots make the
                // details no taller than one does.
                auto *scroll = new QScrollArea(field);
                scroll->setFrameShape(QFrame::NoFrame);
                scroll->setWidget(imageRow(QString(), urls, false, scroll));
                scroll->setFixedHeight(170);
                scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
                vbox(field)->addWidget(scroll);
                break;
            }
            case FieldValue::Kind::None:
                vbox(field)->addWidget(textLabel(QStringLiteral("None"), TextRole::footnote, Theme::muted, field,
                                                 QFont::Normal, TextFlow::Wrap));
                break;
            // Worded apart from None, so that a field without a value can be told from one the
            // version has no record of.
            case FieldValue::Kind::NotRecorded:
                vbox(field)->addWidget(textLabel(QStringLiteral("Not recorded"), TextRole::footnote, Theme::muted,
                                                 field, QFont::Normal, TextFlow::Wrap));
                break;
            }
            vbox(saved)->addWidget(field);
        }
        connect(toggle, &QAbstractButton::clicked, saved, [saved, toggle] {
            // Visibility is switched first and read again for the arrow, so the two can't
            // disagree.
            saved->setVisible(!saved->isVisible());
            toggle->setSymbol(saved->isVisible() ? Icon::ChevronDown : Icon::ChevronRight);
        });
        vbox(box)->addWidget(toggle, 0, Qt::AlignLeft);
        vbox(box)->addWidget(saved);
    }
    return box;
}

} // namespace Orvane
