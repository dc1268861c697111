#pragma once

#include "EngineAPI/AppRow.h"
#include "EngineAPI/EngineCall.h"
#include "EngineAPI/TrackedKeyword.h"
#include "Support/CancellationToken.h"
#include "Support/JSONValue.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <utility>

// Market niches grown from seed words, and app ideas scored out of 100. Both are ordinary calls
// (no batch, no progress); scores are real numbers, and one that is not finite reads as missing.
namespace Orvane::OpportunitiesAPI {

// MARK: discover_niches

struct NichesRequest {
    static inline const QString tool = QStringLiteral("discover_niches");
    // At most ten are sent.
    QStringList seeds;
    QString country;
    int maxKeywords = 12;
    int limit = 15;
    int sampleReviewsForTop = 3;
    bool operator==(const NichesRequest &) const = default;
};

struct Niche {
    QString keyword;
    std::optional<double> score;
    std::optional<double> difficulty;
    QString difficultyLabel;
    std::optional<double> demand;
    std::optional<KeywordVolume> volume;
    QString verdict;
    std::int64_t weak = 0;
    std::int64_t outdated = 0;
    std::int64_t recent = 0;
    // As display text: the integer, the engine's text ("3+"), or "—".
    QString exactMatches = QStringLiteral("—");
    QList<AppRow> topApps;
    // Summed over the sampled reviews, highest first; totals above 0 only.
    QList<std::pair<QString, std::int64_t>> themes;
    bool operator==(const Niche &) const = default;
};

struct Niches {
    QList<Niche> niches;
    bool operator==(const Niches &) const = default;
};

QCoro::Task<Niches> discoverNiches(EngineCaller engine, NichesRequest request,
                                   CancellationToken cancellation = {});
JSONValue::Object arguments(const NichesRequest &request);
Niches decodeNiches(const JSONValue &answer);

// MARK: find_opportunities

struct IdeaRequest {
    static inline const QString tool = QStringLiteral("find_opportunities");
    // {"input_kind", "seeds"} as the input check made them.
    JSONValue::Object input;
    QString country;
    bool operator==(const IdeaRequest &) const = default;
};

struct ScorePart {
    QString name;
    double weight = 0;
    std::optional<double> score;
    QString status;
    bool operator==(const ScorePart &) const = default;
};

struct IdeaApp {
    std::int64_t id = 0;
    QString name;
    std::optional<double> ratings;
    std::optional<double> rating;
    bool operator==(const IdeaApp &) const = default;
};

struct IdeaResult {
    QString seed;
    std::optional<double> score;
    QString confidence = QStringLiteral("—");
    QList<ScorePart> parts;
    QList<IdeaApp> topApps;
    QString difficulty = QStringLiteral("—");
    std::int64_t reviewsSampled = 0;
    std::int64_t lowStar = 0;
    QList<std::pair<QString, std::int64_t>> complaints;
    std::int64_t free = 0;
    std::int64_t paid = 0;
    std::optional<KeywordVolume> volume;
    bool operator==(const IdeaResult &) const = default;

    // The score of the first part of that name.
    std::optional<double> partScore(const QString &name) const;
};

struct IdeaAnswer {
    // The engine asks for a clearer description instead of answering.
    std::optional<QString> clarification;
    // None when the answer has no "search_terms" key.
    std::optional<QStringList> searchTerms;
    QStringList failed;
    QList<IdeaResult> ranked;
    bool operator==(const IdeaAnswer &) const = default;
};

QCoro::Task<IdeaAnswer> findOpportunities(EngineCaller engine, IdeaRequest request,
                                          CancellationToken cancellation = {});
JSONValue::Object arguments(const IdeaRequest &request);
IdeaAnswer decodeIdeaAnswer(const JSONValue &answer);

} // namespace Orvane::OpportunitiesAPI
