#pragma once

#include "EngineAPI/KeywordsAPI.h"
#include "EngineAPI/ListingAPI.h"
#include "State/AppState.h"
#include "State/Models/SavedApp.h"
#include "RankFigures/ListingText.h"
#include "Tracking/TrackingSuggestion.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

// What the tracking tab fetches beside the rank history, through the state's gateway: keyword
// ideas, the app's own listing and its dated changes, difficulties and suggestions with
// volume. Each reads the storefront when it builds its request and keeps no state; engine
// failures are thrown unchanged, and a state gone meanwhile throws CancellationError.
namespace Orvane::TrackingData {

struct Listing {
    ListingText text;
    std::optional<QString> locale;
    bool operator==(const Listing &) const = default;
};

// Lower-case ideas, seeds first, without other apps' brands; at most `limit`. A failure to
// describe the app falls back to the saved app's name.
QCoro::Task<QStringList> keywordIdeas(QPointer<AppState> state, SavedApp app, QStringList rivals,
                                      qsizetype limit);
QCoro::Task<Listing> listing(QPointer<AppState> state, std::int64_t appID);
QCoro::Task<QList<ListingChange>> listingChanges(QPointer<AppState> state, std::int64_t appID,
                                                 std::optional<QString> locale);
// Keyed like TrackingCache::difficulty, under the storefront the request was sent for.
QCoro::Task<QHash<QString, std::int64_t>> difficulty(QPointer<AppState> state, QStringList keywords);
// At most 10 untracked ideas, each with its volume when the engine has one.
QCoro::Task<QList<TrackingSuggestion>> suggestions(QPointer<AppState> state, SavedApp app,
                                                   QSet<QString> tracked);

// The answers read; missing parts give fewer values, never a failure.
Listing listingOf(const ListingAPI::MyListing &answer);
QHash<QString, std::int64_t> decodeDifficulties(const KeywordsAPI::BulkAnalysis &answer,
                                                const QString &storefront);
// By lower-cased keyword; a later element replaces an earlier one.
QHash<QString, KeywordVolume> decodeVolumes(const KeywordsAPI::BulkAnalysis &answer);
// The suggestions lower-cased, in the engine's order.
QStringList decodeIdeas(const KeywordsAPI::KeywordSuggestions &answer);

} // namespace Orvane::TrackingData
