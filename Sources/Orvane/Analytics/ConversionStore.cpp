/*
 * Holds the inputs of the conversion screen, asks the engine for the matching reports and keeps
 * the answers. Each input change passes through inputChanged(), which notifies and, once start()
 * has run, loads again if the request key differs. load() fetches the current period and then, for
 * unfiltered reports of the user's own, the previous one. A sync or an enable request runs
 * separately and ends in another load().
 */
#include "Analytics/ConversionStore.h"

#include "Errors/UserFacingError.h"
#include "Kit/Exporter.h"
#include "State/AppState.h"

#include <QTimeZone>

namespace Orvane {

// These texts are the toasts runSync() sends through notice(): this one after enabling, the next
// two after a sync.
const QString ConversionStore::enabledText = QStringLiteral(
    "Report generation is enabled. Apple may take 1–2 days to prepare your first reports; then choose Sync Reports.");
const QString ConversionStore::moreInstancesText =
    QStringLiteral("More report instances are available. Choose Sync More to continue.");
const QString ConversionStore::checkedText =
    QStringLiteral("Reports checked. Apple may still be preparing recent data.");

namespace {

const QString dateFormat = QStringLiteral("yyyy-MM-dd");

} // namespace

// A caller may pass its own clock; an empty one means the current UTC time. The selected app is
// recorded at once, so the first state change is not mistaken for a switch of app.
ConversionStore::ConversionStore(AppState &state, Now now, QObject *parent)
    : QObject(parent),
      m_state(&state),
      m_engine(state.requests()),
      m_now(now ? std::move(now) : Now([] { return QDateTime::currentDateTimeUtc(); })),
      m_notifier(this, [this] { emit changed(); }),
      m_lastAppID(state.selectedAppID())
{
    const auto reread = [this] {
        stateChanged();
    };
    connect(&state, &AppState::appsChanged, this, reread);
    connect(&state.connections(), &Connections::changed, this, reread);
}

// MARK: Inputs

void ConversionStore::setRange(DateRange range)
{
    if (m_range == range)
        return;
    m_range = range;
    inputChanged();
}

void ConversionStore::setBy(const QString &by)
{
    if (m_by == by)
        return;
    m_by = by;
    inputChanged();
}

void ConversionStore::setTerritory(const QString &territory)
{
    if (m_territory == territory)
        return;
    m_territory = territory;
    inputChanged();
}

void ConversionStore::setSource(const QString &source)
{
    if (m_source == source)
        return;
    m_source = source;
    inputChanged();
}

void ConversionStore::toggleSample()
{
    m_sample = !m_sample;
    // The filters are cleared directly and not through their setters, so the whole switch causes
    // one notification and at most one load.
    m_territory.clear();
    m_source.clear();
    inputChanged();
}

void ConversionStore::inputChanged()
{
    // Listeners hear of the change even when no load follows. Comparing keys keeps state signals
    // that leave the request as it was from fetching the same reports again.
    notify();
    if (m_started && m_loader.key() != requestKey())
        load();
}

void ConversionStore::stateChanged()
{
    if (!m_state)
        return;
    // Another app's report codes mean nothing here.
    if (m_state->selectedAppID() != m_lastAppID) {
        m_lastAppID = m_state->selectedAppID();
        m_territory.clear();
        m_source.clear();
    }
    inputChanged();
}

// MARK: Reading

std::optional<ScreenError> ConversionStore::error() const
{
    // Picks the error with the highest occurrence among the three sources. On a tie the earlier
    // one in the list stays, because the comparison is strict.
    std::optional<ScreenError> newest;
    for (const std::optional<ScreenError> *one : {&m_loader.error(), &m_previousLoader.error(), &m_sync.error()}) {
        if (*one && (!newest || (*one)->occurrence > newest->occurrence))
            newest = **one;
    }
    return newest;
}

bool ConversionStore::connected() const
{
    if (!m_state)
        return false;
    const std::optional<ProviderStatus> asc = m_state->connections().provider(QStringLiteral("asc"));
    return asc && asc->configured;
}

std::optional<std::int64_t> ConversionStore::appID() const
{
    return m_state ? m_state->selectedAppID() : std::nullopt;
}

QString ConversionStore::appName() const
{
    const std::optional<SavedApp> app = m_state ? m_state->selectedApp() : std::nullopt;
    return app ? app->name : QStringLiteral("this app");
}

// Everything that should cause a reload belongs in this key. With no filters, no sample, revision
// 3 and a connected account, it ends in "|||false|3|true" after the breakdown. Empty parts keep
// their place, so a territory cannot be read as a source.
QString ConversionStore::requestKey() const
{
    const std::optional<std::int64_t> app = appID();
    const auto flag = [](bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); };
    return QStringList{app ? QString::number(*app) : QString(),
                       m_range.rawValue(),
                       m_by,
                       m_territory,
                       m_source,
                       flag(m_sample),
                       QString::number(m_state ? m_state->connections().ascRevision() : 0),
                       flag(connected())}
        .join(u'|');
}

ConversionStore::Period ConversionStore::period() const
{
    const DateRange::Bounds bounds = m_range.bounds(m_now(), QTimeZone::utc());
    return {bounds.start, bounds.end};
}

ConversionStore::Period ConversionStore::previousPeriod(const Period &current, DateRange range)
{
    // The earlier period ends the day before the current one starts and has the same length. For
    // seven days starting on the 15th it ends on the 14th and starts six days earlier, on the 8th,
    // as both ends count.
    const QString end = shift(current.start, -1);
    return {shift(end, -(range.days() - 1)), end};
}

QString ConversionStore::shift(const QString &date, int days)
{
    const QDate read = QDate::fromString(date, dateFormat);
    // Writing the date back and comparing accepts only text in exactly this format. Anything else
    // is returned unchanged.
    if (!read.isValid() || read.toString(dateFormat) != date)
        return date;
    return read.addDays(days).toString(dateFormat);
}

AnalyticsAPI::ConversionRequest ConversionStore::request() const
{
    const Period current = period();
    AnalyticsAPI::ConversionRequest request;
    // Zero stands in when no app is selected. load() lets that through only for the sample.
    request.appID = appID().value_or(0);
    request.start = current.start;
    request.end = current.end;
    request.by = m_by;
    request.sample = m_sample;
    request.territory = m_territory;
    request.source = m_source;
    return request;
}

bool ConversionStore::moreToSync() const
{
    return m_data && m_data->lastSync && m_data->lastSync->remainingInstances >= 1;
}

std::optional<QString> ConversionStore::exportName() const
{
    if (!m_data)
        return std::nullopt;
    return Exporter::safeFileName(QStringLiteral("conversion-") + m_data->dataMode + u'-' + m_data->appID +
                                  QStringLiteral(".csv"));
}

// MARK: Loading

void ConversionStore::start()
{
    if (m_started)
        return;
    m_started = true;
    load();
}

Completion<> ConversionStore::load()
{
    // Old answers and errors are dropped before anything is asked, so figures for earlier inputs
    // do not stand under the new ones.
    m_data.reset();
    m_previousData.reset();
    m_previousBounds.reset();
    m_sync.clearError();
    // A comparison still running for the old inputs could otherwise deliver its answer after the
    // reset above.
    m_previousLoader.cancel();
    m_previousLoader.clearError();
    Completion<> done;
    // The sample needs neither an account nor an app. Real reports need both, and without them a
    // running load is cancelled too.
    if (!m_state || (!m_sample && (!connected() || !appID()))) {
        m_loader.cancel();
        m_loader.clearError();
        notify();
        return Completion<>::done();
    }
    const QString key = requestKey();
    const AnalyticsAPI::ConversionRequest current = request();
    // The previous period is asked for only for the user's own, unfiltered reports.
    std::optional<AnalyticsAPI::ConversionRequest> previous;
    if (!m_sample && m_territory.isEmpty() && m_source.isEmpty()) {
        const Period bounds = previousPeriod({current.start, current.end}, m_range);
        previous = AnalyticsAPI::ConversionRequest{current.appID, bounds.start, bounds.end, current.by,
                                                   std::nullopt, {}, {}};
    }
    EngineRequests::SenderRef engine = m_engine;
    // A shared slot for the second load, which starts only in the callback of the first. If the
    // first fails or no comparison is wanted, the slot stays empty and there is nothing more to
    // wait for.
    auto ends = std::make_shared<std::optional<Completion<>>>();
    Completion<> first = m_loader.run(
        key,
        [engine, current](QString, CancellationToken token) {
            return engine.call(AnalyticsAPI::conversionAnalytics, current, token);
        },
        [this, key, engine, previous, ends](ConversionAnalytics answer) {
            m_data = std::move(answer);
            notify();
            if (!previous)
                return;
            m_previousBounds = Period{previous->start, previous->end};
            const AnalyticsAPI::ConversionRequest asked = *previous;
            *ends = m_previousLoader.run(
                key,
                [engine, asked](QString, CancellationToken token) {
                    return engine.call(AnalyticsAPI::conversionAnalytics, asked, token);
                },
                [this](ConversionAnalytics answer) {
                    m_previousData = std::move(answer);
                    notify();
                });
        });
    notify();
    // Ends once the current period and, when asked for, the previous one have ended.
    Async::detach(bothEnded(first, ends, done));
    return done;
}

// The arguments are taken by value because the task is detached and goes on after load() has
// returned.
QCoro::Task<> ConversionStore::bothEnded(Completion<> first, std::shared_ptr<std::optional<Completion<>>> second,
                                         Completion<> done)
{
    co_await first;
    if (*second) {
        const Completion<> previous = **second;
        co_await previous;
    }
    done.resolve();
}

Completion<> ConversionStore::sync()
{
    return runSync(false);
}

Completion<> ConversionStore::enable()
{
    return runSync(true);
}

Completion<> ConversionStore::runSync(bool enabling)
{
    if (!m_state || !appID() || m_sample)
        return Completion<>::done();
    const std::int64_t app = *appID();
    const Period current = period();
    EngineRequests::SenderRef engine = m_engine;
    // The key is taken now, at the time of asking, and compared after the engine has answered. The
    // guarded pointer shows whether the store still exists by then.
    return m_sync.run(
        [engine, enabling, app, current, self = QPointer(this), key = requestKey()](CancellationToken) -> QCoro::Task<> {
            QString toast = enabledText;
            std::exception_ptr failure;
            try {
                if (enabling) {
                    const AnalyticsAPI::EnableReportsRequest request{app};
                    QCoro::Task<> asking = engine.write(AnalyticsAPI::enableConversionReports, request);
                    co_await asking;
                } else {
                    const AnalyticsAPI::SyncRequest request{app, current.start, current.end};
                    QCoro::Task<AnalyticsAPI::SyncResult> syncing =
                        engine.write(AnalyticsAPI::syncConversionAnalytics, request);
                    const AnalyticsAPI::SyncResult result = co_await syncing;
                    toast = result.remainingInstances.value_or(0) > 0 ? moreInstancesText : checkedText;
                }
            } catch (...) {
                // The error is held back so that the test of the inputs comes first. Only a
                // failure that still concerns the current inputs is thrown on.
                failure = std::current_exception();
            }
            // The outcome belongs to the inputs it was asked for: once they changed, it ends
            // quietly, with neither a toast nor an error.
            if (!self || self->requestKey() != key)
                throw CancellationError();
            if (failure)
                std::rethrow_exception(failure);
            emit self->notice(toast);
            // Busy lasts until the reload has shown what the sync brought.
            const Completion<> loaded = self->load();
            co_await loaded;
        },
        [] {});
}

// MARK: Actions

void ConversionStore::openKeywordsTab(const QString &tab)
{
    if (!m_state)
        return;
    // The tab is saved before the route changes, so the setting is already in place when the
    // navigation reacts.
    m_state->defaults()->set(QStringLiteral("keywordsTab"), JSONValue(tab));
    m_state->navigation().setRoute(Route::Keywords);
}

} // namespace Orvane
