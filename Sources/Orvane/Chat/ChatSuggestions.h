#pragma once

#include "EngineAPI/MetadataAPI.h"
#include "EngineAPI/ReviewsAPI.h"
#include "EngineAPI/SyncSummary.h"
#include "EngineAPI/TrackedKeyword.h"
#include "Mascots/Bot.h"
#include "StagedChanges/StagedChange.h"
#include "State/EngineRequests.h"
#include "State/Models/SavedApp.h"

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QLocale>
#include <QSet>
#include <QString>

#include <optional>
#include <vector>

namespace Orvane {

class AppState;

// One starter card of an empty chat: the prompt sent when it is chosen.
struct ChatSuggestion {
    Bot bot = Bot::Scope;
    QString title;
    QString detail;
    QString text;
    bool operator==(const ChatSuggestion &) const = default;
};

size_t qHash(const ChatSuggestion &suggestion, size_t seed = 0);

// Starter prompts made from what the app already knows about the selected app: its listing
// changes, tracked keywords, recent reviews, the metadata check and the last sync. Each finding
// is a scored candidate; the best few are offered, at most two of one topic, and four fixed
// prompts fill the places the data leaves open.
namespace ChatSuggestions {

struct Candidate {
    double score = 0;
    QString topic;
    ChatSuggestion suggestion;
    bool operator==(const Candidate &) const = default;
};

// The four fixed prompts, in their order.
std::vector<ChatSuggestion> fallback(const QString &appName);

// Up to `limit` suggestions, best first. Reads the engine; a read that fails counts as no data
// and is not shown. Never throws.
QCoro::Task<std::vector<ChatSuggestion>> build(AppState &state, EngineRequests::SenderRef engine, SavedApp app, int limit);

// The candidates of each kind of data, in the order they are made. `now`, the locale and the
// time zone write the dates of applied changes.
std::vector<Candidate> changeCandidates(const std::optional<std::vector<StagedChange>> &changes,
                                        const QList<TrackedKeyword> &tracked, const QString &name,
                                        const QDateTime &now, const QLocale &locale = QLocale());
std::vector<Candidate> keywordCandidates(const QList<TrackedKeyword> &tracked, const QString &name);
std::vector<Candidate> reviewCandidates(const std::optional<ReviewsAPI::RecentReviews> &reviews,
                                        const QString &name);
std::vector<Candidate> metadataCandidates(const std::optional<MetadataAPI::Analysis> &analysis,
                                          const QString &name);
std::vector<Candidate> competitorCandidates(const std::optional<SyncSummary> &sync, int competitors,
                                            std::int64_t appID, const QString &name);
// Ranks the gathered candidates: by score (stable), at most two of a topic, no repeats.
std::vector<ChatSuggestion> rank(std::vector<Candidate> candidates, int limit);

// The comma-separated terms of a keyword field: trimmed of spaces and tabs, lower case.
QSet<QString> terms(const std::optional<QString> &field);

} // namespace ChatSuggestions

} // namespace Orvane
