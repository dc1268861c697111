/*
 * Draws the home screen and its search chart from what OverviewStore holds. The constructor builds
 * the lasting frame once: the get-started page when no app is selected, otherwise the header,
 * tabs, metric cards and panels, after which it connects and starts the store. Each store change
 * then runs render(), which takes one Inputs snapshot, gets words and numbers from OverviewFigures
 * and calls the section methods. A section folds what it would show into a list of strings and
 * compares that with the list from its last build. Tab choices are kept in the app's defaults, so
 * they are read back from there and not from a widget.
 */
#include "Overview/OverviewView.h"

#include "AppWidgets/ActionRow.h"
#include "AppWidgets/ViewParts.h"
#include "Changes/ListingHistoryHost.h"
#include "Competitors/CompetitorTimeline.h"
#include "Competitors/NewCompetitorsCard.h"
#include "Kit/AppIcon.h"
#include "Kit/Fonts.h"
#include "Kit/HButton.h"
#include "Kit/HSegmented.h"
#include "Kit/InlineEmpty.h"
#include "Kit/MetricCard.h"
#include "Kit/PageHeader.h"
#include "Kit/PageScroll.h"
#include "Kit/Panel.h"
#include "Kit/RankChange.h"
#include "Kit/RankPill.h"
#include "Kit/Skeleton.h"
#include "Kit/StackingRow.h"
#include "Kit/SourceTag.h"
#include "Kit/TextLabel.h"
#include "Kit/Theme.h"
#include "Kit/ThemedLabel.h"
#include "Kit/TourTargets.h"
#include "Listing/ListingHealthCard.h"
#include "Overview/GetStartedView.h"
#include "Overview/OverviewStore.h"
#include "Overview/StarterSetupPanel.h"
#include "Rules/AlertCopy.h"
#include "State/AppState.h"
#include "Support/Completion.h"
#include "Support/Storefronts.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>

namespace Orvane {

namespace {

// The defaults key that setTab() writes and tab() reads; the stored text is "overview" or
// "history".
const QString tabKey = QStringLiteral("overviewTab");

// The right column's width beside the left one, and the least width the left one keeps there.
constexpr int rightColumnWidth = 340;
constexpr int leftColumnLeast = 360;

// Whether what a section would show differs from what it shows; remembers it when it does.
bool changed(std::optional<QStringList> &shown, const QStringList &now)
{
    // An empty `shown` equals no list, not even an empty one, so the first call reports a change
    // and the section gets built.
    if (shown == now)
        return false;
    shown = now;
    return true;
}

// Returns a margin-free widget and hands its layout back through `layout`, so the caller can keep
// filling the layout after the widget has gone into a panel. The widget has no parent until the
// caller adds it somewhere.
QWidget *column(QVBoxLayout *&layout, int spacing)
{
    auto *widget = new QWidget;
    layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return widget;
}

// A hairline in the theme's border colour, repainted when the appearance changes.
class Divider final : public QWidget {
public:
    explicit Divider(qreal opacity) : m_opacity(opacity)
    {
        setFixedHeight(1);
        Theme::repaintOnChange(this);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        QColor color = Theme::shared().color(Theme::border);
        // Replaces the alpha of the theme colour instead of scaling it: the default of 1 draws the
        // border colour fully opaque, 0.6 draws the fainter lines between rankings.
        color.setAlphaF(m_opacity);
        painter.fillRect(rect(), color);
    }

private:
    qreal m_opacity;
};

QWidget *divider(qreal opacity = 1) { return new Divider(opacity); }

// The ids are those of OverviewFigures::nextSteps(). "reviews" has no test of its own and takes
// the last return, as would an id that is not listed, so a new step needs an entry here, in
// stepTint() and in runStep().
Icon stepSymbol(const QString &id)
{
    if (id == "dropped") return Icon::ArrowDownRight;
    if (id == "track") return Icon::Scope;
    if (id == "competitors") return Icon::Person2;
    if (id == "unranked") return Icon::Textformat;
    if (id == "gaps") return Icon::Sparkles;
    if (id == "sync") return Icon::ArrowClockwise;
    return Icon::TextBubble;
}

// "track", "competitors" and "gaps" take the accent colour by falling through to the end.
ColorPair stepTint(const QString &id)
{
    if (id == "dropped") return Theme::danger;
    if (id == "unranked") return Theme::warning;
    if (id == "sync" || id == "reviews") return Theme::secondary;
    return Theme::accent;
}

} // namespace

VisibilityChart::VisibilityChart(QWidget *parent) : QWidget(parent)
{
    setFixedHeight(180);
    setAccessibleName(QStringLiteral("Keywords in top 10 by day"));
    Theme::repaintOnChange(this);
}

void VisibilityChart::setSeries(QList<OverviewFigures::VisibilityDay> series, int ceiling)
{
    m_series = std::move(series);
    // paintEvent() divides by the ceiling, so it is kept at 1 or more even when no keywords are
    // tracked.
    m_ceiling = std::max(1, ceiling);
    update();
}

// Maps each day to x and each count to y inside `plot`. At the fixed height of 180 the plot is 154
// high, from 6 to 160; with a ceiling of 20, a count of 5 lands at 160 - 154 * 5 / 20 = 121.5.
void VisibilityChart::paintEvent(QPaintEvent *)
{
    // One point makes no line. renderVisibility() shows a message in place of the chart for such a
    // series.
    if (m_series.size() < 2)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QFont font = textFont(TextRole::badge);
    painter.setFont(font);
    const int axis = 28;
    // Leaves 28 pixels on the left for the ceiling and zero labels, 6 at the top and right, and 20
    // underneath for the two dates.
    const QRectF plot(axis, 6, width() - axis - 6, height() - 26);
    const Theme &theme = Theme::shared();
    painter.setPen(theme.color(Theme::muted));
    painter.drawText(QRectF(0, plot.top() - 6, axis - 6, 12), Qt::AlignRight | Qt::AlignVCenter,
                     QString::number(m_ceiling));
    painter.drawText(QRectF(0, plot.bottom() - 6, axis - 6, 12), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("0"));
    painter.setPen(QPen(theme.color(Theme::border), 1));
    painter.drawLine(plot.bottomLeft(), plot.bottomRight());
    painter.drawLine(plot.topLeft(), plot.topRight());

    // Points are placed by date, not by index, so missing days keep their width. Days 1, 2 and 5
    // give a span of 4 and sit at 0, a quarter and the full width. This relies on the series
    // running from the earliest day to the latest.
    const qint64 first = m_series.first().day.toJulianDay();
    // At least 1, so that a first and last day that are the same do not cause a division by zero.
    const qint64 span = std::max<qint64>(1, m_series.last().day.toJulianDay() - first);
    QPainterPath line;
    for (qsizetype i = 0; i < m_series.size(); ++i) {
        const qreal x = plot.left() + plot.width() * qreal(m_series[i].day.toJulianDay() - first) / qreal(span);
        const qreal y = plot.bottom() - plot.height() * qreal(m_series[i].count) / qreal(m_ceiling);
        if (i == 0)
            line.moveTo(x, y);
        else
            line.lineTo(x, y);
    }
    // The fill works on a copy, closed along the baseline, so the stroke drawn later follows only
    // the data and not the sides and bottom of the area. The last point lies on the right edge,
    // which makes the closing side vertical.
    QPainterPath area = line;
    area.lineTo(plot.right(), plot.bottom());
    area.lineTo(plot.left(), plot.bottom());
    area.closeSubpath();
    QColor fill = theme.color(Theme::accent);
    fill.setAlphaF(0.15);
    painter.fillPath(area, fill);
    painter.setPen(QPen(theme.color(Theme::accent), 2));
    painter.drawPath(line);

    painter.setPen(theme.color(Theme::muted));
    const QString format = QStringLiteral("MMM d");
    painter.drawText(QRectF(plot.left(), plot.bottom() + 4, 80, 14), Qt::AlignLeft,
                     QLocale().toString(m_series.first().day, format));
    painter.drawText(QRectF(plot.right() - 80, plot.bottom() + 4, 80, 14), Qt::AlignRight,
                     QLocale().toString(m_series.last().day, format));
}

OverviewView::OverviewView(AppState &state, QWidget *parent)
    : QWidget(parent), m_state(&state), m_store(new OverviewStore(state, this))
{
    const auto &spacing = Theme::metrics().spacing;
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *page = new PageScroll(spacing.xxxl);
    outer->addWidget(page);
    QVBoxLayout *main = page->column();
    main->setContentsMargins(spacing.xxxl, spacing.xxxl, spacing.xxxl, spacing.xxxl);
    Theme::repaintOnChange(this);

    // Read once: the header and the health card are built from this app, and render() does not
    // rewrite the header.
    const std::optional<SavedApp> app = state.selectedApp();
    if (!app) {
        // Returning here leaves the store unconnected and unstarted and builds no tabs or
        // sections. render() tests m_tabs for this case.
        m_getStarted = new GetStartedView(state);
        main->addWidget(m_getStarted);
        main->addStretch(1);
        return;
    }

    auto *header = new QHBoxLayout;
    header->setSpacing(spacing.xxl);
    header->addWidget(new AppIcon(app->icon, app->name, 52));
    const QString storefront = state.navigation().storefront();
    header->addWidget(new PageHeader(app->name,
                                     app->developer + QStringLiteral(" · ") + Storefronts::flag(storefront) + u' ' +
                                         Storefronts::name(storefront),
                                     nullptr),
                      1);
    main->addLayout(header);

    m_tabs = new HSegmented({{QStringLiteral("overview"), QStringLiteral("Overview")},
                             {QStringLiteral("history"), QStringLiteral("History")}});
    m_tabs->setFixedWidth(220);
    connect(m_tabs, &HSegmented::activated, this, [this](const QVariant &value) { setTab(value.toString()); });
    main->addWidget(m_tabs);

    m_historyTab = column(m_historyColumn, 0);
    main->addWidget(m_historyTab);

    QVBoxLayout *overview = nullptr;
    m_overviewTab = column(overview, spacing.xxl);
    main->addWidget(m_overviewTab);
    main->addStretch(1);

    m_errorLabel = new ThemedLabel({}, textFont(TextRole::footnote), Theme::danger);
    m_errorLabel->setWordWrap(true);
    overview->addWidget(m_errorLabel);
    m_starterSlot = new QVBoxLayout;
    overview->addLayout(m_starterSlot);

    // The four figures in a row, or two rows of two where four do not fit.
    QWidget *metricPairs[2];
    for (QWidget *&pair : metricPairs) {
        pair = new QWidget;
        auto *metrics = new QHBoxLayout(pair);
        metrics->setContentsMargins(0, 0, 0, 0);
        metrics->setSpacing(spacing.xxl);
    }
    const Icon symbols[] = {Icon::TextformatAbc, Icon::Trophy, Icon::ArrowUpArrowDown, Icon::Person2};
    const ColorPair tints[] = {Theme::accent, Theme::success, Theme::violet, Theme::cyan};
    // Only symbol and symbol tint are settled here; render() fills in the words by the same index.
    // Both arrays must therefore keep the order of OverviewFigures::metrics(). `i / 2` puts cards
    // 0 and 1 in the first pair, 2 and 3 in the second.
    for (int i = 0; i < 4; ++i) {
        MetricCard::Content content;
        content.symbol = symbols[i];
        content.symbolTint = tints[i];
        auto *card = new MetricCard(content);
        m_metrics.append(card);
        metricPairs[i / 2]->layout()->addWidget(card);
        // The stretch factor is not part of QLayout, hence the cast; it holds because each pair
        // was given a QHBoxLayout above. Equal factors share the row's width evenly.
        static_cast<QHBoxLayout *>(metricPairs[i / 2]->layout())->setStretchFactor(card, 1);
    }
    auto *metricsRow = tourTarget(new StackingRow(metricPairs[0], metricPairs[1], 0, spacing.xxl),
                                  QStringLiteral("overview.metrics"));
    metricsRow->setTrailingStretch(true);
    overview->addWidget(metricsRow);

    QVBoxLayout *left = nullptr;
    QVBoxLayout *right = nullptr;
    QWidget *leftColumn = column(left, spacing.xxl);
    QWidget *rightColumn = column(right, spacing.xxl);
    rightColumn->setFixedWidth(rightColumnWidth);
    left->addWidget(tourTarget(new ListingHealthCard(&state, *app), QStringLiteral("overview.health")));
    // The panel stays for the life of the view. column() stores the inner layout in m_steps, and
    // renderSteps() empties and refills only that; visibility, rankings and alerts work the same
    // way.
    QWidget *steps = column(m_steps, 0);
    left->addWidget(tourTarget(new Panel(QStringLiteral("Recommended next steps"), nullptr, false, steps),
                               QStringLiteral("overview.next")));
    QWidget *visibility = column(m_visibility, 0);
    left->addWidget(new Panel(QStringLiteral("Search visibility"), new SourceTag(QStringLiteral("Keywords in top 10")),
                              false, visibility));
    left->addStretch(1);

    QWidget *rankings = column(m_rankings, 0);
    auto *all = new HButton(QStringLiteral("All"), HButton::Kind::Ghost);
    connect(all, &QAbstractButton::clicked, this, [this] { openKeywords(QStringLiteral("Tracking")); });
    right->addWidget(tourTarget(new Panel(QStringLiteral("Keyword rankings"), all, false, rankings),
                                QStringLiteral("overview.ranks")));
    right->addWidget(new NewCompetitorsCard(state));
    right->addWidget(new CompetitorTimeline(state, std::nullopt, true));
    QWidget *alerts = column(m_alerts, spacing.xl);
    right->addWidget(new Panel(QStringLiteral("Alerts"), nullptr, false, alerts));
    right->addStretch(1);
    // The right column goes under the left one, as wide as it, where the two do not fit side by
    // side.
    auto *columns = new StackingRow(leftColumn, rightColumn, leftColumnLeast, spacing.xxl);
    columns->setTrailingStretch(true);
    columns->setTrailingWidth(rightColumnWidth);
    // setFixedWidth() pins both the minimum and the maximum, so both have to be released when
    // stacked, or the column would stay 340 wide beneath the left one. Going back side by side
    // pins them again.
    connect(columns, &StackingRow::stackedChanged, rightColumn, [rightColumn](bool stacked) {
        if (stacked) {
            rightColumn->setMinimumWidth(0);
            rightColumn->setMaximumWidth(QWIDGETSIZE_MAX);
        } else {
            rightColumn->setFixedWidth(rightColumnWidth);
        }
    });
    overview->addWidget(columns);

    // Connected before start(), so no change made by the first load is missed. The direct render()
    // after it fills the sections at once, without waiting for a signal.
    connect(m_store, &OverviewStore::changed, this, [this] { render(); });
    m_store->start();
    render();
}

void OverviewView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Theme::shared().color(Theme::background));
}

QString OverviewView::tab() const
{
    if (!m_state)
        return QStringLiteral("overview");
    const std::optional<JSONValue> stored = m_state->defaults()->value(tabKey);
    // A missing value, or text other than "history", reads as the overview tab.
    return stored && stored->stringOr(QString()) == QStringLiteral("history") ? QStringLiteral("history")
                                                                              : QStringLiteral("overview");
}

void OverviewView::setTab(const QString &chosen)
{
    if (!m_state)
        return;
    // Stored first, because render() takes the tab from the defaults and not from an argument.
    m_state->defaults()->set(tabKey, JSONValue(chosen));
    render();
}

void OverviewView::openKeywords(const QString &keywordsTab)
{
    if (!m_state)
        return;
    // The target tab is handed over through the defaults and written before the route changes, so
    // it is in place by the time the keywords page is asked for.
    m_state->defaults()->set(QStringLiteral("keywordsTab"), JSONValue(keywordsTab));
    m_state->navigation().setRoute(Route::Keywords);
}

// Carries out a step's button. "sync" starts a sync and stays on this page, while the others
// change the route, most of them after choosing a tab there. The final branch serves "reviews" and
// would also take an id that has no branch of its own.
void OverviewView::runStep(const QString &id)
{
    if (!m_state)
        return;
    if (id == "dropped")
        openKeywords(QStringLiteral("Tracking"));
    else if (id == "track")
        openKeywords(QStringLiteral("Discover"));
    else if (id == "unranked" || id == "gaps")
        openKeywords(QStringLiteral("Optimize"));
    else if (id == "competitors")
        m_state->navigation().setRoute(Route::Competitors);
    else if (id == "sync")
        m_state->sync().syncNow();
    else {
        m_state->defaults()->set(QStringLiteral("reviewsTab"), JSONValue(QStringLiteral("Insights")));
        m_state->navigation().setRoute(Route::Reviews);
    }
}

void OverviewView::render()
{
    // Without m_tabs the get-started page is showing and the widgets used from here on were not
    // built.
    if (!m_state || !m_tabs)
        return;
    const std::optional<SavedApp> app = m_state->selectedApp();
    const bool history = tab() == QStringLiteral("history");
    m_tabs->setSelection(history ? QStringLiteral("history") : QStringLiteral("overview"));
    m_historyTab->setVisible(history);
    m_overviewTab->setVisible(!history);
    // The history page is made on the first visit to its tab and then kept, since switching only
    // hides and shows the two columns. The count test stops a second one from being added by later
    // renders.
    if (history && m_historyColumn->count() == 0 && app)
        m_historyColumn->addWidget(new ListingHistoryHost(m_state, app->id));

    // One snapshot for the whole pass, so the cards and the sections that take it agree on the
    // data and on the current time.
    const OverviewFigures::Inputs inputs = m_store->inputs(QDateTime::currentDateTimeUtc());
    if (const std::optional<ScreenError> &error = m_store->error()) {
        // The retry holds a guarded pointer because the store is a child of this view and may be
        // gone when the action runs.
        m_banner.post(error->text, error->occurrence, [store = QPointer(m_store)] {
            if (store)
                store->reload();
        });
        m_errorLabel->setText(error->text);
    }
    m_errorLabel->setVisible(m_store->error().has_value());

    // The panel is added once and survives further renders. It is taken away only when set-up is
    // no longer needed and no load is running, so a render in the middle of a load leaves it in
    // place.
    if (m_store->needsSetup() && !m_starter && app) {
        m_starter = new StarterSetupPanel(*m_state, *app, [store = QPointer(m_store)] {
            if (store)
                store->reload();
        });
        m_starterSlot->addWidget(m_starter);
    } else if (!m_store->needsSetup() && m_starter && !m_store->loading()) {
        // Deletion waits for the event loop, so the panel is not destroyed beneath a call that is
        // still running. Clearing the pointer at once lets a later render make a new one.
        m_starter->deleteLater();
        m_starter = nullptr;
    }

    const QList<OverviewFigures::Metric> figures = OverviewFigures::metrics(inputs);
    // Indexes `figures` by card, so metrics() has to return at least as many entries as there are
    // cards, in the same order.
    for (int i = 0; i < m_metrics.size(); ++i) {
        // Starts from the card's present content to keep the symbol and its tint, which the
        // constructor set and Metric does not carry.
        MetricCard::Content content = m_metrics[i]->content();
        content.title = figures[i].title;
        content.value = figures[i].value;
        content.detail = figures[i].detail;
        content.loading = figures[i].loading;
        content.tint = figures[i].tinted ? std::optional(Theme::success) : std::nullopt;
        m_metrics[i]->setContent(content);
    }
    renderSteps(inputs);
    renderVisibility(inputs);
    renderRankings(inputs);
    renderAlerts();
}

void OverviewView::renderSteps(const OverviewFigures::Inputs &inputs)
{
    // Each section is made again only when what it shows changed: a render that finds the same
    // steps, series, movers and alerts keeps every widget.
    const bool checking = inputs.loading && !inputs.loaded;
    // Placeholders appear only until a first load has ended. During a later reload `loaded` is
    // already true, so the steps on screen stay and are not swapped for grey bars.
    const QList<OverviewFigures::Step> steps = checking ? QList<OverviewFigures::Step>() : OverviewFigures::nextSteps(inputs);
    // The leading word tells a load in progress from a finished one without steps: both lists are
    // otherwise empty, and the placeholders would never be cleared. Whatever a row displays must
    // go into the key, or a change to it would not reach the screen; -1 stands for a step without
    // a bot.
    QStringList key{checking ? QStringLiteral("checking") : QStringLiteral("steps")};
    for (const OverviewFigures::Step &step : steps)
        key << step.id << QString::number(step.bot ? int(*step.bot) : -1) << step.title << step.detail << step.button;
    if (!changed(m_stepsKey, key))
        return;
    ViewParts::clearLater(m_steps);
    // Lists the titles now on screen, so it is emptied along with the rows.
    m_stepTitles.clear();
    if (checking) {
        auto *rows = new QWidget;
        rows->setAccessibleName(QStringLiteral("Checking your app"));
        auto *stack = new QVBoxLayout(rows);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(Theme::metrics().spacing.l);
        for (int i = 0; i < 3; ++i) {
            auto *row = new QHBoxLayout;
            row->addWidget(new SkeletonBlock(28, 28, 14));
            auto *bars = new QVBoxLayout;
            bars->setSpacing(Theme::metrics().spacing.s);
            bars->addWidget(new SkeletonBlock(200, 11, 4));
            bars->addWidget(new SkeletonBlock(280, 9, 4));
            row->addLayout(bars);
            row->addStretch(1);
            row->addWidget(new SkeletonBlock(60, 22, 6));
            stack->addLayout(row);
        }
        m_steps->addWidget(rows);
        return;
    }
    bool first = true;
    for (const OverviewFigures::Step &step : steps) {
        if (!first)
            m_steps->addWidget(divider());
        first = false;
        ActionRow::Content content;
        content.bot = step.bot;
        content.symbol = stepSymbol(step.id);
        content.tint = stepTint(step.id);
        content.title = step.title;
        content.detail = step.detail;
        content.button = step.button;
        // Copied, because the button can be pressed long after `steps` has gone out of scope.
        const QString id = step.id;
        content.action = [this, id] { runStep(id); };
        m_steps->addWidget(new ActionRow(content, &m_state->moods()));
        m_stepTitles.append(step.title);
    }
}

void OverviewView::renderVisibility(const OverviewFigures::Inputs &inputs)
{
    // Unlike the steps, this asks whether there are keywords: a reload keeps the chart when some
    // are held and shows the placeholder when none are.
    const bool skeleton = inputs.loading && inputs.keywords.isEmpty();
    const QList<OverviewFigures::VisibilityDay> series =
        skeleton ? QList<OverviewFigures::VisibilityDay>()
                 : OverviewFigures::visibilitySeries(inputs.keywords, QTimeZone::systemTimeZone());
    // The number of keywords belongs in the key because it sets the chart's ceiling and picks the
    // empty message, even if the series stays the same. The background flag belongs there because
    // it picks between two messages.
    QStringList key{skeleton ? QStringLiteral("skeleton") : QString::number(inputs.keywords.size()),
                    inputs.backgroundOn ? QStringLiteral("background") : QStringLiteral("foreground")};
    for (const OverviewFigures::VisibilityDay &day : series)
        key << day.day.toString(Qt::ISODate) + u'=' + QString::number(day.count);
    if (!changed(m_visibilityKey, key))
        return;
    ViewParts::clearLater(m_visibility);
    // These three describe what is shown: after a rebuild either the chart is set, or the note and
    // message are, or none of them while the placeholder shows. The old chart has just been
    // cleared from the layout, so its pointer must not stay.
    m_chart = nullptr;
    m_visibilityNote.clear();
    m_visibilityMessage.clear();
    if (skeleton) {
        m_visibility->addWidget(new SkeletonBlock(std::nullopt, 180, 8));
        return;
    }
    // Covers two cases: no keywords at all, and keywords with fewer than two days to join by a
    // line.
    if (series.size() < 2) {
        const bool tracked = !inputs.keywords.isEmpty();
        m_visibilityNote = tracked ? QStringLiteral("Trend starts after the next check") : QStringLiteral("No keywords to chart");
        m_visibilityMessage =
            !tracked ? QStringLiteral("Track keywords to see how visible your app is in search over time.")
            : inputs.backgroundOn
                ? QStringLiteral("Sync runs daily in the background, or press Ctrl+R to check now.")
                // Nothing syncs while the app is closed: no daily check to promise.
                : QStringLiteral("Background sync is off: press Ctrl+R to check now, or turn on Auto-sync in "
                                 "Settings → Sync to check daily.");
        m_visibility->addWidget(new InlineEmpty(Icon::ChartXyaxisLine, m_visibilityNote, m_visibilityMessage, Theme::accent));
        return;
    }
    m_chart = new VisibilityChart;
    // The ceiling is the number of tracked keywords, so the height of the line is the share of
    // them in the top ten: 3 of 12 is drawn a quarter of the way up.
    m_chart->setSeries(series, int(inputs.keywords.size()));
    m_visibility->addWidget(m_chart);
}

void OverviewView::renderRankings(const OverviewFigures::Inputs &inputs)
{
    const bool skeleton = inputs.loading && inputs.keywords.isEmpty();
    const QList<TrackedKeyword> movers = skeleton ? QList<TrackedKeyword>() : OverviewFigures::movers(inputs.keywords);
    // Each keyword adds exactly three entries, with an empty text for a missing change or
    // position. A keyword "notes" that moved by 2 and stands at 7 adds "notes", "2", "7"; a change
    // of zero adds "0" and so differs from an unknown one.
    QStringList key{skeleton ? QStringLiteral("skeleton") : QStringLiteral("rows")};
    for (const TrackedKeyword &keyword : movers) {
        const std::optional<std::int64_t> change = keyword.change();
        const std::optional<std::int64_t> position = OverviewFigures::latestPosition(keyword);
        key << keyword.keyword << (change ? QString::number(*change) : QString())
            << (position ? QString::number(*position) : QString());
    }
    if (!changed(m_rankingsKey, key))
        return;
    ViewParts::clearLater(m_rankings);
    // Text copies of the rows on screen, emptied with them; the placeholder and the empty message
    // leave this list empty.
    m_rankingRows.clear();
    if (skeleton) {
        auto *rows = new QWidget;
        rows->setAccessibleName(QStringLiteral("Loading keywords"));
        auto *stack = new QVBoxLayout(rows);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(Theme::metrics().spacing.ml);
        for (qreal width : {120, 90, 140, 100, 80, 130}) {
            auto *row = new QHBoxLayout;
            row->addWidget(new SkeletonBlock(width, 11, 4));
            row->addStretch(1);
            row->addWidget(new SkeletonBlock(32, 11, 4));
            stack->addLayout(row);
        }
        m_rankings->addWidget(rows);
        return;
    }
    if (inputs.keywords.isEmpty()) {
        m_rankings->addWidget(new InlineEmpty(Icon::TextformatAbc, QStringLiteral("No tracked keywords"),
                                              QStringLiteral("Track keywords to follow your rank."), Theme::accent));
        return;
    }
    bool first = true;
    for (const TrackedKeyword &keyword : movers) {
        if (!first)
            m_rankings->addWidget(divider(0.6));
        first = false;
        auto *row = new QWidget;
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, Theme::metrics().spacing.m, 0, Theme::metrics().spacing.m);
        line->setSpacing(Theme::metrics().spacing.m);
        auto *name = new ThemedLabel(keyword.keyword, textFont(TextRole::body), Theme::foreground);
        line->addWidget(name, 1);
        const std::optional<std::int64_t> change = keyword.change();
        // A keyword with no known change and one that did not move both go without the change
        // mark.
        if (change && *change != 0)
            line->addWidget(new RankChange(change));
        const std::optional<std::int64_t> position = OverviewFigures::latestPosition(keyword);
        // Added for unranked keywords too, with an empty position, so every row ends in a pill.
        line->addWidget(new RankPill(position));
        m_rankings->addWidget(row);
        // A keyword at position 7 is recorded as "notes 7", one without a rank as "notes –".
        m_rankingRows.append(keyword.keyword + u' ' + (position ? QString::number(*position) : QStringLiteral("–")));
    }
}

// Takes no Inputs: it reads the last sync straight from the service. It also relies on render()
// having checked m_state, since it uses the pointer without a test of its own.
void OverviewView::renderAlerts()
{
    const std::optional<SyncSummary> &last = m_state->sync().lastSync();
    // Three states can be told apart: "none" before a sync, "synced" alone after one without
    // events, and "synced" followed by titles and bodies. With 11 events the first 8 count, giving
    // 17 entries. Two quiet syncs in a row give the same key, so nothing is rebuilt.
    QStringList key{!last ? QStringLiteral("none") : QStringLiteral("synced")};
    if (last && !last->events.isEmpty()) {
        const std::map<std::int64_t, QString> names = OverviewFigures::appNames(m_state->myApps());
        for (const SyncEventItem &event : last->events.mid(0, 8)) {
            // The key holds the finished wording and not the raw event, so a changed app name that
            // appears in an alert also causes a rebuild.
            const AlertCopy::Text text = AlertCopy::make(event.type, event.subject, event.detail, names);
            key << text.title << text.body;
        }
    }
    if (!changed(m_alertsKey, key))
        return;
    ViewParts::clearLater(m_alerts);
    m_alertTitles.clear();
    if (last && !last->events.isEmpty()) {
        const std::map<std::int64_t, QString> names = OverviewFigures::appNames(m_state->myApps());
        // Must take the same events, in the same number and with the same wording, as the loop
        // that made the key; otherwise the list could change without being redrawn.
        for (const SyncEventItem &event : last->events.mid(0, 8)) {
            const AlertCopy::Text text = AlertCopy::make(event.type, event.subject, event.detail, names);
            auto *item = new QWidget;
            auto *stack = new QVBoxLayout(item);
            stack->setContentsMargins(0, 0, 0, 0);
            stack->setSpacing(Theme::metrics().spacing.xxs);
            stack->addWidget(
                new ThemedLabel(text.title, textFont(TextRole::footnote, QFont::Medium), Theme::foreground));
            auto *body = new ThemedLabel(text.body, textFont(TextRole::footnote), Theme::secondary);
            body->setWordWrap(true);
            stack->addWidget(body);
            m_alerts->addWidget(item);
            m_alertTitles.append(text.title);
        }
        auto *history = new HButton(QStringLiteral("View competitor history"), HButton::Kind::Ghost);
        connect(history, &QAbstractButton::clicked, this, [this] {
            // Tested at the time of the click, which may come long after this method has returned.
            if (!m_state)
                return;
            m_state->defaults()->set(QStringLiteral("competitorsTab"), JSONValue(QStringLiteral("Watchlist")));
            m_state->navigation().setRoute(Route::Competitors);
        });
        // The alignment keeps the button at its own width instead of letting it stretch across the
        // panel.
        m_alerts->addWidget(history, 0, Qt::AlignLeft);
        return;
    }
    if (!last)
        m_alerts->addWidget(new InlineEmpty(Icon::Bell, QStringLiteral("No alerts yet"),
                                            QStringLiteral("Competitor and ranking changes appear here after a sync."),
                                            Theme::secondary));
    else
        m_alerts->addWidget(new InlineEmpty(Icon::CheckmarkCircle, QStringLiteral("All quiet"),
                                            QStringLiteral("No changes in the last sync."), Theme::success));
    // The title of the empty message is recorded too, so the list holds one entry even when there
    // are no alerts.
    m_alertTitles.append(last ? QStringLiteral("All quiet") : QStringLiteral("No alerts yet"));
}

} // namespace Orvane
