/*
 * Builds the widget tree once in the constructor and refills those same widgets each time setData
 * receives an answer. Conditional parts are shown or hidden, not created and destroyed, and
 * emptyNotice reads that hidden state back. Figures on the cards, the previous-period line and the
 * table go through the same static formatters, so a missing number reads alike in all three. The
 * charts take the raw optional values instead, where a missing one becomes a gap. Table height and
 * axis labels follow from the number of groups and days alone.
 */
#include "Analytics/PaywallsContent.h"

#include "Analytics/AnalyticsText.h"
#include "Analytics/DailyChart.h"
#include "AppWidgets/ViewParts.h"
#include "Kit/EmptyState.h"
#include "Kit/Fonts.h"
#include "Kit/HButton.h"
#include "Kit/MetricCard.h"
#include "Kit/NoticeBanner.h"
#include "Kit/Panel.h"
#include "Kit/TextLabel.h"
#include "Kit/ThemedLabel.h"
#include "Support/TextCase.h"

#include <QDate>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace Orvane {

namespace {

// Shared by the constructor and setData for secondary lines. Wrapping is on because these texts
// can be whole sentences, which would otherwise push up the minimum width of the column. The
// parent owns the label.
ThemedLabel *caption(const QString &text, ColorPair color, QWidget *parent)
{
    auto *label = new ThemedLabel(text, textFont(TextRole::caption), color, parent);
    label->setWordWrap(true);
    return label;
}

} // namespace

// A present zero reads "0" and only an absent value reads "Unavailable", so the two stay distinct.
// Fractions are rounded to whole users and there is no thousands separator.
QString PaywallsContent::users(std::optional<double> value)
{
    return value ? QString::asprintf("%.0f", *value) : QStringLiteral("Unavailable");
}

// The value is already in percent, not a fraction: 7.0 gives "7.00%", while 0.07 would give
// "0.07%".
QString PaywallsContent::rate(std::optional<double> value)
{
    return value ? QString::asprintf("%.2f%%", *value) : QStringLiteral("Unavailable");
}

// The plus flag prints a sign for rises as well as falls, so 12.34 reads "+12.3% vs previous" and
// zero reads "+0.0% vs previous".
QString PaywallsContent::change(std::optional<double> value)
{
    return value ? QString::asprintf("%+.1f%% vs previous", *value) : QStringLiteral("Comparison unavailable");
}

// A difference between two rates, not a relative change: going from 5.00% to 6.50% is 1.5 here and
// reads "+1.50 percentage points", although the rate grew by 30%.
QString PaywallsContent::rateChange(std::optional<double> value)
{
    return value ? QString::asprintf("%+.2f percentage points", *value) : QStringLiteral("Comparison unavailable");
}

// Integer division sets the spacing: 30 days step by 5 and give 0, 5, 10, 15, 20, 25; 90 days step
// by 15 and also give six. Short periods get more labels, as 11 days still step by 1 and label all
// 11. No days gives an empty list.
std::vector<int> PaywallsContent::axisPositions(int days)
{
    std::vector<int> out;
    // Below six days the division yields 0, and a step of 0 would keep the loop from ever ending.
    const int step = std::max(1, days / 6);
    for (int i = 0; i < days; i += step)
        out.push_back(i);
    return out;
}

// 12 groups give 400; 13 would give 430 and are held at 420, from where the table scrolls inside
// its own frame.
int PaywallsContent::tableHeight(int groups)
{
    return std::min(30 * groups + 40, 420);
}

// Widgets are added to the column in the order they appear on screen. Texts that depend on an
// answer start empty and are filled by setData, which relies on every member pointer set here.
PaywallsContent::PaywallsContent(QWidget *parent) : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Theme::metrics().spacing.xl);
    m_sample = new NoticeBanner(Icon::InfoCircle,
                                QStringLiteral("Sample data · Synthetic fixture. No live account connected."),
                                Theme::secondary, this);
    m_status = new NoticeBanner(Icon::InfoCircle, {}, Theme::secondary, this);
    m_period = new NoticeBanner(Icon::InfoCircle, {}, Theme::secondary, this);
    column->addWidget(m_sample);
    column->addWidget(m_status);
    column->addWidget(m_period);

    auto *cards = new QHBoxLayout;
    cards->setSpacing(Theme::metrics().spacing.xl);
    // Taken by reference to pointer, so the loop fills m_cards itself. The equal stretch shares
    // the row's width evenly among the cards.
    for (MetricCard *&card : m_cards) {
        card = new MetricCard({}, this);
        cards->addWidget(card, 1);
    }
    column->addLayout(cards);
    m_previous = caption({}, Theme::secondary, this);
    column->addWidget(m_previous);

    const QString message = QStringLiteral("Orvane can only read events your app already sends to Superwall. Try "
                                           "another date range or check SDK instrumentation.");
    // Walks the addresses of the two members, so each new notice is stored straight into its field
    // and the address also picks the title. Both are hidden explicitly; otherwise showing the
    // parent would show them before any answer has come.
    for (EmptyState **slot : {&m_noUsers, &m_unavailable}) {
        EmptyState::Content empty;
        empty.symbol = Icon::ChartBar;
        empty.title = slot == &m_noUsers ? QStringLiteral("No paywall users in this period")
                                         : QStringLiteral("Paywall data unavailable");
        empty.message = message;
        *slot = new EmptyState(std::move(empty), this);
        (*slot)->hide();
        column->addWidget(*slot);
    }

    m_users = new DailyChart(DailyChart::Style::Points, 190, this);
    column->addWidget(new Panel(QStringLiteral("Daily unique users · UTC · users can appear on multiple days"), nullptr,
                                false, m_users, this));
    m_rate = new DailyChart(DailyChart::Style::Points, 140, this);
    column->addWidget(new Panel(QStringLiteral("SDK paywall conversion · daily event-time ratio"), nullptr, false,
                                m_rate, this));

    // Heading and table share one container, so setData can hide both with a single call when
    // there are no groups.
    m_breakdown = new QWidget(this);
    auto *breakdown = new QVBoxLayout(m_breakdown);
    breakdown->setContentsMargins(0, 0, 0, 0);
    breakdown->setSpacing(Theme::metrics().spacing.m);
    breakdown->addWidget(new ThemedLabel(QStringLiteral("Breakdown · Users can overlap groups; do not sum rows"),
                                         textFont(TextRole::subheadline, QFont::DemiBold), Theme::foreground,
                                         m_breakdown));
    m_table = new QTableWidget(m_breakdown);
    m_table->setColumnCount(4);
    m_table->setHorizontalHeaderLabels({QStringLiteral("Paywall / placement"), QStringLiteral("Users ≈"),
                                        QStringLiteral("SDK converted ≈"), QStringLiteral("SDK conversion")});
    // Must follow setHorizontalHeaderLabels, which creates the header items; before that
    // horizontalHeaderItem returns null. Number columns are aligned right on the item itself,
    // which overrides the header's left default used by the first column.
    for (int column = 1; column < m_table->columnCount(); ++column)
        m_table->horizontalHeaderItem(column)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_table->verticalHeader()->hide();
    // The same 30 is the row height assumed in tableHeight; change both together or the fixed
    // height no longer fits the rows.
    m_table->verticalHeader()->setDefaultSectionSize(30);
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setFocusPolicy(Qt::NoFocus);
    m_table->setShowGrid(false);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_table->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    breakdown->addWidget(m_table);
    column->addWidget(m_breakdown);
    m_truncated = caption(QStringLiteral("Leading 100 groups shown; export contains displayed groups."), Theme::secondary,
                          this);
    column->addWidget(m_truncated);

    m_source = caption({}, Theme::muted, this);
    m_source->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(m_source);

    auto *toggle = new HButton(QStringLiteral("Sources and metric definitions"), HButton::Kind::Ghost, this);
    toggle->setSymbol(Icon::ChevronRight);
    auto *toggleRow = new QHBoxLayout;
    toggleRow->addWidget(toggle);
    toggleRow->addStretch(1);
    column->addLayout(toggleRow);
    auto *definitions = new QWidget(this);
    auto *definitionsColumn = new QVBoxLayout(definitions);
    definitionsColumn->setContentsMargins(0, 0, 0, 0);
    definitionsColumn->setSpacing(Theme::metrics().spacing.m);
    definitionsColumn->addWidget(AnalyticsText::link(QStringLiteral("Superwall Query API documentation ↗"),
                                                     AnalyticsText::paywallDocumentation(), definitions));
    // Kept apart from the documentation link because setData hands this widget's layout to
    // showLines for the limitation lines; the link sits in the outer layout.
    m_limitations = new QWidget(definitions);
    auto *limitations = new QVBoxLayout(m_limitations);
    limitations->setContentsMargins(0, 0, 0, 0);
    limitations->setSpacing(Theme::metrics().spacing.m);
    definitionsColumn->addWidget(m_limitations);
    definitions->hide();
    column->addWidget(definitions);
    // Uses isHidden rather than isVisible, since the latter is also false while an ancestor is off
    // screen. The second isHidden reads the state after the switch: opening the section gives the
    // down chevron, closing it the right one.
    connect(toggle, &QAbstractButton::clicked, this, [definitions, toggle] {
        definitions->setVisible(definitions->isHidden());
        toggle->setSymbol(definitions->isHidden() ? Icon::ChevronRight : Icon::ChevronDown);
    });
}

QLabel *PaywallsContent::previousLine() const { return m_previous; }
QLabel *PaywallsContent::truncation() const { return m_truncated; }
QLabel *PaywallsContent::sourceLine() const { return m_source; }

// Asks isHidden so the answer holds even while the whole view is not on screen. At most one notice
// is up after setData, because both depend on the same status value; null means neither.
EmptyState *PaywallsContent::emptyNotice() const
{
    if (!m_noUsers->isHidden())
        return m_noUsers;
    return m_unavailable->isHidden() ? nullptr : m_unavailable;
}

// Every conditional widget gets its visibility set on each call, so nothing from the previous
// answer lingers when the new one lacks it.
void PaywallsContent::setData(const PaywallAnalytics &data)
{
    m_data = data;
    m_sample->setVisible(data.dataMode == QStringLiteral("sample"));
    // An "empty" status is not flagged and gets only its own notice further down, while
    // "unavailable" raises both this banner and the matching notice.
    const bool flagged = data.status == QStringLiteral("partial") || data.status == QStringLiteral("stale") ||
                         data.status == QStringLiteral("unavailable");
    m_status->setVisible(flagged);
    if (flagged)
        m_status->label()->setText(TextCase::capitalisedWords(data.status).left(1) + data.status.mid(1).toLower() +
                                   QStringLiteral(" data · Missing values remain unavailable. Refresh or check the "
                                                  "connection."));
    // When both flags are set the partial-period text wins. With neither set the old text stays in
    // the label, but the banner is hidden below.
    if (data.partialPeriod)
        m_period->label()->setText(QStringLiteral("Partial period · Today is incomplete; comparison uses full prior days."));
    else if (data.provisional)
        m_period->label()->setText(QStringLiteral("Provisional recent days · Late events can revise these figures."));
    m_period->setVisible(data.partialPeriod || data.provisional);

    m_cards[0]->setContent({QStringLiteral("Paywall users ≈"), users(data.totals.paywallUsers),
                            change(data.comparison.change.paywallUsers)});
    m_cards[1]->setContent({QStringLiteral("SDK converted users ≈"), users(data.totals.convertedUsers),
                            change(data.comparison.change.convertedUsers)});
    // The rate takes rateChange, in percentage points, where the two user counts take a relative
    // percentage.
    m_cards[2]->setContent({QStringLiteral("SDK paywall conversion"), rate(data.totals.conversionRate),
                            rateChange(data.comparison.rateChange)});
    m_previous->setText(QStringLiteral("Previous ") + data.comparison.start + QStringLiteral(" – ") + data.comparison.end +
                        QStringLiteral(": ") + users(data.previous.paywallUsers) + QStringLiteral(" users · ") +
                        users(data.previous.convertedUsers) + QStringLiteral(" SDK converted · ") +
                        rate(data.previous.conversionRate));
    m_noUsers->setVisible(data.status == QStringLiteral("empty"));
    m_unavailable->setVisible(data.status == QStringLiteral("unavailable"));

    QStringList labels;
    DailyChart::Series paywallUsers{QStringLiteral("Paywall users"), Theme::accent, {}};
    DailyChart::Series converted{QStringLiteral("SDK converted users"), Theme::violet, {}};
    DailyChart::Series rates{QStringLiteral("Percent"), Theme::accent, {}};
    // Each day appends one entry to the labels and to every series, present or not. That keeps all
    // the lists equal in length, so an index means the same day everywhere and a missing value
    // stays a gap.
    for (const PaywallAnalytics::Day &day : data.daily) {
        // A mark whose value is not a date shows no label.
        const bool isDate = QDate::fromString(day.date.left(10), QStringLiteral("yyyy-MM-dd")).isValid();
        // "2024-05-17" is labelled "05-17". An empty label still takes its place, so later labels
        // do not shift onto the wrong day.
        labels.append(isDate ? day.date.right(5) : QString());
        paywallUsers.values.push_back(day.metrics.paywallUsers);
        converted.values.push_back(day.metrics.convertedUsers);
        rates.values.push_back(day.metrics.conversionRate);
    }
    // Both charts get the same positions, so their day labels fall on the same days.
    const std::vector<int> positions = axisPositions(int(data.daily.size()));
    m_users->setPoints(labels, {paywallUsers, converted}, positions);
    m_rate->setPoints(labels, {rates}, positions);

    // Rows must exist before setItem can fill them. A smaller count drops the surplus rows with
    // their items, and setItem deletes the item it replaces, so repeated answers do not pile up
    // cells.
    m_table->setRowCount(int(data.groups.size()));
    for (int row = 0; row < int(data.groups.size()); ++row) {
        const PaywallAnalytics::Group &group = data.groups[size_t(row)];
        m_table->setItem(row, 0, AnalyticsText::cell(group.key, false));
        m_table->setItem(row, 1, AnalyticsText::cell(users(group.metrics.paywallUsers), true));
        m_table->setItem(row, 2, AnalyticsText::cell(users(group.metrics.convertedUsers), true));
        m_table->setItem(row, 3, AnalyticsText::cell(rate(group.metrics.conversionRate), true));
    }
    m_table->setFixedHeight(tableHeight(int(data.groups.size())));
    m_breakdown->setVisible(!data.groups.empty());
    m_truncated->setVisible(data.breakdownTruncated);

    // Period, environment and IDs come from the answer itself, so the line describes the figures
    // shown and not what may be selected by now.
    m_source->setText(QStringLiteral("Superwall · ") + data.environment + QStringLiteral(" · UTC · ") + data.start +
                      QStringLiteral(" – ") + data.end + u'\n' + QStringLiteral("Collected ") + data.collectedAt +
                      QStringLiteral(" · ") + data.freshness + QStringLiteral(" · Organization ") + data.organizationID +
                      QStringLiteral(" / Application ") + data.applicationID);

    // Each line is parented to m_limitations and made selectable, so its text can be copied.
    ViewParts::showLines(m_limitations->layout(), data.limitations, [this](const QString &limitation) {
        auto *label = caption(limitation, Theme::secondary, m_limitations);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        return label;
    });
}

} // namespace Orvane
