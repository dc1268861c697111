#pragma once

#include "KeywordOverlap/KeywordOverlap.h"
#include "EngineAPI/DiscoveryRow.h"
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

// Keyword research as the engine estimates it: one keyword's analysis, ideas for seed terms,
// many keywords at once (a batch with progress) and ideas from competitors' listings.
namespace Orvane::KeywordsAPI {

struct AnalyzeKeywordRequest {
    static inline const QString tool = QStringLiteral("analyze_keyword");
    QString keyword;
    QString country;
    int topN = 15;
    bool operator==(const AnalyzeKeywordRequest &) const = default;
};

// A score out of 100 with its word ("very_hard", "medium").
struct Estimate {
    std::optional<std::int64_t> score;
    std::optional<QString> label;
    bool operator==(const Estimate &) const = default;
};

// How much of the search the estimates rest on.
struct Coverage {
    std::optional<QString> confidence;
    std::int64_t resultsAnalyzed = 0;
    bool operator==(const Coverage &) const = default;
};

// One app the search shows for the keyword, best first.
struct RankedApp {
    // As the engine gives it: a number or a text.
    std::optional<QString> position;
    std::optional<QString> name;
    std::optional<QString> developer;
    std::optional<QString> icon;
    // "exact", "partial" or "none".
    std::optional<QString> titleMatch;
    std::optional<double> rating;
    std::optional<double> ratingCount;
    std::optional<std::int64_t> appID;
    bool operator==(const RankedApp &) const = default;
};

// Where the engine offers a second member for a figure, the first one decides whenever it is
// present at all, even when it holds null: only a missing member falls back.
struct KeywordAnalysis {
    // The keyword and storefront the engine analysed.
    std::optional<QString> keyword;
    std::optional<QString> country;
    Estimate difficulty;
    // "demand_estimate", else "demand_signals"."demand_proxy_estimate".
    Estimate demand;
    std::optional<KeywordVolume> volume;
    // "analysis_summary", else "data_coverage".
    Coverage coverage;
    // Every element of "apps", in the engine's order.
    QList<RankedApp> apps;
    bool operator==(const KeywordAnalysis &) const = default;
};

// "analyze_keyword": difficulty, demand, volume and the apps ranking for one keyword.
QCoro::Task<KeywordAnalysis> analyzeKeyword(EngineCaller engine, AnalyzeKeywordRequest request,
                                            CancellationToken cancellation = {});
JSONValue::Object arguments(const AnalyzeKeywordRequest &request);
// Lenient: anything that is not an object reads as an analysis without figures.
KeywordAnalysis decodeKeywordAnalysis(const JSONValue &answer);
RankedApp decodeRankedApp(const JSONValue &app);

struct KeywordSuggestionsRequest {
    static inline const QString tool = QStringLiteral("get_keyword_suggestions");
    // At most the engine's limit of seeds are sent, the first ones.
    QStringList seeds;
    QString country;
    int limit = 20;
    bool operator==(const KeywordSuggestionsRequest &) const = default;
};

struct Suggestion {
    // "keyword" as text; a number as its text.
    QString keyword;
    // Whether the engine gave it as a JSON text.
    bool isText = true;
    bool operator==(const Suggestion &) const = default;
};

struct KeywordSuggestions {
    // In the engine's order; elements without a "keyword" are skipped.
    QList<Suggestion> suggestions;
    bool operator==(const KeywordSuggestions &) const = default;
};

// "get_keyword_suggestions": what the store's search field suggests for seed terms.
QCoro::Task<KeywordSuggestions> keywordSuggestions(EngineCaller engine,
                                                   KeywordSuggestionsRequest request,
                                                   CancellationToken cancellation = {});
JSONValue::Object arguments(const KeywordSuggestionsRequest &request);
KeywordSuggestions decodeKeywordSuggestions(const JSONValue &answer);

struct BulkAnalysisRequest {
    static inline const QString tool = QStringLiteral("analyze_keywords_bulk");
    QStringList keywords;
    QString country;
    int topN = 10;
    // The extra estimates of the competitors' demand check.
    std::optional<QString> sortBy;
    std::optional<bool> checkAutocomplete;
    std::optional<bool> includeChartPresence;
    // Runs the calls as a batch under this progress key (cancelled with AppState::cancelBatch).
    std::optional<QString> batchKey;
    bool operator==(const BulkAnalysisRequest &) const = default;
};

// One keyword's estimates; every element of the answer's list becomes one.
struct BulkKeyword {
    // "keyword" as text, a number as its text; none when missing.
    std::optional<QString> keyword;
    bool keywordIsText = false;
    // Numbers, or numeric texts.
    std::optional<double> difficulty;
    std::optional<double> demand;
    std::optional<KeywordVolume> volume;
    // "volume"."score" on its own, also without a band.
    std::optional<std::int64_t> volumeScore;
    std::optional<double> opportunity;
    std::optional<QString> confidence;
    bool operator==(const BulkKeyword &) const = default;
};

struct BulkAnalysis {
    QList<BulkKeyword> keywords;
    // The batch was stopped; the keywords finished before it are in.
    bool cancelled = false;
    // How many keywords failed, when the engine said; none when it gave no "errors" list.
    std::optional<std::int64_t> errors;
    bool operator==(const BulkAnalysis &) const = default;
};

// "analyze_keywords_bulk": estimates for many keywords. The engine takes a limited number per
// call, so a longer list goes out in consecutive runs whose answers are joined in order; a
// run that comes back cancelled ends it, and the keywords never sent count as failed.
QCoro::Task<BulkAnalysis> analyzeKeywordsBulk(EngineCaller engine, BulkAnalysisRequest request,
                                              CancellationToken cancellation = {});
JSONValue::Object arguments(const BulkAnalysisRequest &request);
BulkAnalysis decodeBulkAnalysis(const JSONValue &answer);
BulkKeyword decodeBulkKeyword(const JSONValue &row);
// The figures of the competitors' demand check: the keywords given as text, whole numbers.
QList<KeywordOverlap::DemandEstimate> demandEstimates(const BulkAnalysis &analysis);

struct CompetitorKeywordsRequest {
    static inline const QString tool = QStringLiteral("discover_competitor_keywords");
    std::int64_t appID = 0;
    QList<std::int64_t> competitorIDs;
    QString country;
    int limit = 25;
    // Only keywords a competitor is confirmed to rank for, each with the apps found for it.
    bool confirmedOnly = false;
    bool includeResults = false;
    bool operator==(const CompetitorKeywordsRequest &) const = default;
};

struct CompetitorKeywords {
    QList<DiscoveryRow> results;
    std::optional<std::int64_t> competitorsUsed;
    std::optional<std::int64_t> candidatesChecked;
    bool operator==(const CompetitorKeywords &) const = default;
};

// The competitors that go out: the app itself and repeats left out, then the first ones up to
// the engine's limit, in watch-list order.
QList<std::int64_t> sentCompetitors(const CompetitorKeywordsRequest &request);
// "discover_competitor_keywords": keyword ideas from competitors' listings. With no
// competitor left to send (sentCompetitors), the engine is not asked and nothing is found.
QCoro::Task<CompetitorKeywords> discoverCompetitorKeywords(EngineCaller engine,
                                                           CompetitorKeywordsRequest request,
                                                           CancellationToken cancellation = {});
JSONValue::Object arguments(const CompetitorKeywordsRequest &request);
CompetitorKeywords decodeCompetitorKeywords(const JSONValue &answer);

} // namespace Orvane::KeywordsAPI
