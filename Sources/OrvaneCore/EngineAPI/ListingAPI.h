#pragma once

#include "EngineAPI/EngineCall.h"
#include "Rules/BulkEdit.h"
#include "Rules/ListingLint.h"
#include "Rules/ListingOptimization.h"
#include "RankFigures/ListingText.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

// The typed calls of the own listing: its live values, its recorded versions and its checks.
namespace Orvane::ListingAPI {

// MARK: get_my_listing

struct MyListingRequest {
    static inline const QString tool = QStringLiteral("get_my_listing");
    std::int64_t appID = 0;
    // The language to read; none reads the primary one.
    std::optional<QString> locale;
    bool operator==(const MyListingRequest &) const = default;
};

struct MyListing {
    // The current value of each field the account can read.
    BulkEdit::Values values;
    std::optional<QString> primaryLocale;
    // The languages the listing has.
    QStringList languages;
    // Fields the account can neither read nor change.
    QStringList unavailableFields;
    // How each field can be changed.
    std::map<QString, ListingOptimization::FieldAccess> fieldAccess;
    bool operator==(const MyListing &) const = default;
};

// "get_my_listing": the listing as App Store Connect holds it.
QCoro::Task<MyListing> getMyListing(EngineCaller engine, MyListingRequest request,
                                    CancellationToken cancellation = {});
JSONValue::Object arguments(const MyListingRequest &request);
MyListing decodeMyListing(const JSONValue &answer);

// MARK: list_localizations

struct LocalizationsRequest {
    static inline const QString tool = QStringLiteral("list_localizations");
    std::int64_t appID = 0;
    QString country;
    // The languages asked about besides those the engine finds.
    QStringList candidates;
    bool operator==(const LocalizationsRequest &) const = default;
};

struct Localization {
    QString locale;
    std::optional<QString> name;
    // "live", "in_next_version", "public_localized", or another word of the engine's.
    std::optional<QString> status;
    bool operator==(const Localization &) const = default;

    // The statuses of a language the App Store listing has.
    bool exists() const;
};

struct Localizations {
    // Elements without a text "locale" are left out.
    std::vector<Localization> locales;
    // The answer as sent, for the public-page texts of one language.
    JSONValue answer;
    bool operator==(const Localizations &) const = default;
};

// "list_localizations": the app's languages, with the public page's texts of each.
QCoro::Task<Localizations> listLocalizations(EngineCaller engine, LocalizationsRequest request,
                                             CancellationToken cancellation = {});
JSONValue::Object arguments(const LocalizationsRequest &request);
Localizations decodeLocalizations(const JSONValue &answer);

// MARK: list_listing_versions

struct ListingVersionsRequest {
    static inline const QString tool = QStringLiteral("list_listing_versions");
    std::int64_t appID = 0;
    int limit = 300;
    std::optional<QString> locale;
    bool operator==(const ListingVersionsRequest &) const = default;
};

struct ListingVersions {
    // The dated versions that changed fields, in the engine's order; the snapshots taken just
    // before an applied change are left out.
    QList<ListingChange> changes;
    bool operator==(const ListingVersions &) const = default;
};

// "list_listing_versions": the recorded versions of the listing.
QCoro::Task<ListingVersions> listListingVersions(EngineCaller engine,
                                                 ListingVersionsRequest request,
                                                 CancellationToken cancellation = {});
JSONValue::Object arguments(const ListingVersionsRequest &request);
ListingVersions decodeListingVersions(const JSONValue &answer);

// MARK: lint_listing / lint_draft

struct LintListingRequest {
    static inline const QString tool = QStringLiteral("lint_listing");
    std::int64_t appID = 0;
    QString locale;
    bool operator==(const LintListingRequest &) const = default;
};

// "lint_listing": the full check of the live listing. An answer without a score fails.
QCoro::Task<ListingLint> lintListing(EngineCaller engine, LintListingRequest request,
                                     CancellationToken cancellation = {});
JSONValue::Object arguments(const LintListingRequest &request);

struct LintDraftRequest {
    static inline const QString tool = QStringLiteral("lint_draft");
    QString locale;
    // Field key to text; "name" goes as "title", keys the check does not know are left out.
    std::map<QString, QString> fields;
    // Only when known.
    std::optional<QString> appID;
    bool operator==(const LintDraftRequest &) const = default;
};

// "lint_draft": the check of texts not yet saved. An answer without a score fails.
QCoro::Task<ListingLint> lintDraft(EngineCaller engine, LintDraftRequest request,
                                   CancellationToken cancellation = {});
JSONValue::Object arguments(const LintDraftRequest &request);
// The same check, with an answer that has no score given as none, for callers with words of
// their own for it.
QCoro::Task<std::optional<ListingLint>> lintDraftIfReadable(EngineCaller engine, LintDraftRequest request,
                                                            CancellationToken cancellation = {});

// The answer of either check; none without a usable score.
std::optional<ListingLint> decodeLint(const JSONValue &answer);

// MARK: suggest_metadata

struct SuggestRequest {
    static inline const QString tool = QStringLiteral("suggest_metadata");
    std::int64_t appID = 0;
    // Empty: the storefront's own locale.
    QString locale;
    QString country;
    // Decimal ids of the comparison set, at most maxSuggestCompetitors; may be empty.
    QStringList competitorIDs;
    bool operator==(const SuggestRequest &) const = default;
};
inline constexpr qsizetype maxSuggestCompetitors = 9;

// "suggest_metadata": research of the listing against its comparison set. The answer goes to
// the AI unchanged, so it is only checked to be an object; ids past the cap are not sent.
// `progress` hears the engine's reports (on the engine client's thread).
QCoro::Task<JSONValue> suggestMetadata(EngineCaller engine, SuggestRequest request,
                                       CancellationToken cancellation = {},
                                       EngineCall::Progress progress = {});
JSONValue::Object arguments(const SuggestRequest &request);

// MARK: set_keyword_field

struct KeywordFieldRequest {
    static inline const QString tool = QStringLiteral("set_keyword_field");
    std::int64_t appID = 0;
    // As typed.
    QString value;
    bool operator==(const KeywordFieldRequest &) const = default;
};

// "set_keyword_field": the user's own keyword field, checked when the account cannot give it.
// The answer is not read.
QCoro::Task<> setKeywordField(EngineCaller engine, KeywordFieldRequest request,
                              CancellationToken cancellation = {});
JSONValue::Object arguments(const KeywordFieldRequest &request);

} // namespace Orvane::ListingAPI
