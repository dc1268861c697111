#include "Tracking/TrackingData.h"

#include "EngineAPI/ListingAPI.h"
#include "Onboarding/OnboardingParsers.h"
#include "Rules/BulkEdit.h"
#include "Rules/KeywordSeeds.h"
#include "Support/CancellationToken.h"
#include "Support/Format.h"
#include "Tracking/TrackingCache.h"

#include <cmath>

namespace Orvane::TrackingData {

namespace {

const QString keywordsKey = QStringLiteral("keywords");
const QString countryKey = QStringLiteral("country");

// The operations belong to the state; once it is gone nobody wants their answers.
void requireState(const QPointer<AppState> &state)
{
    if (!state)
        throw CancellationError();
}

JSONValue::Array texts(const QStringList &list)
{
    JSONValue::Array array;
    array.reserve(std::size_t(list.size()));
    for (const QString &text : list)
        array.emplace_back(text);
    return array;
}

JSONValue::Object bulkArguments(const QStringList &keywords, const QString &storefront)
{
    return {{keywordsKey, JSONValue(texts(keywords))},
            {countryKey, JSONValue(storefront)},
            {QStringLiteral("top_n"), JSONValue(10)}};
}

std::optional<QString> value(const BulkEdit::Values &values, const char *key)
{
    if (const auto found = values.find(QString::fromLatin1(key)); found != values.end())
        return found->second;
    return std::nullopt;
}

} // namespace

QCoro::Task<QStringList> keywordIdeas(QPointer<AppState> state, SavedApp app, QStringList rivals,
                                      qsizetype limit)
{
    requireState(state);
    const QString storefront = state->storefront();
    std::optional<AppProfile> profile;
    try {
        const QString tool = QStringLiteral("get_app_details");
        const JSONValue::Object arguments{{QStringLiteral("app"), JSONValue(QString::number(app.id))},
                                          {countryKey, JSONValue(storefront)},
                                          {QStringLiteral("include_page_data"), JSONValue(true)}};
        const JSONValue answer = co_await state->call(tool, arguments);
        profile = OnboardingParsers::profile(answer);
    } catch (...) {
        // The saved name is seed enough.
    }
    requireState(state);

    const QString name = profile ? profile->name : app.name;
    const std::optional<QString> subtitle = profile ? profile->subtitle : std::nullopt;
    const std::optional<QString> category = profile ? profile->category : std::nullopt;
    const QStringList seeds = KeywordSeeds::seeds(name, subtitle, category);
    if (seeds.isEmpty())
        co_return QStringList();

    const QString tool = QStringLiteral("get_keyword_suggestions");
    const JSONValue::Object arguments{{QStringLiteral("seeds"), JSONValue(texts(seeds))},
                                      {countryKey, JSONValue(storefront)},
                                      {QStringLiteral("limit"), JSONValue(2 * limit)}};
    const JSONValue answer = co_await state->call(tool, arguments);

    const QStringList candidates = seeds + decodeIdeas(answer);
    const QStringList appNames = QStringList{name} + rivals;
    const QString describing = subtitle.value_or(QString()) + QLatin1Char(' ') + category.value_or(QString());
    QStringList ideas = KeywordSeeds::withoutBrands(candidates, appNames, describing);
    if (ideas.size() > limit)
        ideas.resize(std::max<qsizetype>(limit, 0));
    co_return ideas;
}

QCoro::Task<Listing> listing(QPointer<AppState> state, std::int64_t appID)
{
    requireState(state);
    QCoro::Task<ListingAPI::MyListing> reading = ListingAPI::getMyListing(state->engineCaller(), {appID});
    const ListingAPI::MyListing answer = co_await std::move(reading);
    co_return listingOf(answer);
}

QCoro::Task<QList<ListingChange>> listingChanges(QPointer<AppState> state, std::int64_t appID,
                                                 std::optional<QString> locale)
{
    requireState(state);
    ListingAPI::ListingVersionsRequest request{appID};
    request.locale = std::move(locale);
    QCoro::Task<ListingAPI::ListingVersions> reading =
        ListingAPI::listListingVersions(state->engineCaller(), std::move(request));
    const ListingAPI::ListingVersions answer = co_await std::move(reading);
    co_return answer.changes;
}

QCoro::Task<QHash<QString, std::int64_t>> difficulty(QPointer<AppState> state, QStringList keywords)
{
    if (keywords.isEmpty())
        co_return QHash<QString, std::int64_t>();
    requireState(state);
    const QString storefront = state->storefront();
    const QString tool = QStringLiteral("analyze_keywords_bulk");
    const QString id = QStringLiteral("tracking-difficulty");
    const JSONValue::Object arguments = bulkArguments(keywords, storefront);
    const JSONValue answer = co_await state->callBatch(tool, arguments, id);
    co_return decodeDifficulties(answer, storefront);
}

QCoro::Task<QList<TrackingSuggestion>> suggestions(QPointer<AppState> state, SavedApp app,
                                                   QSet<QString> tracked)
{
    const QStringList rivals;
    const QStringList ideas = co_await keywordIdeas(state, app, rivals, 15);
    QStringList candidates;
    QSet<QString> seen;
    for (const QString &idea : ideas) {
        if (tracked.contains(idea) || seen.contains(idea))
            continue;
        seen.insert(idea);
        candidates.append(idea);
        if (candidates.size() == 10)
            break;
    }
    if (candidates.isEmpty())
        co_return QList<TrackingSuggestion>();

    requireState(state);
    const QString tool = QStringLiteral("analyze_keywords_bulk");
    const QString id = QStringLiteral("tracking-suggest");
    const JSONValue::Object arguments = bulkArguments(candidates, state->storefront());
    const JSONValue answer = co_await state->callBatch(tool, arguments, id);
    const QHash<QString, KeywordVolume> volumes = decodeVolumes(answer);

    QList<TrackingSuggestion> result;
    result.reserve(candidates.size());
    for (const QString &candidate : candidates) {
        const auto found = volumes.constFind(candidate);
        result.append({candidate, found == volumes.constEnd() ? std::nullopt
                                                             : std::optional<KeywordVolume>(*found)});
    }
    co_return result;
}

Listing listingOf(const ListingAPI::MyListing &answer)
{
    const BulkEdit::Values &values = answer.values;
    Listing listing;
    listing.text = {value(values, "name"), value(values, "subtitle"), value(values, "keywords")};
    listing.locale = answer.primaryLocale;
    return listing;
}

QHash<QString, std::int64_t> decodeDifficulties(const JSONValue &answer, const QString &storefront)
{
    QHash<QString, std::int64_t> difficulties;
    for (const JSONValue &element : answer[keywordsKey].arrayValue()) {
        const std::optional<QString> keyword = element[QStringLiteral("keyword")].string();
        const std::optional<double> estimate = element[QStringLiteral("estimated_difficulty")].doubleValue();
        // A figure that is not finite reads as none rather than as an undefined integer.
        if (!keyword || !estimate || !std::isfinite(*estimate))
            continue;
        difficulties.insert(TrackingCache::key(storefront, *keyword), std::int64_t(std::round(*estimate)));
    }
    return difficulties;
}

QHash<QString, KeywordVolume> decodeVolumes(const JSONValue &answer)
{
    QHash<QString, KeywordVolume> volumes;
    for (const JSONValue &element : answer[keywordsKey].arrayValue()) {
        const JSONValue keyword = element[QStringLiteral("keyword")];
        if (!keyword.isString())
            continue;
        if (std::optional<KeywordVolume> volume = KeywordVolume::fromJSON(element.find(QStringLiteral("volume"))))
            volumes.insert(keyword.string()->toLower(), *volume);
    }
    return volumes;
}

QStringList decodeIdeas(const JSONValue &answer)
{
    QStringList ideas;
    for (const JSONValue &suggestion : answer[QStringLiteral("suggestions")].arrayValue()) {
        if (std::optional<QString> keyword = suggestion[QStringLiteral("keyword")].string())
            ideas.append(keyword->toLower());
    }
    return ideas;
}

} // namespace Orvane::TrackingData
