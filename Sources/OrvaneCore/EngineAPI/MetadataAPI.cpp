/*
 * Asks the engine for a storefront's title and subtitle analysis and for the keyword field of the
 * app's listing, and decodes both answers. Each call builds its arguments, awaits
 * EngineAnswer::ask and hands the answer to its decoder. The keyword decoder does the real
 * choosing, as a listing can hold several versions and just one supplies the keywords.
 */
#include "EngineAPI/MetadataAPI.h"

#include "EngineAPI/EngineKeys.h"
#include "EngineAPI/EngineAnswer.h"

#include <array>

namespace Orvane::MetadataAPI {

namespace {

std::optional<QString> textOf(const JSONValue &value, const QString &key)
{
    const std::optional<JSONValue> member = value.find(key);
    return member ? member->string() : std::nullopt;
}

// None for a missing key and for a value that does not read as an integer, so callers can tell
// "not given" from 0.
std::optional<int> intOf(const JSONValue &value, const QString &key)
{
    const std::optional<JSONValue> member = value.find(key);
    if (!member)
        return std::nullopt;
    const std::optional<std::int64_t> number = member->intValue();
    return number ? std::optional<int>(int(*number)) : std::nullopt;
}

// States whose texts can still be edited, then the live ones.
const std::array<const char *, 6> editableStates{"PREPARE_FOR_SUBMISSION", "DEVELOPER_REJECTED",
                                                 "REJECTED",               "METADATA_REJECTED",
                                                 "INVALID_BINARY",         "READY_FOR_REVIEW"};
const std::array<const char *, 2> liveStates{"READY_FOR_SALE", "READY_FOR_DISTRIBUTION"};

// The array length is a template parameter so that both state lists fit. The match is exact, so a
// missing state, read as "", fits neither list.
template <std::size_t N>
bool isOneOf(const QString &state, const std::array<const char *, N> &states)
{
    for (const char *one : states)
        if (state == QLatin1String(one))
            return true;
    return false;
}

} // namespace

QCoro::Task<Analysis> analyzeMetadata(EngineCaller engine, AnalysisRequest request,
                                      CancellationToken cancellation)
{
    QCoro::Task<JSONValue> asking = EngineAnswer::ask(std::move(engine),
                                                      AnalysisRequest::tool,
                                                      arguments(request), std::move(cancellation));
    const JSONValue answer = co_await asking;
    co_return decodeAnalysis(answer);
}

JSONValue::Object arguments(const AnalysisRequest &request)
{
    return {{EngineKeys::appID, EngineAnswer::idText(request.appID)},
            {QStringLiteral("country"), JSONValue(request.country)}};
}

// A missing title becomes an empty text but a missing subtitle stays none. The two lengths are
// read independently, so one can be set without the other.
Analysis decodeAnalysis(const JSONValue &answer)
{
    Analysis out;
    out.title = textOf(answer, QStringLiteral("title")).value_or(QString());
    out.subtitle = textOf(answer, QStringLiteral("subtitle"));
    if (const std::optional<JSONValue> lengths = answer.find(QStringLiteral("lengths"))) {
        out.subtitleChars = intOf(*lengths, QStringLiteral("subtitle_chars"));
        out.subtitleLimit = intOf(*lengths, QStringLiteral("subtitle_limit"));
    }
    out.descriptionTermsNotInTitleOrSubtitle =
        EngineAnswer::texts(answer[QStringLiteral("description_terms_not_in_title_or_subtitle")]);
    return out;
}

QCoro::Task<KeywordField> readKeywordField(EngineCaller engine, KeywordFieldRequest request,
                                           CancellationToken cancellation)
{
    QCoro::Task<JSONValue> asking = EngineAnswer::ask(std::move(engine),
                                                      KeywordFieldRequest::tool,
                                                      arguments(request), std::move(cancellation));
    const JSONValue answer = co_await asking;
    co_return decodeKeywordField(answer);
}

JSONValue::Object arguments(const KeywordFieldRequest &request)
{
    return {{EngineKeys::appID, EngineAnswer::idText(request.appID)}};
}

KeywordField decodeKeywordField(const JSONValue &answer)
{
    // A local array is needed because chosen points into it. It must outlive the reads at the end
    // of the function.
    const JSONValue::Array versions = answer[QStringLiteral("versions")].arrayValue();
    const auto stateOf = [](const JSONValue &version) {
        return textOf(version, QStringLiteral("state")).value_or(QString());
    };
    const JSONValue *chosen = nullptr;
    // Three steps of falling priority, each skipped once a version is chosen. With READY_FOR_SALE
    // listed before REJECTED, this loop picks the second version.
    for (const JSONValue &version : versions)
        if (!chosen && isOneOf(stateOf(version), editableStates))
            chosen = &version;
    // Must stay a separate loop: merged with the one above, list order would decide, and a live
    // version listed first would win over an editable one.
    for (const JSONValue &version : versions)
        if (!chosen && isOneOf(stateOf(version), liveStates))
            chosen = &version;
    // Reached when no state is known, for example with a single version in WAITING_FOR_REVIEW.
    if (!chosen && !versions.empty())
        chosen = &versions.front();

    KeywordField out;
    out.locale = textOf(answer, QStringLiteral("locale")).value_or(QString());
    if (chosen) {
        out.keywords = textOf((*chosen)[QStringLiteral("fields")][QStringLiteral("keywords")],
                              QStringLiteral("value"))
                           .value_or(QString());
        out.version = textOf(*chosen, QStringLiteral("version"));
    }
    return out;
}

} // namespace Orvane::MetadataAPI
