/*
 * Sends the niche search and the idea search to the engine and turns their answers into records.
 * Both calls build arguments, await EngineAnswer::ask and pass the answer to a decoder, which
 * reads element by element through niche() or result(). Elements without a keyword or seed are
 * dropped, and the others are kept with whatever else could be read. Scores stay unset when
 * missing, while counts become 0. An idea search can also end in a question back to the user
 * instead of results.
 */
#include "EngineAPI/OpportunitiesAPI.h"

#include "EngineAPI/EngineAnswer.h"
#include "EngineAPI/ToolLimits.h"
#include "Support/CheckedInteger.h"

#include <algorithm>
#include <limits>

namespace Orvane::OpportunitiesAPI {

namespace {

std::optional<double> number(const JSONValue &value)
{
    return finiteNumber(value.doubleValue());
}

// Unlike number(), an unusable value becomes 0 here, so counts can be added and shown without a
// check.
std::int64_t count(const JSONValue &value)
{
    return checkedInteger(value.doubleValue()).value_or(0);
}

// Totals of outside counts: they stop at the largest integer rather than wrap.
std::int64_t saturatingAdd(std::int64_t a, std::int64_t b)
{
    // A sum can overflow only if both numbers have the same sign, so the sign of one tells which
    // end was passed. The largest integer plus 1 stays the largest, and the smallest plus -1 stays
    // the smallest.
    std::int64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum))
        return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
    return sum;
}

std::optional<Niche> niche(const JSONValue &json)
{
    const JSONValue keyword = json["keyword"];
    if (!keyword.isString())
        return std::nullopt;
    Niche read;
    read.keyword = *keyword.string();
    read.score = number(json["opportunity_score"]);
    // Tests whether a score was read, not its size, so a score of 0 is kept and the heuristic one
    // is used only when the first is unusable.
    if (!read.score)
        read.score = number(json["opportunity_score_heuristic"]);
    read.difficulty = number(json["difficulty_estimate"]);
    read.difficultyLabel = EngineAnswer::text(json, QStringLiteral("difficulty_label")).value_or(QString());
    const JSONValue demand = json["demand"];
    read.demand = number(demand["proxy_estimate"]);
    read.verdict = EngineAnswer::text(demand, QStringLiteral("verdict")).value_or(QString());
    read.volume = KeywordVolume::fromJSON(json.find(QStringLiteral("volume")));
    const JSONValue evidence = json["evidence"];
    // Without evidence the niche is still returned, with counts, apps and themes at their
    // defaults. Values that do not come from evidence must be read above this point.
    if (!evidence.isObject())
        return read;
    read.weak = std::int64_t(evidence["weak_incumbents"].arrayValue().size());
    read.outdated = std::int64_t(evidence["outdated_established_apps"].arrayValue().size());
    read.recent = std::int64_t(evidence["recent_entrants_gaining_ratings"].arrayValue().size());
    const JSONValue exact = evidence["exact_title_matches"];
    // A whole number is turned into text and a text is taken as it stands, so 12 and "12" both
    // read as "12". Other values leave the field at its default.
    if (const std::optional<std::int64_t> whole = checkedInteger(exact.doubleValue()))
        read.exactMatches = QString::number(*whole);
    else if (exact.isString())
        read.exactMatches = *exact.string();
    for (const JSONValue &app : evidence["top_apps"].arrayValue()) {
        if (std::optional<AppRow> row = AppRow::fromJSON(app))
            read.topApps.append(std::move(*row));
    }
    // A list of pairs keeps the order in which themes first appear, which the sort below uses to
    // settle ties. Samples {"ads": 3}, {"price": 5} and {"ads": 2} give ads 5 and price 5, with
    // ads first.
    QList<std::pair<QString, std::int64_t>> totals;
    for (const JSONValue &sample : evidence["review_sample"].arrayValue()) {
        for (const auto &member : sample["theme_counts_heuristic"].objectValue()) {
            const QString &theme = member.first;
            const JSONValue &value = member.second;
            auto found = std::find_if(totals.begin(), totals.end(), [&](const auto &t) { return t.first == theme; });
            if (found == totals.end())
                totals.append({theme, count(value)});
            else
                found->second = saturatingAdd(found->second, count(value));
        }
    }
    // Runs after all samples are added up, so a theme is judged by its total and not by a single
    // sample.
    totals.removeIf([](const auto &t) { return t.second <= 0; });
    // The largest total comes first. The sort has to be stable, or themes with equal totals could
    // change places.
    std::stable_sort(totals.begin(), totals.end(), [](const auto &a, const auto &b) { return a.second > b.second; });
    read.themes = std::move(totals);
    return read;
}

// Needs only the seed. Parts, apps and complaints that lack their own name or id are skipped one
// by one without losing the result.
std::optional<IdeaResult> result(const JSONValue &json)
{
    const std::optional<QString> seed = EngineAnswer::text(json, QStringLiteral("seed"));
    if (!seed)
        return std::nullopt;
    IdeaResult read;
    read.seed = *seed;
    read.score = number(json["score"]);
    read.confidence = json["confidence"].string().value_or(QStringLiteral("—"));
    std::optional<JSONValue> parts = json.find(QStringLiteral("factors"));
    // The second key is read only when the first is absent. An empty "factors" list still counts
    // as present and gives no parts.
    if (!parts)
        parts = json.find(QStringLiteral("breakdown"));
    if (parts) {
        for (const JSONValue &part : parts->arrayValue()) {
            const std::optional<QString> name = EngineAnswer::text(part, QStringLiteral("component"));
            if (!name)
                continue;
            // A missing weight becomes 0 but a missing score stays unset, so a part that was not
            // scored differs from one that scored 0.
            read.parts.append({*name, number(part["weight"]).value_or(0), number(part["score"]),
                               part["status"].string().value_or(QString())});
        }
    }
    const JSONValue evidence = json["evidence"];
    if (!evidence.isObject())
        return read;
    for (const JSONValue &app : evidence["top_apps"].arrayValue()) {
        const std::optional<std::int64_t> id = checkedInteger(app["id"].doubleValue());
        if (!id)
            continue;
        read.topApps.append({*id, app["name"].string().value_or(QStringLiteral("App")), number(app["rating_count"]),
                             number(app["rating"])});
    }
    read.difficulty = evidence["difficulty_label"].string().value_or(QStringLiteral("—"));
    read.reviewsSampled = count(evidence["reviews_sampled"]);
    read.lowStar = count(evidence["low_star_reviews"]);
    std::optional<JSONValue> complaints = evidence.find(QStringLiteral("complaint_summary"));
    // Falls back in the same way as the score parts. A complaint without a count is listed with 0,
    // whereas niche() removes themes whose total is 0.
    if (!complaints)
        complaints = evidence.find(QStringLiteral("complaint_themes"));
    if (complaints) {
        for (const JSONValue &theme : complaints->arrayValue()) {
            const std::optional<QString> name = EngineAnswer::text(theme, QStringLiteral("theme"));
            if (name)
                read.complaints.append({*name, count(theme["low_star_mentions"])});
        }
    }
    read.free = count(evidence["pricing"]["free"]);
    read.paid = count(evidence["pricing"]["paid"]);
    read.volume = KeywordVolume::fromJSON(evidence.find(QStringLiteral("volume")));
    return read;
}

} // namespace

// None has two meanings: no part has this name, or the part has no score. If a name occurs twice,
// the first part decides, even when its score is unset.
std::optional<double> IdeaResult::partScore(const QString &name) const
{
    for (const ScorePart &part : parts) {
        if (part.name == name)
            return part.score;
    }
    return std::nullopt;
}

// MARK: discover_niches

JSONValue::Object arguments(const NichesRequest &request)
{
    // The number of seeds is cut to the tool's limit before sending. With a limit of 5, eight
    // seeds lose the last three, and a shorter list is sent whole.
    const int most = ToolLimits::required(NichesRequest::tool, QStringLiteral("seeds"));
    return {{QStringLiteral("seeds"), EngineAnswer::array(request.seeds.mid(0, most))},
            {QStringLiteral("country"), JSONValue(request.country)},
            {QStringLiteral("max_keywords"), JSONValue(request.maxKeywords)},
            {QStringLiteral("limit"), JSONValue(request.limit)},
            {QStringLiteral("sample_reviews_for_top"), JSONValue(request.sampleReviewsForTop)}};
}

Niches decodeNiches(const JSONValue &answer)
{
    Niches niches;
    for (const JSONValue &element : answer["niches"].arrayValue()) {
        if (std::optional<Niche> read = niche(element))
            niches.niches.append(std::move(*read));
    }
    return niches;
}

QCoro::Task<Niches> discoverNiches(EngineCaller engine, NichesRequest request, CancellationToken cancellation)
{
    JSONValue::Object args = arguments(request);
    QCoro::Task<JSONValue> asking =
        EngineAnswer::ask(engine, NichesRequest::tool, std::move(args), cancellation);
    const JSONValue answer = co_await asking;
    co_return decodeNiches(answer);
}

// MARK: find_opportunities

JSONValue::Object arguments(const IdeaRequest &request)
{
    // Starts from a copy of the caller's input and writes the country last, so the request's
    // country replaces any "country" already in the input.
    JSONValue::Object args = request.input;
    args[QStringLiteral("country")] = JSONValue(request.country);
    return args;
}

IdeaAnswer decodeIdeaAnswer(const JSONValue &answer)
{
    IdeaAnswer read;
    // Returns at once, so search terms, failed seeds and ranked results keep their defaults.
    // Callers should look at clarification before taking an empty ranking as "nothing found". An
    // answer without a status goes on to the normal reading.
    if (EngineAnswer::text(answer, QStringLiteral("status")) == QLatin1String("needs_clarification")) {
        read.clarification = EngineAnswer::text(answer, QStringLiteral("clarification"))
                                 .value_or(QStringLiteral("Describe the main task the app helps people complete."));
        return read;
    }
    if (const std::optional<JSONValue> terms = answer.find(QStringLiteral("search_terms"))) {
        QStringList list;
        for (const JSONValue &term : terms->arrayValue()) {
            if (term.isString() || term.isNumber())
                list.append(*term.string());
        }
        read.searchTerms = list;
    }
    // A failed seed comes either as an object, {"seed": "notes"}, or as a bare value, "notes", and
    // both add "notes" to the list. An object without a seed text is skipped.
    for (const JSONValue &failed : answer["failed"].arrayValue()) {
        if (failed.isObject()) {
            if (const std::optional<QString> seed = EngineAnswer::text(failed, QStringLiteral("seed")))
                read.failed.append(*seed);
        } else if (failed.isString() || failed.isNumber()) {
            read.failed.append(*failed.string());
        }
    }
    // The engine's ranking order is kept, and elements without a seed leave no gap.
    for (const JSONValue &element : answer["ranked"].arrayValue()) {
        if (std::optional<IdeaResult> ranked = result(element))
            read.ranked.append(std::move(*ranked));
    }
    return read;
}

QCoro::Task<IdeaAnswer> findOpportunities(EngineCaller engine, IdeaRequest request, CancellationToken cancellation)
{
    JSONValue::Object args = arguments(request);
    QCoro::Task<JSONValue> asking =
        EngineAnswer::ask(engine, IdeaRequest::tool, std::move(args), cancellation);
    const JSONValue answer = co_await asking;
    co_return decodeIdeaAnswer(answer);
}

} // namespace Orvane::OpportunitiesAPI
