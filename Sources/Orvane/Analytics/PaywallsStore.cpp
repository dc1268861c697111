/*
 * Holds the inputs of the paywall screen, turns them into an engine request and keeps the answer
 * or the kind of failure. Setters ignore unchanged values and go through inputChanged, which
 * notifies and, once start() has run, loads if requestKey() differs from the loader's key. load()
 * passes ask() to the loader, whose callbacks write the result and notify. The app state is held
 * weakly, so methods that reach through it check it first.
 */
#include "Analytics/PaywallsStore.h"

#include "Engine/EngineError.h"
#include "Kit/Exporter.h"
#include "State/AppState.h"

#include <QTimeZone>

#include <algorithm>

namespace Orvane {

const QString PaywallsStore::mappingCode = QStringLiteral("MAPPING_REQUIRED");

namespace {

const QString dateFormat = QStringLiteral("yyyy-MM-dd");

} // namespace

// An empty clock falls back to the system's UTC time, since calling an empty std::function throws.
PaywallsStore::PaywallsStore(AppState &state, Now now, QObject *parent)
    : QObject(parent),
      m_state(&state),
      m_engine(state.requests()),
      m_now(now ? std::move(now) : Now([] { return QDateTime::currentDateTimeUtc(); })),
      m_notifier(this, [this] { emit changed(); })
{
    const QDateTime at = m_now().toUTC();
    // Both ends count: at 31 May this gives 1 May to 30 May, 30 days ending yesterday. Stepping by
    // seconds is exact because UTC has no daylight saving shifts.
    m_start = at.addSecs(-30 * 86400).date();
    m_end = at.addSecs(-86400).date();
    const auto reread = [this] {
        inputChanged();
    };
    connect(&state, &AppState::appsChanged, this, reread);
    connect(&state.connections(), &Connections::changed, this, reread);
}

void PaywallsStore::setDays(int days)
{
    if (m_days == days)
        return;
    m_days = days;
    inputChanged();
}

void PaywallsStore::setBy(const QString &by)
{
    if (m_by == by)
        return;
    m_by = by;
    inputChanged();
}

void PaywallsStore::setEnvironment(const QString &environment)
{
    if (m_environment == environment)
        return;
    m_environment = environment;
    inputChanged();
}

void PaywallsStore::setCustom(bool custom)
{
    if (m_custom == custom)
        return;
    m_custom = custom;
    inputChanged();
}

void PaywallsStore::setStart(QDate start)
{
    if (m_start == start || !start.isValid())
        return;
    m_start = start;
    inputChanged();
}

// The date is clamped before the comparison, so picking tomorrow when the end is already today
// changes nothing and triggers no load.
void PaywallsStore::setEnd(QDate end)
{
    if (!end.isValid())
        return;
    end = std::min(end, latestEnd());
    if (m_end == end)
        return;
    m_end = end;
    inputChanged();
}

QDate PaywallsStore::latestEnd() const
{
    return m_now().toUTC().date();
}

// Listeners are told even when nothing is loaded. The key check matters because app and connection
// signals can arrive without altering the request.
void PaywallsStore::inputChanged()
{
    notify();
    if (m_started && m_loader.key() != requestKey())
        load(false);
}

bool PaywallsStore::available() const
{
    if (!m_state)
        return false;
    const std::optional<ProviderStatus> superwall = m_state->connections().provider(QStringLiteral("superwall"));
    return superwall && superwall->configured;
}

std::optional<std::int64_t> PaywallsStore::appID() const
{
    return m_state ? m_state->selectedAppID() : std::nullopt;
}

// Identifies a load by all its inputs, joined as in "7|30||production|false|…"; an unset grouping
// leaves an empty field and no app counts as 0. Availability is part of it, so connecting
// Superwall causes a load by itself.
QString PaywallsStore::requestKey() const
{
    const auto flag = [](bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); };
    const auto instant = [](QDate day) { return QDateTime(day, QTime(0, 0), QTimeZone::utc()).toString(Qt::ISODate); };
    return QStringList{QString::number(appID().value_or(0)),
                       QString::number(m_days),
                       m_by,
                       m_environment,
                       flag(m_custom),
                       instant(m_start),
                       instant(m_end),
                       flag(available())}
        .join(u'|');
}

std::pair<QString, QString> PaywallsStore::period() const
{
    if (m_custom)
        return {m_start.toString(dateFormat), m_end.toString(dateFormat)};
    return PaywallAnalytics::bounds(m_days, m_now());
}

AnalyticsAPI::PaywallRequest PaywallsStore::request(bool refresh) const
{
    const auto [first, last] = period();
    AnalyticsAPI::PaywallRequest request;
    request.appID = appID().value_or(0);
    request.start = first;
    request.end = last;
    request.environment = m_environment;
    request.refresh = refresh;
    request.by = m_by;
    return request;
}

void PaywallsStore::start()
{
    if (m_started)
        return;
    m_started = true;
    load(false);
}

// Without something valid to ask, it clears answer and error, cancels the running load so a late
// answer cannot reappear, and returns a completion already resolved so that waiting callers
// finish.
Completion<> PaywallsStore::load(bool refresh)
{
    Completion<> done;
    if (!m_state || !available() || !appID() || datesReversed()) {
        m_data.reset();
        m_mappingRequired = false;
        m_loader.cancel();
        m_loader.clearError();
        notify();
        done.resolve();
        return done;
    }
    m_mappingRequired = false;
    if (!refresh)
        m_data.reset();
    // The request is built now and captured by value, so later input changes cannot alter a run
    // under way.
    const AnalyticsAPI::PaywallRequest asked = request(refresh);
    EngineRequests::SenderRef engine = m_engine;
    // A run, refresh or not, supersedes the one before it even under the same key: the newest
    // request wins over an older one that happens to answer last.
    auto unmapped = std::make_shared<bool>(false);
    // Any failure drops the answer, even one a refresh had kept on show. The shared flag belongs
    // to this run alone and carries the engine's code to the failure callback, which receives only
    // a string.
    return m_loader.run(
        requestKey(),
        [engine, asked, unmapped](QString, CancellationToken token) { return ask(engine, asked, token, unmapped); },
        [this](PaywallAnalytics answer) {
            m_data = std::move(answer);
            notify();
        },
        [this, unmapped](const QString &) {
            m_data.reset();
            m_mappingRequired = *unmapped;
            notify();
        });
}

// Static and taking its arguments by value, so the suspended coroutine holds its own copies and
// never touches the store. The error is rethrown after setting the flag, which lets the loader
// still treat the run as failed.
QCoro::Task<PaywallAnalytics> PaywallsStore::ask(EngineRequests::SenderRef engine, AnalyticsAPI::PaywallRequest request,
                                                 CancellationToken token, std::shared_ptr<bool> unmapped)
{
    try {
        QCoro::Task<PaywallAnalytics> asking = engine.call(AnalyticsAPI::paywallAnalytics, request, token);
        co_return co_await asking;
    } catch (const EngineError &error) {
        // Told by the engine's code, whatever its message says.
        *unmapped = error.code() == mappingCode;
        throw;
    }
}

void PaywallsStore::openSuperwallConnection()
{
    if (!m_state)
        return;
    // Set before the route changes, so the request is already in place when the integrations
    // screen is opened.
    m_state->navigation().setIntegrationRequest(QStringLiteral("superwall"));
    m_state->navigation().setRoute(Route::Integrations);
}

// Named after the answer held, not the current inputs: environment "production" and app "42" give
// "superwall-production-42.csv" before safeFileName. Without an answer there is no name.
std::optional<QString> PaywallsStore::exportName() const
{
    if (!m_data)
        return std::nullopt;
    return Exporter::safeFileName(QStringLiteral("superwall-") + m_data->environment + u'-' + m_data->appID +
                                  QStringLiteral(".csv"));
}

} // namespace Orvane
