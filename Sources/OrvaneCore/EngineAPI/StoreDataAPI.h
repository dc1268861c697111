#pragma once

#include "EngineAPI/AppRow.h"
#include "EngineAPI/EngineCall.h"
#include "EngineAPI/ProviderStatus.h"
#include "EngineOnboarding/AppProfile.h"
#include "Support/CancellationToken.h"
#include "Support/JSONValue.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

// The App Store's public data as the engine gives it: one app's listing, rows for many, the
// name search, similar apps, the ownership check and the engine's data sources. App ids go out
// as decimal text.
namespace Orvane::StoreDataAPI {

struct AppDetailsRequest {
    static inline const QString tool = QStringLiteral("get_app_details");
    std::int64_t appID = 0;
    QString country;
    // Description, screenshots, languages and the store page's subtitle too.
    bool includePageData = false;
    bool operator==(const AppDetailsRequest &) const = default;
};

struct AppDetails {
    // Whether the answer holds an "app" object at all; without one nothing is described.
    bool found = false;
    // The app as a table row; none without a readable id.
    std::optional<AppRow> row;
    // The texts a saved app takes from it, as given.
    std::optional<QString> name;
    std::optional<QString> developer;
    std::optional<QString> icon;
    // The icon a small list shows: "icon_small" when the app has that key (none when it is not
    // text), else "icon".
    std::optional<QString> listIcon;
    // The listing languages the store names, as given.
    QStringList languages;
    // What the keyword ideas seed from; none without a text name.
    std::optional<AppProfile> profile;
    bool operator==(const AppDetails &) const = default;
};

// "get_app_details": one app's listing in one storefront. An app the storefront does not list
// fails with the engine's APP_NOT_FOUND.
QCoro::Task<AppDetails> appDetails(EngineCaller engine, AppDetailsRequest request,
                                   CancellationToken cancellation = {});
JSONValue::Object arguments(const AppDetailsRequest &request);
AppDetails decodeAppDetails(const JSONValue &answer);

struct CompareAppsRequest {
    static inline const QString tool = QStringLiteral("compare_apps");
    QList<std::int64_t> appIDs;
    QString country;
    // Characters of each description to include; 0 for none.
    int descriptionChars = 0;
    bool operator==(const CompareAppsRequest &) const = default;
};

struct ComparedApps {
    // In the order asked; elements without a readable id are skipped.
    QList<AppRow> apps;
    // The ids the store does not know in that storefront.
    QList<std::int64_t> notFound;
    bool operator==(const ComparedApps &) const = default;
};

// "compare_apps": rows for many apps, asked ten at a time one after another, joined in order.
QCoro::Task<ComparedApps> compareApps(EngineCaller engine, CompareAppsRequest request,
                                      CancellationToken cancellation = {});
JSONValue::Object arguments(const CompareAppsRequest &request);
ComparedApps decodeComparedApps(const JSONValue &answer);

struct AppRowsRequest {
    static inline const QString tool = QStringLiteral("compare_apps");
    QList<std::int64_t> appIDs;
    QString country;
    bool operator==(const AppRowsRequest &) const = default;
};

// The rows of every app the store describes; an app it does not know (delisted, or not in
// that storefront) gives no row and is named in `notFound` rather than failing the others.
// Asked in runs of ten: "get_app_details" for a run of one, "compare_apps" for longer runs.
QCoro::Task<ComparedApps> appRows(EngineCaller engine, AppRowsRequest request,
                                  CancellationToken cancellation = {});

struct SearchAppsRequest {
    static inline const QString tool = QStringLiteral("search_apps");
    QString keyword;
    QString country;
    int limit = 6;
    bool operator==(const SearchAppsRequest &) const = default;
};

struct SearchResults {
    // In the engine's order; elements without a readable id are skipped.
    QList<AppRow> results;
    bool operator==(const SearchResults &) const = default;
};

// "search_apps": the store's search by name.
QCoro::Task<SearchResults> searchApps(EngineCaller engine, SearchAppsRequest request,
                                      CancellationToken cancellation = {});
JSONValue::Object arguments(const SearchAppsRequest &request);
SearchResults decodeSearchResults(const JSONValue &answer);

struct FindAppsRequest {
    static inline const QString tool = QStringLiteral("search_apps");
    // As typed: a store link, a bare id of six digits or more, or a name.
    QString text;
    QString country;
    bool operator==(const FindAppsRequest &) const = default;
};

// The lookup behind every "find an app" field, one call: the app's details when the text
// names an id, else a name search of at most 6 results. Failures pass through unchanged.
QCoro::Task<QList<AppRow>> findApps(EngineCaller engine, FindAppsRequest request,
                                    CancellationToken cancellation = {});

struct SimilarAppsRequest {
    static inline const QString tool = QStringLiteral("get_similar_apps");
    std::int64_t appID = 0;
    QString country;
    // Also the engine's inferred competitors (shared features, related searches).
    bool includeInferred = false;
    std::optional<int> maxInferred;
    bool operator==(const SimilarAppsRequest &) const = default;
};

struct Recommendation {
    AppRow row;
    std::optional<QString> competitorType;
    // "relevance_evidence"."reason".
    std::optional<QString> reason;
    std::optional<bool> sameCoreMechanic;
    bool operator==(const Recommendation &) const = default;
};

struct SimilarApps {
    // Present whenever the answer has the key, whatever it holds: its elements that read as rows.
    std::optional<QList<Recommendation>> competitorRecommendations;
    QList<AppRow> inferred;
    // The answer has "inferred_competitors", whatever it holds.
    bool inferredListed = false;
    QList<AppRow> direct;
    // The "app_id" of each direct recommendation that has one, in order.
    QList<std::int64_t> directIDs;
    bool operator==(const SimilarApps &) const = default;
};

// "get_similar_apps": the apps the store and the engine relate to one app.
QCoro::Task<SimilarApps> similarApps(EngineCaller engine, SimilarAppsRequest request,
                                     CancellationToken cancellation = {});
JSONValue::Object arguments(const SimilarAppsRequest &request);
SimilarApps decodeSimilarApps(const JSONValue &answer);

struct OwnershipRequest {
    static inline const QString tool = QStringLiteral("verify_app_ownership");
    std::int64_t appID = 0;
    bool operator==(const OwnershipRequest &) const = default;
};

struct Ownership {
    // Only a JSON true: a text "true" or a 1 is no confirmation.
    bool owned = false;
    std::optional<QString> message;
    bool operator==(const Ownership &) const = default;
};

// "verify_app_ownership": whether the connected App Store Connect account holds the app.
QCoro::Task<Ownership> verifyOwnership(EngineCaller engine, OwnershipRequest request,
                                       CancellationToken cancellation = {});
JSONValue::Object arguments(const OwnershipRequest &request);
Ownership decodeOwnership(const JSONValue &answer);

struct DataCapabilitiesRequest {
    static inline const QString tool = QStringLiteral("get_data_capabilities");
    bool operator==(const DataCapabilitiesRequest &) const = default;
};

struct DataCapabilities {
    // In display order; entries without an id are skipped.
    QList<ProviderStatus> connections;
    bool operator==(const DataCapabilities &) const = default;
};

// "get_data_capabilities": the engine's data sources and whether each is configured.
QCoro::Task<DataCapabilities> dataCapabilities(EngineCaller engine,
                                               DataCapabilitiesRequest request = {},
                                               CancellationToken cancellation = {});
JSONValue::Object arguments(const DataCapabilitiesRequest &request);
DataCapabilities decodeDataCapabilities(const JSONValue &answer);

} // namespace Orvane::StoreDataAPI
