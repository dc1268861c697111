/*
 * Turns the answer of a listing audit into suggestions a user can accept or reject, and turns the
 * accepted ones into further output. read() builds the cards and notes from loosely checked JSON,
 * skipping what it cannot use. The encode and decode pairs store a draft with its decisions and
 * are strict instead: one bad element refuses the whole draft. accepted() is the common filter in
 * front of the checked draft, the staging and the export.
 */
#include "Optimize/AuditModel.h"

#include "Rules/ListingLint.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace Orvane {

namespace {

// One table serves both directions, encoding through rawValue() and decoding by a search for the
// word. A new decision must be added here, because at() throws for a value that is not in the map.
const std::map<AuditSuggestion::Decision, QString> &decisionWords()
{
    static const std::map<AuditSuggestion::Decision, QString> words{
        {AuditSuggestion::Decision::Pending, QStringLiteral("pending")},
        {AuditSuggestion::Decision::Accepted, QStringLiteral("accepted")},
        {AuditSuggestion::Decision::Rejected, QStringLiteral("rejected")}};
    return words;
}

// Gives no value both for a parent that is not an object and for a field that is not a string, so
// callers need just one check.
std::optional<QString> text(const JSONValue &value, const char *key)
{
    return value.isObject() ? value[key].string() : std::nullopt;
}

// Elements that are not strings are skipped here, unlike in the decode functions, where one such
// element refuses the whole input.
QStringList stringsOf(const JSONValue &value)
{
    QStringList out;
    for (const JSONValue &element : value.arrayValue()) {
        if (element.isString())
            out.append(*element.string());
    }
    return out;
}

// The app name is "name" towards the listing and "title" towards the check.
QString checkKey(const QString &field)
{
    return field == QLatin1String("name") ? QStringLiteral("title") : field;
}

// The reverse of checkKey(). Other field names pass through both unchanged, so "subtitle" is the
// same on either side.
QString listingKey(const QString &field)
{
    return field == QLatin1String("title") ? QStringLiteral("name") : field;
}

} // namespace

QString AuditSuggestion::rawValue(Decision decision) { return decisionWords().at(decision); }

// The keys written here must stay the same as those decode() asks for. Since decode() requires
// each of them, a key renamed on one side alone would make stored suggestions unreadable.
JSONValue AuditSuggestion::encode() const
{
    JSONValue::Array lines;
    for (const QString &line : evidence)
        lines.emplace_back(line);
    return JSONValue(JSONValue::Object{{QStringLiteral("id"), JSONValue(id)},
                                       {QStringLiteral("field"), JSONValue(field)},
                                       {QStringLiteral("before"), JSONValue(before)},
                                       {QStringLiteral("why"), JSONValue(why)},
                                       {QStringLiteral("evidence"), JSONValue(std::move(lines))},
                                       {QStringLiteral("after"), JSONValue(after)},
                                       {QStringLiteral("decision"), JSONValue(rawValue(decision))}});
}

// All seven keys must be present with the right type. An empty string or an empty evidence list is
// accepted, a missing one is not.
std::optional<AuditSuggestion> AuditSuggestion::decode(const JSONValue &json)
{
    const auto id = text(json, "id"), field = text(json, "field"), before = text(json, "before"),
               why = text(json, "why"), after = text(json, "after"), decision = text(json, "decision");
    if (!id || !field || !before || !why || !after || !decision || !json["evidence"].isArray())
        return std::nullopt;
    AuditSuggestion out{*id, *field, *before, *why, {}, *after, Decision::Pending};
    for (const JSONValue &line : json["evidence"].arrayValue()) {
        if (!line.isString())
            return std::nullopt;
        out.evidence.append(*line.string());
    }
    // An unknown decision word refuses the suggestion rather than leaving it at Pending, so a
    // decision that cannot be read is not passed off as one still open.
    bool known = false;
    for (const auto &[value, word] : decisionWords()) {
        if (word == *decision) {
            out.decision = value;
            known = true;
        }
    }
    return known ? std::optional(out) : std::nullopt;
}

JSONValue SavedAuditDraft::encode() const
{
    JSONValue::Array noteList, list;
    for (const QString &note : notes)
        noteList.emplace_back(note);
    for (const AuditSuggestion &suggestion : suggestions)
        list.push_back(suggestion.encode());
    JSONValue::Object object{{QStringLiteral("notes"), JSONValue(std::move(noteList))},
                             {QStringLiteral("suggestions"), JSONValue(std::move(list))}};
    // The key is left out when there is no source. Writing a null instead would make decode()
    // refuse the draft, since a source that is present must be a string.
    if (source)
        object.insert_or_assign(QStringLiteral("source"), JSONValue(*source));
    return JSONValue(std::move(object));
}

// All or nothing: a single bad note or suggestion gives no draft at all, so a caller never gets a
// draft with parts silently dropped.
std::optional<SavedAuditDraft> SavedAuditDraft::decode(const JSONValue &json)
{
    if (!json.isObject() || !json["notes"].isArray() || !json["suggestions"].isArray())
        return std::nullopt;
    SavedAuditDraft out;
    if (json.contains(QStringLiteral("source"))) {
        if (!json["source"].isString())
            return std::nullopt;
        out.source = json["source"].string();
    }
    for (const JSONValue &note : json["notes"].arrayValue()) {
        if (!note.isString())
            return std::nullopt;
        out.notes.append(*note.string());
    }
    for (const JSONValue &element : json["suggestions"].arrayValue()) {
        std::optional<AuditSuggestion> suggestion = AuditSuggestion::decode(element);
        if (!suggestion)
            return std::nullopt;
        out.suggestions.append(std::move(*suggestion));
    }
    return out;
}

namespace AuditModel {

// Gives each combination of app, storefront and locale its own key: app 42 with "us" and "en-US"
// becomes "portfolioAuditDraft.42.us.en-US". The last two are filled in by one arg() call, so a
// percent sign in the first cannot be taken for a placeholder.
QString draftKey(std::int64_t appID, const QString &storefront, const QString &locale)
{
    return QStringLiteral("portfolioAuditDraft.%1.%2.%3").arg(appID).arg(storefront, locale);
}

// Lists competitor texts first and then one line per search term. A term "budget" with band "low"
// and confidence "medium" reads "budget: low search-volume estimate, medium confidence; no monthly
// count".
QStringList evidenceLines(const JSONValue &candidate)
{
    QStringList lines;
    for (const JSONValue &item : candidate["evidence"].arrayValue()) {
        QString line = text(item, "name").value_or(QStringLiteral("Competitor")) +
                       QStringLiteral(" listing text: ") + text(item, "title").value_or(QString());
        if (const std::optional<QString> subtitle = text(item, "subtitle"))
            line += QStringLiteral(" · ") + *subtitle;
        lines.append(line);
    }
    for (const JSONValue &item : candidate["term_volume"].arrayValue()) {
        const std::optional<QString> term = text(item, "term");
        if (!term)
            continue;
        const JSONValue volume = item["volume"];
        // An absent volume and a null one mean the same here: the term still gets a line that says
        // no estimate exists, instead of dropping out of the evidence.
        if (!item.contains(QStringLiteral("volume")) || volume.isNull()) {
            lines.append(*term + QStringLiteral(": no search-volume estimate available"));
            continue;
        }
        QString line = *term + QStringLiteral(": ") + text(volume, "band").value_or(QStringLiteral("estimate")) +
                       QStringLiteral(" search-volume estimate");
        if (const std::optional<QString> confidence = text(volume, "confidence"))
            line += QStringLiteral(", ") + *confidence + QStringLiteral(" confidence");
        if (const std::optional<QString> explanation = text(volume, "explanation"))
            line += QStringLiteral(" — ") + *explanation;
        lines.append(line + QStringLiteral("; no monthly count"));
    }
    return lines;
}

// Makes a card from the first candidate only. Without a finding, a first candidate, or that
// candidate's field and text, there is no suggestion, and read() moves on to the next
// recommendation.
std::optional<AuditSuggestion> suggestion(const JSONValue &recommendation, const JSONValue &context)
{
    if (!recommendation.isObject() || !recommendation.contains(QStringLiteral("finding")))
        return std::nullopt;
    const std::optional<JSONValue> first = recommendation["candidates"].at(0);
    if (!recommendation["candidates"].isArray() || !first)
        return std::nullopt;
    const std::optional<QString> field = text(*first, "field"), proposed = text(*first, "text");
    if (!field || !proposed)
        return std::nullopt;
    // The reason is put together from up to three texts in this order, joined with spaces. Missing
    // ones are skipped, so no gaps appear.
    QStringList why;
    for (const std::optional<QString> &part :
         {text(recommendation["finding"], "message"), text(*first, "purpose"), text(*first, "uncertainty")}) {
        if (part)
            why.append(*part);
    }
    // The id starts out as the field name, and read() makes it unique. The current text comes from
    // the context and is empty when the listing has none for this field.
    return AuditSuggestion{*field,
                           *field,
                           context["fields"][*field].string().value_or(QString()),
                           why.join(QLatin1Char(' ')),
                           evidenceLines(*first),
                           *proposed,
                           AuditSuggestion::Decision::Pending};
}

Reading read(const JSONValue &answer, const QString &storefrontLocale, const QString &healthNote,
             bool noCompetitors)
{
    Reading out;
    const std::optional<JSONValue> context = answer.find(QStringLiteral("targeting_context"));
    // A null value stands in for a missing context, so the lookups below need no case of their own
    // and simply find nothing.
    const JSONValue shown = context ? *context : JSONValue();
    out.source = text(shown, "source");
    if (context && context->isObject())
        out.listingFields = context->find(QStringLiteral("fields"));
    out.listingLocale = text(shown, "locale").value_or(storefrontLocale);
    out.notes = stringsOf(shown["notes"]);
    // An answer without any source also differs from this word, so it gets the note too.
    if (out.source != QLatin1String("app_store_connect"))
        out.notes.append(QString::fromUtf8(privateKeywordNote));
    bool anyVolume = false;
    for (const JSONValue &recommendation : answer["recommendations"].arrayValue()) {
        if (std::optional<AuditSuggestion> made = suggestion(recommendation, shown)) {
            // Two findings can propose the same field; each card keeps an identity of its own.
            int repeat = 1;
            // The suffix is always added to the original id, so numbers do not pile up. Three
            // suggestions for "subtitle" get the ids "subtitle", "subtitle#2" and "subtitle#3".
            const QString base = made->id;
            while (std::any_of(out.suggestions.cbegin(), out.suggestions.cend(),
                               [&](const AuditSuggestion &held) { return held.id == made->id; }))
                made->id = base + QStringLiteral("#%1").arg(++repeat);
            out.suggestions.append(std::move(*made));
        }
        // Looks through all candidates, including those that did not become a card, and also when
        // the recommendation gave no suggestion. One volume anywhere is enough to keep the note on
        // missing volumes away.
        for (const JSONValue &candidate : recommendation["candidates"].arrayValue()) {
            for (const JSONValue &volume : candidate["term_volume"].arrayValue()) {
                if (volume.contains(QStringLiteral("volume")) && !volume["volume"].isNull())
                    anyVolume = true;
            }
        }
    }
    out.notes.append(healthNote);
    out.notes.append(QString::fromUtf8(rankingsNote));
    if (!anyVolume)
        out.notes.append(QString::fromUtf8(noVolumeNote));
    if (noCompetitors)
        out.notes.append(QString::fromUtf8(noCompetitorsNote));
    return out;
}

// Keeps the order of the cards, which decides which text wins in checkedDraft() and which field
// staging() sees first.
QList<AuditSuggestion> accepted(const QList<AuditSuggestion> &suggestions)
{
    QList<AuditSuggestion> out;
    for (const AuditSuggestion &suggestion : suggestions) {
        if (suggestion.decision == AuditSuggestion::Decision::Accepted)
            out.append(suggestion);
    }
    return out;
}

// Gives the listing as it would read with the accepted changes, under the names the check uses.
// Listing fields that are not strings are left out rather than set to empty.
std::map<QString, QString> checkedDraft(const std::optional<JSONValue> &listingFields,
                                        const QList<AuditSuggestion> &suggestions)
{
    std::map<QString, QString> draft;
    if (listingFields) {
        for (const char *key : {"title", "subtitle", "keywords", "promotional_text", "description"}) {
            const JSONValue value = (*listingFields)[key];
            if (value.isString())
                draft[QString::fromUtf8(key)] = *value.string();
        }
    }
    // Accepted texts are laid over the listing afterwards, so they replace what was there. If two
    // of them go to the same field, the later one stays; refusing such a pair is left to
    // staging().
    for (const AuditSuggestion &suggestion : accepted(suggestions))
        draft[checkKey(suggestion.field)] = suggestion.after;
    return draft;
}

Staging staging(const QList<AuditSuggestion> &suggestions)
{
    Staging out;
    // Remembers under which name each listing field was first changed. "title" and "name" both map
    // to "name", so accepting one of each is a clash even though the suggestions name different
    // fields.
    std::map<QString, QString> firstField;
    for (const AuditSuggestion &suggestion : accepted(suggestions)) {
        const QString key = listingKey(suggestion.field);
        if (const auto seen = firstField.find(key); seen != firstField.end()) {
            const QString label = ListingLint::fieldLabel(checkKey(key)).toLower();
            // The two field names are quoted only when they differ, since naming the same one
            // twice would not help the user tell the cards apart.
            out.clash = seen->second == suggestion.field
                            ? QStringLiteral("Two accepted suggestions change the %1. Accept only one of them, then stage again.").arg(label)
                            : QStringLiteral("Two accepted suggestions change the %1 (“%2” and “%3”). Accept only one of them, then stage again.")
                                  .arg(label, seen->second, suggestion.field);
            // Fields gathered before the clash are dropped, so the result holds either a complete
            // set of changes or only the message.
            out.fields.clear();
            return out;
        }
        firstField[key] = suggestion.field;
        out.fields[key] = suggestion.after;
    }
    return out;
}

QString stageTitle(int count, bool toDraft)
{
    if (toDraft)
        return QStringLiteral("Add accepted suggestions to draft");
    // Only a count of 1 takes the singular: 1 gives "Stage 1 accepted change", while 3 gives
    // "Stage 3 accepted changes" and 0 also takes the plural.
    return QStringLiteral("Stage %1 accepted change%2").arg(count).arg(count == 1 ? QString() : QStringLiteral("s"));
}

// Pending and rejected suggestions are left out, so with nothing accepted the export is an empty
// JSON array.
QByteArray copyExport(const QList<AuditSuggestion> &suggestions)
{
    QJsonArray list;
    for (const AuditSuggestion &suggestion : accepted(suggestions)) {
        list.append(QJsonObject{{"field", suggestion.field},
                                {"current", suggestion.before},
                                {"proposed", suggestion.after},
                                {"why", suggestion.why},
                                {"evidence", QJsonArray::fromStringList(suggestion.evidence)}});
    }
    // QJsonObject keeps its keys sorted, so each object reads current, evidence, field, ...
    return QJsonDocument(list).toJson(QJsonDocument::Indented);
}

} // namespace AuditModel

} // namespace Orvane
