/*
 * Looks up a developer's apps for a typed query and shapes the answer into sorted rows, tiles and
 * labels. The query lives in the state's defaults, while results and runs sit in a shared Memory
 * keyed by storefront, so switching storefront shows that one's own result, loading state and
 * error. run passes the trimmed query to lookUp, which tries it as typed and then as a numeric id.
 * Navigation can start the same path: consume takes a pending request, stores it as the query and
 * calls run.
 */
#include "AppResearch/DeveloperStore.h"

#include "AppWidgets/QuietTracking.h"
#include "AppWidgets/ScreenText.h"
#include "State/AppState.h"
#include "Support/Format.h"
#include "Support/Storefronts.h"

#include <algorithm>

namespace Orvane {

using namespace ScreenText;

namespace {

// A signed 64-bit decimal: an optional sign, then digits only.
std::optional<std::int64_t> signedDecimal(const QString &text)
{
    QString digits = text;
    if (digits.startsWith(u'+') || digits.startsWith(u'-'))
        digits = digits.mid(1);
    // toLongLong accepts surrounding spaces, so the characters are checked first; empty text and a
    // bare sign are refused here too.
    if (digits.isEmpty() || !std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return std::nullopt;
    bool ok = false;
    // The minus stays in the parsed text, so the lowest value, -9223372036854775808, still fits.
    // 9223372036854775808 is out of range and gives no value.
    const qlonglong value = text.startsWith(u'+') ? digits.toLongLong(&ok) : text.toLongLong(&ok);
    return ok ? std::optional<std::int64_t>(value) : std::nullopt;
}

// The parameters are taken by value because the coroutine goes on after its caller's locals are
// gone. If the second request fails, its error is the one that reaches the caller and the first is
// dropped.
QCoro::Task<ResearchAPI::DeveloperApps> lookUp(EngineRequests::SenderRef engine, QString text, QString country,
                                               CancellationToken token)
{
    std::exception_ptr first;
    try {
        ResearchAPI::DeveloperAppsRequest request{text, std::nullopt, country, 100};
        QCoro::Task<ResearchAPI::DeveloperApps> asking = engine.call(ResearchAPI::developerApps, request, token);
        ResearchAPI::DeveloperApps found = co_await asking;
        co_return found;
    } catch (const CancellationError &) {
        // Must come before the catch-all, or a cancelled lookup would go on to send the second
        // request.
        throw;
    } catch (...) {
        // A coroutine can't co_await inside a handler, so the error is stored and the retry
        // happens after the block.
        first = std::current_exception();
    }
    const std::optional<std::int64_t> id = signedDecimal(text);
    if (!id) {
        // Only a not-found answer gets the friendly wording; another failure, such as a network
        // error, is passed on unchanged.
        if (ResearchAPI::isNotFound(first))
            throw OrvaneError(QStringLiteral("No developer found for “%1” in %2.").arg(text, Storefronts::name(country)));
        std::rethrow_exception(first);
    }
    // The id is written back from the number, so "+42" and "0042" are both sent as "42".
    ResearchAPI::DeveloperAppsRequest second{std::nullopt, QString::number(*id), country, 100};
    QCoro::Task<ResearchAPI::DeveloperApps> retrying = engine.call(ResearchAPI::developerApps, second, token);
    ResearchAPI::DeveloperApps found = co_await retrying;
    co_return found;
}

} // namespace

DeveloperStore::DeveloperStore(AppState &state, QObject *parent)
    : QObject(parent),
      m_state(&state),
      m_engine(state.requests().sender()),
      m_memory(state.memory<Memory>()),
      m_notifier(this, [this] { emit changed(); })
{
    connect(&m_memory->runs.signal, &KeptSignal::changed, this, [this] { m_notifier.notify(); });
    // Result, loading and error are read by storefront, so a switch changes what they return
    // although nothing in the memory has changed.
    connect(&state.navigation(), &AppNavigation::storefrontChanged, this, [this] { m_notifier.notify(); });
    connect(&state.navigation(), &AppNavigation::requestsChanged, this, [this] { consume(); });
}

QString DeveloperStore::storefront() const
{
    return ScreenText::storefrontOf(m_state);
}

QString DeveloperStore::query() const
{
    return setting(m_state, QStringLiteral("lastDeveloperQuery"));
}

void DeveloperStore::setQuery(const QString &query)
{
    if (!m_state || query == this->query())
        return;
    m_state->defaults()->set(QStringLiteral("lastDeveloperQuery"), JSONValue(query));
    m_notifier.notify();
}

bool DeveloperStore::canLookUp() const
{
    // Uses the same trimming as run, so a query of blanks alone is refused in both. loading covers
    // the current storefront, so a run in another one doesn't block this.
    return !loading() && !trimmedHorizontal(query()).isEmpty();
}

bool DeveloperStore::loading() const
{
    return m_memory->runs.loading(storefront());
}

std::optional<ScreenError> DeveloperStore::error() const
{
    return m_memory->runs.error(storefront());
}

const std::optional<ResearchAPI::DeveloperApps> &DeveloperStore::result() const
{
    // Indexing adds an empty entry for a storefront not seen before. A const method can do this
    // because the constness of the shared pointer doesn't extend to the Memory.
    return m_memory->screens[storefront()].result;
}

QList<AppRow> DeveloperStore::sortedRows() const
{
    return result() ? sortOrder().sorted(result()->apps) : QList<AppRow>();
}

void DeveloperStore::setSortOrder(CompetitorSort order)
{
    if (m_memory->sortOrder == order)
        return;
    m_memory->sortOrder = order;
    m_notifier.notify();
}

QString DeveloperStore::developerName() const
{
    return result() && result()->developerName ? *result()->developerName : QStringLiteral("Developer");
}

QString DeveloperStore::categoriesText(const ResearchAPI::Portfolio &portfolio)
{
    QStringList parts;
    for (const auto &[name, count] : portfolio.categories)
        parts.append(name + u' ' + QString::number(count));
    // Sorts the finished texts by character code, so capitals come before small letters: Games 3
    // and Books 1 give "Books 1 · Games 3".
    std::sort(parts.begin(), parts.end(), [](const QString &a, const QString &b) {
        return QString::compare(a, b, Qt::CaseSensitive) < 0;
    });
    return parts.join(QStringLiteral(" · "));
}

QList<DeveloperStore::Tile> DeveloperStore::tiles() const
{
    if (!result())
        return {};
    const std::optional<ResearchAPI::Portfolio> &portfolio = result()->portfolio;
    // Stands in for an absent portfolio so the four tiles still appear, and must be a named local
    // because p refers to it until the return.
    const ResearchAPI::Portfolio none;
    const ResearchAPI::Portfolio &p = portfolio ? *portfolio : none;
    const QString categories = categoriesText(p);
    // Without a count from the portfolio, the number of apps received is shown.
    const QString count = QString::number(p.appCount.value_or(result()->apps.size()));
    // The year is taken in local time, so a release late on 31 December UTC can show the next year
    // further east.
    return {
        {QStringLiteral("Apps"), count, categories.isEmpty() ? std::nullopt : std::optional(categories)},
        {QStringLiteral("Total ratings"), Format::compact(p.totalRatingCount),
         QStringLiteral("Most rated: ") + p.mostRatedApp.value_or(Format::missing())},
        {QStringLiteral("Pricing"), QString::number(p.freeApps.value_or(0)) + QStringLiteral(" free"),
         QString::number(p.paidApps.value_or(0)) + QStringLiteral(" paid upfront")},
        {QStringLiteral("Publishing since"),
         p.earliestRelease ? QString::number(p.earliestRelease->toLocalTime().date().year()) : Format::missing(),
         QStringLiteral("Latest launch ")
             + (p.latestRelease ? Format::abbreviatedDate(*p.latestRelease) : Format::missing())},
    };
}

Completion<> DeveloperStore::run()
{
    const QString text = trimmedHorizontal(query());
    if (!m_state || text.isEmpty())
        return Completion<>::done();
    // Fixed at the start, so the answer is stored under the storefront it was asked for, even if
    // the user switches meanwhile.
    const QString country = storefront();
    std::shared_ptr<Memory> memory = m_memory;
    QPointer<AppState> state = m_state;
    state->moods().setMood(Bot::Scope, BotMood::Searching);
    EngineRequests::SenderRef engine = m_engine;
    return m_memory->runs.of(country).run(
        text, [engine, country](QString text, CancellationToken token) { return lookUp(engine, text, country, token); },
        [memory, state, country](ResearchAPI::DeveloperApps apps) {
            // Read before the move below, which may leave the list empty.
            const bool empty = apps.apps.isEmpty();
            memory->screens[country].result = std::move(apps);
            if (state)
                state->moods().setMood(Bot::Scope, empty ? BotMood::Confused : BotMood::Done);
        },
        [memory, state, country](const QString &) {
            // Drops the storefront's earlier result, so old apps aren't shown for the new query.
            memory->screens[country].result.reset();
            if (state)
                state->moods().setMood(Bot::Scope, BotMood::Idle);
        });
}

void DeveloperStore::consume()
{
    if (!m_state)
        return;
    const std::optional<QString> request = m_state->navigation().developerRequest();
    if (!request)
        return;
    // Cleared before the run, so a further requestsChanged signal finds nothing pending and
    // doesn't start the same lookup again.
    m_state->navigation().setDeveloperRequest(std::nullopt);
    // Has to come before run, which reads the query back from the defaults.
    setQuery(*request);
    run();
}

void DeveloperStore::openDetails(std::int64_t id)
{
    if (m_state)
        m_state->navigation().setDetailAppID(id);
}

void DeveloperStore::trackCompetitor(std::int64_t id)
{
    trackCompetitorQuietly(m_state, id);
}

} // namespace Orvane
