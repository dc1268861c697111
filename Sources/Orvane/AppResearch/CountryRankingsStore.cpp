/*
 * Keeps one app's chart positions by country: the setters pick the app, chart and rivals, load
 * asks the engine for the ranks, and the rest turns the rows into ordered, pinned and counted
 * views. Selections, rows and run state live in a Memory taken from the app state and held by
 * shared pointer, so they can outlast this object. setAppID, setChart and toggleCompetitor change
 * that memory, notify and then load. loadCompetitors fills the rivals and adjusts the selection
 * without fetching rows, so rows for a changed selection need a load afterwards.
 */
#include "AppResearch/CountryRankingsStore.h"

#include "AppWidgets/ScreenText.h"
#include "State/AppState.h"
#include "Support/Format.h"

#include <QCollator>

#include <algorithm>

namespace Orvane {

using namespace ScreenText;

const QList<CountryRankingsStore::Chart> &CountryRankingsStore::charts()
{
    static const QList<Chart> all{{"top_free", "Top Free"}, {"top_paid", "Top Paid"}, {"top_grossing", "Top Grossing"},
                                  {"new_apps", "New Apps"}, {"new_free", "New Free"},   {"new_paid", "New Paid"}};
    return all;
}

const std::map<QString, QPointF> &CountryRankingsStore::coordinates()
{
    // x is the longitude, y the latitude.
    static const std::map<QString, QPointF> table{
        {"US", {-98, 39}},   {"GB", {-2, 54}},    {"CA", {-106, 57}},     {"AU", {134, -25}}, {"DE", {10, 51}},
        {"FR", {2, 46}},     {"IT", {12, 42}},    {"ES", {-4, 40}},       {"JP", {138, 37}},  {"KR", {128, 36}},
        {"BR", {-52, -10}},  {"MX", {-102, 23}},  {"IN", {79, 22}},       {"NL", {5, 52}},    {"SE", {15, 62}},
        {"NO", {10, 62}},    {"DK", {10, 56}},    {"FI", {26, 64}},       {"CH", {8, 47}},    {"AT", {14, 47}},
        {"BE", {4, 50}},     {"IE", {-8, 53}},    {"NZ", {174, -41}},     {"SG", {104, 1.3}}, {"HK", {114.2, 22.3}},
        {"TW", {121, 23.7}}, {"CN", {103, 35}},   {"RU", {100, 60}},      {"TR", {35, 39}},   {"PL", {19, 52}},
        {"PT", {-8, 39.5}},  {"ZA", {24, -29}},   {"AE", {54, 24}},       {"SA", {45, 24}},   {"ID", {118, -2}},
        {"TH", {101, 15}},   {"PH", {122, 12}},   {"MY", {102, 4}},       {"VN", {108, 16}},  {"IL", {35, 31}},
        {"AR", {-64, -34}},  {"CL", {-71, -30}},  {"CO", {-73, 4}},       {"EG", {30, 26}},   {"NG", {8, 9}},
        {"UA", {32, 49}},    {"CZ", {15.5, 49.8}}, {"SK", {19.7, 48.7}},  {"HR", {16, 45}},   {"HU", {20, 47}},
        {"RO", {25, 46}},    {"GR", {22, 39}},    {"SI", {15, 46}},       {"BD", {90, 24}},   {"PK", {70, 30}}};
    return table;
}

// The measured flag is tested first, so an unmeasured row counts as NotMeasured even if it carries
// a position.
CountryRankingsStore::Status CountryRankingsStore::status(const ResearchAPI::CountryRank &row)
{
    if (!row.measured)
        return Status::NotMeasured;
    return row.position ? Status::Ranked : Status::NotInChart;
}

QString CountryRankingsStore::statusWord(const ResearchAPI::CountryRank &row)
{
    switch (status(row)) {
    case Status::Ranked:
        // Ranked is returned just for rows that hold a position, so the dereference has a value.
        return u'#' + QString::number(*row.position);
    case Status::NotInChart:
        return QStringLiteral("not in chart");
    case Status::NotMeasured:
        break;
    }
    return QStringLiteral("not measured");
}

// Sorts measured rows first, then those with a position, then lower positions, then names: #3,
// #12, not in chart, not measured.
bool CountryRankingsStore::listsBefore(const ResearchAPI::CountryRank &a, const ResearchAPI::CountryRank &b)
{
    if (a.measured != b.measured)
        return a.measured;
    if (a.measured && b.measured && bool(a.position) != bool(b.position))
        return bool(a.position);
    if (a.position && b.position && *a.position != *b.position)
        return *a.position < *b.position;
    // Built once, on the first comparison, because a sort calls this many times. Names that differ
    // only in case compare as equal, so neither lists before the other and the stable sort in
    // orderedRows leaves them in their incoming order.
    static const QCollator collator = [] {
        QCollator made;
        made.setCaseSensitivity(Qt::CaseInsensitive);
        return made;
    }();
    return collator.compare(a.name, b.name) < 0;
}

CountryRankingsStore::CountryRankingsStore(AppState &state, QObject *parent)
    : QObject(parent),
      m_state(&state),
      m_engine(state.requests().sender()),
      m_memory(state.memory<Memory>()),
      m_notifier(this, [this] { emit changed(); })
{
    // The signal belongs to the memory, which may outlive this store; passing this as context ends
    // the connection when the store is destroyed.
    connect(&m_memory->runs.signal, &KeptSignal::changed, this, [this] { m_notifier.notify(); });
}

void CountryRankingsStore::setAppID(std::optional<std::int64_t> id)
{
    // Setting the same id again neither notifies nor reloads. Clearing the id notifies but sends
    // nothing, and the earlier rows stay in memory.
    if (m_memory->appID == id)
        return;
    m_memory->appID = id;
    m_notifier.notify();
    if (id)
        load();
}

QString CountryRankingsStore::chartTitle() const
{
    for (const Chart &chart : charts()) {
        if (chart.key == m_memory->chart)
            return chart.title;
    }
    return {};
}

// Has no check for an unchanged key, so picking the current chart again also loads. The key isn't
// compared with charts() either; one that isn't listed there gives an empty chartTitle.
Completion<> CountryRankingsStore::setChart(const QString &key)
{
    m_memory->chart = key;
    m_notifier.notify();
    return load();
}

void CountryRankingsStore::toggleCompetitor(std::int64_t id)
{
    // remove returns false when the id wasn't in the set, so this one call both unticks and tells
    // whether to tick.
    if (!m_memory->selectedCompetitors.remove(id))
        m_memory->selectedCompetitors.insert(id);
    m_notifier.notify();
    load();
}

QString CountryRankingsStore::appName(std::int64_t id) const
{
    // The names found by loadCompetitors win over those of the saved apps; an id known to neither,
    // say 42, reads "App 42".
    if (const auto found = m_memory->competitorNames.find(id); found != m_memory->competitorNames.end())
        return found->second;
    if (m_state) {
        for (const SavedApp &app : m_state->myApps()) {
            if (app.id == id)
                return app.name;
        }
    }
    return QStringLiteral("App ") + QString::number(id);
}

QList<ResearchAPI::CountryRank> CountryRankingsStore::orderedRows() const
{
    // Sorts a copy, so the rows in memory keep the order in which the engine sent them.
    QList<ResearchAPI::CountryRank> ordered = rows();
    std::stable_sort(ordered.begin(), ordered.end(), &listsBefore);
    return ordered;
}

QList<ResearchAPI::CountryRank> CountryRankingsStore::pinnedRows() const
{
    QList<ResearchAPI::CountryRank> pinned;
    for (const ResearchAPI::CountryRank &row : rows()) {
        // The code must match a table key exactly, upper case included; a row without coordinates
        // gets no pin but still counts in the summary.
        if (coordinates().count(row.country))
            pinned.append(row);
    }
    return pinned;
}

int CountryRankingsStore::measured() const
{
    return int(std::count_if(rows().begin(), rows().end(), [](const auto &row) { return row.measured; }));
}

QString CountryRankingsStore::summary() const
{
    // With 40 rows of which 28 are measured this reads "28 measured · 12 not measured"; with no
    // rows both figures are 0.
    return QStringLiteral("%1 measured · %2 not measured").arg(measured()).arg(rows().size() - measured());
}

bool CountryRankingsStore::loading() const
{
    return m_memory->runs.loading(QString());
}

std::optional<ScreenError> CountryRankingsStore::error() const
{
    return m_memory->runs.error(QString());
}

Completion<> CountryRankingsStore::load()
{
    // Without an app the completion is already done: no request is sent and the rows are left
    // alone.
    if (!m_state || !m_memory->appID)
        return Completion<>::done();
    ResearchAPI::CountryChartMapRequest request;
    request.appID = *m_memory->appID;
    request.competitorIDs = QList<std::int64_t>(m_memory->selectedCompetitors.begin(), m_memory->selectedCompetitors.end());
    request.chart = m_memory->chart;
    // The callbacks capture copies of the memory and the sender, not this, so an answer doesn't
    // depend on the store still existing.
    std::shared_ptr<Memory> memory = m_memory;
    EngineRequests::SenderRef engine = m_engine;
    // App 42 on the default chart gives the key 42/top_free.
    const QString key = QString::number(request.appID) + u'/' + request.chart;
    return m_memory->runs.of(QString()).run(
        key,
        [engine, request](QString, CancellationToken token) {
            return engine.call(ResearchAPI::countryChartMap, request, token);
        },
        [memory](ResearchAPI::CountryChartMap map) { memory->rows = std::move(map.countries); });
}

Completion<> CountryRankingsStore::loadCompetitors()
{
    struct Rivals {
        QList<std::int64_t> ids;
        std::map<std::int64_t, QString> names;
    };
    // Its own scope: the rivals' lookup shows no loading and no failure (a failed one offers none),
    // and a newer lookup drops an older one's answer.
    return m_memory->runs.of(QStringLiteral("competitors"))
        .run(
            QString(),
            [state = m_state](QString, CancellationToken) -> QCoro::Task<Rivals> {
                Rivals rivals;
                try {
                    if (state) {
                        QCoro::Task<QList<std::int64_t>> listing = state->requests().competitorIDs();
                        rivals.ids = co_await listing;
                    }
                } catch (...) {
                }
                // A separate try block: if the names fail, the ids already found are still
                // returned and appName falls back for them. The state is tested again because the
                // QPointer may have become null during the first wait.
                try {
                    if (state) {
                        QCoro::Task<QList<AppRow>> loading = state->requests().appRows(rivals.ids);
                        const QList<AppRow> rows = co_await loading;
                        for (const AppRow &row : rows)
                            rivals.names.emplace(row.id, row.name);
                    }
                } catch (...) {
                }
                co_return rivals;
            },
            [memory = std::weak_ptr<Memory>(m_memory)](Rivals rivals) {
                // Holds the memory weakly, so an answer that arrives after the memory is gone is
                // dropped.
                const std::shared_ptr<Memory> kept = memory.lock();
                if (!kept)
                    return;
                kept->competitorIDs = rivals.ids;
                kept->competitorNames = std::move(rivals.names);
                // Keeps the ticked rivals that are still tracked, and falls back to the first
                // three if none is left. With ids 9, 11, 12, 13, a selection of 5 and 9 becomes 9,
                // while 5 alone becomes 9, 11, 12. An empty id list leaves the selection empty.
                QSet<std::int64_t> selected;
                for (std::int64_t id : kept->selectedCompetitors) {
                    if (rivals.ids.contains(id))
                        selected.insert(id);
                }
                if (selected.isEmpty()) {
                    for (std::int64_t id : rivals.ids.mid(0, 3))
                        selected.insert(id);
                }
                kept->selectedCompetitors = selected;
                // The memory was changed directly, so its own signal is raised here; a connected
                // store passes it on through its notifier.
                emit kept->runs.signal.changed();
            });
}

} // namespace Orvane
