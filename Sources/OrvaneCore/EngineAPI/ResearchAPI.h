#pragma once

#include "EngineAPI/AppRow.h"
#include "EngineAPI/EngineCall.h"
#include "Support/CancellationToken.h"
#include "Support/JSONValue.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <utility>

// App Store research: the top charts, one developer's apps, one app's prices across
// storefronts, its saved chart positions by country, and the full listing of one store app.
// Counts, ranks and positions are read as the integer part of the engine's numbers, and a
// number that is not finite reads as missing.
namespace Orvane::ResearchAPI {

// MARK: get_top_apps

struct TopAppsRequest {
    static inline const QString tool = QStringLiteral("get_top_apps");
    // "top_free", "top_paid" or "top_grossing".
    QString chartType;
    QString country;
    int limit = 100;
    bool operator==(const TopAppsRequest &) const = default;
};

struct AppList {
    // In the engine's order; elements without a readable id are skipped.
    QList<AppRow> results;
    bool operator==(const AppList &) const = default;
};

QCoro::Task<AppList> topApps(EngineCaller engine, TopAppsRequest request,
                             CancellationToken cancellation = {});
JSONValue::Object arguments(const TopAppsRequest &request);
// The "results" of "get_top_apps" and "search_apps".
AppList decodeAppList(const JSONValue &answer);

// MARK: get_developer_apps

struct DeveloperAppsRequest {
    static inline const QString tool = QStringLiteral("get_developer_apps");
    // Exactly one of the two: a link, an app id or a name; or a developer id in decimal.
    std::optional<QString> app;
    std::optional<QString> developerID;
    QString country;
    int limit = 100;
    bool operator==(const DeveloperAppsRequest &) const = default;
};

struct Portfolio {
    std::optional<std::int64_t> appCount;
    // Name and count, for the members whose count is a finite number.
    QList<std::pair<QString, std::int64_t>> categories;
    std::optional<double> totalRatingCount;
    std::optional<QString> mostRatedApp;
    std::optional<std::int64_t> freeApps;
    std::optional<std::int64_t> paidApps;
    std::optional<QDateTime> earliestRelease;
    std::optional<QDateTime> latestRelease;
    bool operator==(const Portfolio &) const = default;
};

struct DeveloperApps {
    std::optional<QString> developerName;
    QList<AppRow> apps;
    // None when the answer has no "portfolio" object.
    std::optional<Portfolio> portfolio;
    bool operator==(const DeveloperApps &) const = default;
};

// Fails with the engine's error when it finds no such app or developer.
QCoro::Task<DeveloperApps> developerApps(EngineCaller engine, DeveloperAppsRequest request,
                                         CancellationToken cancellation = {});
JSONValue::Object arguments(const DeveloperAppsRequest &request);
DeveloperApps decodeDeveloperApps(const JSONValue &answer);

// MARK: get_regional_pricing

struct RegionalPricingRequest {
    static inline const QString tool = QStringLiteral("get_regional_pricing");
    std::int64_t appID = 0;
    QStringList countries;
    QString base;
    bool operator==(const RegionalPricingRequest &) const = default;
};

struct StorefrontPrice {
    QString country;
    std::optional<bool> listed;
    std::optional<double> priceLocal;
    std::optional<QString> currency;
    std::optional<double> priceUSD;
    // Purchasing-power-adjusted, in US dollars: an estimate.
    std::optional<double> ppp;
    bool operator==(const StorefrontPrice &) const = default;
};

struct RegionalPricing {
    // In the answer's order; elements without a text "country" are skipped.
    QList<StorefrontPrice> storefronts;
    bool operator==(const RegionalPricing &) const = default;
};

QCoro::Task<RegionalPricing> regionalPricing(EngineCaller engine, RegionalPricingRequest request,
                                             CancellationToken cancellation = {});
JSONValue::Object arguments(const RegionalPricingRequest &request);
RegionalPricing decodeRegionalPricing(const JSONValue &answer);

// MARK: get_country_chart_map

struct CountryChartMapRequest {
    static inline const QString tool = QStringLiteral("get_country_chart_map");
    std::int64_t appID = 0;
    // Sent in ascending order.
    QList<std::int64_t> competitorIDs;
    QString chart = QStringLiteral("top_free");
    QString genre = QStringLiteral("overall");
    bool operator==(const CountryChartMapRequest &) const = default;
};

struct CountryRank {
    QString country;
    QString name;
    // The engine holds a ranking observation for this storefront and chart.
    bool measured = false;
    std::optional<std::int64_t> position;
    std::optional<QString> observedAt;
    // The chosen competitors' positions, in the order of the answer.
    QList<std::optional<std::int64_t>> rivalPositions;
    bool operator==(const CountryRank &) const = default;
};

struct CountryChartMap {
    QList<CountryRank> countries;
    bool operator==(const CountryChartMap &) const = default;
};

QCoro::Task<CountryChartMap> countryChartMap(EngineCaller engine, CountryChartMapRequest request,
                                             CancellationToken cancellation = {});
JSONValue::Object arguments(const CountryChartMapRequest &request);
CountryChartMap decodeCountryChartMap(const JSONValue &answer);

// MARK: get_app_details, the whole listing

struct ListingRequest {
    static inline const QString tool = QStringLiteral("get_app_details");
    std::int64_t appID = 0;
    QString country;
    // Not sent when none.
    std::optional<bool> includePageData;
    bool operator==(const ListingRequest &) const = default;
};

struct InAppPurchase {
    std::optional<QString> name;
    // Shown as the engine gives it.
    std::optional<QString> price;
    bool operator==(const InAppPurchase &) const = default;
};

struct VersionEntry {
    std::optional<QString> version;
    std::optional<QDateTime> date;
    std::optional<QString> notes;
    bool operator==(const VersionEntry &) const = default;
};

struct Listing {
    // Whether the answer holds an "app" object; without one nothing else is read.
    bool found = false;
    // Texts read as texts, numbers given for them as their digits.
    std::optional<QString> name;
    std::optional<QString> subtitle;
    std::optional<QString> developer;
    std::optional<QString> icon;
    std::optional<QString> url;
    std::optional<double> rating;
    std::optional<double> ratingCount;
    std::optional<double> price;
    std::optional<QString> currency;
    std::optional<bool> free;
    std::optional<QString> category;
    std::optional<QString> version;
    std::optional<QString> languages;
    std::optional<QString> contentRating;
    std::optional<QString> minimumOS;
    std::optional<QDateTime> lastUpdated;
    std::optional<double> daysSinceUpdate;
    std::optional<QDateTime> released;
    std::optional<double> sizeBytes;
    QStringList screenshots;
    std::optional<QString> description;
    std::optional<QString> monetizationModel;
    QList<InAppPurchase> inAppPurchases;
    QList<VersionEntry> versionHistory;
    bool operator==(const Listing &) const = default;
};

// A storefront that does not list the app fails with the engine's APP_NOT_FOUND, or answers
// without "app".
QCoro::Task<Listing> listing(EngineCaller engine, ListingRequest request,
                             CancellationToken cancellation = {});
JSONValue::Object arguments(const ListingRequest &request);
Listing decodeListing(const JSONValue &answer);

// Whether a failure is the engine saying the store does not list the app.
bool isAppNotFound(const std::exception_ptr &failure);
// The same, or the engine finding no such developer: a lookup that found nothing, as opposed
// to one that could not be made.
bool isNotFound(const std::exception_ptr &failure);

} // namespace Orvane::ResearchAPI
