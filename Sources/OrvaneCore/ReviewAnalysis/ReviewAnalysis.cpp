/*
 * Turns review inputs and finished analyses into JSON and back, and defines when two of them are
 * equal. Writing goes from a record through toJSON(), which uses snake-case keys, to a
 * pretty-printer that fixes the layout of the bytes. Reading runs the other way: bytes are parsed,
 * the keys of an object are converted to camel case when that object is reached, and typed reads
 * throw DecodingError with the path of the member that failed. The two directions meet in
 * fromSnakeCase() and in the enum texts, so a key or value changed on one side has to change on
 * the other.
 */
#include "ReviewAnalysis/ReviewAnalysis.h"

#include "Support/StrictJSON.h"
#include "Support/UnicodeText.h"

#include <QRegularExpression>
#include <QTimeZone>

#include <cmath>
#include <limits>

namespace Orvane {

namespace {

// The plain comparison comes first because it settles identical texts cheaply; only texts that
// differ in code units go on to the canonical comparison, where "é" as one character equals "e"
// followed by a combining accent.
bool same(const QString &a, const QString &b)
{
    return a == b || UnicodeText::same(a, b);
}

// Two absent texts are equal, but an absent one never equals a present empty one. The has_value()
// test has to come first: once it holds, checking a alone is enough before both are dereferenced.
bool same(const std::optional<QString> &a, const std::optional<QString> &b)
{
    return a.has_value() == b.has_value() && (!a || same(*a, *b));
}

// Order counts: the lists ["r1", "r2"] and ["r2", "r1"] are different.
bool same(const QStringList &a, const QStringList &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (!same(a[i], b[i]))
            return false;
    }
    return true;
}

JSONValue texts(const QStringList &list)
{
    JSONValue::Array elements;
    elements.reserve(size_t(list.size()));
    for (const QString &text : list)
        elements.emplace_back(text);
    return JSONValue(std::move(elements));
}

// The object with every key converted from snake case; a key converted onto one already seen
// replaces it, as a later duplicate key does.
JSONValue converted(const JSONValue &value)
{
    // Only the keys of this one object are converted, not those of objects inside it, so nested
    // objects need their own call, which strict() makes. Anything but an object is handed back
    // unchanged, and it is left to the reader to reject it.
    if (!value.isObject())
        return value;
    JSONValue::Object members;
    for (const auto &[key, member] : value.objectValue())
        members[ReviewJSON::fromSnakeCase(key)] = member;
    return JSONValue(std::move(members));
}

// The path is the place of the object in the whole document, such as "findings[2]"; it is empty
// for the root. The readers below put it before the key when they report an error.
StrictObject strict(const JSONValue &value, const QString &path)
{
    return StrictObject(converted(value), path);
}

// Makes the optional read a required one: a score that isn't there is reported under the path
// "sentiment.score" instead of becoming 0.
double number(const StrictObject &object, const QString &key)
{
    const std::optional<double> value = object.optionalNumber(key);
    if (!value)
        throw DecodingError(object.path().isEmpty() ? key : object.path() + u'.' + key,
                            QStringLiteral("is missing"));
    return *value;
}

// Reads 64 bits and checks the range before narrowing, so a count of 3000000000 is an error and
// not a wrapped negative number. The app ID doesn't come through here, as it needs the full 64
// bits.
int integer(const StrictObject &object, const QString &key)
{
    const std::int64_t value = object.integer(key);
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        throw DecodingError(object.path().isEmpty() ? key : object.path() + u'.' + key,
                            QStringLiteral("is out of range"));
    return int(value);
}

template <typename Enum>
Enum enumeration(const StrictObject &object, const QString &key,
                 std::optional<Enum> (*read)(const QString &))
{
    // The text is read as a required string first, then looked up by the function passed in. That
    // lookup is exact, so "Bug" fails where "bug" passes, and the error quotes the text that was
    // found.
    const QString raw = object.string(key);
    const std::optional<Enum> value = read(raw);
    if (!value)
        throw DecodingError(object.path().isEmpty() ? key : object.path() + u'.' + key,
                            QStringLiteral("is not a known value (\"%1\")").arg(raw));
    return *value;
}

// The elements of a required list member, each an object read with converted keys.
template <typename Read>
auto objects(const JSONValue &converted, const QString &path, const QString &key, Read read)
    -> std::vector<decltype(read(std::declval<const StrictObject &>()))>
{
    // The parameter named converted must already have camel-case keys, because the key is looked
    // up as given. The list itself is required: absent and null both count as missing, while an
    // empty list is valid and gives an empty vector.
    const QString memberPath = path.isEmpty() ? key : path + u'.' + key;
    const std::optional<JSONValue> member = converted.find(key);
    if (!member || member->isNull())
        throw DecodingError(memberPath, QStringLiteral("is missing"));
    if (!member->isArray())
        throw DecodingError(memberPath, QStringLiteral("is not a list"));
    std::vector<decltype(read(std::declval<const StrictObject &>()))> values;
    const JSONValue::Array elements = member->arrayValue();
    values.reserve(elements.size());
    // Each element is converted and given its index in the path, so a bad type in the third
    // finding is reported as "findings[2].type". The first element that fails ends the whole read,
    // and no partial list is returned.
    for (size_t i = 0; i < elements.size(); ++i)
        values.push_back(read(strict(elements[i], memberPath + u'[' + QString::number(i) + u']')));
    return values;
}

// Writes the value from the current position: the caller has already indented the line, and the
// value ends without a line break so that the caller can add a comma. The object {"a":[1]} at
// depth 0 becomes five lines: the brace, "a" : [ indented by two, 1 by four, the closing bracket
// by two, and the closing brace.
void writePretty(QByteArray &out, const JSONValue &value, int depth)
{
    const auto indent = [&out](int level) { out.append(QByteArray(level * 2, ' ')); };
    switch (value.kind()) {
    case JSONValue::Kind::Array: {
        const JSONValue::Array items = value.arrayValue();
        // Empty lists and objects stay on one line; without this case they would be split over
        // two.
        if (items.empty()) {
            out += "[]";
            return;
        }
        out += "[\n";
        for (size_t i = 0; i < items.size(); ++i) {
            indent(depth + 1);
            writePretty(out, items[i], depth + 1);
            // JSON allows no comma after the last element, so that one gets the line break alone.
            out += i + 1 < items.size() ? ",\n" : "\n";
        }
        indent(depth);
        out += ']';
        return;
    }
    case JSONValue::Kind::Object: {
        const JSONValue::Object members = value.objectValue();
        if (members.empty()) {
            out += "{}";
            return;
        }
        out += "{\n";
        size_t i = 0;
        for (const auto &[key, member] : members) {
            indent(depth + 1);
            // The key goes through the serializer as a string value, which adds the quotes and
            // escapes characters that JSON doesn't allow bare.
            out += JSONValue(key).serialize();
            out += " : ";
            writePretty(out, member, depth + 1);
            // The counter is raised before the comparison, so it holds the number of members
            // written so far and equals the size at the last one.
            out += ++i < members.size() ? ",\n" : "\n";
        }
        indent(depth);
        out += '}';
        return;
    }
    // Everything that is neither list nor object has no inner layout and is written in its compact
    // form.
    default:
        out += value.serialize();
    }
}

} // namespace

// --- Enumerations ------------------------------------------------------------------------------

namespace ReviewEnums {

// A type added to the enum has to be added here as well: findingType() searches this list, and the
// answer schema of the prompt takes its allowed values from it. The order here is also the order
// of the values in that schema.
const std::vector<FindingType> &findingTypes()
{
    static const std::vector<FindingType> all{FindingType::Complaint, FindingType::Request,
                                              FindingType::Praise, FindingType::Bug};
    return all;
}

// Like findingTypes(), this is the one list behind both the lookup by text and the schema, where
// it serves the overall sentiment and the sentiment of each topic.
const std::vector<SentimentLabel> &sentimentLabels()
{
    static const std::vector<SentimentLabel> all{SentimentLabel::Positive, SentimentLabel::Mixed,
                                                 SentimentLabel::Negative, SentimentLabel::Neutral};
    return all;
}

// These texts are stored in files and offered to the model in the schema. Changing one makes files
// that hold the old text fail to decode.
QString rawValue(FindingType type)
{
    switch (type) {
    case FindingType::Complaint:
        return QStringLiteral("complaint");
    case FindingType::Request:
        return QStringLiteral("request");
    case FindingType::Praise:
        return QStringLiteral("praise");
    case FindingType::Bug:
        return QStringLiteral("bug");
    }
    // Reached only by a number cast to the enum that names none of its values; the null text it
    // gives matches no type when read back.
    return {};
}

QString rawValue(SentimentLabel label)
{
    switch (label) {
    case SentimentLabel::Positive:
        return QStringLiteral("positive");
    case SentimentLabel::Mixed:
        return QStringLiteral("mixed");
    case SentimentLabel::Negative:
        return QStringLiteral("negative");
    case SentimentLabel::Neutral:
        return QStringLiteral("neutral");
    }
    return {};
}

// Searches by comparing with rawValue(), so there is no second table of texts that could drift
// from the first.
std::optional<FindingType> findingType(const QString &raw)
{
    for (FindingType type : findingTypes()) {
        if (rawValue(type) == raw)
            return type;
    }
    return std::nullopt;
}

std::optional<SentimentLabel> sentimentLabel(const QString &raw)
{
    for (SentimentLabel label : sentimentLabels()) {
        if (rawValue(label) == raw)
            return label;
    }
    return std::nullopt;
}

} // namespace ReviewEnums

// --- JSON helpers ------------------------------------------------------------------------------

namespace ReviewJSON {

// Outer underscores are set aside, the part between them is joined, and they are put back. For
// "_app_ID_" first is 1 and last is 7, the inner part "app_ID" becomes "appId", and the result is
// "_appId_".
QString fromSnakeCase(const QString &key)
{
    qsizetype first = 0;
    while (first < key.size() && key[first] == u'_')
        ++first;
    qsizetype last = key.size();
    // The bound last > first stops the walk for a key made only of underscores; its inner part is
    // then empty and the key is returned as it is.
    while (last > first && key[last - 1] == u'_')
        --last;
    const QStringView core = QStringView(key).mid(first, last - first);
    // A key without an inner underscore keeps its case too: "appId" passes through untouched,
    // while "appID" stays "appID" and is not found by a lookup of "appId".
    if (!core.contains(u'_'))
        return key;
    QString result = key.left(first);
    bool firstWord = true;
    // Empty parts are skipped, so a doubled underscore counts as one: "review__ids" also becomes
    // "reviewIds".
    for (QStringView word : core.split(u'_', Qt::SkipEmptyParts)) {
        if (firstWord) {
            result += word.toString().toLower();
            firstWord = false;
        } else {
            // The rest of the word is lowered, not only its first letter raised, which is why
            // "review_IDS" and "review_ids" end as the same key.
            result += word.left(1).toString().toUpper() + word.mid(1).toString().toLower();
        }
    }
    return result + key.mid(last);
}

// Starts at depth 0 and adds no line break after the closing brace or bracket.
QByteArray pretty(const JSONValue &value)
{
    QByteArray out;
    writePretty(out, value, 0);
    return out;
}

QString dateText(const QDateTime &date)
{
    // The Z in the format is a literal, so the time must be in UTC before it is formatted.
    // Milliseconds are cut: 10:00:00.750 is written as 10:00:00. An invalid date gives an empty
    // text, which readDate() refuses, so createdAt has to be set before an analysis is written.
    const QDateTime utc = date.toUTC();
    return utc.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"));
}

std::optional<QDateTime> readDate(const QString &text)
{
    // The shape is checked before Qt sees the text because Qt's ISO parser takes more than is
    // wanted here, such as a time without a zone, which it reads as local time.
    static const QRegularExpression shape(QStringLiteral(
        R"(^(\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2})(?:\.(\d+))?(Z|[+-]\d{2}:\d{2})$)"));
    const QRegularExpressionMatch match = shape.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    // Qt reads milliseconds; longer fractions are cut to them.
    QString normal = match.captured(1);
    // Two zeros are added and three digits kept: ".5" becomes ".500", ".12" becomes ".120" and
    // ".123456" becomes ".123". Digits beyond the third are dropped, not rounded.
    if (match.hasCaptured(2))
        normal += u'.' + (match.captured(2) + QStringLiteral("00")).left(3);
    normal += match.captured(3);
    // The pattern checks digits, not ranges: month 13 matches it and is turned down only here, as
    // an invalid date.
    const QDateTime date = QDateTime::fromString(normal, Qt::ISODateWithMs);
    if (!date.isValid())
        return std::nullopt;
    // The zone is resolved to UTC, so "2025-03-09T12:00:00+02:00" comes back as 10:00 UTC and the
    // offset itself is not kept.
    return date.toUTC();
}

} // namespace ReviewJSON

// --- ReviewInput -------------------------------------------------------------------------------

JSONValue ReviewInput::encode() const
{
    // The keys are single words, so they read the same before and after the key conversion in
    // decode().
    JSONValue::Object members{{QStringLiteral("id"), id},
                              {QStringLiteral("rating"), rating},
                              {QStringLiteral("title"), title},
                              {QStringLiteral("text"), text}};
    if (version)
        members.emplace(QStringLiteral("version"), *version);
    if (date)
        members.emplace(QStringLiteral("date"), *date);
    return JSONValue(std::move(members));
}

ReviewInput ReviewInput::decode(const JSONValue &json)
{
    const StrictObject object = strict(json, {});
    // The values are matched to the fields by position, so they must follow the order of
    // declaration in the struct. Title and text are both strings: swapping them would still
    // compile. They are read in this order, and the first one that fails is the one reported.
    return ReviewInput{object.string(QStringLiteral("id")),
                       integer(object, QStringLiteral("rating")),
                       object.string(QStringLiteral("title")),
                       object.string(QStringLiteral("text")),
                       object.optionalString(QStringLiteral("version")),
                       object.optionalString(QStringLiteral("date"))};
}

bool ReviewInput::operator==(const ReviewInput &other) const
{
    return same(id, other.id) && rating == other.rating && same(title, other.title) &&
           same(text, other.text) && same(version, other.version) && same(date, other.date);
}

// --- Parts -------------------------------------------------------------------------------------

QString ReviewFinding::identity() const
{
    // Count, severity, topic and reviews take no part, so two findings of one type with the same
    // title share an identity, such as "bug|Crash on launch", even when they are not equal.
    return ReviewEnums::rawValue(type) + u'|' + title;
}

// Unlike identity(), this takes in every field, including the order of the review IDs.
bool ReviewFinding::operator==(const ReviewFinding &other) const
{
    return same(title, other.title) && type == other.type && same(topic, other.topic) &&
           count == other.count && severity == other.severity && same(reviewIDs, other.reviewIDs) &&
           same(quote, other.quote);
}

bool ReviewTopic::operator==(const ReviewTopic &other) const
{
    return same(name, other.name) && sentiment == other.sentiment &&
           same(reviewIDs, other.reviewIDs);
}

QString VersionChange::identity() const
{
    // U+2192 is the arrow, written by its code so that the result doesn't depend on the encoding
    // of the source: "1.2" and "1.3" give "1.2→1.3".
    return fromVersion + QChar(0x2192) + toVersion;
}

bool VersionChange::operator==(const VersionChange &other) const
{
    return same(fromVersion, other.fromVersion) && same(toVersion, other.toVersion) &&
           same(summary, other.summary) && same(reviewIDs, other.reviewIDs);
}

// The score is compared exactly, with no tolerance for rounding.
bool OverallSentiment::operator==(const OverallSentiment &other) const
{
    return label == other.label && score == other.score && same(summary, other.summary);
}

bool DroppedItem::operator==(const DroppedItem &other) const
{
    return same(kind, other.kind) && same(title, other.title) && same(reason, other.reason);
}

// --- ReviewAnalysis ----------------------------------------------------------------------------

std::vector<ReviewFinding> ReviewAnalysis::findingsOf(FindingType type) const
{
    // Returns copies in their stored order, so changing them leaves the analysis as it was; no
    // match gives an empty vector.
    std::vector<ReviewFinding> matching;
    for (const ReviewFinding &finding : findings) {
        if (finding.type == type)
            matching.push_back(finding);
    }
    return matching;
}

// Each key must turn into the name decode() asks for: "review_ids" is read as "reviewIds" and
// "from_version" as "fromVersion". The lists are built first and then moved into the root object.
// An empty list is still written, because decode() requires the member to be present.
JSONValue ReviewAnalysis::toJSON() const
{
    JSONValue::Array topicValues;
    for (const ReviewTopic &topic : topics)
        topicValues.push_back(
            JSONValue::object({{"name", topic.name},
                               {"sentiment", ReviewEnums::rawValue(topic.sentiment)},
                               {"review_ids", texts(topic.reviewIDs)}}));
    JSONValue::Array findingValues;
    for (const ReviewFinding &finding : findings)
        findingValues.push_back(JSONValue::object({{"title", finding.title},
                                                   {"type", ReviewEnums::rawValue(finding.type)},
                                                   {"topic", finding.topic},
                                                   {"count", finding.count},
                                                   {"severity", finding.severity},
                                                   {"review_ids", texts(finding.reviewIDs)},
                                                   {"quote", finding.quote}}));
    JSONValue::Array changeValues;
    for (const VersionChange &change : versionChanges)
        changeValues.push_back(JSONValue::object({{"from_version", change.fromVersion},
                                                  {"to_version", change.toVersion},
                                                  {"summary", change.summary},
                                                  {"review_ids", texts(change.reviewIDs)}}));
    JSONValue::Array droppedValues;
    for (const DroppedItem &item : dropped)
        droppedValues.push_back(JSONValue::object(
            {{"kind", item.kind}, {"title", item.title}, {"reason", item.reason}}));

    JSONValue::Object members{
        {QStringLiteral("app_id"), JSONValue(static_cast<long long>(appID))},
        {QStringLiteral("country"), country},
        {QStringLiteral("created_at"), ReviewJSON::dateText(createdAt)},
        {QStringLiteral("provider"), provider},
        {QStringLiteral("prompt_version"), promptVersion},
        {QStringLiteral("fingerprint"), fingerprint},
        {QStringLiteral("review_count"), reviewCount},
        {QStringLiteral("chunk_count"), chunkCount},
        {QStringLiteral("sentiment"),
         JSONValue::object({{"label", ReviewEnums::rawValue(sentiment.label)},
                            {"score", sentiment.score},
                            {"summary", sentiment.summary}})},
        {QStringLiteral("topics"), JSONValue(std::move(topicValues))},
        {QStringLiteral("findings"), JSONValue(std::move(findingValues))},
        {QStringLiteral("version_changes"), JSONValue(std::move(changeValues))},
        {QStringLiteral("dropped"), JSONValue(std::move(droppedValues))},
    };
    // The two optionals are added only when present, and decode() reads a missing member back as
    // none.
    if (appName)
        members.emplace(QStringLiteral("app_name"), *appName);
    if (model)
        members.emplace(QStringLiteral("model"), *model);
    return JSONValue(std::move(members));
}

QByteArray ReviewAnalysis::encode() const
{
    return ReviewJSON::pretty(toJSON());
}

ReviewAnalysis ReviewAnalysis::decode(const JSONValue &json)
{
    // The converted root is kept beside the strict reader because the nested parts are taken from
    // it as raw JSON values. Both see the same camel-case keys, so each name below is the
    // converted one and not the one in the file.
    const JSONValue root = converted(json);
    const StrictObject object(root);
    ReviewAnalysis analysis;
    analysis.appID = object.integer(QStringLiteral("appId"));
    analysis.country = object.string(QStringLiteral("country"));
    analysis.appName = object.optionalString(QStringLiteral("appName"));
    const std::optional<QDateTime> date =
        ReviewJSON::readDate(object.string(QStringLiteral("createdAt")));
    // The text was there but isn't a usable date, so the error is raised here by hand; readDate()
    // itself only returns none.
    if (!date)
        throw DecodingError(QStringLiteral("createdAt"),
                            QStringLiteral("is not an ISO-8601 date and time"));
    analysis.createdAt = *date;
    analysis.provider = object.string(QStringLiteral("provider"));
    analysis.model = object.optionalString(QStringLiteral("model"));
    analysis.promptVersion = integer(object, QStringLiteral("promptVersion"));
    analysis.fingerprint = object.string(QStringLiteral("fingerprint"));
    analysis.reviewCount = integer(object, QStringLiteral("reviewCount"));
    analysis.chunkCount = integer(object, QStringLiteral("chunkCount"));

    (void)object.object(QStringLiteral("sentiment")); // missing, null or no object fails here
    // The reader is built on the raw member and not on the object checked just above, because the
    // nested keys still need converting and the path has to be set for errors.
    const StrictObject sentiment = strict(root["sentiment"], QStringLiteral("sentiment"));
    analysis.sentiment.label =
        enumeration(sentiment, QStringLiteral("label"), &ReviewEnums::sentimentLabel);
    analysis.sentiment.score = number(sentiment, QStringLiteral("score"));
    analysis.sentiment.summary = sentiment.string(QStringLiteral("summary"));

    // Fields are filled by position, in the order the struct declares them. The path is empty as
    // the list is a member of the root, which gives error paths such as "topics[0].name".
    analysis.topics = objects(root, {}, QStringLiteral("topics"), [](const StrictObject &o) {
        return ReviewTopic{
            o.string(QStringLiteral("name")),
            enumeration(o, QStringLiteral("sentiment"), &ReviewEnums::sentimentLabel),
            o.strings(QStringLiteral("reviewIds"))};
    });
    // Assigned by name rather than by position. Count and severity are checked only for being
    // integers that fit an int; whether severity lies between 1 and 3 is not tested here.
    analysis.findings = objects(root, {}, QStringLiteral("findings"), [](const StrictObject &o) {
        ReviewFinding finding;
        finding.title = o.string(QStringLiteral("title"));
        finding.type = enumeration(o, QStringLiteral("type"), &ReviewEnums::findingType);
        finding.topic = o.string(QStringLiteral("topic"));
        finding.count = integer(o, QStringLiteral("count"));
        finding.severity = integer(o, QStringLiteral("severity"));
        finding.reviewIDs = o.strings(QStringLiteral("reviewIds"));
        finding.quote = o.string(QStringLiteral("quote"));
        return finding;
    });
    analysis.versionChanges =
        objects(root, {}, QStringLiteral("versionChanges"), [](const StrictObject &o) {
            return VersionChange{
                o.string(QStringLiteral("fromVersion")), o.string(QStringLiteral("toVersion")),
                o.string(QStringLiteral("summary")), o.strings(QStringLiteral("reviewIds"))};
        });
    analysis.dropped = objects(root, {}, QStringLiteral("dropped"), [](const StrictObject &o) {
        return DroppedItem{o.string(QStringLiteral("kind")), o.string(QStringLiteral("title")),
                           o.string(QStringLiteral("reason"))};
    });
    return analysis;
}

// Text that is not JSON fails in the parser, before any field is looked at; the remaining checks
// are those of the other overload.
ReviewAnalysis ReviewAnalysis::decode(const QByteArray &bytes)
{
    return decode(JSONValue::parse(bytes));
}

// The dates are compared as moments in time. The lists compare element by element with the
// operators above, so a different order of findings or topics makes two analyses unequal.
bool ReviewAnalysis::operator==(const ReviewAnalysis &other) const
{
    return appID == other.appID && same(country, other.country) && same(appName, other.appName) &&
           createdAt == other.createdAt && same(provider, other.provider) &&
           same(model, other.model) && promptVersion == other.promptVersion &&
           same(fingerprint, other.fingerprint) && reviewCount == other.reviewCount &&
           chunkCount == other.chunkCount && sentiment == other.sentiment &&
           topics == other.topics && findings == other.findings &&
           versionChanges == other.versionChanges && dropped == other.dropped;
}

} // namespace Orvane
