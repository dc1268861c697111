#pragma once

#include "KeywordOverlap/AppTerms.h"
#include "KeywordOverlap/PriorityTerm.h"
#include "EngineAPI/EngineCall.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

// The typed calls of the competitor tools: signals, recorded listing changes, new competitors
// and their alert threshold, the keyword overlap and the product profile.
namespace Orvane::CompetitorsAPI {

// MARK: watch_signals

struct WatchSignalsRequest {
    static inline const QString tool = QStringLiteral("watch_signals");
    std::int64_t appID = 0;
    QString country;
    bool operator==(const WatchSignalsRequest &) const = default;
};

struct WatchSignals {
    // The engine's name of the app, when it gave a text.
    std::optional<QString> name;
    // "ok" when there are figures; empty when missing.
    QString status;
    std::optional<double> recent;
    std::optional<double> prior;
    bool accelerating = false;
    std::int64_t chartAppearances = 0;
    std::optional<QString> note;
    bool operator==(const WatchSignals &) const = default;
};

// "watch_signals": one app's rating growth between syncs and its recent chart appearances.
QCoro::Task<WatchSignals> watchSignals(EngineCaller engine, WatchSignalsRequest request,
                                       CancellationToken cancellation = {});
JSONValue::Object arguments(const WatchSignalsRequest &request);
WatchSignals decodeWatchSignals(const JSONValue &answer);

// MARK: list_competitor_changes

struct CompetitorChangesRequest {
    static inline const QString tool = QStringLiteral("list_competitor_changes");
    QString country;
    int limit = 500;
    // The watched app whose changes are asked for; 0 for every app.
    std::int64_t app = 0;
    // One field key to filter by; empty for every field.
    QString field;
    // Only changes from then on.
    std::optional<QDateTime> since;
    bool operator==(const CompetitorChangesRequest &) const = default;
};

// One recorded change of a competitor's listing, as the views draw it.
struct CompetitorChange {
    std::optional<std::int64_t> id;
    std::optional<std::int64_t> appID;
    std::optional<QString> name;
    std::optional<QString> icon;
    // The field key ("subtitle", "screenshots", ...), when a text.
    std::optional<QString> field;
    std::optional<QString> ts;
    std::optional<QString> country;
    // Each side on one line ("Unavailable" for null or missing, lists joined with ", "; a price
    // in the currency the engine names for that side).
    QString beforeText;
    QString afterText;
    // Each side as a list of image addresses (an element that is no text reads empty); none
    // unless the side is a list.
    QStringList beforeImages;
    QStringList afterImages;
    // Each side as one address (an icon); none unless the side is a text.
    std::optional<QString> beforeURL;
    std::optional<QString> afterURL;
    // "2 added · 1 removed · 0 replaced" of a screenshot change.
    QString screenshotSummary;
    // The measurements before the change and seven days after, one line each.
    QStringList contextLines;
    bool operator==(const CompetitorChange &) const = default;

    // The row identity: the id, else the app id, else "0".
    QString identity() const;
};

struct CompetitorChanges {
    QList<CompetitorChange> events;
    bool operator==(const CompetitorChanges &) const = default;
};

// "list_competitor_changes": the listing changes the syncs recorded, newest first.
QCoro::Task<CompetitorChanges> listCompetitorChanges(EngineCaller engine,
                                                     CompetitorChangesRequest request,
                                                     CancellationToken cancellation = {});
JSONValue::Object arguments(const CompetitorChangesRequest &request);
CompetitorChanges decodeCompetitorChanges(const JSONValue &answer);
// One element of "events"; any object decodes, its missing members take their stand-ins.
CompetitorChange decodeCompetitorChange(const JSONValue &event);

// MARK: list_new_competitors

struct NewCompetitorsRequest {
    static inline const QString tool = QStringLiteral("list_new_competitors");
    QString country;
    int limit = 5;
    bool operator==(const NewCompetitorsRequest &) const = default;
};

struct NewCompetitorCandidate {
    std::optional<std::int64_t> appID;
    // 0-100; 0 when missing.
    std::int64_t score = 0;
    std::optional<QString> name;
    std::optional<QString> icon;
    // The first reason, its first letter upper-cased; empty without one.
    QString summaryLine;
    // Signal keys ("keyword_entry", ...); numbers as their text.
    QStringList signalKeys;
    // Only a JSON true.
    bool generic = false;
    QString genericReason;
    std::optional<QString> firstSeen;
    std::optional<QString> country;
    // Tells answers of the same candidate apart from a changed one: its app id and everything
    // the engine said of it.
    QString identity;
    bool operator==(const NewCompetitorCandidate &) const = default;
};

struct NewCompetitors {
    // None unless an integer.
    std::optional<std::int64_t> alertThreshold;
    QList<NewCompetitorCandidate> candidates;
    bool operator==(const NewCompetitors &) const = default;
};

// "list_new_competitors": apps the syncs newly found near the user's apps, scored.
QCoro::Task<NewCompetitors> listNewCompetitors(EngineCaller engine, NewCompetitorsRequest request,
                                               CancellationToken cancellation = {});
JSONValue::Object arguments(const NewCompetitorsRequest &request);
NewCompetitors decodeNewCompetitors(const JSONValue &answer);
NewCompetitorCandidate decodeNewCompetitorCandidate(const JSONValue &candidate);

// MARK: new_competitor_action

enum class NewCompetitorAction { Dismiss, Watch };

struct NewCompetitorActionRequest {
    static inline const QString tool = QStringLiteral("new_competitor_action");
    std::int64_t appID = 0;
    QString country;
    NewCompetitorAction action = NewCompetitorAction::Dismiss;
    bool operator==(const NewCompetitorActionRequest &) const = default;
};

// "new_competitor_action": never list a candidate again, or watch it; the answer is not read.
QCoro::Task<> newCompetitorAction(EngineCaller engine, NewCompetitorActionRequest request,
                                  CancellationToken cancellation = {});
JSONValue::Object arguments(const NewCompetitorActionRequest &request);

// MARK: new_competitor_settings

// A write names when the choice was made and its place in this run's order, so the engine
// keeps the last choice whatever order writes arrive in. Without a threshold it only reads.
struct NewCompetitorSettingsRequest {
    static inline const QString tool = QStringLiteral("new_competitor_settings");
    std::optional<std::int64_t> alertThreshold;
    std::optional<QString> chosenAt;
    std::optional<std::int64_t> seq;
    bool operator==(const NewCompetitorSettingsRequest &) const = default;
};

struct NewCompetitorSettings {
    // None unless an integer.
    std::optional<std::int64_t> alertThreshold;
    // Whether the write was kept; none when not said.
    std::optional<bool> applied;
    bool operator==(const NewCompetitorSettings &) const = default;
};

// "new_competitor_settings": the threshold from which a new competitor raises an alert.
QCoro::Task<NewCompetitorSettings> newCompetitorSettings(EngineCaller engine,
                                                         NewCompetitorSettingsRequest request,
                                                         CancellationToken cancellation = {});
JSONValue::Object arguments(const NewCompetitorSettingsRequest &request);
NewCompetitorSettings decodeNewCompetitorSettings(const JSONValue &answer);

// MARK: compare_keyword_overlap

struct KeywordOverlapRequest {
    static inline const QString tool = QStringLiteral("compare_keyword_overlap");
    // At most the tool's limit are sent, the first ones.
    QList<std::int64_t> appIDs;
    QString country;
    std::optional<std::int64_t> targetAppID;
    bool operator==(const KeywordOverlapRequest &) const = default;
};

struct KeywordOverlapResult {
    // The compared apps with an integer id, in order.
    QList<AppTerms> apps;
    // Missing words, then shared ones, as the priority list starts.
    QList<PriorityTerm> candidates;
    bool operator==(const KeywordOverlapResult &) const = default;
};

// "compare_keyword_overlap": the words of the apps' titles and subtitles, and who lacks which.
QCoro::Task<KeywordOverlapResult> compareKeywordOverlap(EngineCaller engine,
                                                        KeywordOverlapRequest request,
                                                        CancellationToken cancellation = {});
JSONValue::Object arguments(const KeywordOverlapRequest &request);
KeywordOverlapResult decodeKeywordOverlap(const JSONValue &answer);

// MARK: get_product_profile / update_product_profile

struct ProductProfile {
    QString summary;
    QString coreMechanic;
    QStringList searchTerms;
    QStringList notCompetitors;
    QString ownerNotes;
    bool operator==(const ProductProfile &) const = default;
};

struct ProductProfileAnswer {
    // None without an object "profile".
    std::optional<ProductProfile> profile;
    bool confirmedByOwner = false;
    // Why a read of the listing again changed nothing (no AI connection to write it).
    std::optional<QString> note;
    bool operator==(const ProductProfileAnswer &) const = default;
};

struct ProductProfileRequest {
    static inline const QString tool = QStringLiteral("get_product_profile");
    std::int64_t appID = 0;
    QString country;
    // Read the listing again and write the profile anew.
    bool refresh = false;
    bool operator==(const ProductProfileRequest &) const = default;
};

// "get_product_profile": what the app does, as the owner or the AI described it.
QCoro::Task<ProductProfileAnswer> getProductProfile(EngineCaller engine,
                                                    ProductProfileRequest request,
                                                    CancellationToken cancellation = {});
JSONValue::Object arguments(const ProductProfileRequest &request);
ProductProfileAnswer decodeProductProfile(const JSONValue &answer);

struct UpdateProductProfileRequest {
    static inline const QString tool = QStringLiteral("update_product_profile");
    std::int64_t appID = 0;
    QString country;
    // Sent within the engine's limits: texts cut at a character's end, lists cut to their
    // most items.
    ProductProfile profile;
    bool operator==(const UpdateProductProfileRequest &) const = default;
};

// "update_product_profile": saves the owner's description; answers the saved profile.
QCoro::Task<ProductProfileAnswer> updateProductProfile(EngineCaller engine,
                                                       UpdateProductProfileRequest request,
                                                       CancellationToken cancellation = {});
JSONValue::Object arguments(const UpdateProductProfileRequest &request);

} // namespace Orvane::CompetitorsAPI
