/*
 * Sends the localisation workspace's requests to the engine as tool calls and reads the JSON
 * answers into typed records. Each call takes one path: an arguments() overload builds the JSON,
 * EngineAnswer::ask sends it, and a decoder reads the awaited answer, except after the glossary
 * write, whose answer is ignored. Draft rows, keywords, locales and glossary terms without their
 * identifying text are dropped, while other missing values become defaults or stay unset. A
 * decoded draft row also judges itself: canCopy() relies on issues(), which joins fresh local
 * checks with engine messages stored at decoding.
 */
#include "EngineAPI/LocalizationAPI.h"

#include "EngineAPI/EngineKeys.h"
#include "EngineAPI/EngineAnswer.h"
#include "EngineAPI/TrackedKeyword.h"

namespace Orvane::LocalizationAPI {

namespace {


// No readable volume gives none, an "unknown" band gives a dash, and other bands become words:
// "very_high" turns into "very high" and then "Very high".
std::optional<QString> volumeText(const std::optional<JSONValue> &json)
{
    const std::optional<KeywordVolume> volume = KeywordVolume::fromJSON(json);
    if (!volume)
        return std::nullopt;
    if (volume->band == QLatin1String("unknown"))
        return QStringLiteral("—");
    QString band = volume->band;
    band.replace(QLatin1Char('_'), QLatin1Char(' '));
    // Position 0 does not exist in an empty text, so an empty band skips the capital and is
    // returned as it is.
    if (!band.isEmpty())
        band[0] = band[0].toUpper();
    return band;
}

// Only the text elements: numbers are not names or notes.
QStringList stringsOnly(const JSONValue &list)
{
    QStringList out;
    // Anything but an array gives an empty list. Order and duplicates are kept, so ["a", 3, "b",
    // "a"] reads as "a", "b", "a".
    if (list.isArray())
        for (const JSONValue &element : list.arrayValue())
            if (element.isString())
                out.append(element.stringOr(QString()));
    return out;
}

// Treats a JSON null like a missing key. Callers need this because fieldsOf() turns null into a
// full set of empty texts, which would look like a listing that exists but is blank.
std::optional<JSONValue> present(const std::optional<JSONValue> &json)
{
    if (!json || json->isNull())
        return std::nullopt;
    return json;
}

} // namespace

// Walks the rule set's own field list instead of the object's members, so unknown keys in the
// object are ignored and no known field is left without an entry.
Fields fieldsOf(const std::optional<JSONValue> &json)
{
    Fields out;
    for (Field field : LocalizationRules::allFields()) {
        std::optional<QString> text;
        if (json && json->isObject())
            text = EngineAnswer::text(*json, LocalizationRules::rawValue(field));
        out[field] = text.value_or(QString());
    }
    return out;
}

// Writes just the entries the map holds, empty texts included. The keys come from the same
// rawValue() that fieldsOf() reads with, so what is written here can be read back there.
JSONValue::Object fieldsJSON(const Fields &fields)
{
    JSONValue::Object out;
    for (const auto &[field, text] : fields)
        out[LocalizationRules::rawValue(field)] = JSONValue(text);
    return out;
}

// The locale is the one value a row cannot do without, as it is the row's identity. Everything
// else falls back to a default, an empty list or none.
std::optional<LocDraftRow> LocDraftRow::decode(const JSONValue &json)
{
    const std::optional<QString> locale = EngineAnswer::text(json, QStringLiteral("locale"));
    if (!locale)
        return std::nullopt;
    LocDraftRow row;
    row.locale = *locale;
    // A row without a status counts as "draft", which canCopy() accepts, so such a row can be
    // copied if its fields have no issues.
    row.status = EngineAnswer::text(json, QStringLiteral("status")).value_or(QStringLiteral("draft"));
    row.fields = fieldsOf(json.find(QStringLiteral("fields")));
    // Stays unset for a missing or null "live", which keeps an unknown listing apart from one
    // whose texts are empty.
    if (const std::optional<JSONValue> live = present(json.find(QStringLiteral("live"))))
        row.live = fieldsOf(live);
    row.sourceLocale = EngineAnswer::text(json, QStringLiteral("source_locale"));
    // The messages lie several levels down: check, fields, the field's raw name, issues, and then
    // the message of each issue. Issues without a message text are passed over.
    const JSONValue checked = json[QStringLiteral("check")][QStringLiteral("fields")];
    for (Field field : LocalizationRules::allFields()) {
        QStringList messages;
        for (const JSONValue &issue :
             EngineAnswer::objects(checked[LocalizationRules::rawValue(field)], QStringLiteral("issues")))
            if (const std::optional<QString> message = EngineAnswer::text(issue, QStringLiteral("message")))
                messages.append(*message);
        // Stored for a field without messages too, as an empty list, so a decoded row has an entry
        // for each field.
        row.engineIssues[field] = messages;
    }
    row.notes = stringsOnly(json[QStringLiteral("notes")]);
    row.error = EngineAnswer::text(json, QStringLiteral("error"));
    row.changeID = EngineAnswer::text(json, QStringLiteral("change_id"));
    for (const JSONValue &keyword :
         EngineAnswer::objects(json[QStringLiteral("research")], QStringLiteral("keywords"))) {
        const std::optional<QString> text = EngineAnswer::text(keyword, QStringLiteral("keyword"));
        if (!text)
            continue;
        // The difficulty starts as none and is filled in below only if it reads as an integer, so
        // a keyword with an unusable difficulty or volume is still listed.
        DraftKeyword entry{*text, std::nullopt, volumeText(keyword.find(QStringLiteral("volume")))};
        if (const std::optional<JSONValue> difficulty = keyword.find(QStringLiteral("difficulty")))
            if (const std::optional<std::int64_t> number = difficulty->intValue())
                entry.difficulty = int(*number);
        row.keywords.push_back(entry);
    }
    return row;
}

// Looks the field up with find() because the map's operator[] would insert a missing entry and
// cannot be used in a const method. An absent field reads as an empty text.
QString LocDraftRow::value(Field field) const
{
    const auto found = fields.find(field);
    return found == fields.end() ? QString() : found->second;
}

// The local rules run on the current texts at each call, whereas engineIssues keeps what was
// decoded. After an edit to fields, the local part is therefore up to date and the engine part is
// as old as the row. The name and subtitle are passed along whatever field is asked about.
QStringList LocDraftRow::issues(Field field) const
{
    QStringList out = LocalizationRules::issues(field, value(field), value(Field::Name), value(Field::Subtitle));
    const auto found = engineIssues.find(field);
    if (found == engineIssues.end())
        return out;
    // Engine messages are chosen by their wording, with case respected: "translate" anywhere, or
    // "Glossary" at the start. Other messages are left out here, so a change in the engine's
    // wording changes what this list shows and what canCopy() allows.
    for (const QString &message : found->second)
        if (message.contains(QLatin1String("translate")) || message.startsWith(QLatin1String("Glossary")))
            out.append(message);
    // The engine's complaint about an empty text is taken over for this one field, and only while
    // the text is blank after trimming. Once it holds "Bug fixes", the stored message no longer
    // appears, even before the engine has checked again.
    if (field == Field::WhatsNew && value(field).trimmed().isEmpty())
        for (const QString &message : found->second)
            if (message.contains(QLatin1String("can't be empty")))
                out.append(message);
    return out;
}

bool LocDraftRow::canCopy() const
{
    // Other statuses are refused before any field is checked, however good the texts are.
    if (status != QLatin1String("draft") && status != QLatin1String("staged"))
        return false;
    for (Field field : LocalizationRules::allFields())
        if (!issues(field).isEmpty())
            return false;
    return true;
}

// Keeps the order of allFields() and prints the label of an empty field as well. It does not ask
// canCopy(), so a caller that wants only rows without issues must ask first.
QString LocDraftRow::copyText() const
{
    QStringList blocks;
    for (Field field : LocalizationRules::allFields())
        blocks.append(LocalizationRules::label(field) + QLatin1Char('\n') + value(field));
    return blocks.join(QStringLiteral("\n\n"));
}

// Only the code is required. The name falls back to it, so "de-DE" without a name is shown as
// "de-DE".
std::optional<LocaleInfo> LocaleInfo::decode(const JSONValue &json)
{
    const std::optional<QString> code = EngineAnswer::text(json, QStringLiteral("locale"));
    if (!code)
        return std::nullopt;
    LocaleInfo info;
    info.code = *code;
    info.name = EngineAnswer::text(json, QStringLiteral("name")).value_or(*code);
    info.storefront = EngineAnswer::text(json, QStringLiteral("storefront")).value_or(QString());
    info.status = EngineAnswer::text(json, QStringLiteral("status")).value_or(QStringLiteral("missing"));
    const JSONValue reach = json[QStringLiteral("reach")];
    // The count is the engine's own number, not the length of the country list, so the two can
    // differ. Countries and flags are filtered separately, so equal positions in the two lists
    // need not belong together.
    info.reachCount = int(reach[QStringLiteral("count")].intOr(0));
    info.reach = stringsOnly(reach[QStringLiteral("countries")]);
    info.flags = stringsOnly(reach[QStringLiteral("flags")]);
    return info;
}

Glossary Glossary::decode(const JSONValue &json)
{
    Glossary out;
    out.doNotTranslate = stringsOnly(json[QStringLiteral("do_not_translate")]);
    for (const JSONValue &term : EngineAnswer::objects(json, QStringLiteral("terms"))) {
        const std::optional<QString> source = EngineAnswer::text(term, QStringLiteral("source"));
        if (!source)
            continue;
        // A term begins without translations and is kept even if none follow. A translation that
        // is not text is skipped without losing the term's others.
        GlossaryTerm entry{*source, {}};
        const JSONValue translations = term[QStringLiteral("translations")];
        if (translations.isObject())
            for (const auto &[locale, text] : translations.objectValue())
                if (text.isString())
                    entry.translations[locale] = text.stringOr(QString());
        out.terms.push_back(entry);
    }
    return out;
}

JSONValue Glossary::toJSON() const
{
    JSONValue::Array terms;
    // The local array has the same name as the member, so this-> is needed to loop over the stored
    // terms rather than the array being filled.
    for (const GlossaryTerm &term : this->terms) {
        if (term.source.isEmpty())
            continue;
        JSONValue::Object translations;
        for (const auto &[locale, text] : term.translations)
            translations[locale] = JSONValue(text);
        terms.push_back(JSONValue::Object{{QStringLiteral("source"), JSONValue(term.source)},
                                          {QStringLiteral("translations"), JSONValue(translations)}});
    }
    // Both keys are written even when their lists are empty, so an emptied glossary is sent as
    // empty lists rather than as missing keys.
    return JSONValue::Object{{QStringLiteral("do_not_translate"), EngineAnswer::array(doNotTranslate)},
                             {QStringLiteral("terms"), JSONValue(terms)}};
}

// MARK: list_localizations

QCoro::Task<Matrix> listMatrix(EngineCaller engine, MatrixRequest request, CancellationToken cancellation)
{
    // Engine, request and token are taken by value, so they live in the coroutine's frame and do
    // not depend on the caller's objects while the call is suspended. The other calls below follow
    // the same pattern.
    QCoro::Task<JSONValue> asking = EngineAnswer::ask(std::move(engine), MatrixRequest::tool,
                                                      arguments(request), std::move(cancellation));
    const JSONValue answer = co_await asking;
    co_return decodeMatrix(answer);
}

JSONValue::Object arguments(const MatrixRequest &request)
{
    return {{EngineKeys::appID, EngineAnswer::idText(request.appID)}, {QStringLiteral("country"), JSONValue(request.country)}};
}

// Builds two views of the same locale list: listingFields holds the texts by locale code, and
// locales holds the matrix rows in the engine's order.
Matrix decodeMatrix(const JSONValue &answer)
{
    Matrix out;
    out.source = EngineAnswer::text(answer, QStringLiteral("source")).value_or(QString());
    const std::vector<JSONValue> locales = EngineAnswer::objects(answer, QStringLiteral("locales"));
    // The source sets the first value and the loop can only turn it to true. One "live" locale is
    // enough under any source, and "app_store_connect" is enough with no locales at all.
    out.accountListingAvailable = out.source == QLatin1String("app_store_connect");
    for (const JSONValue &element : locales) {
        const QString status = EngineAnswer::text(element, QStringLiteral("status")).value_or(QString());
        if (status == QLatin1String("live") || status == QLatin1String("in_next_version"))
            out.accountListingAvailable = true;
        const std::optional<QString> code = EngineAnswer::text(element, QStringLiteral("locale"));
        // A null "fields" leaves no entry in listingFields, so a missing entry means that no texts
        // were given, not that they are blank.
        const std::optional<JSONValue> fields = present(element.find(QStringLiteral("fields")));
        // The engine lists each locale once; should it repeat one, the first wins.
        if (code && fields && !out.listingFields.count(*code))
            out.listingFields[*code] = fieldsOf(fields);
        // Done whether or not the element had fields, so a locale without listing texts still gets
        // its row.
        if (std::optional<LocaleInfo> info = LocaleInfo::decode(element))
            out.locales.push_back(*info);
    }
    out.primaryLocale = EngineAnswer::text(answer, QStringLiteral("primary_locale")).value_or(QStringLiteral("en-US"));
    return out;
}

// MARK: get_localization_drafts

JSONValue::Object arguments(const DraftsRequest &request)
{
    return {{EngineKeys::appID, EngineAnswer::idText(request.appID)}};
}

QCoro::Task<Drafts> getDrafts(EngineCaller engine, std::int64_t appID, CancellationToken cancellation)
{
    const DraftsRequest request{appID};
    QCoro::Task<JSONValue> asking = EngineAnswer::ask(std::move(engine), DraftsRequest::tool,
                                                      arguments(request), std::move(cancellation));
    const JSONValue answer = co_await asking;
    co_return decodeDrafts(answer);
}

// A draft that cannot be decoded is left out and the others are kept. The glossary is always
// filled in, if need be with empty lists, while aiProvider stays none without a label.
Drafts decodeDrafts(const JSONValue &answer)
{
    Drafts out;
    for (const JSONValue &element : EngineAnswer::objects(answer, QStringLiteral("drafts")))
        if (std::optional<LocDraftRow> row = LocDraftRow::decode(element))
            out.rows.push_back(*row);
    out.aiProvider = EngineAnswer::text(answer[QStringLiteral("ai_provider")], QStringLiteral("label"));
    out.glossary = Glossary::decode(answer[QStringLiteral("glossary")]);
    return out;
}

// MARK: localize_metadata

QCoro::Task<Outcome> localize(EngineCaller engine, LocalizeRequest request, CancellationToken cancellation)
{
    // Passes its own time-out, unlike the other calls in this namespace, because drafting outlasts
    // the usual one.
    QCoro::Task<JSONValue> asking = EngineAnswer::ask(std::move(engine), LocalizeRequest::tool,
                                                      arguments(request), std::move(cancellation),
                                                      localizeTimeout);
    const JSONValue answer = co_await asking;
    co_return decodeOutcome(answer);
}

JSONValue::Object arguments(const LocalizeRequest &request)
{
    // The single locale travels as a list of one, which is why decodeOutcome() looks only at the
    // first outcome.
    JSONValue::Object out{{EngineKeys::appID, EngineAnswer::idText(request.appID)},
                          {QStringLiteral("locales"), EngineAnswer::array({request.locale})},
                          {QStringLiteral("country"), JSONValue(request.country)}};
    if (!request.storefronts.empty()) {
        JSONValue::Object storefronts;
        for (const auto &[locale, storefront] : request.storefronts)
            storefronts[locale] = JSONValue(storefront);
        out[QStringLiteral("storefronts")] = JSONValue(storefronts);
    }
    return out;
}

// The checks run from the most to the least specific: known statuses first, then the outcome's own
// error, then the error inside its draft, and last the general request to try again. A failure
// thus always carries a text to show.
Outcome decodeOutcome(const JSONValue &answer)
{
    const QString tryAgain = QStringLiteral("Couldn't create this translation. Try again.");
    const std::vector<JSONValue> outcomes = EngineAnswer::objects(answer, QStringLiteral("outcomes"));
    if (outcomes.empty())
        return {Outcome::Kind::Failed, tryAgain};
    const JSONValue &first = outcomes.front();
    const QString status = EngineAnswer::text(first, QStringLiteral("status")).value_or(QString());
    // Success is told by the status alone. The drafted texts are not read here.
    if (status == QLatin1String("draft"))
        return {Outcome::Kind::Done, {}};
    if (status == QLatin1String("cancelled"))
        return {Outcome::Kind::Cancelled, {}};
    // Tested before the error texts, so this status gives the same advice on the settings even
    // when the engine sends an error with it.
    if (status == QLatin1String("brief"))
        return {Outcome::Kind::Failed,
                QStringLiteral("Selected AI connection unavailable. Open Settings → AI to fix it.")};
    if (const std::optional<QString> error = EngineAnswer::text(first, QStringLiteral("error")))
        return {Outcome::Kind::Failed, *error};
    if (const std::optional<QString> error = EngineAnswer::text(first[QStringLiteral("draft")], QStringLiteral("error")))
        return {Outcome::Kind::Failed, *error};
    return {Outcome::Kind::Failed, tryAgain};
}

// MARK: update_localization_draft

QCoro::Task<std::optional<LocDraftRow>> updateDraft(EngineCaller engine, UpdateRequest request,
                                                    CancellationToken cancellation)
{
    QCoro::Task<JSONValue> asking = EngineAnswer::ask(std::move(engine), UpdateRequest::tool,
                                                      arguments(request), std::move(cancellation));
    const JSONValue answer = co_await asking;
    // A missing or non-object draft ends here with none. An object without a text locale also
    // gives none, through decode().
    const std::optional<JSONValue> draft = answer.find(QStringLiteral("draft"));
    if (!draft || !draft->isObject())
        co_return std::nullopt;
    co_return LocDraftRow::decode(*draft);
}

JSONValue::Object arguments(const UpdateRequest &request)
{
    JSONValue::Object out{{EngineKeys::appID, EngineAnswer::idText(request.appID)},
                          {QStringLiteral("locale"), JSONValue(request.locale)}};
    // An unset field leaves the key out, while a field set to an empty text is sent as "".
    // Clearing a text is therefore different from leaving it alone, and a pure status change sends
    // no "fields".
    if (request.field)
        out[QStringLiteral("fields")] = JSONValue::Object{
            {LocalizationRules::rawValue(request.field->first), JSONValue(request.field->second)}};
    if (request.status)
        out[QStringLiteral("status")] = JSONValue(*request.status);
    return out;
}

// MARK: stage_localizations

JSONValue::Object arguments(const StageRequest &request)
{
    return {{EngineKeys::appID, EngineAnswer::idText(request.appID)},
            {QStringLiteral("locales"), EngineAnswer::array(request.locales)}};
}

QCoro::Task<std::vector<StageResult>> stage(EngineCaller engine, std::int64_t appID, QStringList locales,
                                            CancellationToken cancellation)
{
    const StageRequest request{appID, std::move(locales)};
    QCoro::Task<JSONValue> asking = EngineAnswer::ask(std::move(engine), StageRequest::tool,
                                                      arguments(request), std::move(cancellation));
    const JSONValue answer = co_await asking;
    co_return decodeStage(answer);
}

// Keeps one result for each element, even without a locale, change or error, so the caller has to
// look at both change and error to learn how a locale fared.
std::vector<StageResult> decodeStage(const JSONValue &answer)
{
    std::vector<StageResult> out;
    for (const JSONValue &element : EngineAnswer::objects(answer, QStringLiteral("results"))) {
        StageResult result;
        result.locale = EngineAnswer::text(element, QStringLiteral("locale"));
        result.error = EngineAnswer::text(element, QStringLiteral("error"));
        if (const std::optional<JSONValue> change = element.find(QStringLiteral("change")))
            result.change = StagedChange::decode(*change);
        out.push_back(result);
    }
    return out;
}

// MARK: set_localization_glossary

JSONValue::Object arguments(const GlossaryRequest &request)
{
    // Sends the complete glossary, not a difference, after toJSON() has left out terms with an
    // empty source.
    return {{EngineKeys::appID, EngineAnswer::idText(request.appID)},
            {QStringLiteral("glossary"), request.glossary.toJSON()}};
}

QCoro::Task<> setGlossary(EngineCaller engine, std::int64_t appID, Glossary glossary, CancellationToken cancellation)
{
    const GlossaryRequest request{appID, std::move(glossary)};
    QCoro::Task<JSONValue> asking = EngineAnswer::ask(std::move(engine), GlossaryRequest::tool,
                                                      arguments(request), std::move(cancellation));
    // The answer is dropped but the wait is needed: the caller resumes only after the call has
    // ended, and an exception from it passes on to the caller.
    co_await asking;
}

} // namespace Orvane::LocalizationAPI
