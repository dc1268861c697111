/*
 * Turns typed research requests into tool calls on the engine, and the JSON answers back into
 * plain structs. Every public call follows one path: it hands its request and its decoder to the
 * shared send coroutine, which builds the arguments, asks the engine, waits and decodes. Decoding
 * is lenient, so a missing or odd member leaves an empty optional or a skipped element instead of
 * failing the whole answer. Failures of the call itself travel to the caller as exceptions, and
 * the predicates at the end tell a lookup that found nothing from other errors. Nothing is kept
 * between calls.
 */
#include "EngineAPI/ResearchAPI.h"

#include "Engine/EngineError.h"
#include "EngineAPI/EngineKeys.h"
#include "EngineAPI/EngineAnswer.h"
#include "Support/CheckedInteger.h"
#include "Support/Format.h"

#include <algorithm>
#include <initializer_list>

namespace Orvane::ResearchAPI {

namespace {

const QString countryKey = QStringLiteral("country");
const QString limitKey = QStringLiteral("limit");

// Keeps the fraction, for prices, ratings and sizes; use integer for counts and positions.
std::optional<double> number(const JSONValue &value)
{
    return finiteNumber(value.doubleValue());
}

// Cuts the fraction instead of rejecting the number, so a position given as 12.7 reads as 12.
std::optional<std::int64_t> integer(const JSONValue &value)
{
    return checkedInteger(value.doubleValue());
}

// Keeps the order of the answer but drops elements that AppRow cannot read. The result can be
// shorter than the JSON list, so an index in one is not an index in the other.
QList<AppRow> rowsOf(const JSONValue &list)
{
    QList<AppRow> rows;
    for (const JSONValue &element : list.arrayValue()) {
        if (std::optional<AppRow> row = AppRow::fromJSON(element))
            rows.append(std::move(*row));
    }
    return rows;
}

// The parameters are taken by value so that the coroutine frame owns them: the calling function
// may have returned long before the answer arrives, and references to its locals would dangle. The
// request's type picks the overload of arguments, so a new tool needs its own overload declared in
// the header.
template <typename Result, typename Request, typename Decode>
QCoro::Task<Result> send(EngineCaller engine, QString tool, Request request, CancellationToken cancellation,
                         Decode decode)
{
    JSONValue::Object args = arguments(request);
    QCoro::Task<JSONValue> asking = EngineAnswer::ask(engine, tool, std::move(args), cancellation);
    // An exception from the engine leaves the coroutine here, so decode runs only on an answer
    // that arrived.
    const JSONValue answer = co_await asking;
    co_return decode(answer);
}

} // namespace

// MARK: get_top_apps

JSONValue::Object arguments(const TopAppsRequest &request)
{
    return {{QStringLiteral("chart_type"), JSONValue(request.chartType)},
            {countryKey, JSONValue(request.country)},
            {limitKey, JSONValue(request.limit)}};
}

AppList decodeAppList(const JSONValue &answer)
{
    return {rowsOf(answer[QStringLiteral("results")])};
}

QCoro::Task<AppList> topApps(EngineCaller engine, TopAppsRequest request, CancellationToken cancellation)
{
    return send<AppList>(std::move(engine), TopAppsRequest::tool, std::move(request), cancellation,
                         &decodeAppList);
}

// MARK: get_developer_apps

JSONValue::Object arguments(const DeveloperAppsRequest &request)
{
    // The country and the limit go out with each request, while the two identifiers below are
    // added only when set. Nothing here checks that exactly one of them is present; that rule is
    // the caller's to keep.
    JSONValue::Object args{{countryKey, JSONValue(request.country)}, {limitKey, JSONValue(request.limit)}};
    if (request.app)
        args[QStringLiteral("app")] = JSONValue(*request.app);
    if (request.developerID)
        args[QStringLiteral("developer_id")] = JSONValue(*request.developerID);
    return args;
}

// The name and the apps are read whether or not there is a portfolio. Without a portfolio object
// the function returns early and leaves the optional empty, which callers can tell apart from a
// portfolio whose members are all missing.
DeveloperApps decodeDeveloperApps(const JSONValue &answer)
{
    DeveloperApps apps;
    apps.developerName = EngineAnswer::text(answer, QStringLiteral("developer_name"));
    apps.apps = rowsOf(answer[QStringLiteral("apps")]);
    const JSONValue portfolio = answer[QStringLiteral("portfolio")];
    if (!portfolio.isObject())
        return apps;
    Portfolio read;
    read.appCount = integer(portfolio[QStringLiteral("app_count")]);
    // A category without a readable count is left out, not counted as zero: members of 4, null and
    // 2.9 give two entries, with counts 4 and 2.
    for (const auto &[name, count] : portfolio[QStringLiteral("categories")].objectValue()) {
        if (const std::optional<std::int64_t> whole = integer(count))
            read.categories.append({name, *whole});
    }
    read.totalRatingCount = number(portfolio[QStringLiteral("total_rating_count")]);
    read.mostRatedApp = portfolio[QStringLiteral("most_rated_app")].string();
    read.freeApps = integer(portfolio[QStringLiteral("free_apps")]);
    read.paidApps = integer(portfolio[QStringLiteral("paid_apps")]);
    read.earliestRelease = Format::date(portfolio[QStringLiteral("earliest_release")].string());
    read.latestRelease = Format::date(portfolio[QStringLiteral("latest_release")].string());
    apps.portfolio = std::move(read);
    return apps;
}

QCoro::Task<DeveloperApps> developerApps(EngineCaller engine, DeveloperAppsRequest request,
                                         CancellationToken cancellation)
{
    return send<DeveloperApps>(std::move(engine), DeveloperAppsRequest::tool, std::move(request),
                               cancellation, &decodeDeveloperApps);
}

// MARK: get_regional_pricing

JSONValue::Object arguments(const RegionalPricingRequest &request)
{
    // The app id goes through idText here, while get_country_chart_map uses idInteger for its ids.
    // Keep each tool's own form when copying this code.
    return {{EngineKeys::appID, EngineAnswer::idText(request.appID)},
            {QStringLiteral("countries"), EngineAnswer::array(request.countries)},
            {QStringLiteral("base"), JSONValue(request.base)}};
}

// Only the country is required of an entry, as it is what identifies the row. A storefront with no
// price at all still gets its row, with the price fields empty.
RegionalPricing decodeRegionalPricing(const JSONValue &answer)
{
    RegionalPricing pricing;
    for (const JSONValue &entry : EngineAnswer::objects(answer, QStringLiteral("storefronts"))) {
        const std::optional<QString> country = EngineAnswer::text(entry, countryKey);
        if (!country)
            continue;
        StorefrontPrice price;
        price.country = *country;
        // Three outcomes are kept apart: listed, not listed, and not stated. Anything that is not
        // a JSON boolean counts as not stated.
        price.listed = entry[QStringLiteral("listed")].isBool() ? entry[QStringLiteral("listed")].boolValue()
                                                                 : std::nullopt;
        price.priceLocal = number(entry[QStringLiteral("price_local")]);
        price.currency = EngineAnswer::text(entry, QStringLiteral("currency"));
        price.priceUSD = number(entry[QStringLiteral("price_usd")]);
        price.ppp = number(entry[QStringLiteral("ppp_adjusted_price_intl_usd_estimate")]);
        pricing.storefronts.append(std::move(price));
    }
    return pricing;
}

QCoro::Task<RegionalPricing> regionalPricing(EngineCaller engine, RegionalPricingRequest request,
                                             CancellationToken cancellation)
{
    return send<RegionalPricing>(std::move(engine), RegionalPricingRequest::tool, std::move(request),
                                 cancellation, &decodeRegionalPricing);
}

// MARK: get_country_chart_map

JSONValue::Object arguments(const CountryChartMapRequest &request)
{
    // Sorts a copy, so the request keeps the order in which the competitors were chosen. The same
    // choice made in another order then gives the same arguments: 30, 10, 20 and 20, 30, 10 are
    // both sent as 10, 20, 30. Duplicates are not removed.
    QList<std::int64_t> ids = request.competitorIDs;
    std::sort(ids.begin(), ids.end());
    return {{EngineKeys::appID, EngineAnswer::idInteger(request.appID)},
            {EngineKeys::competitorIDs, EngineAnswer::idIntegers(ids)},
            {QStringLiteral("chart"), JSONValue(request.chart)},
            {QStringLiteral("genre"), JSONValue(request.genre)}};
}

CountryChartMap decodeCountryChartMap(const JSONValue &answer)
{
    CountryChartMap map;
    for (const JSONValue &entry : answer[QStringLiteral("countries")].arrayValue()) {
        const JSONValue code = entry[countryKey];
        // This check also guards the dereference of the code's text below.
        if (!code.isString())
            continue;
        CountryRank rank;
        rank.country = *code.string();
        // The country code stands in for a missing name, so there is something to show for the
        // row.
        rank.name = EngineAnswer::text(entry, QStringLiteral("name")).value_or(rank.country);
        // A missing status compares unequal, so it reads as not measured. The position is read
        // separately: a storefront can be measured and still have none.
        rank.measured = EngineAnswer::text(entry, QStringLiteral("status")) == QLatin1String("measured");
        rank.position = integer(entry[QStringLiteral("app_position")]);
        rank.observedAt = EngineAnswer::text(entry, QStringLiteral("observed_at"));
        // A competitor without a position still takes its place in the list as an empty entry.
        // Positions of 3, null and 8 are stored as 3, none, 8; skipping the middle one would shift
        // the third competitor onto the second one's place.
        for (const JSONValue &rival : entry[QStringLiteral("competitors")].arrayValue())
            rank.rivalPositions.append(integer(rival[QStringLiteral("position")]));
        map.countries.append(std::move(rank));
    }
    return map;
}

QCoro::Task<CountryChartMap> countryChartMap(EngineCaller engine, CountryChartMapRequest request,
                                             CancellationToken cancellation)
{
    return send<CountryChartMap>(std::move(engine), CountryChartMapRequest::tool, std::move(request),
                                 cancellation, &decodeCountryChartMap);
}

// MARK: get_app_details

JSONValue::Object arguments(const ListingRequest &request)
{
    JSONValue::Object args{{QStringLiteral("app"), EngineAnswer::idText(request.appID)},
                           {countryKey, JSONValue(request.country)}};
    if (request.includePageData)
        args[QStringLiteral("include_page_data")] = JSONValue(*request.includePageData);
    return args;
}

// The store's own facts sit under the app member, while monetization and the version history are
// read from the top level of the answer. Without an app object both are ignored too, and the
// result is a default listing with found false.
Listing decodeListing(const JSONValue &answer)
{
    Listing listing;
    const JSONValue app = answer[QStringLiteral("app")];
    if (!app.isObject())
        return listing;
    listing.found = true;
    // Captures app by reference, so it must not be used beyond this function. A number is read as
    // its digits, which is how the language count below becomes text: 12 gives "12".
    auto text = [&app](const char *key) { return app[key].string(); };
    listing.name = text("name");
    listing.subtitle = text("subtitle");
    listing.developer = text("developer");
    listing.icon = text("icon");
    listing.url = text("url");
    listing.rating = number(app["rating"]);
    listing.ratingCount = number(app["rating_count"]);
    listing.price = number(app["price"]);
    listing.currency = text("currency");
    // As with listed in the regional prices, a value that is not a boolean leaves this unknown and
    // does not mean paid.
    listing.free = app["free"].isBool() ? app["free"].boolValue() : std::nullopt;
    listing.category = text("category");
    listing.version = text("version");
    listing.languages = text("languages_count");
    listing.contentRating = text("content_rating");
    listing.minimumOS = text("min_os_version");
    listing.lastUpdated = Format::date(text("last_updated"));
    listing.daysSinceUpdate = number(app["days_since_update"]);
    listing.released = Format::date(text("release_date"));
    listing.sizeBytes = number(app["size_bytes"]);
    for (const JSONValue &shot : app["screenshots"].arrayValue()) {
        // The type is checked first because the text is dereferenced without a further test; null
        // or an object would have none to give.
        if (shot.isString() || shot.isNumber())
            listing.screenshots.append(*shot.string());
    }
    listing.description = text("description");
    const JSONValue monetization = answer[QStringLiteral("monetization")];
    listing.monetizationModel = monetization["model"].string();
    for (const JSONValue &purchase : monetization["in_app_purchases"].arrayValue()) {
        if (purchase.isObject())
            listing.inAppPurchases.append({purchase["name"].string(), purchase["price"].string()});
    }
    // An entry needs only to be an object. One with no version, date or notes is kept with empty
    // fields, so the history has as many entries as the answer has objects.
    for (const JSONValue &entry : answer[QStringLiteral("version_history")].arrayValue()) {
        if (entry.isObject())
            listing.versionHistory.append(
                {entry["version"].string(), Format::date(entry["date"].string()), entry["notes"].string()});
    }
    return listing;
}

QCoro::Task<Listing> listing(EngineCaller engine, ListingRequest request, CancellationToken cancellation)
{
    return send<Listing>(std::move(engine), ListingRequest::tool, std::move(request), cancellation,
                         &decodeListing);
}

namespace {

// Whether the failure is a tool's refusal carrying one of these codes.
bool refusedWith(const std::exception_ptr &failure, std::initializer_list<QLatin1String> codes)
{
    try {
        std::rethrow_exception(failure);
    } catch (const EngineError &error) {
        return error.kind() == EngineError::Kind::ToolFailure
               && std::find(codes.begin(), codes.end(), error.code()) != codes.end();
    } catch (...) {
    }
    return false;
}

} // namespace

bool isAppNotFound(const std::exception_ptr &failure)
{
    return refusedWith(failure, {QLatin1String("APP_NOT_FOUND")});
}

bool isNotFound(const std::exception_ptr &failure)
{
    // A missing developer is accepted only here: RESOURCE_NOT_FOUND gives true from this function
    // and false from isAppNotFound.
    return refusedWith(failure, {QLatin1String("APP_NOT_FOUND"), QLatin1String("RESOURCE_NOT_FOUND")});
}

} // namespace Orvane::ResearchAPI
