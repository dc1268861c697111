/*
 * Builds the engine calls for keyword research and reads the JSON answers into plain values. For
 * each tool an arguments overload writes the wire object, EngineAnswer::ask sends it through the
 * caller, and a decode function reads what comes back, leaving members the engine did not give
 * empty. Two tools do more around that path: the bulk analysis splits a long keyword list into
 * runs awaited one after another and joins their answers, and the competitor search filters its
 * ids first and may return without a call. No mutable state is shared, so the argument builders
 * and decoders also work on their own, without an engine.
 */
#include "EngineAPI/KeywordsAPI.h"

#include "EngineAPI/EngineKeys.h"
#include "EngineAPI/EngineAnswer.h"
#include "EngineAPI/ToolLimits.h"

#include <algorithm>
#include <set>

namespace Orvane::KeywordsAPI {

namespace {

const QString countryKey = QStringLiteral("country");
const QString keywordKey = QStringLiteral("keyword");
const QString keywordsKey = QStringLiteral("keywords");

Estimate estimateOf(const std::optional<JSONValue> &member)
{
    if (!member)
        return {};
    return {(*member)[QStringLiteral("score")].intValue(), (*member)[QStringLiteral("label")].string()};
}

} // namespace

// MARK: analyze_keyword

JSONValue::Object arguments(const AnalyzeKeywordRequest &request)
{
    return {{keywordKey, JSONValue(request.keyword)},
            {countryKey, JSONValue(request.country)},
            {QStringLiteral("top_n"), JSONValue(request.topN)}};
}

RankedApp decodeRankedApp(const JSONValue &app)
{
    RankedApp ranked;
    ranked.position = app[QStringLiteral("position")].string();
    ranked.name = app[QStringLiteral("name")].string();
    ranked.developer = app[QStringLiteral("developer")].string();
    ranked.icon = app[QStringLiteral("icon")].string();
    ranked.titleMatch = app[QStringLiteral("title_match")].string();
    ranked.rating = app[QStringLiteral("rating")].doubleValue();
    ranked.ratingCount = app[QStringLiteral("rating_count")].doubleValue();
    ranked.appID = app[EngineKeys::appID].intValue();
    return ranked;
}

KeywordAnalysis decodeKeywordAnalysis(const JSONValue &answer)
{
    KeywordAnalysis analysis;
    analysis.keyword = EngineAnswer::text(answer, keywordKey);
    analysis.country = EngineAnswer::text(answer, countryKey);
    analysis.difficulty = estimateOf(answer.find(QStringLiteral("difficulty_estimate")));
    std::optional<JSONValue> demand = answer.find(QStringLiteral("demand_estimate"));
    // The test is on the optional, not on the value inside it, which is how a null blocks the
    // fallback: for {"demand_estimate": null, "demand_signals": {...}} the second member is never
    // looked at.
    if (!demand) {
        if (const std::optional<JSONValue> proxies = answer.find(QStringLiteral("demand_signals")))
            demand = proxies->find(QStringLiteral("demand_proxy_estimate"));
    }
    analysis.demand = estimateOf(demand);
    analysis.volume = KeywordVolume::fromJSON(answer.find(QStringLiteral("volume")));
    std::optional<JSONValue> coverage = answer.find(QStringLiteral("analysis_summary"));
    // One member is taken whole and the two are never merged: an "analysis_summary" without a
    // "confidence" leaves the confidence empty even if "data_coverage" has one.
    if (!coverage)
        coverage = answer.find(QStringLiteral("data_coverage"));
    if (coverage) {
        analysis.coverage.confidence = (*coverage)[QStringLiteral("confidence")].string();
        analysis.coverage.resultsAnalyzed = (*coverage)[QStringLiteral("results_analyzed")].intOr(0);
    }
    for (const JSONValue &app : answer[QStringLiteral("apps")].arrayValue())
        analysis.apps.append(decodeRankedApp(app));
    return analysis;
}

// The parameters are taken by value so that the coroutine frame owns them while it is suspended;
// references could dangle once the caller's own statement has ended.
QCoro::Task<KeywordAnalysis> analyzeKeyword(EngineCaller engine, AnalyzeKeywordRequest request,
                                            CancellationToken cancellation)
{
    QCoro::Task<JSONValue> asking =
        EngineAnswer::ask(engine, AnalyzeKeywordRequest::tool, arguments(request), cancellation, std::nullopt);
    const JSONValue answer = co_await asking;
    co_return decodeKeywordAnalysis(answer);
}

// MARK: get_keyword_suggestions

JSONValue::Object arguments(const KeywordSuggestionsRequest &request)
{
    // Seeds beyond the limit are dropped, not sent in a second call as the bulk analysis does. A
    // shorter list goes out whole, since mid stops at the end of the list.
    const int most = ToolLimits::required(KeywordSuggestionsRequest::tool, QStringLiteral("seeds"));
    return {{QStringLiteral("seeds"), EngineAnswer::array(request.seeds.mid(0, most))},
            {countryKey, JSONValue(request.country)},
            {QStringLiteral("limit"), JSONValue(request.limit)}};
}

KeywordSuggestions decodeKeywordSuggestions(const JSONValue &answer)
{
    KeywordSuggestions out;
    for (const JSONValue &entry : answer[QStringLiteral("suggestions")].arrayValue()) {
        const JSONValue keyword = entry[keywordKey];
        // A number also reads as text here, so the original kind has to be recorded beside it: a
        // "keyword" of 2048 becomes "2048" with isText false.
        if (std::optional<QString> text = keyword.string())
            out.suggestions.append({*text, keyword.isString()});
    }
    return out;
}

QCoro::Task<KeywordSuggestions> keywordSuggestions(EngineCaller engine,
                                                   KeywordSuggestionsRequest request,
                                                   CancellationToken cancellation)
{
    QCoro::Task<JSONValue> asking =
        EngineAnswer::ask(engine, KeywordSuggestionsRequest::tool, arguments(request), cancellation, std::nullopt);
    const JSONValue answer = co_await asking;
    co_return decodeKeywordSuggestions(answer);
}

// MARK: analyze_keywords_bulk

JSONValue::Object arguments(const BulkAnalysisRequest &request)
{
    JSONValue::Object out{{keywordsKey, EngineAnswer::array(request.keywords)},
                          {countryKey, JSONValue(request.country)},
                          {QStringLiteral("top_n"), JSONValue(request.topN)}};
    // Options that are not set are left out of the object, not sent as null.
    if (request.sortBy)
        out.insert_or_assign(QStringLiteral("sort_by"), JSONValue(*request.sortBy));
    // This asks whether the option was set, not whether it is true: an explicit false is still
    // sent as false. The same holds for the chart option below.
    if (request.checkAutocomplete)
        out.insert_or_assign(QStringLiteral("check_autocomplete"), JSONValue(*request.checkAutocomplete));
    if (request.includeChartPresence)
        out.insert_or_assign(QStringLiteral("include_chart_presence"),
                             JSONValue(*request.includeChartPresence));
    return out;
}

BulkKeyword decodeBulkKeyword(const JSONValue &row)
{
    BulkKeyword decoded;
    const JSONValue keyword = row[keywordKey];
    decoded.keyword = keyword.string();
    decoded.keywordIsText = keyword.isString();
    decoded.difficulty = row[QStringLiteral("estimated_difficulty")].doubleValue();
    decoded.demand = row[QStringLiteral("demand_proxy_estimate")].doubleValue();
    decoded.volume = KeywordVolume::fromJSON(row.find(QStringLiteral("volume")));
    // Read directly from the answer, not from the decoded volume, so a score survives when
    // KeywordVolume::fromJSON gives nothing. demandEstimates relies on this figure.
    decoded.volumeScore = row[QStringLiteral("volume")][QStringLiteral("score")].intValue();
    decoded.opportunity = row[QStringLiteral("opportunity_heuristic")].doubleValue();
    decoded.confidence = row[QStringLiteral("confidence")].string();
    return decoded;
}

BulkAnalysis decodeBulkAnalysis(const JSONValue &answer)
{
    BulkAnalysis analysis;
    for (const JSONValue &row : answer[keywordsKey].arrayValue())
        analysis.keywords.append(decodeBulkKeyword(row));
    analysis.cancelled = answer[QStringLiteral("cancelled")].boolOr(false);
    // Three outcomes: no member leaves the count unknown, a list of 3 gives 3, and a member that
    // is not a list gives 0. analyzeKeywordsBulk treats unknown and 0 differently, so they must
    // stay apart.
    if (const std::optional<JSONValue> listed = answer.find(QStringLiteral("errors")))
        analysis.errors = listed->isArray() ? std::int64_t(listed->count()) : 0;
    return analysis;
}

QList<KeywordOverlap::DemandEstimate> demandEstimates(const BulkAnalysis &analysis)
{
    // Whole numbers as the engine's integers read: cut towards zero.
    const auto whole = [](const std::optional<double> &value) -> std::optional<std::int64_t> {
        return value ? JSONValue(*value).intValue() : std::nullopt;
    };
    QList<KeywordOverlap::DemandEstimate> estimates;
    for (const BulkKeyword &row : analysis.keywords) {
        // The flag also guards the dereference below: decodeBulkKeyword sets it only for a JSON
        // text, and then the keyword has a value. A row built by hand must keep the two in step.
        if (row.keywordIsText)
            estimates.append({*row.keyword, row.volumeScore, whole(row.difficulty), whole(row.opportunity)});
    }
    return estimates;
}

QCoro::Task<BulkAnalysis> analyzeKeywordsBulk(EngineCaller engine, BulkAnalysisRequest request,
                                              CancellationToken cancellation)
{
    const int most = ToolLimits::required(BulkAnalysisRequest::tool, keywordsKey);
    const QList<QStringList> runs = ToolLimits::chunks(request.keywords, most);
    if (runs.size() <= 1) {
        // One call as the engine answers it, also for no keywords at all.
        QCoro::Task<JSONValue> asking =
            EngineAnswer::ask(engine, BulkAnalysisRequest::tool, arguments(request), cancellation, request.batchKey);
        const JSONValue answer = co_await asking;
        co_return decodeBulkAnalysis(answer);
    }

    // The runs go out strictly in turn, which keeps the rows in the order of the request. If a run
    // throws, the error leaves the coroutine and the rows joined so far go with it.
    BulkAnalysis joined;
    // Failures the engine did not list are the keywords of that run without a row.
    std::int64_t failed = 0;
    // Turns true once any run gives its own error count. Without one, the failures estimated from
    // missing rows are not reported and the joined count stays unknown.
    bool listed = false;
    qsizetype sent = 0;
    for (const QStringList &run : runs) {
        // Copying the request carries the country, the options and the batch key into each run, so
        // all runs share one progress key and one way to cancel.
        BulkAnalysisRequest part = request;
        part.keywords = run;
        QCoro::Task<JSONValue> asking =
            EngineAnswer::ask(engine, BulkAnalysisRequest::tool, arguments(part), cancellation, request.batchKey);
        const JSONValue answer = co_await asking;
        const BulkAnalysis read = decodeBulkAnalysis(answer);
        // Counted before the cancelled check, so a run that was stopped midway counts as sent and
        // only the runs after it as unsent.
        sent += run.size();
        joined.keywords.append(read.keywords);
        if (read.errors) {
            listed = true;
            failed += *read.errors;
        } else {
            // A run of 20 keywords with 18 rows adds 2. The floor of 0 keeps an answer with more
            // rows than keywords from lowering the failures of other runs.
            failed += std::max<std::int64_t>(0, run.size() - read.keywords.size());
        }
        if (read.cancelled) {
            joined.cancelled = true;
            break;
        }
    }
    // With 120 keywords and, say, 50 per run: the first run gives 50 rows and an empty error list,
    // the second comes back cancelled with 30 rows and 5 errors. Then failed is 5, sent is 100,
    // and the result is 5 + 20 = 25.
    if (listed)
        joined.errors = failed + (request.keywords.size() - sent);
    co_return joined;
}

// MARK: discover_competitor_keywords

QList<std::int64_t> sentCompetitors(const CompetitorKeywordsRequest &request)
{
    const int most = ToolLimits::required(CompetitorKeywordsRequest::tool, EngineKeys::competitorIDs);
    QList<std::int64_t> sent;
    // Starting the set with the app's own id lets one insert test reject both the app and repeats.
    // For app 7, competitors 7, 3, 3, 9 and a limit of 2, the result is 3, 9: rejected ids do not
    // use up places.
    std::set<std::int64_t> seen{request.appID};
    for (std::int64_t id : request.competitorIDs) {
        if (sent.size() == most)
            break;
        if (seen.insert(id).second)
            sent.append(id);
    }
    return sent;
}

JSONValue::Object arguments(const CompetitorKeywordsRequest &request)
{
    JSONValue::Object out{{EngineKeys::appID, EngineAnswer::idInteger(request.appID)},
                          {EngineKeys::competitorIDs, EngineAnswer::idIntegers(sentCompetitors(request))},
                          {countryKey, JSONValue(request.country)},
                          {QStringLiteral("limit"), JSONValue(request.limit)}};
    // Sent only when true; a false flag is left out of the object altogether.
    if (request.confirmedOnly)
        out.insert_or_assign(QStringLiteral("confirmed_only"), JSONValue(true));
    if (request.includeResults)
        out.insert_or_assign(QStringLiteral("include_results"), JSONValue(true));
    return out;
}

CompetitorKeywords decodeCompetitorKeywords(const JSONValue &answer)
{
    return {DiscoveryRow::decodeAll(answer), answer[QStringLiteral("competitors_used")].intValue(),
            answer[QStringLiteral("candidates_checked")].intValue()};
}

QCoro::Task<CompetitorKeywords> discoverCompetitorKeywords(EngineCaller engine,
                                                           CompetitorKeywordsRequest request,
                                                           CancellationToken cancellation)
{
    // arguments works out the same list again from the unchanged request, so this check and the
    // ids sent agree. The empty result leaves both counts unset, which is different from an engine
    // that answered 0.
    if (sentCompetitors(request).isEmpty())
        co_return CompetitorKeywords{};
    QCoro::Task<JSONValue> asking =
        EngineAnswer::ask(engine, CompetitorKeywordsRequest::tool, arguments(request), cancellation, std::nullopt);
    const JSONValue answer = co_await asking;
    co_return decodeCompetitorKeywords(answer);
}

} // namespace Orvane::KeywordsAPI
