/*
 * Sends the competitor tools to the engine and turns the answers into plain structs for display. A
 * call builds its JSON with an arguments overload, awaits the engine and gives the answer to a
 * decode function, which reads it member by member; newCompetitorAction stops after the await.
 * Decoding is lenient for single figures and flags, which become none or a default when they
 * cannot be read. Lists and texts that have a size limit are cut to the tool's own limits before
 * they are sent.
 */
#include "EngineAPI/CompetitorsAPI.h"

#include "KeywordOverlap/KeywordOverlap.h"
#include "EngineAPI/EngineKeys.h"
#include "EngineAPI/EngineAnswer.h"
#include "EngineAPI/TextLimit.h"
#include "EngineAPI/ToolLimits.h"
#include "Rules/CompetitorText.h"
#include "Support/Format.h"

#include <cmath>

namespace Orvane::CompetitorsAPI {

namespace {

// Both keys are used in both directions, so changing one alters what is sent as well as what is
// read back.
const QString countryKey = QStringLiteral("country");
const QString thresholdKey = QStringLiteral("alert_threshold");

// An integral JSON number; a text or a fraction reads as none.
// A whole number, written as a number or as its text ("70"); a fraction is none.
std::optional<std::int64_t> integer(const JSONValue &value)
{
    // Other kinds stop here, whatever doubleValue would make of them.
    if (!value.isNumber() && !value.isString())
        return std::nullopt;
    const std::optional<double> number = value.doubleValue();
    // A fraction differs from its truncated value: 70.5 becomes 70 and is rejected, while 70.0
    // passes. Infinity equals its own truncation, so it needs the separate finite test.
    if (!number || !std::isfinite(*number) || std::trunc(*number) != *number)
        return std::nullopt;
    // The value is read again as an integer instead of casting the double, which would be
    // undefined for a number outside the 64-bit range.
    return value.intValue();
}

// A price side in its currency ("$0.99", "Free"); without a currency named, or when the side is
// no number, the side's own text.
QString priceText(const std::optional<JSONValue> &side, const JSONValue &currency, const QString &plain)
{
    const std::optional<QString> code = currency.isString() ? currency.string() : std::nullopt;
    if (!side || !side->isNumber() || !code)
        return plain;
    return Format::price(side->doubleValue(), code, std::nullopt);
}

// An element that is no text becomes an empty string and is not skipped, so every image keeps its
// index: ["a", 5, "b"] gives "a", "" and "b". An absent side gives an empty list.
QStringList imageList(const std::optional<JSONValue> &side)
{
    QStringList images;
    if (!side)
        return images;
    for (const JSONValue &image : side->arrayValue())
        images.append(image.isString() ? image.stringOr({}) : QString());
    return images;
}

// Any text passes, whether or not it is an address: the old name in a name change comes through
// too. The event's field tells how to use it.
std::optional<QString> url(const std::optional<JSONValue> &side)
{
    return side && side->isString() ? side->string() : std::nullopt;
}

// Unlike imageList, this drops the elements that give no text, so an index in the result may not
// match the one in the answer.
QStringList textElements(const JSONValue &value)
{
    QStringList out;
    for (const JSONValue &element : value.arrayValue()) {
        if (std::optional<QString> text = element.string())
            out.append(*text);
    }
    return out;
}

// Applies two limits in turn: the number of items, then the length of each. With most at 2, a list
// of three sends its first two, each cut to length; the rest is dropped without an error.
JSONValue cutTexts(const QStringList &items, int most, int length)
{
    QStringList kept;
    for (const QString &item : items.mid(0, most))
        kept.append(TextLimit::cut(item, length));
    return EngineAnswer::array(kept);
}

ProductProfile decodeProfile(const JSONValue &profile)
{
    const auto text = [&](const char *key) {
        return profile[QString::fromLatin1(key)].string().value_or(QString());
    };
    const auto list = [&](const char *key) {
        return textElements(profile[QString::fromLatin1(key)]);
    };
    // The braces fill ProductProfile by position, so the order must follow its members. Swapping
    // the two lists, or two of the texts, would compile and mix up their contents. A missing text
    // reads as empty and cannot be told from one that was stored empty.
    return {text("summary"), text("core_mechanic"), list("search_terms"), list("not_competitors"),
            text("owner_notes")};
}

} // namespace

// MARK: watch_signals

QCoro::Task<WatchSignals> watchSignals(EngineCaller engine, WatchSignalsRequest request,
                                       CancellationToken cancellation)
{
    QCoro::Task<JSONValue> asking = EngineAnswer::ask(std::move(engine), WatchSignalsRequest::tool,
                                         arguments(request), std::move(cancellation));
    const JSONValue answer = co_await std::move(asking);
    co_return decodeWatchSignals(answer);
}

JSONValue::Object arguments(const WatchSignalsRequest &request)
{
    // The app id goes as text here and in the keyword overlap call, but as an integer in the
    // change filter, the candidate action and both product profile calls. The helper has to be
    // chosen for each tool.
    return {{EngineKeys::appID, EngineAnswer::idText(request.appID)},
            {countryKey, JSONValue(request.country)}};
}

WatchSignals decodeWatchSignals(const JSONValue &answer)
{
    // The growth figures and their note sit in this nested object, while the name and the chart
    // appearances are read from the top level.
    const JSONValue growth = answer[QStringLiteral("rating_growth")];
    WatchSignals read;
    read.name = EngineAnswer::text(answer, QStringLiteral("name"));
    read.status = EngineAnswer::text(growth, QStringLiteral("status")).value_or(QString());
    read.recent = growth[QStringLiteral("daily_rating_growth_recent")].doubleValue();
    read.prior = growth[QStringLiteral("daily_rating_growth_prior")].doubleValue();
    // A flag that is missing reads as false, so it looks the same as growth that is stated not to
    // be accelerating; status and note may tell more.
    read.accelerating = growth[QStringLiteral("accelerating")].boolValue().value_or(false);
    // Only the number of entries is kept: an array of three appearances gives 3.
    read.chartAppearances =
        std::int64_t(answer[QStringLiteral("chart_appearances_30d")].arrayValue().size());
    read.note = EngineAnswer::text(growth, QStringLiteral("note"));
    return read;
}

// MARK: list_competitor_changes

QString CompetitorChange::identity() const
{
    // The event's own id wins, then the app's: event 12 of app 34 gives "12", and without an event
    // id "34". Events of one app that lack an id therefore share an identity, and those with
    // neither id share "0".
    if (id)
        return QString::number(*id);
    if (appID)
        return QString::number(*appID);
    return QStringLiteral("0");
}

QCoro::Task<CompetitorChanges> listCompetitorChanges(EngineCaller engine,
                                                     CompetitorChangesRequest request,
                                                     CancellationToken cancellation)
{
    QCoro::Task<JSONValue> asking =
        EngineAnswer::ask(std::move(engine), CompetitorChangesRequest::tool, arguments(request),
             std::move(cancellation));
    const JSONValue answer = co_await std::move(asking);
    co_return decodeCompetitorChanges(answer);
}

JSONValue::Object arguments(const CompetitorChangesRequest &request)
{
    JSONValue::Object arguments{{countryKey, JSONValue(request.country)},
                                {QStringLiteral("limit"), JSONValue(request.limit)}};
    // App 0 stands for no filter by app, so the key is left out.
    if (request.app != 0)
        arguments.insert_or_assign(EngineKeys::app, EngineAnswer::idInteger(request.app));
    // The tool takes a list although the request holds a single field: "price" is sent as
    // ["price"], and an empty field leaves the key out.
    if (!request.field.isEmpty())
        arguments.insert_or_assign(QStringLiteral("fields"),
                                   JSONValue::array({JSONValue(request.field)}));
    // The time is converted to UTC first, so the text ends in "Z": 12:00 at two hours ahead of UTC
    // is sent as 10:00:00Z. Milliseconds are dropped by this format.
    if (request.since)
        arguments.insert_or_assign(QStringLiteral("since"),
                                   JSONValue(request.since->toUTC().toString(Qt::ISODate)));
    return arguments;
}

CompetitorChanges decodeCompetitorChanges(const JSONValue &answer)
{
    CompetitorChanges changes;
    const std::vector<JSONValue> events = EngineAnswer::objects(answer, QStringLiteral("events"));
    changes.events.reserve(qsizetype(events.size()));
    for (const JSONValue &event : events)
        changes.events.append(decodeCompetitorChange(event));
    return changes;
}

CompetitorChange decodeCompetitorChange(const JSONValue &event)
{
    CompetitorChange change;
    change.id = event[QStringLiteral("id")].intValue();
    change.appID = event[EngineKeys::appID].intValue();
    change.name = EngineAnswer::text(event, QStringLiteral("name"));
    change.icon = EngineAnswer::text(event, QStringLiteral("icon"));
    change.field = EngineAnswer::text(event, QStringLiteral("field"));
    change.ts = EngineAnswer::text(event, QStringLiteral("ts"));
    change.country = EngineAnswer::text(event, countryKey);
    // find keeps an absent side as none, apart from a side that is present with a null value. The
    // helpers below take the optional and deal with none themselves.
    const std::optional<JSONValue> before = event.find(QStringLiteral("before"));
    const std::optional<JSONValue> after = event.find(QStringLiteral("after"));
    change.beforeText = CompetitorText::displayValue(before);
    change.afterText = CompetitorText::displayValue(after);
    // This has to follow the displayValue calls, since priceText returns the plain text it is
    // given when it cannot format the amount. Each side has its own currency, so a move from one
    // currency to another shows correctly on both. An event without a field does not match and
    // keeps the plain texts.
    if (change.field == QLatin1String("price")) {
        change.beforeText = priceText(before, event[QStringLiteral("before_currency")], change.beforeText);
        change.afterText = priceText(after, event[QStringLiteral("after_currency")], change.afterText);
    }
    // Images and addresses are read for every event, whatever its field, so the field has to be
    // checked before one of them is shown.
    change.beforeImages = imageList(before);
    change.afterImages = imageList(after);
    change.beforeURL = url(before);
    change.afterURL = url(after);
    change.screenshotSummary = CompetitorText::screenshotSummary(event[QStringLiteral("diff")]);
    change.contextLines = CompetitorText::contextLines(event[QStringLiteral("context")]);
    return change;
}

// MARK: list_new_competitors

QCoro::Task<NewCompetitors> listNewCompetitors(EngineCaller engine, NewCompetitorsRequest request,
                                               CancellationToken cancellation)
{
    QCoro::Task<JSONValue> asking = EngineAnswer::ask(std::move(engine), NewCompetitorsRequest::tool,
                                         arguments(request), std::move(cancellation));
    const JSONValue answer = co_await std::move(asking);
    co_return decodeNewCompetitors(answer);
}

JSONValue::Object arguments(const NewCompetitorsRequest &request)
{
    return {{countryKey, JSONValue(request.country)},
            {QStringLiteral("limit"), JSONValue(request.limit)}};
}

NewCompetitors decodeNewCompetitors(const JSONValue &answer)
{
    NewCompetitors found;
    // Read strictly: a threshold of 70.5 gives none and is not rounded to 70.
    found.alertThreshold = integer(answer[thresholdKey]);
    for (const JSONValue &candidate : EngineAnswer::objects(answer, QStringLiteral("candidates")))
        found.candidates.append(decodeNewCompetitorCandidate(candidate));
    return found;
}

NewCompetitorCandidate decodeNewCompetitorCandidate(const JSONValue &candidate)
{
    NewCompetitorCandidate out;
    out.appID = candidate[EngineKeys::appID].intValue();
    // An unreadable score counts as 0, while an unreadable app id above stays none, so a candidate
    // can arrive without an id.
    out.score = candidate[QStringLiteral("score")].intOr(0);
    out.name = candidate[QStringLiteral("name")].string();
    out.icon = candidate[QStringLiteral("icon")].string();
    out.summaryLine = CompetitorText::summaryLine(candidate[QStringLiteral("summary")]);
    out.signalKeys = textElements(candidate[QStringLiteral("signals")]);
    // Comparing with true makes a missing or unreadable flag false.
    out.generic = candidate[QStringLiteral("generic")].boolValue() == true;
    out.genericReason = candidate[QStringLiteral("generic_reason")].string().value_or(QString());
    out.firstSeen = candidate[QStringLiteral("first_seen")].string();
    out.country = candidate[countryKey].string();
    // The whole candidate is part of its identity, so two entries for one app stay apart when they
    // differ in any member. It also means that a new score alone gives the same app a new
    // identity; the identity must not be kept as a lasting key for the app.
    out.identity =
        CompetitorText::selfID(candidate) + u'|' + QString::fromUtf8(candidate.serialize());
    return out;
}

// MARK: new_competitor_action

QCoro::Task<> newCompetitorAction(EngineCaller engine, NewCompetitorActionRequest request,
                                  CancellationToken cancellation)
{
    const QString tool = NewCompetitorActionRequest::tool;
    // The engine is called directly, not through EngineAnswer::ask, and nothing is decoded. The
    // await is still needed: it makes the caller wait for the engine and passes on a failure.
    QCoro::Task<JSONValue> asking =
        engine(EngineCall{tool, arguments(request), std::move(cancellation), std::nullopt});
    co_await std::move(asking);
}

JSONValue::Object arguments(const NewCompetitorActionRequest &request)
{
    return {{EngineKeys::appID, EngineAnswer::idInteger(request.appID)},
            {countryKey, JSONValue(request.country)},
            {QStringLiteral("action"),
             JSONValue(request.action == NewCompetitorAction::Watch ? QStringLiteral("watch")
                                                                    : QStringLiteral("dismiss"))}};
}

// MARK: new_competitor_settings

QCoro::Task<NewCompetitorSettings> newCompetitorSettings(EngineCaller engine,
                                                         NewCompetitorSettingsRequest request,
                                                         CancellationToken cancellation)
{
    QCoro::Task<JSONValue> asking =
        EngineAnswer::ask(std::move(engine), NewCompetitorSettingsRequest::tool, arguments(request),
             std::move(cancellation));
    const JSONValue answer = co_await std::move(asking);
    co_return decodeNewCompetitorSettings(answer);
}

JSONValue::Object arguments(const NewCompetitorSettingsRequest &request)
{
    // Each member is tested for presence, not for its value, so a threshold of 0 is sent. A
    // request with nothing set sends an empty object.
    JSONValue::Object arguments;
    if (request.alertThreshold)
        arguments.insert_or_assign(thresholdKey, JSONValue(*request.alertThreshold));
    if (request.chosenAt)
        arguments.insert_or_assign(QStringLiteral("chosen_at"), JSONValue(*request.chosenAt));
    if (request.seq)
        arguments.insert_or_assign(QStringLiteral("seq"), JSONValue(*request.seq));
    return arguments;
}

NewCompetitorSettings decodeNewCompetitorSettings(const JSONValue &answer)
{
    const JSONValue applied = answer[QStringLiteral("applied")];
    // Only a JSON boolean counts as "applied"; anything else is none, which keeps "not stated"
    // apart from a stated false.
    return {integer(answer[thresholdKey]), applied.isBool() ? applied.boolValue() : std::nullopt};
}

// MARK: compare_keyword_overlap

QCoro::Task<KeywordOverlapResult> compareKeywordOverlap(EngineCaller engine,
                                                        KeywordOverlapRequest request,
                                                        CancellationToken cancellation)
{
    QCoro::Task<JSONValue> asking =
        EngineAnswer::ask(std::move(engine), KeywordOverlapRequest::tool, arguments(request),
             std::move(cancellation));
    const JSONValue answer = co_await std::move(asking);
    co_return decodeKeywordOverlap(answer);
}

JSONValue::Object arguments(const KeywordOverlapRequest &request)
{
    // Ids beyond the tool's limit are dropped from the end without an error: with a limit of 3,
    // five ids send the first three. The order of appIDs therefore decides which apps are
    // compared. The target app is sent on its own and is not checked against the ids that were
    // kept.
    const int most =
        ToolLimits::required(KeywordOverlapRequest::tool, QStringLiteral("app_ids"));
    JSONValue::Object arguments{{EngineKeys::appIDs, EngineAnswer::idTexts(request.appIDs.mid(0, most))},
                                {countryKey, JSONValue(request.country)}};
    if (request.targetAppID)
        arguments.insert_or_assign(EngineKeys::targetAppID,
                                   EngineAnswer::idText(*request.targetAppID));
    return arguments;
}

KeywordOverlapResult decodeKeywordOverlap(const JSONValue &answer)
{
    // Both parts come from the same answer and are filled by position, the apps first and then the
    // candidates.
    return {KeywordOverlap::apps(answer), KeywordOverlap::candidates(answer)};
}

// MARK: get_product_profile / update_product_profile

QCoro::Task<ProductProfileAnswer> getProductProfile(EngineCaller engine,
                                                    ProductProfileRequest request,
                                                    CancellationToken cancellation)
{
    QCoro::Task<JSONValue> asking = EngineAnswer::ask(std::move(engine), ProductProfileRequest::tool,
                                         arguments(request), std::move(cancellation));
    const JSONValue answer = co_await std::move(asking);
    co_return decodeProductProfile(answer);
}

JSONValue::Object arguments(const ProductProfileRequest &request)
{
    // "refresh" is sent in every case, also when it is false.
    return {{EngineKeys::appID, EngineAnswer::idInteger(request.appID)},
            {countryKey, JSONValue(request.country)},
            {QStringLiteral("refresh"), JSONValue(request.refresh)}};
}

ProductProfileAnswer decodeProductProfile(const JSONValue &answer)
{
    ProductProfileAnswer out;
    // Only an object is decoded as a profile. With anything else out.profile keeps its initial
    // value, so an answer without a profile is not turned into one made of empty texts.
    if (const JSONValue profile = answer[QStringLiteral("profile")]; profile.isObject())
        out.profile = decodeProfile(profile);
    // Confirmation has to be stated: a missing or unreadable flag counts as not confirmed.
    out.confirmedByOwner = answer[QStringLiteral("confirmed_by_owner")].boolValue().value_or(false);
    out.note = EngineAnswer::text(answer, QStringLiteral("note"));
    return out;
}

QCoro::Task<ProductProfileAnswer> updateProductProfile(EngineCaller engine,
                                                       UpdateProductProfileRequest request,
                                                       CancellationToken cancellation)
{
    QCoro::Task<JSONValue> asking =
        EngineAnswer::ask(std::move(engine), UpdateProductProfileRequest::tool, arguments(request),
             std::move(cancellation));
    const JSONValue answer = co_await std::move(asking);
    // The update's answer goes through the same decoder as get_product_profile, so a change to
    // decodeProductProfile affects both calls.
    co_return decodeProductProfile(answer);
}

JSONValue::Object arguments(const UpdateProductProfileRequest &request)
{
    const QString tool = UpdateProductProfileRequest::tool;
    // Limits are looked up by argument name. For a list the plain name gives the number of items
    // and the name with "[]" the length of each one, so "search_terms" and "search_terms[]" are
    // two separate limits.
    const auto most = [&](const char *argument) {
        return ToolLimits::required(tool, QString::fromLatin1(argument));
    };
    const ProductProfile &profile = request.profile;
    // An update carries all five parts of the profile, empty ones included, so the caller has to
    // pass a complete profile and not just the parts that changed. Texts that are too long are
    // cut, not refused, so what is sent can be shorter than what the user typed.
    return {
        {EngineKeys::appID, EngineAnswer::idInteger(request.appID)},
        {countryKey, JSONValue(request.country)},
        {QStringLiteral("summary"), JSONValue(TextLimit::cut(profile.summary, most("summary")))},
        {QStringLiteral("core_mechanic"),
         JSONValue(TextLimit::cut(profile.coreMechanic, most("core_mechanic")))},
        {QStringLiteral("search_terms"),
         cutTexts(profile.searchTerms, most("search_terms"), most("search_terms[]"))},
        {QStringLiteral("not_competitors"),
         cutTexts(profile.notCompetitors, most("not_competitors"), most("not_competitors[]"))},
        {QStringLiteral("owner_notes"),
         JSONValue(TextLimit::cut(profile.ownerNotes, most("owner_notes")))}};
}

} // namespace Orvane::CompetitorsAPI
