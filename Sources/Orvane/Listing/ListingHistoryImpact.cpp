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

// The product-page impact panel: a version's results before and after, or two dates compared.
namespace Orvane {

using namespace ListingHistoryAPI;
using namespace ListingHistoryParts;

QWidget *ListingHistoryView::impactPanel()
{
    const QList<Impact> impacts = m_store->impacts();
    const bool loading = m_store->impactLoading();
    auto *trailing = line(nullptr, 12);
    if (!impacts.isEmpty()) {
        auto *csv = smallButton(QStringLiteral("Export CSV"), HButton::Kind::Ghost, trailing);
        csv->setEnabled(!loading);
        connect(csv, &QAbstractButton::clicked, this, &ListingHistoryView::exportImpacts);
        hbox(trailing)->addWidget(csv);
    }
    auto *close = smallButton(QStringLiteral("Close"), HButton::Kind::Ghost, trailing);
    connect(close, &QAbstractButton::clicked, this, &ListingHistoryView::closeImpact);
    hbox(trailing)->addWidget(close);

    auto *body = column(nullptr, 10);
    auto *controls = line(body, 16);
    auto *period = new HDropdown(QStringLiteral("Period"),
                                 {HOption{7, QStringLiteral("7 days")}, HOption{14, QStringLiteral("14 days")},
                                  HOption{28, QStringLiteral("28 days")}},
                                 QString(), 150, std::nullopt, false, controls);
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
    if (m_impactVersion && !m_comparingDate) {
        auto *update = smallButton(QStringLiteral("Update comparison"), HButton::Kind::Secondary, controls);
        update->setEnabled(!loading);
        connect(update, &QAbstractButton::clicked, this, [this] {
            if (m_impactVersion)
                startImpact(*m_impactVersion);
        });
        hbox(controls)->addWidget(update);
    }
    hbox(controls)->addStretch();
    vbox(body)->addWidget(controls);

    if (m_comparingDate) {
        auto *picker = line(body, 8);
        auto *date = new QDateEdit(m_date, picker);
        date->setCalendarPopup(true);
        date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        date->setAccessibleName(QStringLiteral("Date"));
        connect(date, &QDateEdit::dateChanged, this, [this](const QDate &day) { m_date = day; });
        hbox(picker)->addWidget(date);
        const QStringList all = locales();
        const QString fallback = activeLocale();
        auto *compare = new HButton(QStringLiteral("Compare date"), HButton::Kind::Secondary, picker);
        const auto chosenLocale = [this, all, fallback] { return dateLocale(all, m_dateLocale, fallback); };
        if (!all.isEmpty()) {
            QList<HOption> options;
            for (const QString &code : all)
                options.append(HOption{code, code});
            // The caption would leave the code no room at this width: the code alone says it.
            auto *localePicker = new HDropdown(QString(), options, QStringLiteral("Listing locale"), 115, std::nullopt,
                                               false, picker);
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
                m_dateLocale = text;
                compare->setEnabled(!chosenLocale().trimmed().isEmpty());
            });
            hbox(picker)->addWidget(field);
        }
        compare->setEnabled(!chosenLocale().trimmed().isEmpty());
        connect(compare, &QAbstractButton::clicked, this, [this, chosenLocale] {
            if (!m_store)
                return;
            Async::detach(m_store->loadImpact(std::nullopt, m_date.toString(QStringLiteral("yyyy-MM-dd")), chosenLocale(),
                                              m_store->impactStorefront(), m_store->impactDays()));
        });
        hbox(picker)->addWidget(compare);
        hbox(picker)->addStretch();
        vbox(body)->addWidget(picker);
    }
    if (loading) {
        vbox(body)->addWidget(new LoadingLine(QStringLiteral("Loading stored reports…"), body));
    } else if (impacts.isEmpty()) {
        vbox(body)->addWidget(label(m_comparingDate ? QStringLiteral("Choose a date to compare performance before and after it.")
                                                    : QStringLiteral("No comparison available. Try again or refresh Analytics → Conversion."),
                                    12, Theme::secondary, body));
    }
    for (const Impact &impact : impacts)
        vbox(body)->addWidget(impactResult(impact));
    vbox(body)->addWidget(label(QStringLiteral("Before/after comparison only; a listing change may not have caused the difference."),
                                11, Theme::muted, body));
    auto *how = smallButton(QStringLiteral("How this comparison works"), HButton::Kind::Ghost, body);
    how->setSymbol(Icon::ChevronRight);
    auto *explanation = label(QStringLiteral("Compares equal periods, excluding the change day. Seasonality, ads, app updates, "
                                             "and other changes can affect results. Uses stored reports; refresh Analytics → "
                                             "Conversion to update them. Viewing impact never changes your listing or report settings."),
                              11, Theme::secondary, body);
    explanation->setVisible(false);
    connect(how, &QAbstractButton::clicked, explanation, [how, explanation] {
        explanation->setVisible(!explanation->isVisible());
        how->setSymbol(explanation->isVisible() ? Icon::ChevronDown : Icon::ChevronRight);
    });
    vbox(body)->addWidget(how, 0, Qt::AlignLeft);
    vbox(body)->addWidget(explanation);
    return new Panel(QStringLiteral("Product page impact"), trailing, false, body);
}

QWidget *ListingHistoryView::impactResult(const Impact &impact)
{
    auto *box = column(nullptr, 8);
    box->setContentsMargins(0, 4, 0, 4);
    auto *header = line(box, 8);
    hbox(header)->addWidget(label(QStringList{impact.locale.value_or(QString()),
                                              Storefronts::name(impact.storefrontCountry.value_or(QString())),
                                              impact.eventDate.value_or(QString())}
                                      .join(QStringLiteral(" · ")),
                                  12, Theme::foreground, header, QFont::DemiBold),
                            1);
    hbox(header)->addWidget(label(QString::number(impact.periodDays) + QStringLiteral("-day periods"), 11, Theme::secondary, header));
    const QString status = impact.status.value_or(QString());
    auto *badge = label(QString(status).replace(QLatin1Char('_'), QLatin1Char(' ')).toUpper(), 10,
                        status == QLatin1String("ready") ? Theme::success : Theme::warning, header, QFont::Bold);
    badge->setWordWrap(false);
    hbox(header)->addWidget(badge);
    vbox(box)->addWidget(header);
    auto *periods = line(box, 12);
    hbox(periods)->addWidget(impactPeriod(impact.before, QStringLiteral("Before")), 1, Qt::AlignTop);
    hbox(periods)->addWidget(impactPeriod(impact.after, QStringLiteral("After")), 1, Qt::AlignTop);
    vbox(box)->addWidget(periods);
    vbox(box)->addWidget(label(impact.explanation.value_or(QString()), 11, Theme::secondary, box));
    if (status == QLatin1String("ready") || status == QLatin1String("partial")) {
        auto *deltas = line(box, 10);
        const auto cell = [deltas](const QString &title, std::optional<double> value, const QString &suffix) {
            auto *one = column(deltas, 2);
            vbox(one)->addWidget(label(title, 9, Theme::muted, one));
            vbox(one)->addWidget(label(deltaText(value, suffix), 11, Theme::foreground, one, QFont::DemiBold));
            return one;
        };
        hbox(deltas)->addWidget(cell(QStringLiteral("Downloads"), impact.downloadsDelta, QString()), 1);
        hbox(deltas)->addWidget(cell(QStringLiteral("Page views"), impact.pageViewsDelta, QString()), 1);
        hbox(deltas)->addWidget(cell(QStringLiteral("Impressions"), impact.impressionsDelta, QString()), 1);
        hbox(deltas)->addWidget(cell(QStringLiteral("Downloads / views"), impact.ratioDelta, QStringLiteral(" pp")), 1);
        vbox(box)->addWidget(deltas);
    }
    vbox(box)->addWidget(label(QStringLiteral("Downloads ÷ product-page views is a directional ratio and may differ from "
                                              "other conversion metrics."),
                               10, Theme::muted, box));
    if (!impact.overlaps.isEmpty()) {
        QStringList entries;
        for (const Overlap &overlap : impact.overlaps)
            entries.append(overlap.date.value_or(QStringLiteral("date unknown")) + QStringLiteral(" · ") +
                           overlap.locale.value_or(QString()));
        vbox(box)->addWidget(label(QStringLiteral("Other recorded changes overlap these periods: ") +
                                       entries.join(QStringLiteral(", ")),
                                   11, Theme::warning, box));
    }
    if (impact.historyMissing)
        vbox(box)->addWidget(label(QStringLiteral("No recorded listing snapshot was matched to this date."), 11, Theme::warning, box));
    vbox(box)->addWidget(divider(box));
    return box;
}

QWidget *ListingHistoryView::impactPeriod(const ImpactPeriod &period, const QString &title)
{
    auto *card = column(nullptr, 4);
    card->setAttribute(Qt::WA_StyledBackground);
    card->setObjectName(QStringLiteral("impactPeriod"));
    card->setStyleSheet(QStringLiteral("#impactPeriod { background: %1; border-radius: 8px; }")
                            .arg(Theme::shared().color(Theme::surfaceSecondary).name()));
    card->setContentsMargins(9, 9, 9, 9);
    vbox(card)->addWidget(label(title, 11, Theme::foreground, card, QFont::DemiBold));
    vbox(card)->addWidget(label(orDash(period.start) + QStringLiteral(" to ") + orDash(period.end), 10, Theme::muted, card));
    vbox(card)->addWidget(label(QStringLiteral("Downloads %1 · page views %2 · impressions %3")
                                    .arg(orDash(period.totalDownloads), orDash(period.productPageViews), orDash(period.impressions)),
                                11, Theme::foreground, card));
    vbox(card)->addWidget(label(QStringLiteral("Reports: %1 / %2 days")
                                    .arg(period.daysWithBothReports.value_or(QStringLiteral("0")),
                                         period.requestedDays.value_or(QStringLiteral("0"))),
                                10, Theme::secondary, card));
    if (!period.missingEngagementDates.isEmpty() || !period.missingDownloadDates.isEmpty()) {
        const auto days = [](const QStringList &list) { return list.isEmpty() ? QStringLiteral("none") : list.join(QStringLiteral(", ")); };
        vbox(card)->addWidget(label(QStringLiteral("Missing engagement: %1 · downloads: %2")
                                        .arg(days(period.missingEngagementDates), days(period.missingDownloadDates)),
                                    9, Theme::warning, card));
    }
    if (period.provisional == true)
        vbox(card)->addWidget(label(QStringLiteral("Recent reports may still change"), 10, Theme::warning, card));
    if (period.sampleSufficient == false)
        vbox(card)->addWidget(label(QStringLiteral("Not enough data: small sample"), 10, Theme::warning, card));
    return card;
}

} // namespace Orvane
