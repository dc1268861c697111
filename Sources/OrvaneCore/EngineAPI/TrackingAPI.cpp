/*
 * Turns tracking requests into tool calls on the engine and reads the JSON answers back into typed
 * records. A call function builds its JSON with arguments(), sends it, waits, and passes the
 * answer to a decode function; the decoders do no sending, so they can be used on any answer at
 * hand. Requests for many keywords go out as runs, one after the other, and their records are
 * appended in the order asked. No state outlives a call: the table of shared app names lives for
 * one answer, and the queue of runs for one request. Missing members mostly read as defaults or
 * drop their entry rather than fail the whole answer.
 */
#include "EngineAPI/TrackingAPI.h"

#include "EngineAPI/EngineKeys.h"
#include "EngineAPI/EngineAnswer.h"
#include "EngineAPI/ToolLimits.h"
#include "Support/Format.h"

#include <QDateTime>
#include <QSet>

#include <algorithm>

namespace Orvane::TrackingAPI {

namespace {

const QString &countryKey = EngineKeys::country;
const QString &keywordKey = EngineKeys::keyword;
const QString &keywordsKey = EngineKeys::keywords;
// Both history requests name the same tool, so this one reference serves the single and the
// many-keyword call, and the lookup of the list limit.
const QString &historyTool = HistoriesRequest::tool;

// Keyword texts compare as the engine compares them: trimmed, without regard to case.
bool sameKeyword(const QString &a, const QString &b)
{
    return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

QString storefrontOf(const JSONValue &entry)
{
    // The code is upper-cased here because keywordsOf and appsIn upper-case only their argument,
    // and compare it with the stored code as it stands.
    return EngineAnswer::text(entry, countryKey).value_or(QStringLiteral("US")).toUpper();
}

// A keyword's checks name the same few top apps day after day, and keywords of one storefront
// share them too: each distinct top 3 of an answer is held once and shared by every point
// naming it (a point that changes its names later gets a copy of its own).
class TopNames {
public:
    // Tries the cheapest match first: the list returned last, then the lists already held, and
    // only then stores a new one. The lists and strings are implicitly shared by Qt, so a returned
    // copy costs a reference, not the texts.
    QStringList of(const JSONValue &top3)
    {
        QStringList names = EngineAnswer::texts(top3);
        if (names.isEmpty())
            return names;
        // Consecutive points often carry the same names, so this comparison spares hashing the
        // whole list.
        if (names == m_last)
            return m_last;
        const auto known = m_lists.constFind(names);
        if (known != m_lists.constEnd())
            return m_last = *known;
        // Inserting a text the set already holds leaves the old one in place and returns it, so a
        // new list in another order, such as A, C, B after A, B, C, still reuses the three
        // strings. It has to happen before the list is stored, or the stored list would keep its
        // own copies.
        for (QString &name : names)
            name = *m_names.insert(name);
        m_lists.insert(names);
        return m_last = names;
    }

private:
    QSet<QString> m_names;
    QSet<QStringList> m_lists;
    // The list handed out by the latest call that had names; a point without names leaves it as it
    // was.
    QStringList m_last;
};

// Reads the first series that belongs to the app and ignores later ones, even when that first one
// yields no points. An answer without a series for the app gives an empty result.
RankSeries rankPoints(const JSONValue &answer, std::int64_t appID, TopNames &topNames)
{
    RankSeries points;
    for (const JSONValue &series : EngineAnswer::objects(answer, QStringLiteral("series"))) {
        // A series whose id can't be read compares unequal to the app's id, so it is skipped like
        // another app's.
        if (EngineAnswer::appID(series[EngineKeys::appID]) != appID)
            continue;
        const std::vector<JSONValue> checks = EngineAnswer::objects(series, QStringLiteral("points"));
        points.reserve(qsizetype(checks.size()));
        for (const JSONValue &point : checks) {
            // A check without a readable date has no place in a series ordered by date, so it is
            // dropped and the rest are kept.
            const std::optional<QDateTime> date = Format::date(point[QStringLiteral("ts")].string());
            if (!date)
                continue;
            points.append({*date, point[QStringLiteral("position")].intValue(),
                           point[QStringLiteral("results_checked")].intValue(),
                           topNames.of(point[QStringLiteral("top3")])});
        }
        break;
    }
    points.sortByDate();
    return points;
}

std::int64_t listLength(const JSONValue &answer, const char *section, const char *list)
{
    return std::int64_t(answer[section][list].arrayValue().size());
}

QString memberText(const JSONValue &object, const QString &key, const QString &missing)
{
    return object[key].string().value_or(missing);
}

} // namespace

// The argument may be in either case, so "us" finds entries stored as "US". The stored countries
// must already be upper case, as decodeWatchList makes them; an entry built elsewhere with "us"
// would not be found.
QList<WatchedKeyword> WatchList::keywordsOf(std::int64_t appID, const QString &country) const
{
    QList<WatchedKeyword> out;
    for (const WatchedKeyword &keyword : keywords) {
        if (keyword.appID == appID && keyword.country == country.toUpper())
            out.append(keyword);
    }
    return out;
}

QList<std::int64_t> WatchList::appsIn(const QString &country) const
{
    QList<std::int64_t> out;
    for (const WatchedApp &app : apps) {
        if (app.country == country.toUpper())
            out.append(app.appID);
    }
    return out;
}

// MARK: Arguments

JSONValue::Object arguments(const WatchTarget &target)
{
    // Adding and removing share this form, so an entry is removed by the same members it was added
    // with. The caller picks the form of the id through idForm, while the check and history
    // requests have no such choice.
    JSONValue::Object out{{EngineKeys::appID, EngineAnswer::id(target.appID, target.idForm)},
                          {countryKey, JSONValue(target.country)}};
    // Only a keyword target sends its keyword; for an app the field is left out, whatever it
    // holds.
    if (target.kind == WatchTarget::Kind::Keyword) {
        out.insert_or_assign(QStringLiteral("kind"), JSONValue(QStringLiteral("keyword")));
        out.insert_or_assign(keywordKey, JSONValue(target.keyword));
    } else {
        out.insert_or_assign(QStringLiteral("kind"), JSONValue(QStringLiteral("app")));
    }
    return out;
}

JSONValue::Object arguments(const KeywordCheck &check)
{
    return {{keywordKey, JSONValue(check.keyword)},
            {EngineKeys::appID, EngineAnswer::idText(check.appID)},
            {countryKey, JSONValue(check.country)}};
}

JSONValue::Object arguments(const HistoryRequest &request)
{
    return {{keywordKey, JSONValue(request.keyword)},
            {EngineKeys::appID, EngineAnswer::idText(request.appID)},
            {countryKey, JSONValue(request.country)},
            {QStringLiteral("limit"), JSONValue(request.limit)}};
}

JSONValue::Object arguments(const HistoriesRequest &request)
{
    // The plural key is what marks the many-keyword form: historyAnswer tells the two forms of
    // this tool apart by its presence.
    return {{keywordsKey, EngineAnswer::array(request.keywords)},
            {EngineKeys::appID, EngineAnswer::idText(request.appID)},
            {countryKey, JSONValue(request.country)},
            {QStringLiteral("limit"), JSONValue(request.limit)}};
}

JSONValue::Object arguments(const SyncRequest &request)
{
    return {{QStringLiteral("own_app_ids"), EngineAnswer::idTexts(request.ownAppIDs)},
            {QStringLiteral("own_country"), JSONValue(request.ownCountry)}};
}

JSONValue::Object arguments(const KeywordsToWatch &request)
{
    return {{QStringLiteral("kind"), JSONValue(QStringLiteral("keyword"))},
            {keywordsKey, EngineAnswer::array(request.keywords)},
            {EngineKeys::appID, EngineAnswer::id(request.appID, request.idForm)},
            {countryKey, JSONValue(request.country)}};
}

JSONValue::Object arguments(const KeywordsToCheck &request)
{
    JSONValue::Object out{{keywordsKey, EngineAnswer::array(request.keywords)},
                          {EngineKeys::appID, EngineAnswer::idText(request.appID)},
                          {countryKey, JSONValue(request.country)}};
    // Sent only when set, so a plain check goes out without the member rather than with false.
    if (request.watch)
        out.insert_or_assign(QStringLiteral("watch"), JSONValue(true));
    return out;
}

// MARK: Answers

WatchList decodeWatchList(const JSONValue &answer)
{
    WatchList list;
    for (const JSONValue &entry : EngineAnswer::objects(answer, keywordsKey)) {
        // A keyword the engine wrote as a number ("2048") is still that keyword.
        const std::optional<QString> keyword = entry[keywordKey].string();
        const std::optional<std::int64_t> appID = EngineAnswer::appID(entry[EngineKeys::appID]);
        // Without both a keyword and an app id the entry can't be matched to anything, so it is
        // left out and the rest of the list still loads.
        if (keyword && appID)
            list.keywords.append({*keyword, *appID, storefrontOf(entry)});
    }
    for (const JSONValue &entry : EngineAnswer::objects(answer, QStringLiteral("apps"))) {
        if (const std::optional<std::int64_t> appID = EngineAnswer::appID(entry[EngineKeys::appID]))
            list.apps.append({*appID, storefrontOf(entry), EngineAnswer::text(entry, QStringLiteral("label"))});
    }
    return list;
}

WatchAdded decodeWatchAdded(const JSONValue &answer)
{
    const JSONValue added = answer[QStringLiteral("added")];
    const std::optional<QString> reason = EngineAnswer::text(answer, QStringLiteral("reason"));
    // An answer without a boolean "added" counts as watched, and so does false with the reason
    // "already watched"; false with another reason, or with none, does not. The isBool test must
    // come first, since boolValue is dereferenced right after it.
    const bool watched = !added.isBool() || *added.boolValue() || reason == QStringLiteral("already watched");
    // The reason is kept only for a refusal, so a caller that finds one can show it as the cause.
    return {watched, watched ? std::nullopt : reason};
}

namespace {

// The error of one keyword of a list, as the engine client raises a tool's error.
std::optional<EngineError> itemError(const JSONValue &entry)
{
    // Only an object under "error" counts as a failure. One with a code becomes a toolFailure
    // carrying that code, one without becomes a plain tool error; a missing message is left empty
    // and a missing hint unset.
    const JSONValue error = entry[QStringLiteral("error")];
    if (!error.isObject())
        return std::nullopt;
    const QString message = error[QStringLiteral("message")].string().value_or(QString());
    const std::optional<QString> hint = error[QStringLiteral("hint")].string();
    if (const std::optional<QString> code = error[QStringLiteral("code")].string())
        return EngineError::toolFailure(*code, message, hint);
    return EngineError::tool(message, hint);
}

// The entry of the i-th keyword asked: by position first (the engine answers in the order
// asked), by text otherwise.
const JSONValue *entryOf(const std::vector<JSONValue> &entries, qsizetype i, const QString &keyword)
{
    const auto matches = [&](const JSONValue &entry) {
        return sameKeyword(EngineAnswer::text(entry, keywordKey).value_or(QString()), keyword);
    };
    // Position goes first for repeated keywords too: when "chess" is asked twice, the second finds
    // its own entry, where a search by text would give both the first one.
    if (std::size_t(i) < entries.size() && matches(entries[std::size_t(i)]))
        return &entries[std::size_t(i)];
    const auto found = std::find_if(entries.begin(), entries.end(), matches);
    // The pointer leads into the caller's vector, so it holds only while that vector lives
    // unchanged.
    return found != entries.end() ? &*found : nullptr;
}

} // namespace

QList<KeywordChecked> decodeChecks(const JSONValue &answer, const KeywordsToCheck &request)
{
    const std::vector<JSONValue> entries = EngineAnswer::objects(answer, QStringLiteral("checks"));
    QList<KeywordChecked> out;
    for (qsizetype i = 0; i < request.keywords.size(); ++i) {
        const JSONValue *entry = entryOf(entries, i, request.keywords[i]);
        // The record carries the keyword as it was asked, not as the answer spells it. No entry
        // means no error.
        out.append({request.keywords[i], entry ? itemError(*entry) : std::nullopt});
        // Keywords after a failure in a watching call were not tried, so they get no record. With
        // a, b, c asked and b failed, the result has two records when watching and three
        // otherwise.
        if (request.watch && out.back().error)
            break;
    }
    return out;
}

QList<WatchAdded> decodeWatchAddedKeywords(const JSONValue &answer, const KeywordsToWatch &request)
{
    const std::vector<JSONValue> entries = EngineAnswer::objects(answer, keywordsKey);
    // Holds at most one error, and only in its last record, because the loop stops there;
    // watchAddKeywords relies on this when it looks at the last record alone.
    QList<WatchAdded> out;
    out.reserve(request.keywords.size());
    for (qsizetype i = 0; i < request.keywords.size(); ++i) {
        const auto matches = [&](const JSONValue &entry) {
            return sameKeyword(EngineAnswer::text(entry, keywordKey).value_or(QString()),
                               request.keywords[i]);
        };
        const JSONValue *entry = nullptr;
        if (std::size_t(i) < entries.size() && matches(entries[std::size_t(i)]))
            entry = &entries[std::size_t(i)];
        else if (const auto found = std::find_if(entries.begin(), entries.end(), matches);
                 found != entries.end())
            entry = &*found;
        if (std::optional<EngineError> error = entry ? itemError(*entry) : std::nullopt) {
            // The keywords after a refused one were not added.
            out.append(WatchAdded{false, std::nullopt, std::move(error)});
            break;
        }
        // A default WatchAdded is a watched one, which is how a keyword without an entry is
        // counted.
        out.append(entry ? decodeWatchAdded(*entry) : WatchAdded{});
    }
    return out;
}

namespace {

// The keyword, app and country come from the request, so the record can be matched to what was
// asked even when the answer spells it differently or says nothing.
TrackedKeyword decodeHistory(const JSONValue &answer, const QString &keyword, std::int64_t appID,
                             const QString &country, TopNames &topNames)
{
    TrackedKeyword tracked;
    tracked.keyword = keyword;
    tracked.country = country;
    tracked.appID = appID;
    tracked.points = rankPoints(answer, appID, topNames);
    // The volume is looked up by the country exactly as passed in; no case is changed here.
    tracked.volume = KeywordVolume::fromJSON(answer[QStringLiteral("volume_by_country")].find(country));
    return tracked;
}

} // namespace

TrackedKeyword decodeHistory(const JSONValue &answer, const QString &keyword, std::int64_t appID,
                             const QString &country)
{
    TopNames topNames;
    return decodeHistory(answer, keyword, appID, country, topNames);
}

QList<TrackedKeyword> decodeHistories(const JSONValue &answer, const HistoriesRequest &request)
{
    // Matched by position first (the engine answers in the order asked), by text otherwise.
    const std::vector<JSONValue> entries = EngineAnswer::objects(answer, QStringLiteral("histories"));
    QList<TrackedKeyword> out;
    out.reserve(request.keywords.size());
    // One table for the whole answer, so keywords that share top apps share their texts as well.
    TopNames topNames;
    for (qsizetype i = 0; i < request.keywords.size(); ++i) {
        const QString &keyword = request.keywords[i];
        const JSONValue *entry = nullptr;
        const auto matches = [&](const JSONValue &candidate) {
            return sameKeyword(EngineAnswer::text(candidate, keywordKey).value_or(QString()), keyword);
        };
        if (std::size_t(i) < entries.size() && matches(entries[std::size_t(i)]))
            entry = &entries[std::size_t(i)];
        else if (const auto found = std::find_if(entries.begin(), entries.end(), matches);
                 found != entries.end())
            entry = &*found;
        // A keyword without an entry is decoded from an empty object, which still fills in its
        // keyword, app and country. The result thus has as many records as the request has
        // keywords, and the same index in both means the same keyword.
        out.append(entry ? decodeHistory(*entry, keyword, request.appID, request.country, topNames)
                         : decodeHistory(JSONValue(JSONValue::Object{}), keyword, request.appID,
                                         request.country, topNames));
    }
    return out;
}

JSONValue historyAnswer(const JSONValue::Object &arguments,
                        const std::function<JSONValue(const QString &keyword)> &single)
{
    const auto many = arguments.find(keywordsKey);
    // The list form wins when both keys are present. In the single form the answer is passed on as
    // it is, without a "histories" wrapper.
    if (many == arguments.end()) {
        const auto one = arguments.find(keywordKey);
        return single(one == arguments.end() ? QString() : one->second.stringOr(QString()));
    }
    JSONValue::Array histories;
    for (const QString &keyword : EngineAnswer::texts(many->second)) {
        JSONValue::Object entry = single(keyword).objectValue();
        // The keyword is written over whatever the single answer holds, since decodeHistories
        // matches entries by this text.
        entry.insert_or_assign(keywordKey, JSONValue(keyword));
        histories.emplace_back(std::move(entry));
    }
    return JSONValue(JSONValue::Object{{QStringLiteral("histories"), JSONValue(std::move(histories))}});
}

bool truncated(const JSONValue &answer)
{
    return answer[QStringLiteral("meta")][QStringLiteral("truncated")].boolValue().value_or(false);
}

namespace {

// How many of the keywords asked the answer left for another call.
qsizetype remainingCount(const JSONValue &answer)
{
    const std::optional<JSONValue> remaining = answer.find(QStringLiteral("remaining"));
    // Only the number of names is used, not the names: keywordHistories takes that many keywords
    // from the end of the run it sent.
    return remaining && remaining->isArray() ? qsizetype(remaining->arrayValue().size()) : 0;
}

} // namespace

// Gives no text for a missing detail or one that isn't an object. A pair needs both its members,
// and from/to is tried before old/new; from 12 and to 7 gives "12 → 7", with a dash for a side
// that has no text form.
QString eventDetailText(const std::optional<JSONValue> &detail)
{
    if (!detail || !detail->isObject())
        return {};
    const JSONValue::Object members = detail->objectValue();
    const QString dash = QStringLiteral("—");
    for (const auto &[from, to] : {std::pair{QStringLiteral("from"), QStringLiteral("to")},
                                   std::pair{QStringLiteral("old"), QStringLiteral("new")}}) {
        if (members.count(from) && members.count(to))
            return memberText(*detail, from, dash) + QStringLiteral(" → ")
                   + memberText(*detail, to, dash);
    }
    // Without a full pair the members are listed instead: rank 4 and app "X" give "app: X, rank:
    // 4". A value with no text form shows as an ellipsis.
    QStringList parts;
    for (const auto &[key, value] : members)
        parts.append(key + QStringLiteral(": ") + value.string().value_or(QStringLiteral("…")));
    // Code-point order, whatever the locale.
    std::sort(parts.begin(), parts.end(), [](const QString &a, const QString &b) {
        return QString::compare(a, b, Qt::CaseSensitive) < 0;
    });
    return parts.join(QStringLiteral(", "));
}

SyncSummary decodeSync(const JSONValue &answer)
{
    SyncSummary summary;
    for (const JSONValue &element : answer["events"].arrayValue()) {
        SyncEventItem event;
        event.type = element["type"].string().value_or(QStringLiteral("change"));
        event.country = element["country"].string().value_or(QString());
        event.subject = element["subject"].string().value_or(QString());
        event.detail = eventDetailText(element.find(QStringLiteral("detail")));
        summary.events.append(std::move(event));
    }
    summary.appsChecked = answer["apps"]["checked"].intOr(0);
    summary.keywordsChecked = answer["keywords"]["checked"].intOr(0);
    // Adds up the entries of three lists: one app not found, two failed keywords and no failed
    // charts make 3.
    summary.failures = listLength(answer, "apps", "not_found") + listLength(answer, "keywords", "failed")
                       + listLength(answer, "charts", "failed");
    // The time comes from this machine's clock when the answer is decoded, not from the answer.
    summary.date = QDateTime::currentDateTimeUtc();
    return summary;
}

// MARK: Calls

QCoro::Task<WatchList> watchList(EngineCaller engine, CancellationToken cancellation)
{
    // The parameters of these coroutines are taken by value, so the coroutine's frame owns them
    // across the wait; a reference could outlive what the caller passed.
    QCoro::Task<JSONValue> sending = EngineAnswer::ask(std::move(engine), WatchListRequest::tool,
                                          JSONValue::Object(), std::move(cancellation));
    const JSONValue answer = co_await sending;
    co_return decodeWatchList(answer);
}

QCoro::Task<WatchAdded> watchAdd(EngineCaller engine, WatchTarget target,
                                 CancellationToken cancellation)
{
    QCoro::Task<JSONValue> sending = EngineAnswer::ask(std::move(engine), WatchTarget::addTool,
                                          arguments(target), std::move(cancellation));
    const JSONValue answer = co_await sending;
    co_return decodeWatchAdded(answer);
}

QCoro::Task<> watchRemove(EngineCaller engine, WatchTarget target, CancellationToken cancellation)
{
    QCoro::Task<JSONValue> sending = EngineAnswer::ask(std::move(engine), WatchTarget::removeTool,
                                          arguments(target), std::move(cancellation));
    // The answer's content is not read: coming back from the wait without an exception is the
    // whole result.
    co_await sending;
}

QCoro::Task<QList<WatchAdded>> watchAddKeywords(EngineCaller engine, KeywordsToWatch request,
                                                CancellationToken cancellation)
{
    QList<WatchAdded> out;
    // The limit is looked up for this tool and its "keywords" argument, so the size of a run
    // follows the engine's own bound.
    const int most = ToolLimits::required(KeywordsToWatch::tool, keywordsKey);
    for (const QStringList &run : ToolLimits::chunks(request.keywords, most)) {
        KeywordsToWatch part = request;
        part.keywords = run;
        // One keyword goes in the tool's plain form, as any other caller would send it.
        const JSONValue::Object sent =
            run.size() == 1 ? arguments(WatchTarget::keywordOf(run.front(), request.appID, request.country, request.idForm))
                            : arguments(part);
        // The engine and the token are copied here, not moved as in the single calls, because the
        // next run needs them again.
        QCoro::Task<JSONValue> sending = EngineAnswer::ask(engine, KeywordsToWatch::tool, sent, cancellation);
        const JSONValue answer = co_await sending;
        // The decoder has to match the form sent: a plain call answers for itself, a list call has
        // one entry per keyword. Only the list decoder sets an error, always in its last record,
        // so checking the last record of the result is enough. The throw gives up the records
        // gathered so far, though the keywords before it stay added.
        if (run.size() == 1)
            out.append(decodeWatchAdded(answer));
        else
            out.append(decodeWatchAddedKeywords(answer, part));
        // A refused keyword ends the request with its own error, as its own call would have.
        if (!out.isEmpty() && out.back().error)
            throw *out.back().error;
    }
    co_return out;
}

// Unlike watchAddKeywords, a keyword's failure is returned in its record and not thrown, so the
// caller also learns how the checks before it ended.
QCoro::Task<QList<KeywordChecked>> trackKeywords(EngineCaller engine, KeywordsToCheck request,
                                                 CancellationToken cancellation,
                                                 EngineCall::Progress checked)
{
    QList<KeywordChecked> out;
    const int most = ToolLimits::required(KeywordsToCheck::tool, keywordsKey);
    // Keywords in the runs already finished, so progress can be counted over the whole request.
    qint64 before = 0;
    for (const QStringList &run : ToolLimits::chunks(request.keywords, most)) {
        KeywordsToCheck part = request;
        part.keywords = run;
        // Always the list form: its answer says how each keyword's check ended, and only it
        // adds while checking.
        EngineCall call{KeywordsToCheck::tool, arguments(part), cancellation};
        if (checked) {
            const qint64 total = request.keywords.size();
            // The count is captured by value, so a report for this run keeps its own offset after
            // the loop moves on. With 100 keywords done before and 3 in this run it reports 103.
            // The engine's own total is ignored because it covers one run only.
            call.progress = [checked, before, total](qint64 done, qint64, const QString &message) {
                checked(before + done, total, message);
            };
        }
        // The engine is called directly because the call carries a progress callback; the answer
        // therefore passes through EngineAnswer::object here, before decoding.
        QCoro::Task<JSONValue> sending = engine(std::move(call));
        const JSONValue answer = co_await sending;
        const QList<KeywordChecked> ended =
            decodeChecks(EngineAnswer::object(answer, KeywordsToCheck::tool), part);
        out.append(ended);
        before += run.size();
        // With watch set, decodeChecks stops at the first failure, so a failure can only be the
        // last record; the runs still queued are then not sent. Without watch the remaining runs
        // go on.
        if (request.watch && !ended.isEmpty() && ended.back().error)
            break;
    }
    co_return out;
}

QCoro::Task<> trackKeyword(EngineCaller engine, KeywordCheck check, CancellationToken cancellation)
{
    QCoro::Task<JSONValue> sending = EngineAnswer::ask(std::move(engine), KeywordCheck::tool,
                                          arguments(check), std::move(cancellation));
    co_await sending;
}

QCoro::Task<TrackedKeyword> keywordHistory(EngineCaller engine, HistoryRequest request,
                                           CancellationToken cancellation)
{
    QCoro::Task<JSONValue> sending =
        EngineAnswer::ask(std::move(engine), historyTool, arguments(request), std::move(cancellation));
    const JSONValue answer = co_await sending;
    // The request is passed to arguments() by reference and not moved, since its fields are needed
    // again here after the wait.
    co_return decodeHistory(answer, request.keyword, request.appID, request.country);
}

QCoro::Task<QList<TrackedKeyword>> keywordHistories(EngineCaller engine, HistoriesRequest request,
                                                    CancellationToken cancellation)
{
    QList<TrackedKeyword> out;
    if (request.keywords.isEmpty())
        co_return out;
    const int most = ToolLimits::required(historyTool, keywordsKey);
    // Runs still to read, first first. The engine answers the histories that fit its answer
    // whole and names the keywords it left in "remaining", which go first in the next run: each
    // history is read once. An answer cut at the limit instead (an engine that names none) is
    // read again in halves.
    QList<QStringList> runs = ToolLimits::chunks(request.keywords, most);
    // Once the engine has named a rest, a run holds twice what the last answer held, made up
    // from the keywords queued: each answer comes close to full and names few keywords back.
    qsizetype held = 0; // none yet: the runs as queued
    // Each pass takes the first run and either appends its records or puts shorter runs back at
    // the front. Unfinished keywords go back ahead of the later ones, which keeps the result in
    // the order asked.
    while (!runs.isEmpty()) {
        HistoriesRequest run = request;
        run.keywords = runs.takeFirst();
        if (held > 0) {
            while (run.keywords.size() < held && !runs.isEmpty()) {
                QStringList &front = runs.first();
                // Takes no more than is missing: with held at 80, a run of 60 and 100 queued next,
                // 20 move over and 80 stay queued.
                const qsizetype taken = std::min(held - run.keywords.size(), front.size());
                run.keywords += front.first(taken);
                front.remove(0, taken);
                // An emptied run must leave the queue, or it would later be sent as a call without
                // keywords.
                if (front.isEmpty())
                    runs.removeFirst();
            }
            // A queued run can also be too long: 100 keywords with held at 80 send 80 and put 20
            // back at the front. The tail has to be copied before the resize drops it.
            if (run.keywords.size() > held) {
                runs.prepend(run.keywords.mid(held));
                run.keywords.resize(held);
            }
        }
        QCoro::Task<JSONValue> sending = EngineAnswer::ask(engine, historyTool, arguments(run), cancellation);
        const JSONValue answer = co_await sending;
        // An answer marked as cut counts as naming no rest, so it goes to the halving below even
        // if it has a "remaining" list.
        const qsizetype left = truncated(answer) ? 0 : remainingCount(answer);
        // At least one history must have come back for the answer to be kept, so this branch
        // always makes progress. If 100 were asked and 60 left, the first 40 are kept, 60 are
        // queued next and held becomes 80, or the list limit if that is lower.
        if (left > 0 && left < run.keywords.size()) {
            runs.prepend(run.keywords.last(left));
            // The run is shortened to the keywords answered before it is decoded; otherwise those
            // left over would be recorded without points now and again when they are read.
            run.keywords.resize(run.keywords.size() - left);
            held = std::min<qsizetype>(most, 2 * run.keywords.size());
        } else if ((truncated(answer) || left > 0) && run.keywords.size() > 1) {
            // The answer is discarded and both halves are asked again: 5 keywords become 2 and 3.
            // The second half is prepended first so that the first half ends up in front. A single
            // keyword can't be split, so its answer is taken as it came, which ends the halving.
            const qsizetype half = run.keywords.size() / 2;
            runs.prepend(run.keywords.mid(half));
            runs.prepend(run.keywords.first(half));
            // Without this the filling step above would top the half up from the other half, back
            // to the size that just failed.
            if (held > 0)
                held = half;
            continue;
        }
        out.append(decodeHistories(answer, run));
    }
    co_return out;
}

QCoro::Task<SyncSummary> watchSync(EngineCaller engine, SyncRequest request)
{
    // An empty token is passed, so the caller has no token to cancel this call with; it runs under
    // the batch name "sync" instead.
    QCoro::Task<JSONValue> sending = EngineAnswer::ask(std::move(engine), SyncRequest::tool, arguments(request),
                                                       CancellationToken(), QStringLiteral("sync"));
    const JSONValue answer = co_await sending;
    co_return decodeSync(answer);
}

JSONValue::Object arguments(const CancelBatchRequest &request)
{
    return {{EngineKeys::batchID, JSONValue(request.batchID)}};
}

QCoro::Task<> cancelBatch(EngineCaller engine, QString batchID)
{
    const CancelBatchRequest request{std::move(batchID)};
    // Sent with an empty token of its own, so cancelling other work does not cancel the request to
    // stop the batch.
    QCoro::Task<JSONValue> sending = EngineAnswer::ask(std::move(engine), CancelBatchRequest::tool,
                                                       arguments(request), CancellationToken());
    co_await sending;
}

} // namespace Orvane::TrackingAPI
