/*
 * Builds the impact panel as a fresh widget tree from the store's comparisons and the view's own
 * choices. impactPanel() lays out the controls and calls impactResult() for each comparison, which
 * in turn calls impactPeriod() for its before and after cards. Controls write back to the store
 * (period, storefront) or to the view (date, locale), and a load is started by a separate button
 * that reads those values when clicked. The result widgets take no input; they turn absent values
 * into dashes, zeros or empty text.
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

// The product-page impact panel: a version's results before and after, or two dates compared.
namespace Orvane {

using namespace ListingHistoryAPI;
using namespace ListingHistoryParts;

// Reads impacts and the loading flag once, so the tree shows the state at the time of the call and
// has to be built again to show a newer one. m_store must be set on entry, as it is used here
// without a check; the handlers check it again because they run later.
QWidget *ListingHistoryView::impactPanel()
{
    const QList<Impact> impacts = m_store->impacts();
    const bool loading = m_store->impactLoading();
    auto *trailing = line(nullptr, Theme::metrics().spacing.l);
    // Export is offered when there is something to export, and is held back while a load is
    // running.
    if (!impacts.isEmpty()) {
        auto *csv = smallButton(QStringLiteral("Export CSV"), HButton::Kind::Ghost, trailing);
        csv->setEnabled(!loading);
        connect(csv, &QAbstractButton::clicked, this, &ListingHistoryView::exportImpacts);
        hbox(trailing)->addWidget(csv);
    }
    auto *close = smallButton(QStringLiteral("Close"), HButton::Kind::Ghost, trailing);
    connect(close, &QAbstractButton::clicked, this, &ListingHistoryView::closeImpact);
    hbox(trailing)->addWidget(close);

    auto *body = column(nullptr, Theme::metrics().spacing.ml);
    auto *controls = line(body, Theme::metrics().spacing.xl);
    auto *period = new HDropdown(QStringLiteral("Period"),
                                 {HOption{7, QStringLiteral("7 days")}, HOption{14, QStringLiteral("14 days")},
                                  HOption{28, QStringLiteral("28 days")}},
                                 QString(), 150, std::nullopt, false, controls);
    // Set before the handler is connected, so showing the stored period can't write it back to the
    // store. The storefront dropdown below keeps the same order.
    period->setSelection(m_store->impactDays());
    connect(period, &HDropdown::activated, this, [store = m_store](const QVariant &value) {
        if (store)
            store->setImpactDays(value.toInt());
    });
    QList<HOption> storefronts;
    for (const Storefront &storefront : Storefronts::all())
        storefronts.append(HOption{storefront.id, storefront.name + QStringLiteral(" (") + storefront.id + QLatin1Char(')')});
    auto *storefront = new HDropdown(QStringLiteral("Storefront"), storefronts, QString(), 300, true, false, controls);
    storefront->setSelection(m_store->impactStorefront());
    connect(storefront, &HDropdown::activated, this, [store = m_store](const QVariant &value) {
        if (store)
            store->setImpactStorefront(value.toString());
    });
    hbox(controls)->addWidget(period);
    hbox(controls)->addWidget(storefront);
    // The dropdowns just store their choice; in version mode this button starts the comparison
    // again. In date mode "Compare date" has that part, so the two buttons are never shown
    // together.
    if (m_impactVersion && !m_comparingDate) {
        auto *update = smallButton(QStringLiteral("Update comparison"), HButton::Kind::Secondary, controls);
        update->setEnabled(!loading);
        connect(update, &QAbstractButton::clicked, this, [this] {
            // Checked again at click time, since the version may have been cleared after the panel
            // was built.
            if (m_impactVersion)
                startImpact(*m_impactVersion);
        });
        hbox(controls)->addWidget(update);
    }
    hbox(controls)->addStretch();
    vbox(body)->addWidget(controls);

    if (m_comparingDate) {
        auto *picker = line(body, Theme::metrics().spacing.m);
        auto *date = new QDateEdit(m_date, picker);
        date->setCalendarPopup(true);
        date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        date->setAccessibleName(QStringLiteral("Date"));
        // The chosen day is kept in the view, not in the editor, so a rebuilt panel starts from
        // the same date.
        connect(date, &QDateEdit::dateChanged, this, [this](const QDate &day) { m_date = day; });
        hbox(picker)->addWidget(date);
        const QStringList all = locales();
        const QString fallback = activeLocale();
        // Made ahead of the locale input because the text handler below captures it; it is added
        // to the row after that input.
        auto *compare = new HButton(QStringLiteral("Compare date"), HButton::Kind::Secondary, picker);
        // Works on copies of the locale list and the fallback, but reads m_dateLocale through the
        // view at each call, so the button and the load see the latest pick or typed text.
        const auto chosenLocale = [this, all, fallback] { return dateLocale(all, m_dateLocale, fallback); };
        // With recorded locales the user picks from them. With none there is nothing to pick from,
        // so the code is typed by hand.
        if (!all.isEmpty()) {
            QList<HOption> options;
            for (const QString &code : all)
                options.append(HOption{code, code});
            // The caption would leave the code no room at this width: the code alone says it.
            auto *localePicker = new HDropdown(QString(), options, QStringLiteral("Listing locale"), 115, std::nullopt,
                                               false, picker);
            // The dropdown has no caption, so its purpose is given to assistive technology here.
            localePicker->setAccessibleName(QStringLiteral("Listing locale"));
            localePicker->setSelection(chosenLocale());
            connect(localePicker, &HDropdown::activated, this, [this](const QVariant &value) { m_dateLocale = value.toString(); });
            hbox(picker)->addWidget(localePicker);
        } else {
            auto *field = new QLineEdit(m_dateLocale, picker);
            field->setPlaceholderText(QStringLiteral("Locale (e.g. en-US)"));
            field->setFixedWidth(130);
            field->setToolTip(QStringLiteral("No listing history is recorded yet. Enter the listing locale to compare "
                                             "this date; the result will be marked as missing history."));
            connect(field, &QLineEdit::textChanged, this, [this, compare, chosenLocale](const QString &text) {
                // Must come before the check on the next line, because chosenLocale() reads
                // m_dateLocale. A text of spaces alone trims to nothing and so does not count as a
                // locale by itself.
                m_dateLocale = text;
                compare->setEnabled(!chosenLocale().trimmed().isEmpty());
            });
            hbox(picker)->addWidget(field);
        }
        // Sets the first state by hand: textChanged is not emitted for the text given to the
        // field's constructor, and the dropdown branch has no such handler.
        compare->setEnabled(!chosenLocale().trimmed().isEmpty());
        connect(compare, &QAbstractButton::clicked, this, [this, chosenLocale] {
            if (!m_store)
                return;
            // Date, locale, storefront and period are all read at the click, so changes made since
            // the panel was built count. The date goes out as text: 5 March 2024 becomes
            // "2024-03-05".
            m_store->loadImpact(std::nullopt, m_date.toString(QStringLiteral("yyyy-MM-dd")), chosenLocale(),
                                m_store->impactStorefront(), m_store->impactDays());
        });
        hbox(picker)->addWidget(compare);
        hbox(picker)->addStretch();
        vbox(body)->addWidget(picker);
    }
    // The empty note waits until loading is over. The loop further down runs in either case, so
    // comparisons the store still holds stay visible under the loading line.
    if (loading) {
        vbox(body)->addWidget(new LoadingLine(QStringLiteral("Loading stored reports…"), body));
    } else if (impacts.isEmpty()) {
        vbox(body)->addWidget(textLabel(
            m_comparingDate ? QStringLiteral("Choose a date to compare performance before and after it.")
                            : QStringLiteral("No comparison available. Try again or refresh Analytics → Conversion."),
            TextRole::footnote, Theme::secondary, body, QFont::Normal, TextFlow::Wrap));
    }
    // impactResult() returns a widget without a parent; adding it to the body's layout gives it
    // one.
    for (const Impact &impact : impacts)
        vbox(body)->addWidget(impactResult(impact));
    vbox(body)->addWidget(
        textLabel(QStringLiteral("Before/after comparison only; a listing change may not have caused the difference."),
                  TextRole::caption, Theme::muted, body, QFont::Normal, TextFlow::Wrap));
    auto *how = smallButton(QStringLiteral("How this comparison works"), HButton::Kind::Ghost, body);
    how->setSymbol(Icon::ChevronRight);
    auto *explanation = textLabel(
        QStringLiteral("Compares equal periods, excluding the change day. Seasonality, ads, app updates, "
                       "and other changes can affect results. Uses stored reports; refresh Analytics → "
                       "Conversion to update them. Viewing impact never changes your listing or report settings."),
        TextRole::caption, Theme::secondary, body, QFont::Normal, TextFlow::Wrap);
    // Starts folded, and the open state is kept nowhere else, so a rebuilt panel is folded again.
    explanation->setVisible(false);
    // The explanation is the connection's context, so the handler is cut off when that label is
    // destroyed. isVisible() also depends on the ancestors being visible, which holds while the
    // button can be clicked; the arrow is set after the switch to match the new state.
    connect(how, &QAbstractButton::clicked, explanation, [how, explanation] {
        explanation->setVisible(!explanation->isVisible());
        how->setSymbol(explanation->isVisible() ? Icon::ChevronDown : Icon::ChevronRight);
    });
    // Left alignment keeps the button at its own width instead of stretching it across the panel.
    vbox(body)->addWidget(how, 0, Qt::AlignLeft);
    vbox(body)->addWidget(explanation);
    // The trailing row and the body were made without a parent and are handed to the panel here.
    return new Panel(QStringLiteral("Product page impact"), trailing, false, body);
}

// Stacks one comparison from top to bottom: heading with status, the two periods, the explanation,
// the differences where the status allows them, then notes and warnings. The returned box has no
// parent, so the caller must place it in a layout.
QWidget *ListingHistoryView::impactResult(const Impact &impact)
{
    auto *box = column(nullptr, Theme::metrics().spacing.m);
    box->setContentsMargins(0, Theme::metrics().spacing.xs, 0, Theme::metrics().spacing.xs);
    auto *header = line(box, Theme::metrics().spacing.m);
    // An absent value leaves its place empty but keeps the separators, so a missing locale gives a
    // line that begins with " · ".
    hbox(header)->addWidget(textLabel(QStringList{impact.locale.value_or(QString()),
                                                  Storefronts::name(impact.storefrontCountry.value_or(QString())),
                                                  impact.eventDate.value_or(QString())}
                                          .join(QStringLiteral(" · ")),
                                      TextRole::footnote, Theme::foreground, header, QFont::DemiBold, TextFlow::Wrap),
                            1);
    hbox(header)->addWidget(textLabel(QString::number(impact.periodDays) + QStringLiteral("-day periods"),
                                      TextRole::caption, Theme::secondary, header, QFont::Normal, TextFlow::Wrap));
    const QString status = impact.status.value_or(QString());
    // replace() changes the string in place, so it works on a copy and the raw status stays usable
    // for the comparisons. A status such as "not_ready" reads "NOT READY". Anything but "ready",
    // an absent status included, takes the warning colour.
    auto *badge = textLabel(QString(status).replace(QLatin1Char('_'), QLatin1Char(' ')).toUpper(), TextRole::badge,
                            status == QLatin1String("ready") ? Theme::success : Theme::warning, header, QFont::Bold,
                            TextFlow::Wrap);
    // Undoes the wrapping asked for above, so the badge stays on one line and the heading, which
    // has the stretch, gives way instead.
    badge->setWordWrap(false);
    hbox(header)->addWidget(badge);
    vbox(box)->addWidget(header);
    auto *periods = line(box, Theme::metrics().spacing.l);
    // Equal stretch gives both cards half the width. Top alignment keeps their titles level when
    // one card has more warning lines than the other.
    hbox(periods)->addWidget(impactPeriod(impact.before, QStringLiteral("Before")), 1, Qt::AlignTop);
    hbox(periods)->addWidget(impactPeriod(impact.after, QStringLiteral("After")), 1, Qt::AlignTop);
    vbox(box)->addWidget(periods);
    vbox(box)->addWidget(textLabel(impact.explanation.value_or(QString()), TextRole::caption, Theme::secondary, box,
                                   QFont::Normal, TextFlow::Wrap));
    // For any other status the row of differences is left out, even if the comparison carries
    // values for it.
    if (status == QLatin1String("ready") || status == QLatin1String("partial")) {
        auto *deltas = line(box, Theme::metrics().spacing.ml);
        // Each cell is made as a child of the deltas row, so the calls below just give it a place
        // and an equal share of the width. An absent difference is passed on as it is for
        // deltaText() to word.
        const auto cell = [deltas](const QString &title, std::optional<double> value, const QString &suffix) {
            auto *one = column(deltas, Theme::metrics().spacing.xxs);
            vbox(one)->addWidget(textLabel(title, TextRole::micro, Theme::muted, one, QFont::Normal, TextFlow::Wrap));
            vbox(one)->addWidget(textLabel(deltaText(value, suffix), TextRole::caption, Theme::foreground, one,
                                           QFont::DemiBold, TextFlow::Wrap));
            return one;
        };
        hbox(deltas)->addWidget(cell(QStringLiteral("Downloads"), impact.downloadsDelta, QString()), 1);
        hbox(deltas)->addWidget(cell(QStringLiteral("Page views"), impact.pageViewsDelta, QString()), 1);
        hbox(deltas)->addWidget(cell(QStringLiteral("Impressions"), impact.impressionsDelta, QString()), 1);
        // "pp" means percentage points, the plain difference of two percentages: from 4 % to 5 %
        // is 1 pp, not 25 %.
        hbox(deltas)->addWidget(cell(QStringLiteral("Downloads / views"), impact.ratioDelta, QStringLiteral(" pp")), 1);
        vbox(box)->addWidget(deltas);
    }
    vbox(box)->addWidget(
        textLabel(QStringLiteral("Downloads ÷ product-page views is a directional ratio and may differ from "
                                 "other conversion metrics."),
                  TextRole::badge, Theme::muted, box, QFont::Normal, TextFlow::Wrap));
    if (!impact.overlaps.isEmpty()) {
        QStringList entries;
        // Entries keep the order of the list and may lack a date, as in "date unknown · de-DE,
        // 2024-03-01 · fr-FR".
        for (const Overlap &overlap : impact.overlaps)
            entries.append(overlap.date.value_or(QStringLiteral("date unknown")) + QStringLiteral(" · ") +
                           overlap.locale.value_or(QString()));
        vbox(box)->addWidget(textLabel(QStringLiteral("Other recorded changes overlap these periods: ") +
                                           entries.join(QStringLiteral(", ")),
                                       TextRole::caption, Theme::warning, box, QFont::Normal, TextFlow::Wrap));
    }
    if (impact.historyMissing)
        vbox(box)->addWidget(textLabel(QStringLiteral("No recorded listing snapshot was matched to this date."),
                                       TextRole::caption, Theme::warning, box, QFont::Normal, TextFlow::Wrap));
    // Closes the last result too, which parts it from the general note that follows in the panel.
    vbox(box)->addWidget(divider(box));
    return box;
}

// Draws one side of a comparison; the title is the sole difference between the before and after
// cards. Like the result box, the card is returned without a parent.
QWidget *ListingHistoryView::impactPeriod(const ImpactPeriod &period, const QString &title)
{
    auto *card = column(nullptr, Theme::metrics().spacing.xs);
    // Lets the style sheet's background be painted on a widget that does no painting of its own.
    card->setAttribute(Qt::WA_StyledBackground);
    // The name ties the style rule to this card. A rule without a selector would also reach the
    // labels inside and give them the background and rounded corners.
    card->setObjectName(QStringLiteral("impactPeriod"));
    card->setStyleSheet(QStringLiteral("#impactPeriod { background: %1; border-radius: 8px; }")
                            .arg(Theme::shared().color(Theme::surfaceSecondary).name()));
    card->setContentsMargins(Theme::metrics().spacing.cozy, Theme::metrics().spacing.cozy,
                             Theme::metrics().spacing.cozy, Theme::metrics().spacing.cozy);
    vbox(card)->addWidget(
        textLabel(title, TextRole::caption, Theme::foreground, card, QFont::DemiBold, TextFlow::Wrap));
    vbox(card)->addWidget(textLabel(orDash(period.start) + QStringLiteral(" to ") + orDash(period.end), TextRole::badge,
                                    Theme::muted, card, QFont::Normal, TextFlow::Wrap));
    // The three values go into one arg() call, which fills the places in a single pass, so a "%"
    // sign within a value is not taken for another place.
    vbox(card)->addWidget(
        textLabel(QStringLiteral("Downloads %1 · page views %2 · impressions %3")
                      .arg(orDash(period.totalDownloads), orDash(period.productPageViews), orDash(period.impressions)),
                  TextRole::caption, Theme::foreground, card, QFont::Normal, TextFlow::Wrap));
    // Absent counts read as 0 here rather than as a dash, so a period without data shows "Reports:
    // 0 / 0 days".
    vbox(card)->addWidget(textLabel(QStringLiteral("Reports: %1 / %2 days")
                                        .arg(period.daysWithBothReports.value_or(QStringLiteral("0")),
                                             period.requestedDays.value_or(QStringLiteral("0"))),
                                    TextRole::badge, Theme::secondary, card, QFont::Normal, TextFlow::Wrap));
    // One gap on either side is enough to show the line, and the side without gaps then reads
    // "none": "Missing engagement: 2024-03-02, 2024-03-03 · downloads: none".
    if (!period.missingEngagementDates.isEmpty() || !period.missingDownloadDates.isEmpty()) {
        const auto days = [](const QStringList &list) { return list.isEmpty() ? QStringLiteral("none") : list.join(QStringLiteral(", ")); };
        vbox(card)->addWidget(
            textLabel(QStringLiteral("Missing engagement: %1 · downloads: %2")
                          .arg(days(period.missingEngagementDates), days(period.missingDownloadDates)),
                      TextRole::micro, Theme::warning, card, QFont::Normal, TextFlow::Wrap));
    }
    if (period.provisional == true)
        vbox(card)->addWidget(textLabel(QStringLiteral("Recent reports may still change"), TextRole::badge,
                                        Theme::warning, card, QFont::Normal, TextFlow::Wrap));
    // Compared with false on purpose: an empty optional equals neither true nor false, so an
    // unknown value brings no warning, while a plain negation would be true for an empty one.
    if (period.sampleSufficient == false)
        vbox(card)->addWidget(textLabel(QStringLiteral("Not enough data: small sample"), TextRole::badge,
                                        Theme::warning, card, QFont::Normal, TextFlow::Wrap));
    return card;
}

} // namespace Orvane
