/*
 * Turns raw engine answers about saved listing versions into typed values, and typed requests into
 * the JSON arguments the engine receives. Every call takes the same path: a coroutine builds its
 * argument object, hands it with the tool name to EngineAnswer::ask, awaits the answer and, where
 * the answer is used, passes it to a decode function. The decoders keep no state and do not reject
 * odd members; a value of the wrong kind becomes none, a default or a skipped element. Version
 * decoding is shared, so the history list and both sides of a comparison read a version by the
 * same rules. The small helpers at the top settle which JSON kinds count as text, as a whole
 * number or as a saved field.
 */
#include "EngineAPI/ListingHistoryAPI.h"

#include "EngineAPI/EngineKeys.h"
#include "EngineAPI/EngineAnswer.h"

namespace Orvane::ListingHistoryAPI {

namespace {

std::optional<QString> textOf(const JSONValue &value)
{
    return value.string();
}

// Lets numbers and texts through to the conversion and gives none for null, booleans, lists and
// objects. Callers that need a plain integer add their own fallback with value_or, so none stays
// distinct from a real 0 until then.
std::optional<std::int64_t> intOf(const JSONValue &value)
{
    if (!value.isNumber() && !value.isString())
        return std::nullopt;
    return value.intValue();
}

// Sorts a saved value into one of four kinds by its JSON kind. For example, "Chess" becomes Text,
// a list of two addresses becomes Images, and [] or false becomes None.
FieldValue fieldValue(const JSONValue &value)
{
    if (value.isString() || value.isNumber())
        return {FieldValue::Kind::Text, *value.string(), {}};
    if (value.isArray()) {
        const QStringList images = EngineAnswer::texts(value);
        // The kind follows the raw element count, not the texts that were kept, so a non-empty
        // list without any text in it is still Images, with an empty image list.
        if (value.count() > 0)
            return {FieldValue::Kind::Images, {}, images};
        return {FieldValue::Kind::None, {}, {}};
    }
    if (value.isBool() || value.isObject())
        return {FieldValue::Kind::None, {}, {}};
    // Only a missing or null value gets this far; the default FieldValue is NotRecorded, which
    // keeps "never saved" apart from "saved as empty".
    return {};
}

// Decodes one observation window. Observed flags are kept beside the optional numbers because an
// empty number has two meanings: the window has not looked yet, or it looked and found nothing.
ResultWindow window(const JSONValue &json)
{
    ResultWindow result;
    result.days = int(json[QStringLiteral("days")].intOr(0));
    result.status = json[QStringLiteral("status")].stringOr(QString());
    const JSONValue rating = json[QStringLiteral("rating")];
    result.ratingBefore = rating[QStringLiteral("before")][QStringLiteral("rating")].doubleValue();
    // find tells a missing member from one that is there, and the null test then treats both as
    // not observed. The pointer-like access below relies on this flag, since `after` may be empty.
    const std::optional<JSONValue> after = rating.find(QStringLiteral("after"));
    result.ratingObserved = after && !after->isNull();
    if (result.ratingObserved)
        result.ratingAfter = (*after)[QStringLiteral("rating")].doubleValue();
    for (const JSONValue &entry : json[QStringLiteral("keywords")].arrayValue()) {
        KeywordObservation keyword;
        keyword.keyword = entry[QStringLiteral("keyword")].stringOr(QString());
        keyword.before = intOf(entry[QStringLiteral("before")][QStringLiteral("position")]);
        const std::optional<JSONValue> seen = entry.find(QStringLiteral("after"));
        // With "after": {"position": null} the keyword is observed and its position is none; with
        // "after": null it is not observed at all. Merging the two would lose the difference
        // between an unranked keyword and one not yet checked.
        keyword.observed = seen && !seen->isNull();
        if (keyword.observed)
            keyword.after = intOf((*seen)[QStringLiteral("position")]);
        result.keywords.append(keyword);
    }
    return result;
}

// Reads one side of the before/after comparison. Anything but an object returns the default period
// with present still false, so an absent period can be told from one whose figures are all
// missing.
ImpactPeriod period(const JSONValue &json)
{
    ImpactPeriod period;
    if (!json.isObject())
        return period;
    period.present = true;
    period.start = textOf(json[QStringLiteral("start")]);
    period.end = textOf(json[QStringLiteral("end")]);
    period.totalDownloads = textOf(json[QStringLiteral("total_downloads")]);
    period.productPageViews = textOf(json[QStringLiteral("product_page_views")]);
    period.impressions = textOf(json[QStringLiteral("impressions")]);
    period.ratioPct = textOf(json[QStringLiteral("download_to_page_view_ratio_pct")]);
    period.daysWithBothReports = textOf(json[QStringLiteral("days_with_both_reports")]);
    period.requestedDays = textOf(json[QStringLiteral("requested_days")]);
    // Only text elements are taken as dates; the test must come first because string() is
    // dereferenced directly.
    for (const JSONValue &day : json[QStringLiteral("missing_engagement_dates")].arrayValue())
        if (day.isString())
            period.missingEngagementDates.append(*day.string());
    for (const JSONValue &day : json[QStringLiteral("missing_download_dates")].arrayValue())
        if (day.isString())
            period.missingDownloadDates.append(*day.string());
    // These two stay optional, so a flag the engine did not send remains none instead of turning
    // into false.
    period.provisional = json[QStringLiteral("provisional")].boolValue();
    period.sampleSufficient = json[QStringLiteral("sample_sufficient")].boolValue();
    return period;
}


} // namespace

// MARK: list_listing_versions

Version decodeVersion(const JSONValue &json)
{
    Version version;
    // An id may arrive as a number or as text. 0 stands for "no usable id", so callers should not
    // treat it as a real version.
    version.id = intOf(json[QStringLiteral("id")]).value_or(0);
    const JSONValue name = json[QStringLiteral("name")];
    if (name.isString() || name.isNumber())
        version.name = name.string();
    version.locale = textOf(json[QStringLiteral("locale")]);
    version.ts = textOf(json[QStringLiteral("ts")]);
    version.label = json[QStringLiteral("label")].stringOr(QStringLiteral("Saved listing"));
    for (const auto &[key, value] : json[QStringLiteral("fields")].objectValue())
        version.fields.emplace(key, fieldValue(value));
    version.changedFields = EngineAnswer::texts(json[QStringLiteral("changed_fields")]);
    const JSONValue parent = json[QStringLiteral("parent_id")];
    // Stricter than the id above: a parent sent as text is ignored and the version counts as
    // having no parent.
    if (parent.isNumber())
        version.parentID = parent.intValue();
    version.source = textOf(json[QStringLiteral("source")]);
    version.phase = textOf(json[QStringLiteral("phase")]);
    // The windows sit one level down, under "results"."windows", and keep the order in which the
    // engine lists them.
    for (const JSONValue &entry : EngineAnswer::objects(json[QStringLiteral("results")], QStringLiteral("windows")))
        version.windows.append(window(entry));
    return version;
}

QList<Version> decodeVersions(const JSONValue &answer)
{
    QList<Version> versions;
    for (const JSONValue &entry : EngineAnswer::objects(answer, QStringLiteral("versions")))
        versions.append(decodeVersion(entry));
    return versions;
}

QCoro::Task<QList<Version>> listVersions(EngineCaller engine, VersionsRequest request,
                                         CancellationToken cancellation)
{
    // The arguments are built before the wait, and nothing of the request is read after it. A
    // failure raised by the awaited call leaves through co_await, so the decoder runs only on an
    // answer that arrived.
    QCoro::Task<JSONValue> asking = EngineAnswer::ask(std::move(engine), VersionsRequest::tool,
                                                      arguments(request), std::move(cancellation));
    const JSONValue answer = co_await std::move(asking);
    co_return decodeVersions(answer);
}

JSONValue::Object arguments(const VersionsRequest &request)
{
    // App ids go through idText, while the limit, like the version ids in the calls below, is sent
    // as a JSON number.
    return {{EngineKeys::appID, EngineAnswer::idText(request.appID)}, {QStringLiteral("limit"), JSONValue(request.limit)}};
}

// MARK: import_listing_versions

QCoro::Task<> importVersions(EngineCaller engine, ImportRequest request, CancellationToken cancellation)
{
    QCoro::Task<JSONValue> asking = EngineAnswer::ask(std::move(engine), ImportRequest::tool,
                                                      arguments(request), std::move(cancellation));
    // The answer is dropped, but the wait is still needed: without it this task would finish
    // before the engine has replied, and a failure would not reach the caller.
    co_await std::move(asking);
}

JSONValue::Object arguments(const ImportRequest &request)
{
    return {{EngineKeys::appID, EngineAnswer::idText(request.appID)}};
}

// MARK: name_listing_version

QCoro::Task<> nameVersion(EngineCaller engine, NameRequest request, CancellationToken cancellation)
{
    QCoro::Task<JSONValue> asking = EngineAnswer::ask(std::move(engine), NameRequest::tool,
                                                      arguments(request), std::move(cancellation));
    co_await std::move(asking);
}

JSONValue::Object arguments(const NameRequest &request)
{
    // The "name" key is present in both cases. An empty but set name goes out as empty text, which
    // is not the same as the null sent for none.
    return {{QStringLiteral("id"), JSONValue(request.id)},
            {QStringLiteral("name"), request.name ? JSONValue(*request.name) : JSONValue()}};
}

// MARK: diff_listing_versions

std::optional<VersionDiff> decodeDiff(const JSONValue &answer)
{
    const JSONValue diff = answer[QStringLiteral("diff")];
    if (!diff.isObject())
        return std::nullopt;
    VersionDiff result;
    // decodeVersion returns a Version whatever it is given, so without this test a missing side
    // would show up as a version with id 0 and the label "Saved listing" instead of none.
    if (diff[QStringLiteral("from")].isObject())
        result.from = decodeVersion(diff[QStringLiteral("from")]);
    if (diff[QStringLiteral("to")].isObject())
        result.to = decodeVersion(diff[QStringLiteral("to")]);
    // Compares an optional with false on purpose: an empty optional is not equal to false, so a
    // missing "same_locale" gives no difference. Writing it as a negation would test for absence
    // instead of the value.
    result.differentLocales = diff[QStringLiteral("same_locale")].boolValue() == false;
    for (const JSONValue &entry : EngineAnswer::objects(diff, QStringLiteral("fields"))) {
        FieldDiff field;
        field.label = entry[QStringLiteral("label")].stringOr(QString());
        field.kind = entry[QStringLiteral("kind")].stringOr(QString());
        // The same optional comparison the other way round: only a JSON true marks the field as
        // changed, and a missing flag counts as unchanged.
        field.changed = entry[QStringLiteral("changed")].boolValue() == true;
        field.before = textOf(entry[QStringLiteral("before")]);
        field.after = textOf(entry[QStringLiteral("after")]);
        const JSONValue inner = entry[QStringLiteral("diff")];
        field.added = EngineAnswer::texts(inner[QStringLiteral("added")]);
        field.removed = EngineAnswer::texts(inner[QStringLiteral("removed")]);
        field.kept = EngineAnswer::texts(inner[QStringLiteral("kept")]);
        // Counts the raw elements, whatever their kind, while the lists above hold only what
        // texts() could read. The two can differ, so the count must not be replaced by the size of
        // `added` or `removed`.
        field.addedCount = int(inner[QStringLiteral("added")].arrayValue().size());
        field.removedCount = int(inner[QStringLiteral("removed")].arrayValue().size());
        field.replaced = int(inner[QStringLiteral("replaced")].intOr(0));
        field.reordered = inner[QStringLiteral("reordered")].boolValue() == true;
        for (const JSONValue &row : inner[QStringLiteral("rows")].arrayValue()) {
            const JSONValue before = row[QStringLiteral("before")];
            const JSONValue after = row[QStringLiteral("after")];
            // A row is appended even when both sides are none, because the index in `rows` is the
            // screenshot position and skipping one would shift all that follow.
            field.rows.append({before.isString() ? before.string() : std::nullopt,
                               after.isString() ? after.string() : std::nullopt});
        }
        result.fields.append(field);
    }
    return result;
}

QCoro::Task<std::optional<VersionDiff>> diffVersions(EngineCaller engine, DiffRequest request,
                                                     CancellationToken cancellation)
{
    QCoro::Task<JSONValue> asking = EngineAnswer::ask(std::move(engine), DiffRequest::tool,
                                                      arguments(request), std::move(cancellation));
    const JSONValue answer = co_await std::move(asking);
    co_return decodeDiff(answer);
}

JSONValue::Object arguments(const DiffRequest &request)
{
    return {{QStringLiteral("from_id"), JSONValue(request.fromID)}, {QStringLiteral("to_id"), JSONValue(request.toID)}};
}

// MARK: restore_listing_version

Restore decodeRestore(const JSONValue &answer)
{
    // Fills `notes` first, as they apply to both outcomes, then tries the staged reading and falls
    // back to the manual one.
    Restore restore;
    restore.notes = EngineAnswer::texts(answer[QStringLiteral("skipped")]);
    const std::optional<JSONValue> change = answer.find(QStringLiteral("change"));
    // The isString test guards the dereference after it. Both the mode and the "change" member are
    // needed before decoding is tried.
    if (answer[QStringLiteral("mode")].isString() && *answer[QStringLiteral("mode")].string() == QLatin1String("staged") &&
        change)
        restore.staged = StagedChange::decode(*change);
    // Tests the decoded result, not the mode, so an answer marked "staged" whose change cannot be
    // decoded still goes on to fill the manual restore. When a change was staged, `manual` keeps
    // its defaults.
    if (restore.staged)
        return restore;
    ManualRestore &manual = restore.manual;
    manual.reason = answer[QStringLiteral("reason")].isString() ? *answer[QStringLiteral("reason")].string() : QString();
    manual.text = answer[QStringLiteral("text")].isString() ? *answer[QStringLiteral("text")].string() : QString();
    // Narrower than `notes`, though read from the same member: ["icon", 3] gives the notes "icon"
    // and "3", but only "icon" here.
    for (const JSONValue &note : answer[QStringLiteral("skipped")].arrayValue())
        if (note.isString())
            manual.skipped.append(*note.string());
    manual.versionID = intOf(answer[QStringLiteral("version_id")]).value_or(0);
    manual.locale = answer[QStringLiteral("locale")].stringOr(QString());
    // A present member is copied as it stands, whatever its kind; only an absent one leaves the
    // default empty object in place.
    if (const std::optional<JSONValue> fields = answer.find(QStringLiteral("fields")))
        manual.fields = *fields;
    return restore;
}

QCoro::Task<Restore> restoreVersion(EngineCaller engine, RestoreRequest request, CancellationToken cancellation)
{
    QCoro::Task<JSONValue> asking = EngineAnswer::ask(std::move(engine), RestoreRequest::tool,
                                                      arguments(request), std::move(cancellation));
    const JSONValue answer = co_await std::move(asking);
    co_return decodeRestore(answer);
}

JSONValue::Object arguments(const RestoreRequest &request)
{
    return {{QStringLiteral("id"), JSONValue(request.id)}};
}

// MARK: get_listing_impact

Impact decodeImpact(const JSONValue &answer)
{
    Impact impact;
    impact.appID = textOf(answer[EngineKeys::appID]);
    impact.locale = textOf(answer[QStringLiteral("locale")]);
    impact.storefrontCountry = textOf(answer[QStringLiteral("storefront_country")]);
    impact.storefront = textOf(answer[QStringLiteral("storefront")]);
    impact.eventDate = textOf(answer[QStringLiteral("event_date")]);
    impact.periodDaysText = textOf(answer[QStringLiteral("period_days")]);
    // Falls back to 14 while periodDaysText stays none, so a reader can still tell a period the
    // engine stated from the assumed one.
    impact.periodDays = int(intOf(answer[QStringLiteral("period_days")]).value_or(14));
    impact.status = textOf(answer[QStringLiteral("status")]);
    impact.explanation = textOf(answer[QStringLiteral("explanation")]);
    impact.before = period(answer[QStringLiteral("before")]);
    impact.after = period(answer[QStringLiteral("after")]);
    const JSONValue differences = answer[QStringLiteral("differences")];
    // Sets the number and its text together or neither, so one is never shown without the other.
    // An "absolute" of 12 fills both; one sent as the text "12" fills none.
    const auto delta = [&](const char *key, std::optional<double> &number, std::optional<QString> &text) {
        const JSONValue absolute = differences[QString::fromLatin1(key)][QStringLiteral("absolute")];
        if (absolute.isNumber()) {
            number = absolute.doubleValue();
            text = absolute.string();
        }
    };
    delta("total_downloads", impact.downloadsDelta, impact.downloadsDeltaText);
    delta("product_page_views", impact.pageViewsDelta, impact.pageViewsDeltaText);
    delta("impressions", impact.impressionsDelta, impact.impressionsDeltaText);
    delta("download_to_page_view_ratio_pct", impact.ratioDelta, impact.ratioDeltaText);
    for (const JSONValue &overlap : EngineAnswer::objects(answer, QStringLiteral("overlap_changes")))
        impact.overlaps.append({textOf(overlap[QStringLiteral("date")]), textOf(overlap[QStringLiteral("locale")])});
    // Counts all elements, including those that are not objects: a list of one object and one null
    // gives a count of 2 and a single entry in `overlaps`.
    impact.overlapCount = int(answer[QStringLiteral("overlap_changes")].arrayValue().size());
    impact.historyMissing = answer[QStringLiteral("history_missing")].boolValue() == true;
    const JSONValue definition =
        answer[QStringLiteral("metric_definitions")][QStringLiteral("download_to_page_view_ratio_pct")];
    if (definition.isString())
        impact.ratioDefinition = definition.string();
    const std::optional<JSONValue> change = answer.find(QStringLiteral("change"));
    // True only for an explicit null. A missing "change" leaves this false and changeID none,
    // which is a third state beside "measured by date" and "measured by version".
    impact.changeIsNull = change && change->isNull();
    if (change && change->isObject()) {
        const JSONValue id = (*change)[QStringLiteral("id")];
        // Accepts whole numbers only. An id of 7 equals its integer reading and is kept; 7.5 can
        // equal no integer, so changeID stays none instead of pointing at a rounded id.
        if (id.isNumber() && id.doubleValue() == double(id.intOr(0)))
            impact.changeID = id.intValue();
    }
    return impact;
}

QCoro::Task<Impact> listingImpact(EngineCaller engine, ImpactRequest request, CancellationToken cancellation)
{
    QCoro::Task<JSONValue> asking = EngineAnswer::ask(std::move(engine), ImpactRequest::tool,
                                                      arguments(request), std::move(cancellation));
    const JSONValue answer = co_await std::move(asking);
    co_return decodeImpact(answer);
}

JSONValue::Object arguments(const ImpactRequest &request)
{
    // This local hides the overloaded arguments functions for the rest of the body.
    JSONValue::Object arguments{{EngineKeys::appID, EngineAnswer::idText(request.appID)},
                                {QStringLiteral("period_days"), JSONValue(request.periodDays)},
                                {QStringLiteral("storefront"), JSONValue(request.storefront)}};
    // The version id is added independently of the date pair below; nothing here stops a request
    // from carrying both, so the choice belongs to the caller.
    if (request.versionID)
        arguments.insert_or_assign(QStringLiteral("version_id"), JSONValue(*request.versionID));
    // A date without a locale, or a locale without a date, is dropped silently and the request
    // goes out without either.
    if (request.date && request.locale) {
        arguments.insert_or_assign(QStringLiteral("date"), JSONValue(*request.date));
        arguments.insert_or_assign(QStringLiteral("locale"), JSONValue(*request.locale));
    }
    return arguments;
}

} // namespace Orvane::ListingHistoryAPI
