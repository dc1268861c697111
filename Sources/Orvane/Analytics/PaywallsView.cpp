#include "Analytics/PaywallsView.h"

#include "Analytics/AnalyticsText.h"
#include "Analytics/PaywallsContent.h"
#include "Analytics/PaywallsStore.h"
#include "Kit/AsyncButton.h"
#include "Kit/EmptyState.h"
#include "Kit/Fonts.h"
#include "Kit/HDropdown.h"
#include "Kit/NoticeBanner.h"
#include "Kit/Skeleton.h"
#include "Kit/TextLabel.h"
#include "Kit/ThemedLabel.h"
#include "State/AppState.h"
#include "Support/TextCase.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimeZone>
#include <QVBoxLayout>

namespace Orvane {

namespace {

QDateEdit *utcDatePicker(QWidget *parent)
{
    auto *picker = new QDateEdit(parent);
    // Days are picked and shown as UTC calendar days, whatever the desktop's time zone.
    picker->setTimeSpec(Qt::UTC);
    picker->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    picker->setCalendarPopup(true);
    return picker;
}

EmptyState *empty(Icon symbol, const QString &title, const QString &message, QWidget *parent)
{
    EmptyState::Content content;
    content.symbol = symbol;
    content.title = title;
    content.message = message;
    return new EmptyState(std::move(content), parent);
}

} // namespace

PaywallsView::PaywallsView(AppState &state, PaywallsStore *store, QWidget *parent)
    : PageScroll(16, Backdrop::Own, parent), m_store(store ? store : new PaywallsStore(state, {}, this))
{
    setObjectName(QStringLiteral("paywallsView"));
    build();
    connect(m_store, &PaywallsStore::changed, this, &PaywallsView::render);
    render();
}

void PaywallsView::showEvent(QShowEvent *event)
{
    QScrollArea::showEvent(event);
    m_store->start();
}

void PaywallsView::build()
{
    QVBoxLayout *column = this->column();
    QWidget *body = this->body();
    // The sheet's edges.
    column->setContentsMargins(Theme::metrics().spacing.xl, Theme::metrics().spacing.xl, Theme::metrics().spacing.xl,
                               Theme::metrics().spacing.xl);
    column->addWidget(new ThemedLabel(QStringLiteral("See which paywalls turn app users into paying customers."),
                                      textFont(TextRole::body), Theme::secondary, body));

    auto *controls = new QVBoxLayout;
    controls->setSpacing(Theme::metrics().spacing.l);
    auto *first = new QHBoxLayout;
    first->setSpacing(Theme::metrics().spacing.l);
    m_period = new HDropdown(QStringLiteral("Period"),
                             {{7, QStringLiteral("7 days"), std::nullopt},
                              {30, QStringLiteral("30 days"), std::nullopt},
                              {90, QStringLiteral("90 days"), std::nullopt}},
                             QStringLiteral("Choose"), 200, std::nullopt, false, body);
    connect(m_period, &HDropdown::activated, this, [this](const QVariant &value) { m_store->setDays(value.toInt()); });
    m_custom = new QCheckBox(QStringLiteral("Custom dates"), body);
    connect(m_custom, &QCheckBox::toggled, this, [this](bool on) { m_store->setCustom(on); });
    m_environment = new HDropdown(QStringLiteral("Environment"),
                                  {{QStringLiteral("production"), QStringLiteral("Production"), std::nullopt},
                                   {QStringLiteral("sandbox"), QStringLiteral("Sandbox"), std::nullopt}},
                                  QStringLiteral("Choose"), 210, std::nullopt, false, body);
    connect(m_environment, &HDropdown::activated, this,
            [this](const QVariant &value) { m_store->setEnvironment(value.toString()); });
    first->addWidget(m_period);
    first->addWidget(m_custom);
    first->addWidget(m_environment);
    first->addStretch(1);
    controls->addLayout(first);

    m_dates = new QWidget(body);
    auto *dates = new QHBoxLayout(m_dates);
    dates->setContentsMargins(0, 0, 0, 0);
    dates->setSpacing(Theme::metrics().spacing.l);
    m_start = utcDatePicker(m_dates);
    m_end = utcDatePicker(m_dates);
    connect(m_start, &QDateEdit::dateChanged, this, [this](QDate date) { m_store->setStart(date); });
    connect(m_end, &QDateEdit::dateChanged, this, [this](QDate date) { m_store->setEnd(date); });
    dates->addWidget(
        new ThemedLabel(QStringLiteral("Start (UTC)"), textFont(TextRole::footnote), Theme::secondary, m_dates));
    dates->addWidget(m_start);
    dates->addWidget(
        new ThemedLabel(QStringLiteral("End (UTC)"), textFont(TextRole::footnote), Theme::secondary, m_dates));
    dates->addWidget(m_end);
    dates->addStretch(1);
    controls->addWidget(m_dates);

    auto *last = new QHBoxLayout;
    last->setSpacing(Theme::metrics().spacing.l);
    m_breakdown = new HDropdown(QStringLiteral("Breakdown"), {}, QStringLiteral("Choose"), 240, std::nullopt, false, body);
    connect(m_breakdown, &HDropdown::activated, this, [this](const QVariant &value) { m_store->setBy(value.toString()); });
    m_refresh = new AsyncButton(
        QStringLiteral("Refresh"),
        [store = QPointer(m_store)]() -> QCoro::Task<> {
            if (!store)
                co_return;
            const Completion<> done = store->load(true);
            co_await done;
        },
        HButton::Kind::Secondary, body);
    m_export = new HButton(QStringLiteral("Export CSV"), HButton::Kind::Secondary, body);
    connect(m_export, &QAbstractButton::clicked, this, [this] { exportCSV(); });
    last->addWidget(m_breakdown);
    last->addWidget(new ThemedLabel(QStringLiteral("Compared with the previous equal UTC period"),
                                    textFont(TextRole::footnote), Theme::muted, body));
    last->addStretch(1);
    last->addWidget(m_refresh);
    last->addWidget(m_export);
    controls->addLayout(last);
    column->addLayout(controls);

    m_sandbox = new NoticeBanner(Icon::InfoCircle,
                                 QStringLiteral("Sandbox data · Explicitly selected. These are test transactions."),
                                 Theme::secondary, body);
    column->addWidget(m_sandbox);
    m_reversed = new NoticeBanner(Icon::ExclamationmarkTriangle,
                                  QStringLiteral("The start date is after the end date. Choose a start on or before "
                                                 "the end to see this period."),
                                  Theme::warning, body);
    column->addWidget(m_reversed);

    m_skeleton = new QWidget(body);
    auto *skeleton = new QVBoxLayout(m_skeleton);
    skeleton->setContentsMargins(0, 0, 0, 0);
    skeleton->setSpacing(Theme::metrics().spacing.xl);
    skeleton->addWidget(new SkeletonMetricRow(3, m_skeleton));
    skeleton->addWidget(new SkeletonChart(180, {0.4, 0.65, 0.5, 0.8, 0.55, 0.7, 0.35, 0.9, 0.6, 0.75, 0.45, 0.85},
                                          m_skeleton));
    column->addWidget(m_skeleton);

    m_content = new PaywallsContent(body);
    column->addWidget(m_content);

    m_comingSoon = empty(Icon::Clock, QStringLiteral("Superwall is coming soon"),
                         QStringLiteral("Paywall analytics will be available in a future update."), body);
    column->addWidget(m_comingSoon);
    m_selectApp = empty(Icon::App, QStringLiteral("Select your app"),
                        QStringLiteral("Choose an app to read its mapped Superwall analytics."), body);
    column->addWidget(m_selectApp);
    m_mapApp = new QWidget(body);
    auto *map = new QVBoxLayout(m_mapApp);
    map->setContentsMargins(0, 0, 0, 0);
    map->addWidget(empty(Icon::Link, QStringLiteral("Map this app"),
                         QStringLiteral("Confirm the selected app's Superwall application in Integrations → Superwall."),
                         m_mapApp));
    auto *open = new HButton(QStringLiteral("Open Superwall connection"), HButton::Kind::Primary, m_mapApp);
    open->setObjectName(QStringLiteral("openSuperwall"));
    connect(open, &QAbstractButton::clicked, this, [this] {
        m_store->openSuperwallConnection();
        emit leaving();
    });
    map->addWidget(open, 0, Qt::AlignHCenter);
    column->addWidget(m_mapApp);
    column->addStretch(1);
}

PaywallsView::Placeholder PaywallsView::placeholder() const
{
    const PaywallsStore &store = *m_store;
    if (store.data())
        return Placeholder::None;
    if (store.loading())
        return Placeholder::Loading;
    if (!store.available())
        return Placeholder::ComingSoon;
    if (!store.appID())
        return Placeholder::SelectApp;
    if (store.datesReversed())
        return Placeholder::ReversedDates;
    if (store.mappingRequired())
        return Placeholder::MapApp;
    return Placeholder::None;
}

void PaywallsView::render()
{
    const PaywallsStore &store = *m_store;
    if (const std::optional<ScreenError> &error = store.error())
        m_banner.post(error->text, error->occurrence, [store = QPointer(m_store)] {
            if (store)
                store->load(true);
        });

    m_period->setSelection(store.days());
    m_period->setEnabled(!store.custom());
    {
        const QSignalBlocker blocker(m_custom);
        m_custom->setChecked(store.custom());
    }
    m_environment->setSelection(store.environment());
    m_dates->setVisible(store.custom());
    {
        const QSignalBlocker startBlocker(m_start);
        const QSignalBlocker endBlocker(m_end);
        m_end->setMaximumDate(store.latestEnd());
        m_start->setDate(store.start());
        m_end->setDate(store.end());
    }
    const std::optional<PaywallAnalytics> &data = store.data();
    m_breakdown->setVisible(data.has_value());
    if (data) {
        QList<HOption> options{{QString(), QStringLiteral("None"), std::nullopt}};
        for (const QString &dimension : data->supportedDimensions)
            options.append({dimension, TextCase::capitalisedWords(dimension), std::nullopt});
        m_breakdown->setOptions(options);
        m_breakdown->setSelection(store.by());
    }
    m_refresh->setEnabled(store.canRefresh());
    m_export->setEnabled(data && !store.loading());
    m_sandbox->setVisible(store.environment() == QStringLiteral("sandbox"));
    m_reversed->setVisible(store.datesReversed());

    const Placeholder shown = placeholder();
    m_skeleton->setVisible(shown == Placeholder::Loading);
    m_comingSoon->setVisible(shown == Placeholder::ComingSoon);
    m_selectApp->setVisible(shown == Placeholder::SelectApp);
    m_mapApp->setVisible(shown == Placeholder::MapApp);
    m_content->setVisible(data.has_value());
    if (data && m_content->data() != data)
        m_content->setData(*data);
}

bool PaywallsView::exportCSV(const Exporter::Panels &panels)
{
    const std::optional<PaywallAnalytics> &data = m_store->data();
    if (!data)
        return false;
    return Exporter::saveCSV(data->csv(), *m_store->exportName(), window(), panels);
}

} // namespace Orvane
