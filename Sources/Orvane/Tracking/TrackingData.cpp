/*
 * Runs the tracking tab's engine requests as coroutines and turns the answers into plain Qt
 * values. A request goes out through state->requests() and is awaited; decoding is left to
 * functions that need no state. suggestions builds on keywordIdeas, then asks for volumes of the
 * ideas not tracked yet. Parameters come by value so that they live on across suspensions, while
 * the QPointer turns null if the AppState is destroyed, hence a requireState before the state is
 * used again.
 */
#include "Tracking/TrackingData.h"

#include "EngineAPI/KeywordsAPI.h"
#include "EngineAPI/ListingAPI.h"
#include "EngineAPI/StoreDataAPI.h"
#include "Rules/BulkEdit.h"
#include "Rules/KeywordSeeds.h"
#include "Support/CancellationToken.h"
#include "Support/Format.h"
#include "Tracking/TrackingCache.h"

#include <cmath>

namespace Orvane::TrackingData {

namespace {

// The operations belong to the state; once it is gone nobody wants their answers.
void requireState(const QPointer<AppState> &state)
{
    if (!state)
        throw CancellationError();
}

std::optional<QString> value(const BulkEdit::Values &values, const char *key)
{
    if (const auto found = values.find(QString::fromLatin1(key)); found != values.end())
        return found->second;
    return std::nullopt;
}

} // namespace

// Two requests in a row: the app's name, subtitle and category become seeds, and the seeds are
// sent for suggestions. A failure of the second request reaches the caller.
QCoro::Task<QStringList> keywordIdeas(QPointer<AppState> state, SavedApp app, QStringList rivals,
                                      qsizetype limit)
{
    requireState(state);
    // Read once before the first suspension, so both requests ask about the same storefront even
    // if it is switched meanwhile.
    const QString storefront = state->navigation().storefront();
    std::optional<AppProfile> profile;
    try {
        QCoro::Task<StoreDataAPI::AppDetails> describing =
            state->requests().call(StoreDataAPI::appDetails, {app.id, storefront, true});
        const StoreDataAPI::AppDetails details = co_await describing;
        profile = details.profile;
    } catch (...) {
        // The saved name is seed enough.
    }
    // The catch above swallows a CancellationError too, and the state may have gone during the
    // wait, so it is checked again before the second request.
    requireState(state);

    const QString name = profile ? profile->name : app.name;
    const std::optional<QString> subtitle = profile ? profile->subtitle : std::nullopt;
    const std::optional<QString> category = profile ? profile->category : std::nullopt;
    const QStringList seeds = KeywordSeeds::seeds(name, subtitle, category);
    if (seeds.isEmpty())
        co_return QStringList();

    // Passes twice the limit, 30 for a limit of 15, to leave spare ideas for those that
    // withoutBrands drops.
    QCoro::Task<KeywordsAPI::KeywordSuggestions> suggesting =
        state->requests().call(KeywordsAPI::keywordSuggestions, {seeds, storefront, int(2 * limit)});
    const KeywordsAPI::KeywordSuggestions answer = co_await suggesting;

    // Seeds stand first, so the cut to the limit below drops engine suggestions before it drops
    // seeds.
    const QStringList candidates = seeds + decodeIdeas(answer);
    const QStringList appNames = QStringList{name} + rivals;
    const QString describing = subtitle.value_or(QString()) + QLatin1Char(' ') + category.value_or(QString());
    QStringList ideas = KeywordSeeds::withoutBrands(candidates, appNames, describing);
    // A negative limit is raised to 0, since resize needs a size that is not negative.
    if (ideas.size() > limit)
        ideas.resize(std::max<qsizetype>(limit, 0));
    co_return ideas;
}

QCoro::Task<Listing> listing(QPointer<AppState> state, std::int64_t appID)
{
    requireState(state);
    QCoro::Task<ListingAPI::MyListing> reading =
        state->requests().call(ListingAPI::getMyListing, {appID});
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
        state->requests().call(ListingAPI::listListingVersions, std::move(request));
    const ListingAPI::ListingVersions answer = co_await std::move(reading);
    co_return answer.changes;
}

QCoro::Task<QHash<QString, std::int64_t>> difficulty(QPointer<AppState> state, QStringList keywords)
{
    // Comes before the state check, so an empty list gives an empty answer even when the state is
    // gone.
    if (keywords.isEmpty())
        co_return QHash<QString, std::int64_t>();
    requireState(state);
    // Kept for decoding as well: the keys must name the storefront that was asked, not one chosen
    // while the answer was on its way.
    const QString storefront = state->navigation().storefront();
    KeywordsAPI::BulkAnalysisRequest request{keywords, storefront};
    request.batchKey = QStringLiteral("tracking-difficulty");
    QCoro::Task<KeywordsAPI::BulkAnalysis> analysing =
        state->requests().call(KeywordsAPI::analyzeKeywordsBulk, request);
    const KeywordsAPI::BulkAnalysis answer = co_await analysing;
    co_return decodeDifficulties(answer, storefront);
}

// Takes up to 15 ideas, drops tracked and repeated ones, and looks up volumes for the first 10
// left. With 15 distinct ideas of which 7 are tracked, 8 are sent and 8 come back; one without a
// volume stays in the result with nullopt.
QCoro::Task<QList<TrackingSuggestion>> suggestions(QPointer<AppState> state, SavedApp app,
                                                   QSet<QString> tracked)
{
    const QStringList rivals;
    const QStringList ideas = co_await keywordIdeas(state, app, rivals, 15);
    QStringList candidates;
    QSet<QString> seen;
    for (const QString &idea : ideas) {
        // The match is exact, so tracked has to hold its keywords in the lower case the ideas use.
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
    KeywordsAPI::BulkAnalysisRequest request{candidates, state->navigation().storefront()};
    request.batchKey = QStringLiteral("tracking-suggest");
    QCoro::Task<KeywordsAPI::BulkAnalysis> analysing =
        state->requests().call(KeywordsAPI::analyzeKeywordsBulk, request);
    const KeywordsAPI::BulkAnalysis answer = co_await analysing;
    const QHash<QString, KeywordVolume> volumes = decodeVolumes(answer);

    QList<TrackingSuggestion> result;
    result.reserve(candidates.size());
    // Walks the candidates, not the hash, whose order is arbitrary, so the result keeps the order
    // of the ideas.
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

// Elements without a keyword or a finite difficulty are left out. std::round takes halves away
// from zero, so 42.5 is stored as 43. If two elements give the same key, the later one stays.
QHash<QString, std::int64_t> decodeDifficulties(const KeywordsAPI::BulkAnalysis &answer,
                                                const QString &storefront)
{
    QHash<QString, std::int64_t> difficulties;
    for (const KeywordsAPI::BulkKeyword &element : answer.keywords) {
        // A figure that is not finite reads as none rather than as an undefined integer.
        if (!element.keyword || !element.difficulty || !std::isfinite(*element.difficulty))
            continue;
        difficulties.insert(TrackingCache::key(storefront, *element.keyword),
                            std::int64_t(std::round(*element.difficulty)));
    }
    return difficulties;
}

QHash<QString, KeywordVolume> decodeVolumes(const KeywordsAPI::BulkAnalysis &answer)
{
    QHash<QString, KeywordVolume> volumes;
    for (const KeywordsAPI::BulkKeyword &element : answer.keywords) {
        // An element without a volume adds nothing, so it does not erase the volume an earlier
        // element gave for the same keyword.
        if (element.keywordIsText && element.volume)
            volumes.insert(element.keyword->toLower(), *element.volume);
    }
    return volumes;
}

QStringList decodeIdeas(const KeywordsAPI::KeywordSuggestions &answer)
{
    QStringList ideas;
    for (const KeywordsAPI::Suggestion &suggestion : answer.suggestions)
        ideas.append(suggestion.keyword.toLower());
    return ideas;
}

} // namespace Orvane::TrackingData
