#pragma once

#include "Engine/EngineError.h"

#include "EngineAPI/EngineCall.h"
#include "EngineAPI/EngineKeys.h"
#include "EngineAPI/SyncSummary.h"
#include "EngineAPI/TrackedKeyword.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>

// The tracking tools: the watch list, rank checks and their history, the watch sync.
namespace Orvane::TrackingAPI {

// A keyword tracked for one of the user's apps, or a competitor watched, in one storefront.
struct WatchTarget {
    static inline const QString addTool = QStringLiteral("watch_add");
    static inline const QString removeTool = QStringLiteral("watch_remove");
    enum class Kind { Keyword, App };
    Kind kind = Kind::Keyword;
    // Keywords only.
    QString keyword;
    // The user's app for a keyword, the competitor for an app.
    std::int64_t appID = 0;
    QString country;
    EngineKeys::IDForm idForm = EngineKeys::IDForm::Text;
    bool operator==(const WatchTarget &) const = default;

    static WatchTarget keywordOf(QString keyword, std::int64_t appID, QString country,
                                 EngineKeys::IDForm idForm = EngineKeys::IDForm::Text)
    {
        return {Kind::Keyword, std::move(keyword), appID, std::move(country), idForm};
    }
    static WatchTarget app(std::int64_t appID, QString country)
    {
        return {Kind::App, QString(), appID, std::move(country)};
    }
};

struct WatchedKeyword {
    QString keyword;
    std::int64_t appID = 0;
    // Upper case; "US" when the engine gives none.
    QString country;
    bool operator==(const WatchedKeyword &) const = default;
};

struct WatchedApp {
    std::int64_t appID = 0;
    QString country;
    // The name the watch list keeps for the app, when it has one.
    std::optional<QString> label;
    bool operator==(const WatchedApp &) const = default;
};

// In the order they were added.
struct WatchList {
    QList<WatchedKeyword> keywords;
    QList<WatchedApp> apps;
    bool operator==(const WatchList &) const = default;

    // The keywords tracked for the app in the storefront (upper case).
    QList<WatchedKeyword> keywordsOf(std::int64_t appID, const QString &country) const;
    // The competitors watched in the storefront.
    QList<std::int64_t> appsIn(const QString &country) const;
};

// A rank check of one keyword for the user's app.
struct KeywordCheck {
    static inline const QString tool = QStringLiteral("track_keyword");
    QString keyword;
    std::int64_t appID = 0;
    QString country;
    bool operator==(const KeywordCheck &) const = default;
};

struct HistoryRequest {
    static inline const QString tool = QStringLiteral("get_keyword_history");
    QString keyword;
    std::int64_t appID = 0;
    QString country;
    int limit = 60;
    bool operator==(const HistoryRequest &) const = default;
};

struct HistoriesRequest {
    static inline const QString tool = QStringLiteral("get_keyword_history");
    QStringList keywords;
    std::int64_t appID = 0;
    QString country;
    int limit = 60;
    bool operator==(const HistoriesRequest &) const = default;
};

struct SyncRequest {
    static inline const QString tool = QStringLiteral("watch_sync");
    QList<std::int64_t> ownAppIDs;
    QString ownCountry;
    bool operator==(const SyncRequest &) const = default;
};

// Many keywords of one of the user's apps in one storefront, added to the watch list in one call.
struct KeywordsToWatch {
    static inline const QString tool = QStringLiteral("watch_add");
    QStringList keywords;
    std::int64_t appID = 0;
    QString country;
    EngineKeys::IDForm idForm = EngineKeys::IDForm::Text;
    bool operator==(const KeywordsToWatch &) const = default;
};

// Many keywords' ranks checked in one call, one after the other, each recorded in its history.
// With `watch`, each keyword is added to the watch list just before its check, and the first
// keyword that can't be added or checked ends the call, as separate calls would end.
struct KeywordsToCheck {
    static inline const QString tool = QStringLiteral("track_keyword");
    QStringList keywords;
    std::int64_t appID = 0;
    QString country;
    bool watch = false;
    bool operator==(const KeywordsToCheck &) const = default;
};

// How the check of one keyword of a list ended: its own error when it failed.
struct KeywordChecked {
    QString keyword;
    std::optional<EngineError> error;
    bool operator==(const KeywordChecked &) const = default;
};

// The whole watch list: it takes no arguments.
struct WatchListRequest {
    static inline const QString tool = QStringLiteral("watch_list");
    bool operator==(const WatchListRequest &) const = default;
};

// Stops the long batch the engine runs under `batchID` soon.
struct CancelBatchRequest {
    static inline const QString tool = QStringLiteral("cancel_batch");
    QString batchID;
    bool operator==(const CancelBatchRequest &) const = default;
};

// "watch_list".
QCoro::Task<WatchList> watchList(EngineCaller engine, CancellationToken cancellation = {});
// What "watch_add" said: an entry already watched counts as watched.
struct WatchAdded {
    bool watched = true;
    // The engine's reason when it would not add the entry.
    std::optional<QString> reason;
    // A keyword of a list that the engine refused, with the error its own call would have had.
    std::optional<EngineError> error = std::nullopt;
    bool operator==(const WatchAdded &) const = default;
};

// "watch_add": adding again changes nothing.
QCoro::Task<WatchAdded> watchAdd(EngineCaller engine, WatchTarget target, CancellationToken cancellation = {});
// "watch_remove".
QCoro::Task<> watchRemove(EngineCaller engine, WatchTarget target,
                          CancellationToken cancellation = {});
// "watch_add" for many keywords: what it said of each, in the order asked. The first keyword
// refused throws its own error; those before it stay added, those after it are not added. One
// call for up to the engine's list limit; a single keyword goes in the tool's plain form.
QCoro::Task<QList<WatchAdded>> watchAddKeywords(EngineCaller engine, KeywordsToWatch request,
                                                CancellationToken cancellation = {});
// "track_keyword" for many keywords, one call for up to the engine's list limit: how each
// check ended, in the order asked (with `watch`, up to and with the first one that failed).
// `checked` hears of each keyword as its check ends (on the engine client's thread).
QCoro::Task<QList<KeywordChecked>> trackKeywords(EngineCaller engine, KeywordsToCheck request,
                                                 CancellationToken cancellation = {},
                                                 EngineCall::Progress checked = {});
// "track_keyword": checks the rank now and records it in the history.
QCoro::Task<> trackKeyword(EngineCaller engine, KeywordCheck check,
                           CancellationToken cancellation = {});
// "get_keyword_history" for one keyword.
QCoro::Task<TrackedKeyword> keywordHistory(EngineCaller engine, HistoryRequest request,
                                           CancellationToken cancellation = {});
// "get_keyword_history" for many keywords at once, in the order asked: one call however many
// there are, split only when an answer comes back cut at the engine's size limit.
QCoro::Task<QList<TrackedKeyword>> keywordHistories(EngineCaller engine, HistoriesRequest request,
                                                    CancellationToken cancellation = {});
// "watch_sync" as the batch "sync"; the summary is dated now.
QCoro::Task<SyncSummary> watchSync(EngineCaller engine, SyncRequest request);
// "cancel_batch": asks the engine to stop the batch with this id soon.
QCoro::Task<> cancelBatch(EngineCaller engine, QString batchID);

// The wire form of each request.
JSONValue::Object arguments(const WatchTarget &target);
JSONValue::Object arguments(const KeywordCheck &check);
JSONValue::Object arguments(const HistoryRequest &request);
JSONValue::Object arguments(const HistoriesRequest &request);
JSONValue::Object arguments(const SyncRequest &request);
JSONValue::Object arguments(const KeywordsToWatch &request);
JSONValue::Object arguments(const KeywordsToCheck &request);
JSONValue::Object arguments(const CancelBatchRequest &request);

// How the answers are read.
WatchList decodeWatchList(const JSONValue &answer);
// Watched unless "added" is false for another reason than "already watched".
WatchAdded decodeWatchAdded(const JSONValue &answer);
// A many-keyword "watch_add" answer: one record per keyword asked, in that order, up to and with
// the first one refused (its record carries that keyword's error); a keyword the answer leaves
// out reads as watched, as an answer without "added" does.
QList<WatchAdded> decodeWatchAddedKeywords(const JSONValue &answer, const KeywordsToWatch &request);
// A many-keyword "track_keyword" answer, in the order asked: a keyword the answer leaves out
// counts as checked, unless an earlier keyword's failure ended a watching call.
QList<KeywordChecked> decodeChecks(const JSONValue &answer, const KeywordsToCheck &request);
// The history of one keyword out of a single-keyword answer or one entry of "histories": the
// first series of the app, its points oldest first, the storefront's volume.
TrackedKeyword decodeHistory(const JSONValue &answer, const QString &keyword, std::int64_t appID,
                             const QString &country);
// A many-keyword answer: one record per keyword asked, in that order; a keyword the answer
// leaves out has no points.
QList<TrackedKeyword> decodeHistories(const JSONValue &answer, const HistoriesRequest &request);
// Whether the engine cut the answer to fit its size limit.
bool truncated(const JSONValue &answer);
SyncSummary decodeSync(const JSONValue &answer);
// For stand-ins of the engine (the tour's demo answers, tests, benchmarks): the answer to a
// "get_keyword_history" call of either form, from the answer for one keyword.
JSONValue historyAnswer(const JSONValue::Object &arguments,
                        const std::function<JSONValue(const QString &keyword)> &single);

// An event's detail as one line: "from → to", "old → new", or its members sorted.
QString eventDetailText(const std::optional<JSONValue> &detail);

} // namespace Orvane::TrackingAPI
