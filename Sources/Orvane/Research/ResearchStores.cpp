#include "Research/ResearchStores.h"

#include "AppWidgets/QuietTracking.h"
#include "AppWidgets/ScreenText.h"
#include "EngineAPI/StoreDataAPI.h"
#include "State/AppState.h"
#include "Support/AppRef.h"
#include "Support/CheckedInteger.h"
#include "Support/Format.h"
#include "Support/Storefronts.h"

#include <QCollator>
#include <QLocale>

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
    if (digits.isEmpty() || !std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return std::nullopt;
    bool ok = false;
    const qlonglong value = text.startsWith(u'+') ? digits.toLongLong(&ok) : text.toLongLong(&ok);
    return ok ? std::optional<std::int64_t>(value) : std::nullopt;
}

QString currencyText(double amount, const std::optional<QString> &currency)
{
    return Format::price(amount, currency.value_or(QStringLiteral("USD")), std::nullopt);
}

QCoro::Task<ResearchAPI::DeveloperApps> lookUp(EngineRequests::Door engine, QString text, QString country,
                                               CancellationToken token)
{
    std::exception_ptr first;
    try {
        ResearchAPI::DeveloperAppsRequest request{text, std::nullopt, country, 100};
        QCoro::Task<ResearchAPI::DeveloperApps> asking =
            engine.call(ResearchAPI::developerApps, request, token);
        ResearchAPI::DeveloperApps found = co_await asking;
        co_return found;
    } catch (const CancellationError &) {
        throw;
    } catch (...) {
        first = std::current_exception();
    }
    const std::optional<std::int64_t> id = signedDecimal(text);
    if (!id) {
        if (ResearchAPI::isNotFound(first))
            throw OrvaneError(QStringLiteral("No developer found for “%1” in %2.").arg(text, Storefronts::name(country)));
        std::rethrow_exception(first);
    }
    ResearchAPI::DeveloperAppsRequest second{std::nullopt, QString::number(*id), country, 100};
    QCoro::Task<ResearchAPI::DeveloperApps> retrying = engine.call(ResearchAPI::developerApps, second, token);
    ResearchAPI::DeveloperApps found = co_await retrying;
    co_return found;
}

} // namespace

// MARK: Developers

DeveloperStore::DeveloperStore(AppState &state, EngineCaller engine, QObject *parent)
    : QObject(parent),
      m_state(&state),
      m_engine(engine ? EngineRequests::Door::over(std::move(engine)) : state.requests().door()),
      m_memory(state.memory<Memory>()),
      m_notifier(this, [this] { emit changed(); })
{
    connect(&m_memory->runs.signal, &KeptSignal::changed, this, [this] { m_notifier.notify(); });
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
    const ResearchAPI::Portfolio none;
    const ResearchAPI::Portfolio &p = portfolio ? *portfolio : none;
    const QString categories = categoriesText(p);
    const QString count = QString::number(p.appCount.value_or(result()->apps.size()));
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
        return finished();
    const QString country = storefront();
    std::shared_ptr<Memory> memory = m_memory;
    QPointer<AppState> state = m_state;
    state->moods().setMood(Bot::Scope, BotMood::Searching);
    EngineRequests::Door engine = m_engine;
    return m_memory->runs.of(country).run(
        text, [engine, country](QString text, CancellationToken token) { return lookUp(engine, text, country, token); },
        [memory, state, country](ResearchAPI::DeveloperApps apps) {
            const bool empty = apps.apps.isEmpty();
            memory->screens[country].result = std::move(apps);
            if (state)
                state->moods().setMood(Bot::Scope, empty ? BotMood::Confused : BotMood::Done);
        },
        [memory, state, country](const QString &) {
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
    m_state->navigation().setDeveloperRequest(std::nullopt);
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

// MARK: Countries

CountryComparisonStore::Memory::Memory()
{
    for (const QString &code : presets().mid(0, 10))
        countries.insert(code);
}

const QStringList &CountryComparisonStore::presets()
{
    static const QStringList codes{"US", "GB", "CA", "AU", "DE", "FR", "JP", "BR", "IN", "MX",
                                   "ES", "IT", "NL", "KR", "CN", "SE", "ID", "TR", "SA", "AE"};
    return codes;
}

const QStringList &CountryComparisonStore::english()
{
    static const QStringList codes{"US", "GB", "CA", "AU", "IN"};
    return codes;
}

CountryComparisonStore::CountryComparisonStore(AppState &state, EngineCaller engine, QObject *parent)
    : QObject(parent),
      m_state(&state),
      m_engine(engine ? EngineRequests::Door::over(std::move(engine)) : state.requests().door()),
      m_memory(state.memory<Memory>()),
      m_notifier(this, [this] { emit changed(); })
{
    connect(&m_memory->runs.signal, &KeptSignal::changed, this, [this] { m_notifier.notify(); });
}

QString CountryComparisonStore::idText() const
{
    return setting(m_state, QStringLiteral("ResearchView.idText"));
}

void CountryComparisonStore::setIdText(const QString &text)
{
    if (!m_state || text == idText())
        return;
    m_state->defaults()->set(QStringLiteral("ResearchView.idText"), JSONValue(text));
    m_notifier.notify();
}

void CountryComparisonStore::setAppID(std::optional<std::int64_t> id)
{
    if (m_memory->appID == id)
        return;
    m_memory->appID = id;
    m_notifier.notify();
}

void CountryComparisonStore::toggle(const QString &code)
{
    if (!m_memory->countries.remove(code))
        m_memory->countries.insert(code);
    m_notifier.notify();
}

QStringList CountryComparisonStore::chosen() const
{
    QStringList codes;
    for (const QString &code : presets()) {
        if (m_memory->countries.contains(code))
            codes.append(code);
    }
    return codes;
}

void CountryComparisonStore::setShow(Show show)
{
    if (m_memory->show == show)
        return;
    m_memory->show = show;
    m_notifier.notify();
}

QList<CountryComparisonStore::Row> CountryComparisonStore::shownRows() const
{
    QList<Row> shown;
    for (const Row &row : rows()) {
        if (show() == Show::Rated && !(row.ratingCount.value_or(0) > 0))
            continue;
        if (show() == Show::SameAsUS && !(row.sameAsUS == true && !english().contains(row.country)))
            continue;
        shown.append(row);
    }
    const Sort order = sort();
    auto compare = [key = order.key](const Row &a, const Row &b) -> int {
        auto numbers = [](double x, double y) { return x < y ? -1 : (x > y ? 1 : 0); };
        switch (key) {
        case SortKey::Storefront:
            return QString::compare(a.country, b.country, Qt::CaseSensitive);
        case SortKey::Rating:
            return numbers(a.rating.value_or(-1), b.rating.value_or(-1));
        case SortKey::Ratings:
            return numbers(a.ratingCount.value_or(-1), b.ratingCount.value_or(-1));
        case SortKey::Price:
            return numbers(a.priceUSD.value_or(-1), b.priceUSD.value_or(-1));
        case SortKey::Updated: {
            const QDateTime past(QDate(1, 1, 1), QTime(0, 0), Qt::UTC);
            const QDateTime x = a.updated.value_or(past);
            const QDateTime y = b.updated.value_or(past);
            return x < y ? -1 : (y < x ? 1 : 0);
        }
        }
        return 0;
    };
    std::stable_sort(shown.begin(), shown.end(), [&](const Row &a, const Row &b) {
        const int order = compare(a, b);
        return sort().ascending ? order < 0 : order > 0;
    });
    return shown;
}

void CountryComparisonStore::sortBy(SortKey key)
{
    m_memory->sort = key == m_memory->sort.key ? Sort{key, !m_memory->sort.ascending}
                                               : Sort{key, key == SortKey::Storefront};
    m_notifier.notify();
}

bool CountryComparisonStore::loading() const
{
    return m_memory->runs.loading(QString());
}

std::optional<ScreenError> CountryComparisonStore::error() const
{
    return m_memory->runs.error(QString());
}

bool CountryComparisonStore::canCompare() const
{
    return (AppRef::parseID(idText()) || appID()) && !m_memory->countries.isEmpty() && !loading();
}

bool CountryComparisonStore::paid() const
{
    return std::any_of(rows().begin(), rows().end(), [](const Row &row) { return row.priceLocal.value_or(0) > 0; });
}

QString CountryComparisonStore::priceSummary() const
{
    if (paid()) {
        std::optional<double> low;
        std::optional<double> high;
        for (const Row &row : rows()) {
            if (!row.priceUSD)
                continue;
            low = low ? std::min(*low, *row.priceUSD) : *row.priceUSD;
            high = high ? std::max(*high, *row.priceUSD) : *row.priceUSD;
        }
        return low ? QString::asprintf("≈$%.2f–%.2f", *low, *high) : QStringLiteral("Paid");
    }
    const bool free = std::any_of(rows().begin(), rows().end(), [](const Row &row) { return row.priceLocal == 0.0; });
    return free ? QStringLiteral("Free") : Format::missing();
}

QString CountryComparisonStore::price(const Row &row)
{
    if (row.listed == false)
        return QStringLiteral("Not sold");
    if (!row.priceLocal)
        return Format::missing();
    if (*row.priceLocal == 0)
        return QStringLiteral("Free");
    QString text = currencyText(*row.priceLocal, row.currency);
    if (*row.priceLocal > 0) {
        if (row.priceUSD && row.currency != QStringLiteral("USD"))
            text += QString::asprintf(" · ≈$%.2f", *row.priceUSD);
        if (row.ppp)
            text += QString::asprintf(" · PPP est. $%.2f", *row.ppp);
    }
    return text;
}

QString CountryComparisonStore::statistic(const QString &title) const
{
    const QString total = QString::number(rows().size());
    if (title == QLatin1String("Available"))
        return QString::number(std::count_if(rows().begin(), rows().end(), [](const Row &r) { return r.listed == true; }))
               + QStringLiteral(" / ") + total;
    if (title == QLatin1String("With ratings"))
        return QString::number(std::count_if(rows().begin(), rows().end(),
                                             [](const Row &r) { return r.ratingCount.value_or(0) > 0; }))
               + QStringLiteral(" / ") + total;
    if (title == QLatin1String("Price"))
        return priceSummary();
    if (!std::any_of(rows().begin(), rows().end(), [](const Row &r) { return r.sameAsUS.has_value(); }))
        return Format::missing();
    return QString::number(std::count_if(rows().begin(), rows().end(), [](const Row &r) {
        return r.sameAsUS == true && !english().contains(r.country);
    }));
}

QString CountryComparisonStore::listingText(const Row &row)
{
    if (row.country == QLatin1String("US"))
        return QStringLiteral("Base");
    if (!row.sameAsUS)
        return Format::missing();
    return *row.sameAsUS ? QStringLiteral("Same as US") : QStringLiteral("Differs");
}

std::optional<QString> CountryComparisonStore::storeLink(const Row &row) const
{
    if (row.listed != true || !comparedID())
        return std::nullopt;
    return QStringLiteral("https://apps.apple.com/%1/app/id%2").arg(row.country.toLower()).arg(*comparedID());
}

namespace {

QCoro::Task<QList<CountryComparisonStore::Row>> compare(EngineRequests::Door engine, std::int64_t appID, QStringList codes,
                                                        CancellationToken token)
{
    using Row = CountryComparisonStore::Row;
    ResearchAPI::RegionalPricingRequest request{appID, codes,
                                                codes.contains(QStringLiteral("US")) ? QStringLiteral("US") : codes.first()};
    QCoro::Task<ResearchAPI::RegionalPricing> pricing =
        engine.call(ResearchAPI::regionalPricing, request, token);
    const ResearchAPI::RegionalPricing prices = co_await pricing;
    std::map<QString, ResearchAPI::StorefrontPrice> byCode;
    for (const ResearchAPI::StorefrontPrice &price : prices.storefronts)
        byCode[price.country] = price;
    QList<Row> rows;
    for (const QString &code : codes) {
        Row row;
        row.country = code;
        const auto entry = byCode.find(code);
        const bool known = entry != byCode.end();
        if (!known || entry->second.listed != false) {
            try {
                ResearchAPI::ListingRequest details{appID, code, false};
                QCoro::Task<ResearchAPI::Listing> reading = engine.call(ResearchAPI::listing, details, token);
                const ResearchAPI::Listing listing = co_await reading;
                row.rating = listing.rating;
                row.ratingCount = listing.ratingCount;
                row.version = listing.version;
                row.updated = listing.lastUpdated;
                if (listing.name && listing.description)
                    row.text = *listing.name + u'\n' + *listing.description;
            } catch (const CancellationError &) {
                throw;
            } catch (...) {
                // One storefront's details failing leaves its row with the pricing alone.
            }
        }
        if (known) {
            row.listed = entry->second.listed;
            row.priceLocal = entry->second.priceLocal;
            row.currency = entry->second.currency;
            row.priceUSD = entry->second.priceUSD;
            row.ppp = entry->second.ppp;
        }
        rows.append(std::move(row));
    }
    std::optional<QString> usText;
    for (const Row &row : rows) {
        if (row.country == QLatin1String("US"))
            usText = row.text;
    }
    if (usText) {
        for (Row &row : rows) {
            if (row.text)
                row.sameAsUS = *row.text == *usText;
        }
    }
    co_return rows;
}

} // namespace

Completion<> CountryComparisonStore::run()
{
    if (!m_state)
        return finished();
    std::optional<std::int64_t> id = AppRef::parseID(idText());
    if (!id)
        id = appID();
    if (!id)
        return finished();
    ScreenLoader<std::int64_t> &loader = m_memory->runs.of(QString());
    const QStringList codes = chosen();
    if (codes.isEmpty()) {
        loader.report(noStorefrontText());
        return finished();
    }
    std::shared_ptr<Memory> memory = m_memory;
    QPointer<AppState> state = m_state;
    state->moods().setMood(Bot::Scope, BotMood::Thinking);
    EngineRequests::Door engine = m_engine;
    const std::int64_t app = *id;
    return loader.run(
        app, [engine, codes](std::int64_t app, CancellationToken token) { return compare(engine, app, codes, token); },
        [memory, state, app](QList<Row> rows) {
            memory->rows = std::move(rows);
            memory->comparedID = app;
            if (state)
                state->moods().setMood(Bot::Scope, BotMood::Done);
        },
        [state](const QString &) {
            if (state)
                state->moods().setMood(Bot::Scope, BotMood::Idle);
        });
}

// MARK: Rankings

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
        return u'#' + QString::number(*row.position);
    case Status::NotInChart:
        return QStringLiteral("not in chart");
    case Status::NotMeasured:
        break;
    }
    return QStringLiteral("not measured");
}

bool CountryRankingsStore::listsBefore(const ResearchAPI::CountryRank &a, const ResearchAPI::CountryRank &b)
{
    if (a.measured != b.measured)
        return a.measured;
    if (a.measured && b.measured && bool(a.position) != bool(b.position))
        return bool(a.position);
    if (a.position && b.position && *a.position != *b.position)
        return *a.position < *b.position;
    static const QCollator collator = [] {
        QCollator made;
        made.setCaseSensitivity(Qt::CaseInsensitive);
        return made;
    }();
    return collator.compare(a.name, b.name) < 0;
}

CountryRankingsStore::CountryRankingsStore(AppState &state, EngineCaller engine, QObject *parent)
    : QObject(parent),
      m_state(&state),
      m_engine(engine ? EngineRequests::Door::over(std::move(engine)) : state.requests().door()),
      m_memory(state.memory<Memory>()),
      m_notifier(this, [this] { emit changed(); })
{
    connect(&m_memory->runs.signal, &KeptSignal::changed, this, [this] { m_notifier.notify(); });
}

void CountryRankingsStore::setAppID(std::optional<std::int64_t> id)
{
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

Completion<> CountryRankingsStore::setChart(const QString &key)
{
    m_memory->chart = key;
    m_notifier.notify();
    return load();
}

void CountryRankingsStore::toggleCompetitor(std::int64_t id)
{
    if (!m_memory->selectedCompetitors.remove(id))
        m_memory->selectedCompetitors.insert(id);
    m_notifier.notify();
    load();
}

QString CountryRankingsStore::appName(std::int64_t id) const
{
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
    QList<ResearchAPI::CountryRank> ordered = rows();
    std::stable_sort(ordered.begin(), ordered.end(), &listsBefore);
    return ordered;
}

QList<ResearchAPI::CountryRank> CountryRankingsStore::pinnedRows() const
{
    QList<ResearchAPI::CountryRank> pinned;
    for (const ResearchAPI::CountryRank &row : rows()) {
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
    if (!m_state || !m_memory->appID)
        return finished();
    ResearchAPI::CountryChartMapRequest request;
    request.appID = *m_memory->appID;
    request.competitorIDs = QList<std::int64_t>(m_memory->selectedCompetitors.begin(), m_memory->selectedCompetitors.end());
    request.chart = m_memory->chart;
    std::shared_ptr<Memory> memory = m_memory;
    EngineRequests::Door engine = m_engine;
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
                const std::shared_ptr<Memory> kept = memory.lock();
                if (!kept)
                    return;
                kept->competitorIDs = rivals.ids;
                kept->competitorNames = std::move(rivals.names);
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
                emit kept->runs.signal.changed();
            });
}

} // namespace Orvane
