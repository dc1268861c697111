/*
 * Sends the listing tools' calls and decodes their answers. Most calls go through
 * EngineAnswer::ask and then a decode function; suggestMetadata and setKeywordField call the
 * engine directly, the first to pass on a progress callback, the second because it needs nothing
 * from the answer. The lint calls share one decoder but differ in what an unreadable answer means:
 * an error through check, or an empty result from lintDraftIfReadable. The functions keep no state
 * between calls.
 */
#include "EngineAPI/ListingAPI.h"

#include "Engine/EngineError.h"
#include "EngineAPI/EngineKeys.h"
#include "EngineAPI/EngineAnswer.h"
#include "Support/Format.h"

namespace Orvane::ListingAPI {

namespace {

const QString localeKey = QStringLiteral("locale");

// Shared by lintListing and lintDraft, which differ only in tool and arguments. It turns a lint
// that cannot be decoded into a protocol error, so their callers always get a lint or an
// exception. The tool name is copied into the call, not moved, because the error message still
// needs it.
QCoro::Task<ListingLint> check(EngineCaller engine, QString tool, JSONValue::Object arguments,
                               CancellationToken cancellation)
{
    QCoro::Task<JSONValue> asking =
        EngineAnswer::ask(std::move(engine), tool, std::move(arguments), std::move(cancellation));
    const JSONValue answer = co_await std::move(asking);
    std::optional<ListingLint> lint = decodeLint(answer);
    if (!lint)
        throw EngineError::protocolError(tool + QStringLiteral(" returned no score"));
    co_return std::move(*lint);
}

} // namespace

// MARK: get_my_listing

QCoro::Task<MyListing> getMyListing(EngineCaller engine, MyListingRequest request,
                                    CancellationToken cancellation)
{
    QCoro::Task<JSONValue> asking = EngineAnswer::ask(std::move(engine), MyListingRequest::tool,
                                         arguments(request), std::move(cancellation));
    const JSONValue answer = co_await std::move(asking);
    co_return decodeMyListing(answer);
}

JSONValue::Object arguments(const MyListingRequest &request)
{
    JSONValue::Object out{{EngineKeys::appID, EngineAnswer::idText(request.appID)}};
    if (request.locale)
        out.insert_or_assign(localeKey, JSONValue(*request.locale));
    return out;
}

MyListing decodeMyListing(const JSONValue &answer)
{
    // The values are matched to the members of MyListing by position, so the order here has to
    // follow the struct when a member is added or moved.
    return {BulkEdit::currentValues(answer),
            answer[QStringLiteral("app")][QStringLiteral("primary_locale")].string(),
            EngineAnswer::texts(answer[QStringLiteral("languages")]),
            EngineAnswer::texts(answer[QStringLiteral("unavailable_fields")]),
            ListingOptimization::FieldAccess::decode(answer)};
}

// MARK: list_localizations

bool Localization::exists() const
{
    // Any other status, and a missing one, counts as not existing.
    return status == QStringLiteral("live") || status == QStringLiteral("in_next_version") ||
           status == QStringLiteral("public_localized");
}

QCoro::Task<Localizations> listLocalizations(EngineCaller engine, LocalizationsRequest request,
                                             CancellationToken cancellation)
{
    QCoro::Task<JSONValue> asking =
        EngineAnswer::ask(std::move(engine), LocalizationsRequest::tool,
                          arguments(request), std::move(cancellation));
    const JSONValue answer = co_await std::move(asking);
    co_return decodeLocalizations(answer);
}

JSONValue::Object arguments(const LocalizationsRequest &request)
{
    return {{EngineKeys::appID, EngineAnswer::idText(request.appID)},
            {QStringLiteral("country"), JSONValue(request.country)},
            {QStringLiteral("candidates"), EngineAnswer::array(request.candidates)}};
}

Localizations decodeLocalizations(const JSONValue &answer)
{
    Localizations out;
    // The undecoded answer is kept beside the list, so members that are not read below stay
    // available to the caller.
    out.answer = answer;
    for (const JSONValue &element : EngineAnswer::objects(answer, QStringLiteral("locales"))) {
        std::optional<QString> locale = EngineAnswer::text(element, localeKey);
        // The locale is what identifies an entry, so one without it is dropped; a missing name or
        // status is kept as missing.
        if (!locale)
            continue;
        out.locales.push_back({*locale, EngineAnswer::text(element, QStringLiteral("name")),
                               EngineAnswer::text(element, QStringLiteral("status"))});
    }
    return out;
}

// MARK: list_listing_versions

QCoro::Task<ListingVersions> listListingVersions(EngineCaller engine,
                                                 ListingVersionsRequest request,
                                                 CancellationToken cancellation)
{
    QCoro::Task<JSONValue> asking = EngineAnswer::ask(std::move(engine), ListingVersionsRequest::tool,
                                         arguments(request), std::move(cancellation));
    const JSONValue answer = co_await std::move(asking);
    co_return decodeListingVersions(answer);
}

JSONValue::Object arguments(const ListingVersionsRequest &request)
{
    JSONValue::Object arguments{{EngineKeys::appID, EngineAnswer::idText(request.appID)},
                                {QStringLiteral("limit"), JSONValue(request.limit)}};
    if (request.locale)
        arguments.insert_or_assign(localeKey, JSONValue(*request.locale));
    return arguments;
}

// Keeps a version only if it passes three tests in turn: its phase is not "before", its timestamp
// can be read as a date, and at least one changed field is named. Versions that fail are skipped
// without an error, so the result can be shorter than the engine's list, or empty.
ListingVersions decodeListingVersions(const JSONValue &answer)
{
    ListingVersions versions;
    for (const JSONValue &version : answer[QStringLiteral("versions")].arrayValue()) {
        const JSONValue phase = version[QStringLiteral("phase")];
        // The kind is tested first, so the text is only dereferenced when there is one. A version
        // with no phase, or with one that is not a text, goes on to the next tests.
        if (phase.isString() && *phase.string() == QLatin1String("before"))
            continue;
        const JSONValue ts = version[QStringLiteral("ts")];
        // Only a JSON text is parsed; a numeric timestamp gives no date and the version is
        // skipped.
        const std::optional<QDateTime> date =
            ts.isString() ? Format::date(ts.string()) : std::nullopt;
        if (!date)
            continue;
        QStringList fields;
        for (const JSONValue &field : version[QStringLiteral("changed_fields")].arrayValue()) {
            // Elements that are not texts are ignored one by one: ["title", 3] leaves "title",
            // while [3] leaves nothing and the version is dropped below.
            if (field.isString())
                fields.append(*field.string());
        }
        if (fields.isEmpty())
            continue;
        versions.changes.append({*date, fields});
    }
    return versions;
}

// MARK: lint_listing / lint_draft

QCoro::Task<ListingLint> lintListing(EngineCaller engine, LintListingRequest request,
                                     CancellationToken cancellation)
{
    // This is a plain function that returns the task of check, not a coroutine of its own. The
    // arguments are built before it returns and check holds them by value, so nothing refers to
    // the request afterwards.
    return check(std::move(engine), LintListingRequest::tool, arguments(request),
                 std::move(cancellation));
}

JSONValue::Object arguments(const LintListingRequest &request)
{
    return {{EngineKeys::appID, EngineAnswer::idText(request.appID)},
            {localeKey, JSONValue(request.locale)}};
}

QCoro::Task<ListingLint> lintDraft(EngineCaller engine, LintDraftRequest request,
                                   CancellationToken cancellation)
{
    return check(std::move(engine), LintDraftRequest::tool, arguments(request),
                 std::move(cancellation));
}

// Differs from lintDraft only for an answer that decodeLint cannot read, which gives an empty
// result here. Errors thrown by the call itself still reach the caller.
QCoro::Task<std::optional<ListingLint>> lintDraftIfReadable(EngineCaller engine, LintDraftRequest request,
                                                            CancellationToken cancellation)
{
    QCoro::Task<JSONValue> asking = EngineAnswer::ask(std::move(engine), LintDraftRequest::tool,
                                                      arguments(request), std::move(cancellation));
    const JSONValue answer = co_await std::move(asking);
    co_return decodeLint(answer);
}

JSONValue::Object arguments(const LintDraftRequest &request)
{
    JSONValue::Object arguments{
        {localeKey, JSONValue(request.locale)},
        {QStringLiteral("fields"), ListingLint::draftFields(request.fields)}};
    // A draft can be checked without an app, and then the id is left out. When present it is
    // written as the request holds it, not through idText as in the other requests here.
    if (request.appID)
        arguments.insert_or_assign(EngineKeys::appID, JSONValue(*request.appID));
    return arguments;
}

std::optional<ListingLint> decodeLint(const JSONValue &answer)
{
    return ListingLint::decode(answer);
}

// MARK: suggest_metadata

QCoro::Task<JSONValue> suggestMetadata(EngineCaller engine, SuggestRequest request,
                                       CancellationToken cancellation, EngineCall::Progress progress)
{
    const QString tool = SuggestRequest::tool;
    // The members are filled by position. The batch key is explicitly none because EngineCall's
    // own progress callback is meant for calls without one.
    EngineCall call{tool, arguments(request), std::move(cancellation), std::nullopt, std::move(progress)};
    QCoro::Task<JSONValue> sending = engine(std::move(call));
    const JSONValue answer = co_await sending;
    // Called only for its check of the answer, with the tool's name at hand; the result is not
    // used and the answer goes back undecoded.
    EngineAnswer::object(answer, tool);
    co_return answer;
}

JSONValue::Object arguments(const SuggestRequest &request)
{
    JSONValue::Array ids;
    // Takes the first ids up to the limit as they stand. Repeats are not removed here, so a
    // repeated id uses up a place, and an empty list is still sent as an empty array.
    for (const QString &id : request.competitorIDs.mid(0, maxSuggestCompetitors))
        ids.emplace_back(id);
    JSONValue::Object out{{EngineKeys::appID, EngineAnswer::idText(request.appID)},
                          {QStringLiteral("country"), JSONValue(request.country)},
                          {EngineKeys::competitorIDs, JSONValue(std::move(ids))}};
    // The locale is a plain string in this request, so an empty one stands for none and is left
    // out, where the other requests test an optional.
    if (!request.locale.isEmpty())
        out.insert_or_assign(localeKey, JSONValue(request.locale));
    return out;
}

// MARK: set_keyword_field

QCoro::Task<> setKeywordField(EngineCaller engine, KeywordFieldRequest request,
                              CancellationToken cancellation)
{
    const QString tool = KeywordFieldRequest::tool;
    QCoro::Task<JSONValue> asking =
        engine(EngineCall{tool, arguments(request), std::move(cancellation), std::nullopt});
    // The decoded answer is discarded: finishing without an exception is the only sign of success
    // the caller gets.
    co_await std::move(asking);
}

JSONValue::Object arguments(const KeywordFieldRequest &request)
{
    // The value is sent exactly as given, without trimming or a length check, and an empty one is
    // sent too.
    return {{EngineKeys::appID, EngineAnswer::idText(request.appID)},
            {QStringLiteral("value"), JSONValue(request.value)}};
}

} // namespace Orvane::ListingAPI
