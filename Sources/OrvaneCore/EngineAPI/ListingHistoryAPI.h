#pragma once

#include "EngineAPI/EngineCall.h"
#include "StagedChanges/StagedChange.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <optional>
#include <utility>

// The typed calls of the listing history: saved versions, their names and comparisons, restoring
// one, and the before/after impact of a change. Answers are read leniently: a missing member or
// one of another kind takes the fallback named beside it.
namespace Orvane::ListingHistoryAPI {

// One saved field as the history shows it.
struct FieldValue {
    enum class Kind {
        NotRecorded, // missing or null
        Text,
        Images, // a non-empty list: its text elements are image addresses
        None,   // an empty list, a true/false value or an object
    };
    Kind kind = Kind::NotRecorded;
    QString text;
    QStringList images;
    bool operator==(const FieldValue &) const = default;
};

// One tracked keyword in a window after a version; positions none when not known.
struct KeywordObservation {
    QString keyword;
    std::optional<std::int64_t> before;
    std::optional<std::int64_t> after;
    // The window saw the keyword ("after" present and not null).
    bool observed = false;
    bool operator==(const KeywordObservation &) const = default;
};

// What was seen some days after a version.
struct ResultWindow {
    int days = 0;
    QString status;
    std::optional<double> ratingBefore;
    std::optional<double> ratingAfter;
    // "rating"."after" present and not null.
    bool ratingObserved = false;
    QList<KeywordObservation> keywords;
    bool operator==(const ResultWindow &) const = default;
};

struct Version {
    // 0 when missing.
    std::int64_t id = 0;
    std::optional<QString> name;
    // A version without a text locale is never shown.
    std::optional<QString> locale;
    std::optional<QString> ts;
    // "Saved listing" when missing.
    QString label = QStringLiteral("Saved listing");
    std::map<QString, FieldValue> fields;
    QStringList changedFields;
    std::optional<std::int64_t> parentID;
    std::optional<QString> source;
    std::optional<QString> phase;
    QList<ResultWindow> windows;
    bool operator==(const Version &) const = default;
};

// MARK: list_listing_versions

struct VersionsRequest {
    static inline const QString tool = QStringLiteral("list_listing_versions");
    std::int64_t appID = 0;
    int limit = 300;
    bool operator==(const VersionsRequest &) const = default;
};

// "list_listing_versions": the saved versions in the engine's order; non-objects are skipped.
QCoro::Task<QList<Version>> listVersions(EngineCaller engine, VersionsRequest request,
                                         CancellationToken cancellation = {});
JSONValue::Object arguments(const VersionsRequest &request);
QList<Version> decodeVersions(const JSONValue &answer);
Version decodeVersion(const JSONValue &version);

// MARK: import_listing_versions

struct ImportRequest {
    static inline const QString tool = QStringLiteral("import_listing_versions");
    std::int64_t appID = 0;
    bool operator==(const ImportRequest &) const = default;
};

// "import_listing_versions": saves the live listing as a new version; the answer is not read.
QCoro::Task<> importVersions(EngineCaller engine, ImportRequest request,
                             CancellationToken cancellation = {});
JSONValue::Object arguments(const ImportRequest &request);

// MARK: name_listing_version

struct NameRequest {
    static inline const QString tool = QStringLiteral("name_listing_version");
    std::int64_t id = 0;
    // As typed; none (sent as null) clears the name.
    std::optional<QString> name;
    bool operator==(const NameRequest &) const = default;
};

// "name_listing_version": the answer is not read.
QCoro::Task<> nameVersion(EngineCaller engine, NameRequest request,
                          CancellationToken cancellation = {});
JSONValue::Object arguments(const NameRequest &request);

// MARK: diff_listing_versions

struct FieldDiff {
    QString label;
    // "keywords", "screenshots", "image"; anything else is compared as text.
    QString kind;
    bool changed = false;
    // Texts (empty when missing) for text and keywords; image addresses (none when missing or
    // null) for "image".
    std::optional<QString> before;
    std::optional<QString> after;
    // Keywords.
    QStringList added;
    QStringList removed;
    QStringList kept;
    // Screenshots, one slot per position; a missing member counts as null.
    QList<std::pair<std::optional<QString>, std::optional<QString>>> rows;
    int addedCount = 0;
    int removedCount = 0;
    int replaced = 0;
    bool reordered = false;
    bool operator==(const FieldDiff &) const = default;
};

struct VersionDiff {
    std::optional<Version> from;
    std::optional<Version> to;
    // Only the JSON false says the locales differ.
    bool differentLocales = false;
    QList<FieldDiff> fields;
    bool operator==(const VersionDiff &) const = default;
};

struct DiffRequest {
    static inline const QString tool = QStringLiteral("diff_listing_versions");
    std::int64_t fromID = 0;
    std::int64_t toID = 0;
    bool operator==(const DiffRequest &) const = default;
};

// "diff_listing_versions": none when the answer has no "diff" object.
QCoro::Task<std::optional<VersionDiff>> diffVersions(EngineCaller engine, DiffRequest request,
                                                     CancellationToken cancellation = {});
JSONValue::Object arguments(const DiffRequest &request);
std::optional<VersionDiff> decodeDiff(const JSONValue &answer);

// MARK: restore_listing_version

// A version prepared for copying by hand.
struct ManualRestore {
    QString reason;
    QString text;
    QStringList skipped;
    std::int64_t versionID = 0;
    QString locale;
    // The saved fields exactly as the engine gave them, for the JSON export; an empty object
    // when missing.
    JSONValue fields = JSONValue(JSONValue::Object{});
    bool operator==(const ManualRestore &) const = default;
};

struct Restore {
    // The notes of "skipped"; numbers as text, other elements dropped.
    QStringList notes;
    // The staged change, when the answer's mode is "staged" and its change decodes.
    std::optional<StagedChange> staged;
    // Otherwise the answer as a version to copy by hand.
    ManualRestore manual;
    bool operator==(const Restore &) const = default;
};

struct RestoreRequest {
    static inline const QString tool = QStringLiteral("restore_listing_version");
    std::int64_t id = 0;
    bool operator==(const RestoreRequest &) const = default;
};

// "restore_listing_version": never writes the listing itself.
QCoro::Task<Restore> restoreVersion(EngineCaller engine, RestoreRequest request,
                                    CancellationToken cancellation = {});
JSONValue::Object arguments(const RestoreRequest &request);
Restore decodeRestore(const JSONValue &answer);

// MARK: get_listing_impact

struct ImpactPeriod {
    bool present = false;
    // Texts as the engine wrote them (numbers as their text); none when missing.
    std::optional<QString> start;
    std::optional<QString> end;
    std::optional<QString> totalDownloads;
    std::optional<QString> productPageViews;
    std::optional<QString> impressions;
    std::optional<QString> ratioPct;
    std::optional<QString> daysWithBothReports;
    std::optional<QString> requestedDays;
    QStringList missingEngagementDates;
    QStringList missingDownloadDates;
    std::optional<bool> provisional;
    std::optional<bool> sampleSufficient;
    bool operator==(const ImpactPeriod &) const = default;
};

struct Overlap {
    std::optional<QString> date;
    std::optional<QString> locale;
    bool operator==(const Overlap &) const = default;
};

struct Impact {
    std::optional<QString> appID;
    std::optional<QString> locale;
    std::optional<QString> storefrontCountry;
    // The report territory.
    std::optional<QString> storefront;
    std::optional<QString> eventDate;
    std::optional<QString> periodDaysText;
    // 14 when missing.
    int periodDays = 14;
    std::optional<QString> status;
    std::optional<QString> explanation;
    ImpactPeriod before;
    ImpactPeriod after;
    // The "absolute" of each member of "differences", as a number and as its text.
    std::optional<double> downloadsDelta;
    std::optional<double> pageViewsDelta;
    std::optional<double> impressionsDelta;
    std::optional<double> ratioDelta;
    std::optional<QString> downloadsDeltaText;
    std::optional<QString> pageViewsDeltaText;
    std::optional<QString> impressionsDeltaText;
    std::optional<QString> ratioDeltaText;
    // The object elements of "overlap_changes", and how many elements it has (0 when missing).
    QList<Overlap> overlaps;
    int overlapCount = 0;
    bool historyMissing = false;
    std::optional<QString> ratioDefinition;
    // The measured version ("change"."id"); for a date, "change" is null.
    std::optional<std::int64_t> changeID;
    bool changeIsNull = false;
    bool operator==(const Impact &) const = default;
};

struct ImpactRequest {
    static inline const QString tool = QStringLiteral("get_listing_impact");
    std::int64_t appID = 0;
    int periodDays = 14;
    QString storefront;
    std::optional<std::int64_t> versionID;
    // Sent only together.
    std::optional<QString> date;
    std::optional<QString> locale;
    bool operator==(const ImpactRequest &) const = default;
};

// "get_listing_impact": reads stored reports only.
QCoro::Task<Impact> listingImpact(EngineCaller engine, ImpactRequest request,
                                  CancellationToken cancellation = {});
JSONValue::Object arguments(const ImpactRequest &request);
Impact decodeImpact(const JSONValue &answer);

} // namespace Orvane::ListingHistoryAPI
