/*
 * Looks up store apps through the engine: details, comparisons, searches, similar apps, ownership
 * and data connections. Each tool has a function that builds its arguments, one that decodes its
 * answer and a coroutine that joins them around the engine call. On top of these, appRows and
 * findApps choose which tool to use from the input they get. Long id lists are split to the tool's
 * limit and asked one run after another, with the results joined in that order. Unreadable list
 * elements are skipped, while failed calls reach the caller as exceptions, except where appRows
 * records a missing app.
 */
#include "EngineAPI/StoreDataAPI.h"

#include "Engine/EngineError.h"
#include "EngineAPI/EngineKeys.h"
#include "EngineAPI/EngineAnswer.h"
#include "EngineAPI/ToolLimits.h"
#include "EngineOnboarding/OnboardingModel.h"
#include "EngineOnboarding/OnboardingParsers.h"

namespace Orvane::StoreDataAPI {

namespace {

const QString countryKey = QStringLiteral("country");
const QString appKey = QStringLiteral("app");
const QString appsKey = QStringLiteral("apps");

// An element that AppRow cannot read is skipped without a trace, so callers cannot learn from the
// result how many the answer held.
QList<AppRow> rowsOf(const JSONValue &list)
{
    QList<AppRow> rows;
    for (const JSONValue &element : list.arrayValue()) {
        if (std::optional<AppRow> row = AppRow::fromJSON(element))
            rows.append(std::move(*row));
    }
    return rows;
}

// Accepts only APP_NOT_FOUND, unlike the function of the same name in ResearchAPI, which also
// accepts RESOURCE_NOT_FOUND. The pointer must not be null, as it is rethrown to be inspected.
bool isNotFound(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const EngineError &error) {
        return error.kind() == EngineError::Kind::ToolFailure
               && error.code() == QLatin1String("APP_NOT_FOUND");
    } catch (...) {
    }
    return false;
}

} // namespace

// MARK: get_app_details

JSONValue::Object arguments(const AppDetailsRequest &request)
{
    return {{appKey, EngineAnswer::idText(request.appID)},
            {countryKey, JSONValue(request.country)},
            {QStringLiteral("include_page_data"), JSONValue(request.includePageData)}};
}

// An answer without an app member gives default details and no profile. When the member is there,
// found still requires an object, and the row is a separate matter: an app object that AppRow
// cannot read gives found true with no row, so callers that need a row must test it too.
AppDetails decodeAppDetails(const JSONValue &answer)
{
    AppDetails details;
    const std::optional<JSONValue> app = answer.find(appKey);
    if (!app)
        return details;
    details.found = app->isObject();
    details.row = AppRow::fromJSON(*app);
    details.name = (*app)[QStringLiteral("name")].string();
    details.developer = (*app)[QStringLiteral("developer")].string();
    details.icon = (*app)[QStringLiteral("icon")].string();
    // An icon is an address: only a text member is one.
    const auto address = [](const JSONValue &value) { return value.isString() ? value.string() : std::nullopt; };
    // The choice depends on whether icon_small is present, not on whether it is usable. If it is
    // there but null, the list icon stays empty and the larger icon is not tried.
    if (const std::optional<JSONValue> small = app->find(QStringLiteral("icon_small")))
        details.listIcon = address(*small);
    else
        details.listIcon = address((*app)[QStringLiteral("icon")]);
    for (const JSONValue &language : (*app)[QStringLiteral("languages")].arrayValue())
        if (language.isString())
            details.languages.append(*language.string());
    // Takes the whole answer, not just the app member.
    details.profile = OnboardingParsers::profile(answer);
    return details;
}

QCoro::Task<AppDetails> appDetails(EngineCaller engine, AppDetailsRequest request,
                                   CancellationToken cancellation)
{
    QCoro::Task<JSONValue> asking = EngineAnswer::ask(engine, AppDetailsRequest::tool, arguments(request), cancellation);
    const JSONValue answer = co_await asking;
    co_return decodeAppDetails(answer);
}

// MARK: compare_apps

JSONValue::Object arguments(const CompareAppsRequest &request)
{
    JSONValue::Array ids;
    for (std::int64_t id : request.appIDs)
        ids.push_back(EngineAnswer::idText(id));
    return {{appsKey, JSONValue(std::move(ids))},
            {countryKey, JSONValue(request.country)},
            {QStringLiteral("description_chars"), JSONValue(request.descriptionChars)}};
}

ComparedApps decodeComparedApps(const JSONValue &answer)
{
    ComparedApps compared;
    compared.apps = rowsOf(answer[appsKey]);
    // These are the ids the engine reports as missing. An entry that cannot be read as an id is
    // skipped, so the rows and the missing ids need not add up to the number asked for.
    for (const JSONValue &id : answer[QStringLiteral("not_found")].arrayValue()) {
        if (std::optional<std::int64_t> read = EngineAnswer::appID(id))
            compared.notFound.append(*read);
    }
    return compared;
}

// Splits the ids into runs no longer than the tool accepts; with a limit of 10, for example, 12
// ids need more than one call. The runs are asked one at a time, and an exception in any of them
// ends the whole call, so the rows already joined are not returned. With no ids to split there is
// nothing to ask for.
QCoro::Task<ComparedApps> compareApps(EngineCaller engine, CompareAppsRequest request,
                                      CancellationToken cancellation)
{
    const int most = ToolLimits::required(CompareAppsRequest::tool, appsKey);
    ComparedApps joined;
    for (const QList<std::int64_t> &run : ToolLimits::chunks(request.appIDs, most)) {
        // Copying the request carries the country and the description length into each run; only
        // the ids change.
        CompareAppsRequest part = request;
        part.appIDs = run;
        // The engine and the cancellation token are passed without a move because the next run
        // needs them again.
        QCoro::Task<JSONValue> asking = EngineAnswer::ask(engine, CompareAppsRequest::tool, arguments(part), cancellation);
        const JSONValue answer = co_await asking;
        const ComparedApps read = decodeComparedApps(answer);
        joined.apps.append(read.apps);
        joined.notFound.append(read.notFound);
    }
    co_return joined;
}

// Gets rows for any number of ids with the tool that suits each run: compare_apps for two or more,
// get_app_details for a single one. Any run may be the single one, for example the last id left
// over after full runs. Both branches add to the same two lists, so the caller cannot tell which
// tool was used.
QCoro::Task<ComparedApps> appRows(EngineCaller engine, AppRowsRequest request,
                                  CancellationToken cancellation)
{
    const int most = ToolLimits::required(CompareAppsRequest::tool, appsKey);
    ComparedApps joined;
    for (const QList<std::int64_t> &run : ToolLimits::chunks(request.appIDs, most)) {
        if (run.size() > 1) {
            QCoro::Task<ComparedApps> comparing =
                compareApps(engine, CompareAppsRequest{run, request.country, 0}, cancellation);
            const ComparedApps read = co_await comparing;
            joined.apps.append(read.apps);
            joined.notFound.append(read.notFound);
            continue;
        }
        // Stays empty when the call throws, so the test further down sees no row in that case.
        std::optional<AppDetails> details;
        std::exception_ptr failure;
        try {
            QCoro::Task<AppDetails> describing =
                appDetails(engine, AppDetailsRequest{run.front(), request.country, false}, cancellation);
            details = co_await describing;
        } catch (...) {
            failure = std::current_exception();
        }
        // One app the store no longer lists is no reason to lose the rows of the others.
        if (failure && !isNotFound(failure))
            std::rethrow_exception(failure);
        // Two cases end up as not found: the engine refused the id, or it answered without a
        // readable row. Either way the id is reported, so a single app never just disappears from
        // the result.
        if (details && details->row)
            joined.apps.append(*details->row);
        else
            joined.notFound.append(run.front());
    }
    co_return joined;
}

// MARK: search_apps

JSONValue::Object arguments(const SearchAppsRequest &request)
{
    return {{QStringLiteral("keyword"), JSONValue(request.keyword)},
            {countryKey, JSONValue(request.country)},
            {QStringLiteral("limit"), JSONValue(request.limit)}};
}

SearchResults decodeSearchResults(const JSONValue &answer)
{
    return {rowsOf(answer[QStringLiteral("results")])};
}

QCoro::Task<SearchResults> searchApps(EngineCaller engine, SearchAppsRequest request,
                                      CancellationToken cancellation)
{
    QCoro::Task<JSONValue> asking = EngineAnswer::ask(engine, SearchAppsRequest::tool, arguments(request), cancellation);
    const JSONValue answer = co_await asking;
    co_return decodeSearchResults(answer);
}

// Text that reads as an app id goes to a direct lookup and gives one row or none; other text
// becomes a keyword search for up to 6 apps. A refused lookup is not turned into an empty list
// here, unlike in appRows: the exception reaches the caller.
QCoro::Task<QList<AppRow>> findApps(EngineCaller engine, FindAppsRequest request,
                                    CancellationToken cancellation)
{
    if (const std::optional<std::int64_t> id = OnboardingModel::appID(request.text)) {
        QCoro::Task<AppDetails> describing =
            appDetails(engine, AppDetailsRequest{*id, request.country, false}, cancellation);
        const AppDetails details = co_await describing;
        // A lookup that succeeds without a usable app gives an empty list and does not fall back
        // to searching for the id as a keyword.
        if (details.found && details.row)
            co_return QList<AppRow>{*details.row};
        co_return QList<AppRow>();
    }
    QCoro::Task<SearchResults> searching =
        searchApps(engine, SearchAppsRequest{request.text, request.country, 6}, cancellation);
    const SearchResults found = co_await searching;
    co_return found.results;
}

// MARK: get_similar_apps

JSONValue::Object arguments(const SimilarAppsRequest &request)
{
    JSONValue::Object out{{appKey, EngineAnswer::idText(request.appID)},
                          {countryKey, JSONValue(request.country)},
                          {QStringLiteral("include_inferred"), JSONValue(request.includeInferred)}};
    // When no maximum is set the key is left out, which leaves the number to the engine.
    if (request.maxInferred)
        out.insert_or_assign(QStringLiteral("max_inferred"), JSONValue(*request.maxInferred));
    return out;
}

SimilarApps decodeSimilarApps(const JSONValue &answer)
{
    SimilarApps similar;
    // Looks the key up first so that an absent list and an empty one stay apart: absent leaves the
    // optional empty, while an empty list gives an optional holding no recommendations.
    if (const std::optional<JSONValue> listed = answer.find(QStringLiteral("competitor_recommendations"))) {
        QList<Recommendation> recommendations;
        for (const JSONValue &element : listed->arrayValue()) {
            std::optional<AppRow> row = AppRow::fromJSON(element);
            // A recommendation is of no use without its app, so it is skipped even if its type or
            // reason could be read. Those extras are optional, and a missing one does not drop the
            // row.
            if (!row)
                continue;
            recommendations.append(
                {std::move(*row), element[QStringLiteral("competitor_type")].string(),
                 element[QStringLiteral("relevance_evidence")][QStringLiteral("reason")].string(),
                 element[QStringLiteral("same_core_mechanic")].boolValue()});
        }
        similar.competitorRecommendations = std::move(recommendations);
    }
    // Records that the key was there, because the list alone cannot show it: an empty inferred
    // list looks the same whether the engine sent none or sent an empty one.
    similar.inferredListed = answer.find(QStringLiteral("inferred_competitors")).has_value();
    similar.inferred = rowsOf(answer[QStringLiteral("inferred_competitors")]);
    const JSONValue direct = answer[QStringLiteral("direct_recommendations")];
    similar.direct = rowsOf(direct);
    // A second pass over the same elements, reading only the id. An element can give an id without
    // giving a row, or the reverse, so the two lists may differ in length and must not be paired
    // by index.
    for (const JSONValue &element : direct.arrayValue()) {
        if (std::optional<std::int64_t> id = element[EngineKeys::appID].intValue())
            similar.directIDs.append(*id);
    }
    return similar;
}

QCoro::Task<SimilarApps> similarApps(EngineCaller engine, SimilarAppsRequest request,
                                     CancellationToken cancellation)
{
    QCoro::Task<JSONValue> asking = EngineAnswer::ask(engine, SimilarAppsRequest::tool, arguments(request), cancellation);
    const JSONValue answer = co_await asking;
    co_return decodeSimilarApps(answer);
}

// MARK: verify_app_ownership

JSONValue::Object arguments(const OwnershipRequest &request)
{
    return {{EngineKeys::appID, EngineAnswer::idText(request.appID)}};
}

Ownership decodeOwnership(const JSONValue &answer)
{
    // Ownership counts only when the answer says so with a JSON boolean. A 1, the text "true" or a
    // missing member all read as not owned, and the message is kept in either case.
    const JSONValue owned = answer[QStringLiteral("owned")];
    return {owned.isBool() && owned.boolOr(false), answer[QStringLiteral("message")].string()};
}

QCoro::Task<Ownership> verifyOwnership(EngineCaller engine, OwnershipRequest request,
                                       CancellationToken cancellation)
{
    QCoro::Task<JSONValue> asking = EngineAnswer::ask(engine, OwnershipRequest::tool, arguments(request), cancellation);
    const JSONValue answer = co_await asking;
    co_return decodeOwnership(answer);
}

// MARK: get_data_capabilities

JSONValue::Object arguments(const DataCapabilitiesRequest &)
{
    return {};
}

DataCapabilities decodeDataCapabilities(const JSONValue &answer)
{
    DataCapabilities capabilities;
    for (const JSONValue &connection : answer[QStringLiteral("connections")].arrayValue()) {
        // A connection that cannot be read is left out, so a provider missing from the list is not
        // proof that the engine did not mention it.
        if (std::optional<ProviderStatus> status = ProviderStatus::fromJSON(connection))
            capabilities.connections.append(std::move(*status));
    }
    return capabilities;
}

QCoro::Task<DataCapabilities> dataCapabilities(EngineCaller engine, DataCapabilitiesRequest request,
                                               CancellationToken cancellation)
{
    QCoro::Task<JSONValue> asking = EngineAnswer::ask(engine, DataCapabilitiesRequest::tool, arguments(request), cancellation);
    const JSONValue answer = co_await asking;
    co_return decodeDataCapabilities(answer);
}

} // namespace Orvane::StoreDataAPI
