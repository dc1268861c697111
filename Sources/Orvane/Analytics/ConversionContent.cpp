/*
 * Lays out one conversion answer and, in a second widget, a signal drawn from two answers. The
 * constructor of ConversionContent builds the sections once; setData() then stores the answer,
 * fills the cards and decides which sections show, and it passes the daily figures on to
 * renderChart(). The stored answer lets setChartMetric() redraw the chart without a new request.
 * ObservationPanel keeps no answer: setInputs() tests the pair with shows(), writes the numbers
 * and shows or hides the panel.
 */
#include "Analytics/ConversionContent.h"

#include "Analytics/AnalyticsText.h"
#include "Analytics/DailyChart.h"
#include "AppWidgets/ViewParts.h"
#include "Kit/EmptyState.h"
#include "Kit/Fonts.h"
#include "Kit/HButton.h"
#include "Kit/HSegmented.h"
#include "Kit/MetricCard.h"
#include "Kit/NoticeBanner.h"
#include "Kit/Panel.h"
#include "Kit/TextLabel.h"
#include "Kit/ThemedLabel.h"
#include "Support/Format.h"
#include "Support/TextCase.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace Orvane {

namespace {

// Wraps by default, as most callers pass whole sentences. The selectable form is used for import
// errors, so that their text can be copied.
ThemedLabel *caption(const QString &text, ColorPair color, QWidget *parent, bool selectable = false)
{
    auto *label = new ThemedLabel(text, textFont(TextRole::caption), color, parent);
    label->setWordWrap(true);
    if (selectable)
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

} // namespace

ConversionContent::ConversionContent(QWidget *parent) : QWidget(parent)
{
    const ThemeMetrics &space = Theme::metrics();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Theme::metrics().spacing.xl);

    auto *cards = new QHBoxLayout;
    cards->setSpacing(Theme::metrics().spacing.xl);
    // The reference to the pointer fills m_cards in place. The equal stretch shares the width
    // evenly, and setData() relies on all four cards being there, in this order.
    for (MetricCard *&card : m_cards) {
        card = new MetricCard({}, this);
        cards->addWidget(card, 1);
    }
    column->addLayout(cards);

    // One empty state per title; the answer chooses which shows.
    for (const QString &title : {QStringLiteral("Enable analytics reports"), QStringLiteral("No reports for these dates yet")}) {
        // Both states carry the same message and differ only in the title.
        EmptyState::Content empty;
        empty.symbol = Icon::ChartBar;
        empty.title = title;
        empty.message = QStringLiteral("Enable report generation if needed, then sync. Apple can take 1–2 days to "
                                       "prepare reports. Missing data appears as —, never zero.");
        auto *state = new EmptyState(std::move(empty), this);
        // Each starts hidden until setData() has an answer to judge. The assignment below fills
        // m_setupEmpty on the first pass and m_empty on the second, so the order of the titles in
        // the loop decides which state is which.
        state->hide();
        column->addWidget(state);
        (m_setupEmpty ? m_empty : m_setupEmpty) = state;
    }

    m_coverage = new QWidget(this);
    auto *coverage = new QHBoxLayout(m_coverage);
    coverage->setContentsMargins(0, 0, 0, 0);
    m_coverageText = caption({}, Theme::secondary, m_coverage);
    m_synced = caption({}, Theme::secondary, m_coverage);
    // The sync time stays on one line, while the coverage text beside it takes the remaining width
    // and wraps.
    m_synced->setWordWrap(false);
    coverage->addWidget(m_coverageText, 1);
    coverage->addWidget(m_synced);
    column->addWidget(m_coverage);

    auto *chartBox = new QWidget(this);
    auto *chartColumn = new QVBoxLayout(chartBox);
    chartColumn->setContentsMargins(0, 0, 0, 0);
    chartColumn->setSpacing(space.spacing.l);
    // The first string of each pair is the key that chartValue() reads, so a new entry needs a
    // branch there as well. "views" has no branch of its own and reaches the final return.
    m_metricPicker = new HSegmented({{QStringLiteral("views"), QStringLiteral("Page views")},
                                     {QStringLiteral("downloads"), QStringLiteral("Downloads")},
                                     {QStringLiteral("impressions"), QStringLiteral("Impressions")},
                                     {QStringLiteral("ratio"), QStringLiteral("Download / view %")}},
                                    chartBox);
    // Marks the default metric, so that the picker and the first chart agree.
    m_metricPicker->setSelection(m_metric);
    connect(m_metricPicker, &HSegmented::activated, this,
            [this](const QVariant &value) { setChartMetric(value.toString()); });
    auto *pickerRow = new QHBoxLayout;
    pickerRow->addWidget(m_metricPicker);
    pickerRow->addStretch(1);
    chartColumn->addLayout(pickerRow);
    m_chart = new DailyChart(DailyChart::Style::Bars, 180, chartBox);
    chartColumn->addWidget(m_chart);
    chartColumn->addWidget(
        caption(QStringLiteral("Gaps mean unavailable reports. Faded bars are provisional."), Theme::muted, chartBox));
    m_chartPanel = new Panel(QStringLiteral("Daily activity"), nullptr, false, chartBox, this);
    column->addWidget(m_chartPanel);

    m_table = new QTableWidget(this);
    m_table->setColumnCount(6);
    m_table->verticalHeader()->hide();
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setFocusPolicy(Qt::NoFocus);
    m_table->setShowGrid(false);
    // tableHeight() counts 30 for each row, so the two numbers must change together.
    m_table->verticalHeader()->setDefaultSectionSize(30);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_table->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_breakdownPanel = new Panel(QStringLiteral("By source"), nullptr, false, m_table, this);
    column->addWidget(m_breakdownPanel);

    m_importNotice = new NoticeBanner(Icon::ExclamationmarkTriangle,
                                      QStringLiteral("Some reports could not be imported. Saved data was kept. "
                                                     "Sync again to retry."),
                                      Theme::warning, this);
    column->addWidget(m_importNotice);
    // A container of its own lets setData() replace the error lines through its layout without
    // disturbing the neighbouring sections.
    m_importErrors = new QWidget(this);
    auto *errors = new QVBoxLayout(m_importErrors);
    errors->setContentsMargins(0, 0, 0, 0);
    errors->setSpacing(space.spacing.s);
    column->addWidget(m_importErrors);

    auto *toggle = new HButton(QStringLiteral("Metric definitions and data coverage"), HButton::Kind::Ghost, this);
    toggle->setSymbol(Icon::ChevronRight);
    auto *toggleRow = new QHBoxLayout;
    toggleRow->addWidget(toggle);
    toggleRow->addStretch(1);
    column->addLayout(toggleRow);
    m_definitions = new QWidget(this);
    auto *definitions = new QVBoxLayout(m_definitions);
    definitions->setContentsMargins(0, Theme::metrics().spacing.m, 0, 0);
    definitions->setSpacing(Theme::metrics().spacing.m);
    // The limitations come with the answer and change with it, so they sit in their own container
    // above the fixed explanation and the link, which setData() leaves alone.
    m_limitations = new QWidget(m_definitions);
    auto *limitations = new QVBoxLayout(m_limitations);
    limitations->setContentsMargins(0, 0, 0, 0);
    limitations->setSpacing(Theme::metrics().spacing.m);
    definitions->addWidget(m_limitations);
    auto *fixed = new ThemedLabel(QStringLiteral("The ratio is unavailable when report dates do not match or page "
                                                 "views are zero. Totals include only available data. Filters use "
                                                 "Apple's report territory codes."),
                                  textFont(TextRole::footnote), Theme::secondary, m_definitions);
    fixed->setWordWrap(true);
    definitions->addWidget(fixed);
    definitions->addWidget(AnalyticsText::link(QStringLiteral("Apple's report definitions"),
                                               AnalyticsText::conversionDocumentation(), m_definitions));
    m_definitions->hide();
    column->addWidget(m_definitions);
    // isHidden() tells whether the section itself was hidden, so the click flips it correctly even
    // if a parent is not on screen. The symbol is read after the flip and therefore shows the new
    // state.
    connect(toggle, &QAbstractButton::clicked, this, [this, toggle] {
        m_definitions->setVisible(m_definitions->isHidden());
        toggle->setSymbol(m_definitions->isHidden() ? Icon::ChevronRight : Icon::ChevronDown);
    });
}

EmptyState *ConversionContent::emptyState() const
{
    // isHidden() is used here because isVisible() would also be false while the window around the
    // widget has not been shown. At most one of the two is shown after setData(), since their
    // conditions exclude each other.
    if (!m_setupEmpty->isHidden())
        return m_setupEmpty;
    return m_empty->isHidden() ? nullptr : m_empty;
}

QLabel *ConversionContent::coverageText() const { return m_coverageText; }
QLabel *ConversionContent::syncedText() const { return m_synced; }

QStringList ConversionContent::importErrors() const
{
    QStringList out;
    // The search is limited to direct children, which are the lines themselves, and a hidden label
    // does not count as a current error.
    for (QLabel *label : m_importErrors->findChildren<QLabel *>(Qt::FindDirectChildrenOnly))
        if (!label->isHidden())
            out.append(label->text());
    return out;
}

// The optional is passed on as it is. A missing figure therefore stays missing in the chart and is
// not turned into zero.
std::optional<double> ConversionContent::chartValue(const ConversionMetrics &metrics, const QString &metric)
{
    if (metric == QStringLiteral("downloads"))
        return metrics.totalDownloads;
    if (metric == QStringLiteral("impressions"))
        return metrics.impressions;
    if (metric == QStringLiteral("ratio"))
        return metrics.downloadToPageViewRate;
    return metrics.productPageViews;
}

int ConversionContent::tableHeight(int groups)
{
    // Three groups need 130 and get the minimum of 140, five need 190 and get it, and eleven need
    // 370 and are held at 360. Beyond that limit the table has to scroll.
    return std::clamp(30 * groups + 40, 140, 360);
}

void ConversionContent::setChartMetric(const QString &metric)
{
    if (m_metric == metric)
        return;
    // The metric is stored before the picker and the chart are touched. renderChart() reads it,
    // and a call coming back with the same metric would end at the test above.
    m_metric = metric;
    m_metricPicker->setSelection(metric);
    renderChart();
}

void ConversionContent::renderChart()
{
    // Without an answer there is nothing to draw. The chosen metric is kept all the same, and the
    // first setData() that has days with data draws it.
    if (!m_data)
        return;
    // The four lists run in parallel, one entry for each day. A day without a value must still be
    // added to all of them, or later bars would get the wrong label, fading or text.
    QStringList labels;
    std::vector<std::optional<double>> values;
    std::vector<bool> faded;
    std::vector<DailyChart::BarText> texts;
    labels.reserve(qsizetype(m_data->daily.size()));
    values.reserve(m_data->daily.size());
    faded.reserve(m_data->daily.size());
    for (const ConversionAnalytics::Day &day : m_data->daily) {
        // Keeps the last five characters to save room under the bars: a date written as year,
        // month and day is cut to month and day. Shorter text is left whole.
        labels.append(day.date.size() > 5 ? day.date.right(5) : day.date);
        const std::optional<double> value = chartValue(day.metrics, m_metric);
        values.push_back(value);
        faded.push_back(day.provisional);
        // Heard as the whole date and the value as the metric reads it.
        texts.push_back({day.provisional ? day.date + QStringLiteral(", provisional") : day.date,
                         m_metric == QStringLiteral("ratio") ? AnalyticsText::ratio(value) : Format::compact(value)});
    }
    m_chart->setBars(std::move(labels), std::move(values), std::move(faded), Theme::accent, std::move(texts));
}

// Can be called again with each new answer. The cards, the notices and the limitations are
// refreshed every time, while the coverage, the chart and the table are refreshed only when there
// are days with data.
void ConversionContent::setData(const ConversionAnalytics &data, const QString &by)
{
    // Stored first, because renderChart() below reads the daily figures from m_data and not from
    // the argument.
    m_data = data;
    m_by = by;
    const ConversionMetrics &totals = data.totals;
    m_cards[0]->setContent({QStringLiteral("Report impressions"), Format::compact(totals.impressions),
                            QStringLiteral("Excludes page views")});
    m_cards[1]->setContent({QStringLiteral("Product-page views"), Format::compact(totals.productPageViews), {}});
    m_cards[2]->setContent({QStringLiteral("Total downloads"), Format::compact(totals.totalDownloads),
                            QStringLiteral("First-time + redownloads")});
    m_cards[3]->setContent({QStringLiteral("Downloads / page views"), AnalyticsText::ratio(totals.downloadToPageViewRate),
                            QStringLiteral("Ratio · not Apple's Conversion Rate")});

    // An answer without a single day of data shows one empty state in place of the coverage, chart
    // and breakdown. Whether the last sync asked for setup selects which one; with no sync on
    // record it is the one about dates.
    const bool none = data.coverage.daysWithData == 0;
    const bool setup = data.lastSync && data.lastSync->setupRequired;
    m_setupEmpty->setVisible(none && setup);
    m_empty->setVisible(none && !setup);
    m_coverage->setVisible(!none);
    m_chartPanel->setVisible(!none);
    m_breakdownPanel->setVisible(!none);
    if (!none) {
        m_coverageText->setText(QStringLiteral("%1 of %2 days have both reports. Recent days can change.")
                                    .arg(data.coverage.matchedDays)
                                    .arg(data.coverage.requestedDays));
        // A missing or unreadable time gives no value. The label is then emptied and hidden, so no
        // "Synced" stands without a time.
        const std::optional<QDateTime> synced = Format::date(data.lastSyncedAt);
        m_synced->setText(synced ? QStringLiteral("Synced ") + Format::abbreviatedDate(*synced) + QStringLiteral(", ") +
                                       Format::shortTime(*synced)
                                 : QString());
        m_synced->setVisible(synced.has_value());
        renderChart();

        m_breakdownPanel->titleLabel()->setText(QStringLiteral("By ") + by);
        // This call creates the header items that the alignment loop below dereferences, so it has
        // to come before that loop.
        m_table->setHorizontalHeaderLabels({TextCase::capitalisedWords(by), QStringLiteral("Impressions"),
                                            QStringLiteral("Page views"), QStringLiteral("First-time"),
                                            QStringLiteral("Redownloads"), QStringLiteral("Downloads / views")});
        // Removes the rows left over from a longer earlier answer. In the rows that stay,
        // setItem() takes ownership of the new cell and deletes the one it replaces.
        m_table->setRowCount(int(data.groups.size()));
        for (int row = 0; row < int(data.groups.size()); ++row) {
            const ConversionAnalytics::Group &group = data.groups[size_t(row)];
            m_table->setItem(row, 0, AnalyticsText::cell(group.key, false));
            m_table->setItem(row, 1, AnalyticsText::cell(Format::compact(group.metrics.impressions), true));
            m_table->setItem(row, 2, AnalyticsText::cell(Format::compact(group.metrics.productPageViews), true));
            m_table->setItem(row, 3, AnalyticsText::cell(Format::compact(group.metrics.firstTimeDownloads), true));
            m_table->setItem(row, 4, AnalyticsText::cell(Format::compact(group.metrics.redownloads), true));
            m_table->setItem(row, 5, AnalyticsText::cell(AnalyticsText::ratio(group.metrics.downloadToPageViewRate), true));
        }
        // Starts at 1 because the first column holds the group's name, which stays left-aligned.
        // The others hold numbers, and their headers line up with the right-aligned cells.
        for (int column = 1; column < m_table->columnCount(); ++column)
            m_table->horizontalHeaderItem(column)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // Row striping begins at 15 groups. By then the table has already reached its greatest
        // height.
        m_table->setAlternatingRowColors(data.groups.size() >= 15);
        m_table->setFixedHeight(tableHeight(int(data.groups.size())));
    }

    // A true value also proves that lastSync is set, which the dereference below depends on.
    // Otherwise an empty list is passed, so errors from an earlier answer do not remain.
    const bool failed = data.lastSync && !data.lastSync->errors.isEmpty();
    m_importNotice->setVisible(failed);
    ViewParts::showLines(m_importErrors->layout(), failed ? data.lastSync->errors : QStringList(),
                         [this](const QString &error) { return caption(error, Theme::secondary, m_importErrors, true); });
    m_importErrors->setVisible(failed);

    ViewParts::showLines(m_limitations->layout(), data.limitations, [this](const QString &limitation) {
        auto *label = new ThemedLabel(limitation, textFont(TextRole::footnote), Theme::secondary, m_limitations);
        label->setWordWrap(true);
        return label;
    });
}

// MARK: Observation

ObservationPanel::ObservationPanel(QWidget *parent) : QWidget(parent)
{
    // paintEvent() looks up the surface colour each time it runs, so a repaint is enough to follow
    // a theme change.
    Theme::repaintOnChange(this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(Theme::metrics().spacing.l, Theme::metrics().spacing.l, Theme::metrics().spacing.l,
                               Theme::metrics().spacing.l);
    column->setSpacing(Theme::metrics().spacing.m);
    column->addWidget(new ThemedLabel(QStringLiteral("Store-page signal to review"),
                                      textFont(TextRole::body, QFont::DemiBold), Theme::foreground, this));
    auto *text = new ThemedLabel(QStringLiteral("Your product-page views stayed about the same, while first-time "
                                                "downloads fell. This may be a reason to review the listing."),
                                 textFont(TextRole::body), Theme::foreground, this);
    text->setWordWrap(true);
    column->addWidget(text);
    // Starts empty; setInputs() fills it just before the panel is shown.
    m_numbers = caption({}, Theme::secondary, this);
    column->addWidget(m_numbers);
    column->addWidget(caption(QStringLiteral("This is an observed association and does not show that the listing "
                                             "caused the change. Traffic mix, seasonality, ads, releases, and "
                                             "reporting delays can also affect these counts."),
                              Theme::muted, this));
    auto *row = new QHBoxLayout;
    row->setSpacing(Theme::metrics().spacing.l);
    auto *optimize = new HButton(QStringLiteral("Review in Optimize"), HButton::Kind::Secondary, this);
    auto *localize = new HButton(QStringLiteral("Review localization"), HButton::Kind::Ghost, this);
    connect(optimize, &QAbstractButton::clicked, this, &ObservationPanel::optimizeRequested);
    connect(localize, &QAbstractButton::clicked, this, &ObservationPanel::localizeRequested);
    row->addWidget(optimize);
    row->addWidget(localize);
    row->addStretch(1);
    column->addLayout(row);
    // Hidden until setInputs() finds the signal, so a new panel makes no claim before there are
    // two answers to compare.
    hide();
}

bool ObservationPanel::shows(const ConversionAnalytics &current, const ConversionAnalytics &previous)
{
    // A period with missing days would have lower totals for that reason alone, and the gap could
    // pass for a fall in downloads.
    if (current.coverage.matchedDays != current.coverage.requestedDays ||
        previous.coverage.matchedDays != previous.coverage.requestedDays)
        return false;
    const std::optional<double> pv = current.totals.productPageViews;
    const std::optional<double> pv0 = previous.totals.productPageViews;
    const std::optional<double> d = current.totals.firstTimeDownloads;
    const std::optional<double> d0 = previous.totals.firstTimeDownloads;
    // Both earlier totals are divisors below, so zero is turned away along with missing values.
    // The negated form also rejects a value that is not a number.
    if (!pv || !pv0 || !(*pv0 > 0) || !d || !d0 || !(*d0 > 0))
        return false;
    // With page views going from 1000 to 1040 the change is 0.04, which counts as steady.
    // Downloads going from 200 to 188 change by -0.06, which counts as a fall, so the signal
    // shows. At 196 downloads the change is only -0.02 and it does not.
    return std::abs(*pv - *pv0) / *pv0 <= 0.05 && (*d - *d0) / *d0 <= -0.05;
}

QString ObservationPanel::supportingNumbers(const Inputs &inputs)
{
    // The day count fills %1 first. The seven strings then go in through one call, which replaces
    // %2 to %8 in a single pass, so a percent sign inside one of them is not taken for a
    // placeholder.
    return QStringLiteral("Current: %1 days ending %2, compared with %3–%4. Page views: %5 vs %6; "
                          "first-time downloads: %7 vs %8.")
        .arg(inputs.current.coverage.requestedDays)
        .arg(inputs.currentEnd, inputs.previousStart, inputs.previousEnd,
             Format::compact(inputs.current.totals.productPageViews),
             Format::compact(inputs.previous.totals.productPageViews),
             Format::compact(inputs.current.totals.firstTimeDownloads),
             Format::compact(inputs.previous.totals.firstTimeDownloads));
}

void ObservationPanel::setInputs(const std::optional<Inputs> &inputs)
{
    // The test for a value comes first, so shows() is not reached without inputs. When the result
    // is false the old numbers stay in the label, but the panel around them is hidden.
    const bool shown = inputs && shows(inputs->current, inputs->previous);
    if (shown)
        m_numbers->setText(supportingNumbers(*inputs));
    setVisible(shown);
}

QLabel *ObservationPanel::numbers() const { return m_numbers; }

void ObservationPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Fills a rounded card behind the child widgets, which paint themselves afterwards on top of
    // it.
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), Theme::metrics().radius.card, Theme::metrics().radius.card);
    painter.fillPath(shape, Theme::shared().color(Theme::surface));
}

} // namespace Orvane
