/*
 * Runs the App Store search and the top charts, keeping rows, sort order, errors and selection in
 * memory shared through the app state. run() picks the storefront and the query or chart, load()
 * asks the engine, and the answer is written to the storefront the run began in, even if the user
 * has since moved to another. Changes pass through the notifier to the changed signal, after which
 * a view reads content() and the rows again. Requests from other screens arrive through navigation
 * and are taken by consumeRequest().
 */
#include "AppResearch/DiscoverStore.h"

#include "AppWidgets/QuietTracking.h"
#include "AppWidgets/ScreenText.h"
#include "EngineAPI/ResearchAPI.h"
#include "EngineAPI/StoreDataAPI.h"
#include "Rules/CSV.h"
#include "State/AppState.h"
#include "Support/AppRef.h"
#include "Support/CheckedInteger.h"
#include "Support/Format.h"
#include "Support/Storefronts.h"

#include <QLocale>

namespace Orvane {

using namespace ScreenText;

namespace {

const QString queryKey = QStringLiteral("lastDiscoverQuery");

// The shortest text that reads back as the same double, always with a fraction (4.0).
QString exactDecimal(double value)
{
    // 'g' drops a fraction of zero, so 4.0 comes out as "4" and gets ".0" back, while 4.5 stays as
    // it is. The letters looked for below leave exponents, nan and inf alone, since a suffix would
    // spoil them.
    QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    if (!text.contains(u'.') && !text.contains(u'e') && !text.contains(u'n') && !text.contains(u'i'))
        text += QStringLiteral(".0");
    return text;
}

// The parameters are taken by value because the coroutine outlives the call: its frame keeps these
// copies while it waits, where references could dangle.
QCoro::Task<QList<AppRow>> load(EngineRequests::SenderRef engine, DiscoverStore::Mode mode, QString country, QString asked,
                                CancellationToken token)
{
    if (mode == DiscoverStore::Mode::Charts) {
        ResearchAPI::TopAppsRequest request{asked, country, 100};
        QCoro::Task<ResearchAPI::AppList> loading = engine.call(ResearchAPI::topApps, request, token);
        const ResearchAPI::AppList list = co_await loading;
        co_return list.results;
    }
    StoreDataAPI::SearchAppsRequest request{asked, country, 50};
    QCoro::Task<StoreDataAPI::SearchResults> searching =
        engine.call(StoreDataAPI::searchApps, request, token);
    const StoreDataAPI::SearchResults found = co_await searching;
    co_return found.results;
}

} // namespace

const QList<DiscoverStore::Chart> &DiscoverStore::charts()
{
    static const QList<Chart> all{{QStringLiteral("top_free"), QStringLiteral("Top free")},
                                  {QStringLiteral("top_paid"), QStringLiteral("Top paid")},
                                  {QStringLiteral("top_grossing"), QStringLiteral("Top grossing")}};
    return all;
}

DiscoverStore::DiscoverStore(AppState &state, Mode mode, QObject *parent)
    : QObject(parent),
      m_state(&state),
      m_mode(mode),
      m_engine(state.requests().sender()),
      m_memory(state.memory<Memory>()),
      m_notifier(this, [this] { emit changed(); })
{
    // This signal also covers adding an app, because the part's action runner reports through it.
    // Only this mode's part is followed, so a run in the other mode does not redraw this store's
    // view.
    connect(&part().runs.signal, &KeptSignal::changed, this, [this] { m_notifier.notify(); });
    connect(&state.navigation(), &AppNavigation::storefrontChanged, this, [this] {
        // The view is told first, since rows, selection and error are looked up by storefront and
        // differ at once, even when no load follows.
        m_notifier.notify();
        runIfEmpty();
    });
    connect(&state.navigation(), &AppNavigation::requestsChanged, this, [this] { consumeRequest(); });
}

DiscoverStore::Part &DiscoverStore::part() const
{
    return m_mode == Mode::Search ? m_memory->search : m_memory->charts;
}

DiscoverStore::Screen DiscoverStore::screen() const
{
    // This is a copy. Writers go to part().screens instead, as a change made here would be lost.
    return part().screens.value(storefront());
}

QString DiscoverStore::storefront() const
{
    return ScreenText::storefrontOf(m_state);
}

QString DiscoverStore::query() const
{
    if (!m_state)
        return {};
    const std::optional<JSONValue> stored = m_state->defaults()->value(queryKey);
    // A stored value that is not a string reads as an empty query.
    return stored && stored->isString() ? *stored->string() : QString();
}

void DiscoverStore::setQuery(const QString &query)
{
    // Stopping on equal text ends the loop in which a redraw sets the field and the field reports
    // its text back.
    if (!m_state || query == this->query())
        return;
    m_state->defaults()->set(queryKey, JSONValue(query));
    m_notifier.notify();
}

void DiscoverStore::setChart(const QString &key)
{
    if (part().chart != key) {
        part().chart = key;
        m_notifier.notify();
    }
    // Runs even when the key is unchanged, so choosing the current chart again reloads it.
    run();
}

void DiscoverStore::setSortOrder(CompetitorSort order)
{
    if (part().sortOrder == order)
        return;
    part().sortOrder = order;
    m_notifier.notify();
}

void DiscoverStore::setSelection(std::optional<std::int64_t> id)
{
    if (selection() == id)
        return;
    part().screens[storefront()].selection = id;
    m_notifier.notify();
}

bool DiscoverStore::loading() const
{
    return part().runs.loading(storefront());
}

std::optional<ScreenError> DiscoverStore::error() const
{
    return part().runs.error(storefront());
}

DiscoverStore::Content DiscoverStore::content() const
{
    // The order of the tests matters. Rows win over loading, so a table stays up while it is
    // refreshed. lastQuery is set as soon as a load starts, so "no apps" has to wait until loading
    // is ruled out, and an error rules it out too. A search answered with zero rows gives NoApps;
    // one that failed gives SearchPrompt, or Nothing for charts.
    const Screen shown = screen();
    if (!shown.rows.isEmpty())
        return Content::Table;
    if (loading())
        return Content::Loading;
    if (shown.lastQuery && !error())
        return Content::NoApps;
    return m_mode == Mode::Charts ? Content::Nothing : Content::SearchPrompt;
}

bool DiscoverStore::canSearch() const
{
    return !loading() && !trimmedHorizontal(query()).isEmpty();
}

QString DiscoverStore::footer() const
{
    return QStringLiteral("%1 apps · double-click to open").arg(rows().size());
}

Completion<> DiscoverStore::run()
{
    if (!m_state)
        return Completion<>::done();
    ScreenLoader<QString> &loader = part().runs.of(storefront());
    // Cleared before anything else, so an old failure also goes away when the query only opens a
    // detail sheet or turns out blank.
    loader.clearError();
    const QString typed = query();
    if (m_mode == Mode::Search) {
        // An id or link counts only when the text has no space: 123456789 alone opens its details,
        // while "123456789 puzzle" is searched as words.
        if (const std::optional<std::int64_t> id = AppRef::parseID(typed); id && !typed.contains(u' ')) {
            openDetails(*id);
            return Completion<>::done();
        }
    }
    const QString country = storefront();
    const QString asked = m_mode == Mode::Charts ? part().chart : trimmedHorizontal(typed);
    QPointer<AppState> state = m_state;
    std::shared_ptr<Memory> memory = m_memory;
    const Mode mode = m_mode;
    // Looks the entry up afresh at each use instead of holding a reference across the load. It
    // captures the shared memory and the starting storefront, not the store, so an answer still
    // has a place to go after the store is destroyed.
    auto place = [memory, mode, country]() -> Screen & {
        return (mode == Mode::Search ? memory->search : memory->charts).screens[country];
    };
    auto endMood = [state, place](bool failed) {
        if (state)
            state->moods().setMood(Bot::Scope, failed ? BotMood::Idle
                                                       : (place().rows.isEmpty() ? BotMood::Confused : BotMood::Done));
    };
    // Each way out from here has to call endMood(), or the mood stays at Searching. A blank query
    // ends it at once: Confused with no rows, Done when rows from an earlier run are still there.
    m_state->moods().setMood(Bot::Scope, BotMood::Searching);
    if (asked.isEmpty()) {
        endMood(false);
        return Completion<>::done();
    }
    place().lastQuery = asked;
    EngineRequests::SenderRef engine = m_engine;
    return loader.run(
        asked,
        [engine, mode, country](QString asked, CancellationToken token) {
            return load(engine, mode, country, asked, token);
        },
        [place, endMood](QList<AppRow> rows) {
            // The rows go in before endMood(), which reads them to choose between Done and
            // Confused.
            place().rows = std::move(rows);
            endMood(false);
        },
        [place, endMood](const QString &) {
            // Old rows are dropped on failure so they do not pass for the answer to the new query.
            place().rows.clear();
            endMood(true);
        });
}

void DiscoverStore::appear()
{
    consumeRequest();
    runIfEmpty();
}

void DiscoverStore::consumeRequest()
{
    if (m_mode != Mode::Search || !m_state)
        return;
    const std::optional<QString> request = m_state->navigation().discoverRequest();
    if (!request)
        return;
    // Cleared before the run, so that requestsChanged coming back into this method finds nothing
    // left to take and the search is not started twice.
    m_state->navigation().setDiscoverRequest(std::nullopt);
    setQuery(*request);
    run();
}

void DiscoverStore::runIfEmpty()
{
    // A storefront with an error is not tried again by itself; that takes an explicit run(). One
    // that answered with no rows has no error, so it is asked again the next time.
    if (!rows().isEmpty() || loading() || error())
        return;
    if (m_mode == Mode::Search && query().isEmpty())
        return;
    run();
}

void DiscoverStore::openDetails(std::int64_t id)
{
    if (m_state)
        m_state->navigation().setDetailAppID(id);
}

void DiscoverStore::trackCompetitor(std::int64_t id)
{
    trackCompetitorQuietly(m_state, id);
}

Completion<> DiscoverStore::addMyApp(std::int64_t id)
{
    if (!m_state)
        return Completion<>::done();
    // A failure shows where the storefront's own failures do.
    ScreenLoader<QString> *loader = &part().runs.of(storefront());
    // The loader is the one for the storefront at the time of the press, so a failure is reported
    // there even if the storefront changes meanwhile. Success needs no step here.
    return part().adding.run(
        [state = m_state, id](CancellationToken) -> QCoro::Task<> {
            if (state) {
                const Completion<> adding = state->requests().accounts().addMyApp(id);
                co_await adding;
            }
        },
        [] {}, [loader](const QString &text) { loader->report(text); });
}

void DiscoverStore::seeDeveloperApps(std::int64_t id)
{
    if (m_state)
        m_state->navigation().setDeveloperRequest(QString::number(id));
}

QString DiscoverStore::csv() const
{
    std::vector<QStringList> records;
    // The position is the one each row carries, not its place in the file, so sorting by price
    // leaves the position values out of sequence. Missing optional values become empty fields,
    // which keeps the nine columns aligned with the header.
    for (const AppRow &row : sortedRows()) {
        // A count beyond the integers has no whole-number form: it is left empty.
        const std::optional<std::int64_t> count = checkedInteger(row.ratingCount);
        const QString ratings = count ? QString::number(*count) : QString();
        records.push_back({row.position ? QString::number(*row.position) : QString(), QString::number(row.id),
                           row.name, row.developer, row.category,
                           row.rating ? exactDecimal(*row.rating) : QString(), ratings,
                           Format::price(row.price, row.currency, row.free),
                           row.lastUpdated ? row.lastUpdated->toUTC().toString(Qt::ISODate) : QString()});
    }
    return CSV::make({QStringLiteral("position"), QStringLiteral("app_id"), QStringLiteral("name"),
                      QStringLiteral("developer"), QStringLiteral("category"), QStringLiteral("rating"),
                      QStringLiteral("rating_count"), QStringLiteral("price"), QStringLiteral("last_updated")},
                     records);
}

QString DiscoverStore::exportName() const
{
    return QStringLiteral("orvane-apps-") + storefront() + QStringLiteral(".csv");
}

} // namespace Orvane
