#include "AppResearch/CountryComparisonStore.h"

#include "AppWidgets/ScreenText.h"
#include "EngineAPI/ResearchAPI.h"
#include "State/AppState.h"
#include "Support/AppRef.h"
#include "Support/Format.h"

#include <algorithm>

namespace Orvane {

using namespace ScreenText;

namespace {

QString currencyText(double amount, const std::optional<QString> &currency)
{
    return Format::price(amount, currency.value_or(QStringLiteral("USD")), std::nullopt);
}

} // namespace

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

CountryComparisonStore::CountryComparisonStore(AppState &state, QObject *parent)
    : QObject(parent),
      m_state(&state),
      m_engine(state.requests().sender()),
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

QCoro::Task<QList<CountryComparisonStore::Row>> compare(EngineRequests::SenderRef engine, std::int64_t appID, QStringList codes,
                                                        CancellationToken token)
{
    using Row = CountryComparisonStore::Row;
    ResearchAPI::RegionalPricingRequest request{appID, codes,
                                                codes.contains(QStringLiteral("US")) ? QStringLiteral("US") : codes.first()};
    QCoro::Task<ResearchAPI::RegionalPricing> pricing = engine.call(ResearchAPI::regionalPricing, request, token);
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
        return Completion<>::done();
    std::optional<std::int64_t> id = AppRef::parseID(idText());
    if (!id)
        id = appID();
    if (!id)
        return Completion<>::done();
    ScreenLoader<std::int64_t> &loader = m_memory->runs.of(QString());
    const QStringList codes = chosen();
    if (codes.isEmpty()) {
        loader.report(noStorefrontText());
        return Completion<>::done();
    }
    std::shared_ptr<Memory> memory = m_memory;
    QPointer<AppState> state = m_state;
    state->moods().setMood(Bot::Scope, BotMood::Thinking);
    EngineRequests::SenderRef engine = m_engine;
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

} // namespace Orvane
