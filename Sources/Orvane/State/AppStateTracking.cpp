// Keywords tracked for an app in this state's storefront: the engine keeps the watch list and
// the rank history; these read them and change them.
#include "State/AppState.h"

#include "Engine/EngineError.h"
#include "Support/Completion.h"
#include "Support/Format.h"

#include <algorithm>
#include <exception>
#include <vector>

namespace Orvane {

namespace {

const QString appIDKey = QStringLiteral("app_id");
const QString countryKey = QStringLiteral("country");
const QString keywordKey = QStringLiteral("keyword");
const QString kindKey = QStringLiteral("kind");

bool belongs(const JSONValue &entry, std::int64_t appID, const QString &storefront)
{
    if (entry[appIDKey].intValue() != appID)
        return false;
    return entry[countryKey].string().value_or(QStringLiteral("US")).toUpper() == storefront;
}

// The storefront is the one asked for when the call started: a switch while the engine
// answers must not give the caller another storefront's keywords.
QCoro::Task<QList<JSONValue>> keywordEntries(QPointer<AppState> state, std::int64_t appID,
                                             QString storefront)
{
    const QString tool = QStringLiteral("watch_list");
    const JSONValue::Object arguments;
    const JSONValue answer = co_await state->call(tool, arguments);
    QList<JSONValue> entries;
    for (const JSONValue &entry : answer[QStringLiteral("keywords")].arrayValue()) {
        if (belongs(entry, appID, storefront))
            entries.append(entry);
    }
    co_return entries;
}

JSONValue::Object keywordArguments(const QString &keyword, std::int64_t appID,
                                   const QString &country)
{
    return {{keywordKey, JSONValue(keyword)},
            {appIDKey, JSONValue(QString::number(appID))},
            {countryKey, JSONValue(country)}};
}

JSONValue::Object watchKeywordArguments(const QString &keyword, std::int64_t appID,
                                        const QString &country)
{
    JSONValue::Object arguments = keywordArguments(keyword, appID, country);
    arguments.insert_or_assign(kindKey, JSONValue(QStringLiteral("keyword")));
    return arguments;
}

QList<RankPoint> rankPoints(const JSONValue &answer, std::int64_t appID)
{
    QList<RankPoint> points;
    for (const JSONValue &series : answer[QStringLiteral("series")].arrayValue()) {
        if (series[appIDKey].intValue() != appID)
            continue;
        for (const JSONValue &point : series[QStringLiteral("points")].arrayValue()) {
            const std::optional<QDateTime> date = Format::date(point[QStringLiteral("ts")].string());
            if (!date)
                continue;
            RankPoint rank;
            // Plain UTC: the tracking figures compare these instants by the million, and a
            // date carrying a time zone object looks its offset up every time.
            rank.date = date->toUTC();
            rank.position = point[QStringLiteral("position")].intValue();
            rank.resultsChecked = point[QStringLiteral("results_checked")].intValue();
            for (const JSONValue &name : point[QStringLiteral("top3")].arrayValue()) {
                if (std::optional<QString> text = name.string())
                    rank.topNames.append(*text);
            }
            points.append(std::move(rank));
        }
        break;
    }
    std::stable_sort(points.begin(), points.end(),
                     [](const RankPoint &a, const RankPoint &b) { return a.date < b.date; });
    return points;
}

QCoro::Task<TrackedKeyword> history(QPointer<AppState> state, QString keyword, std::int64_t appID,
                                    QString country)
{
    if (!state)
        throw EngineError::processExited(QStringLiteral("Engine unavailable"));
    const QString tool = QStringLiteral("get_keyword_history");
    JSONValue::Object arguments = keywordArguments(keyword, appID, country);
    arguments.insert_or_assign(QStringLiteral("limit"), JSONValue(60));
    const JSONValue answer = co_await state->call(tool, arguments);
    TrackedKeyword tracked;
    tracked.keyword = keyword;
    tracked.country = country;
    tracked.appID = appID;
    tracked.points = rankPoints(answer, appID);
    tracked.volume = KeywordVolume::fromJSON(answer[QStringLiteral("volume_by_country")].find(country));
    co_return tracked;
}

} // namespace

QCoro::Task<QList<TrackedKeyword>> AppState::trackedKeywords(std::int64_t appID)
{
    QPointer<AppState> self(this);
    const QString country = m_storefront;
    const QList<JSONValue> entries = co_await keywordEntries(self, appID, country);
    if (!self)
        co_return {};

    // Every history request is in flight at once; the list is all of them or a failure.
    std::vector<QCoro::Task<TrackedKeyword>> requests;
    for (const JSONValue &entry : entries) {
        if (std::optional<QString> keyword = entry[keywordKey].string(); keyword && entry[keywordKey].isString())
            requests.push_back(history(self, *keyword, appID, country));
    }
    QList<TrackedKeyword> keywords;
    std::exception_ptr failure;
    for (QCoro::Task<TrackedKeyword> &request : requests) {
        try {
            TrackedKeyword tracked = co_await std::move(request);
            keywords.append(std::move(tracked));
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    }
    if (failure)
        std::rethrow_exception(failure);
    co_return keywords;
}

QCoro::Task<QSet<QString>> AppState::trackedKeywordNames(std::int64_t appID)
{
    const QList<JSONValue> entries =
        co_await keywordEntries(QPointer<AppState>(this), appID, m_storefront);
    QSet<QString> names;
    for (const JSONValue &entry : entries) {
        if (entry[keywordKey].isString())
            names.insert(entry[keywordKey].string()->toLower());
    }
    co_return names;
}

QCoro::Task<> AppState::track(QStringList keywords, std::int64_t appID)
{
    QPointer<AppState> self(this);
    // Every keyword goes to the storefront the request was made in, whatever happens meanwhile.
    const QString country = m_storefront;
    const QString watchTool = QStringLiteral("watch_add");
    const QString checkTool = QStringLiteral("track_keyword");
    for (const QString &keyword : keywords) {
        if (!self)
            co_return;
        const JSONValue::Object watch = watchKeywordArguments(keyword, appID, country);
        co_await self->call(watchTool, watch);
        if (!self)
            co_return;
        const JSONValue::Object check = keywordArguments(keyword, appID, country);
        co_await self->call(checkTool, check);
    }
}

QCoro::Task<> AppState::startTracking(QStringList keywords, QList<std::int64_t> competitors,
                                      std::int64_t appID)
{
    QPointer<AppState> self(this);
    const QString country = m_storefront;
    const QString tool = QStringLiteral("watch_add");
    for (std::int64_t competitor : competitors) {
        if (!self)
            co_return;
        const JSONValue::Object arguments{{kindKey, JSONValue(QStringLiteral("app"))},
                                          {appIDKey, JSONValue(QString::number(competitor))},
                                          {countryKey, JSONValue(country)}};
        co_await self->call(tool, arguments);
    }
    for (const QString &keyword : keywords) {
        if (!self)
            co_return;
        const JSONValue::Object arguments = watchKeywordArguments(keyword, appID, country);
        co_await self->call(tool, arguments);
    }
    if (keywords.isEmpty() || !self)
        co_return;
    self->setPendingRankChecks(self->m_pendingRankChecks + keywords.size());
    Async::detach(checkRanks(self, keywords, appID, country));
}

QCoro::Task<> AppState::checkRanks(QPointer<AppState> state, QStringList keywords,
                                   std::int64_t appID, QString country)
{
    const QString tool = QStringLiteral("track_keyword");
    for (const QString &keyword : keywords) {
        if (!state)
            co_return;
        const JSONValue::Object arguments = keywordArguments(keyword, appID, country);
        try {
            co_await state->call(tool, arguments);
        } catch (...) {
            // A background check fails quietly: the keyword stays tracked, and the next sync
            // checks it again.
        }
        if (state)
            state->setPendingRankChecks(state->m_pendingRankChecks - 1);
    }
}

QCoro::Task<> AppState::untrack(QString keyword, std::int64_t appID)
{
    const QString tool = QStringLiteral("watch_remove");
    const JSONValue::Object arguments = watchKeywordArguments(keyword, appID, m_storefront);
    co_await call(tool, arguments);
}

} // namespace Orvane
