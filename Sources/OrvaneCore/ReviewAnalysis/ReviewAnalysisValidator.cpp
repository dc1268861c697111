/*
 * Turns the raw reply for one chunk into a ChunkResult in two steps: extractJSON finds the object
 * in the text, then validate checks its outer shape and hands the three arrays to topics, findings
 * and versionChanges. Those helpers share the ChunkResult, adding an item either to its result
 * list or to dropped. resolve translates the labels an item cites into reviews, and the ids in a
 * result come from there, so a label outside refs cannot pass. Values are read leniently (a number
 * may stand for a string), while key sets must match exactly.
 */
#include "ReviewAnalysis/ReviewAnalysisValidator.h"

#include "AI/ReviewAnalysisError.h"
#include "Support/UnicodeText.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <optional>

namespace Orvane::ReviewAnalysisValidator {

namespace {

const QString kindTopic = QStringLiteral("topic");
const QString kindFinding = QStringLiteral("finding");
const QString kindChange = QStringLiteral("version_change");
const QString unexpectedFields = QStringLiteral("unexpected or missing fields");

// The equal count rules out extra keys and the lookup rules out missing ones: {"a", "b"} against
// {"a", "c"} passes the count and fails the lookup. The keys given must be distinct.
bool hasExactly(const JSONValue &value, std::initializer_list<const char *> keys)
{
    if (!value.isObject() || value.count() != keys.size())
        return false;
    return std::all_of(keys.begin(), keys.end(), [&value](const char *key) {
        return value.contains(QString::fromLatin1(key));
    });
}

// A string as it is, or a number rendered as text; none for anything else.
std::optional<QString> text(const JSONValue &value)
{
    if (value.isString() || value.isNumber())
        return value.string();
    return std::nullopt;
}

QString trimmedText(const JSONValue &value)
{
    const std::optional<QString> t = text(value);
    return t ? UnicodeText::trimmed(*t) : QString();
}

// A finite JSON number, or a string that is nothing but a decimal floating-point number.
std::optional<double> number(const JSONValue &value)
{
    std::optional<double> read;
    if (value.isNumber()) {
        read = value.doubleValue();
    } else if (value.isString()) {
        // Full match only: "3", "3.", ".5" and "-1e2" pass, while "", "3 stars", "0x10" and "nan"
        // give no number. Static, so the pattern is built once.
        static const QRegularExpression decimal(
            QStringLiteral(R"(^[+-]?(?:\d+\.?\d*|\.\d+)(?:[eE][+-]?\d+)?$)"));
        const QString written = *value.string();
        if (decimal.match(written).hasMatch())
            read = JSONValue::readNumber(written);
    }
    // Infinity and NaN are refused here, because the range checks, isWhole and the conversion to
    // int in the callers count on a finite value.
    if (read && !std::isfinite(*read))
        return std::nullopt;
    return read;
}

bool isWhole(double value)
{
    return value == std::trunc(value);
}

// Reverses ReviewAnalysisPrompt::escape, so a quote copied from escaped text reads again like the
// review it came from.
QString unescaped(QString text)
{
    text.replace(QChar(0xFF1C), QLatin1Char('<'));
    text.replace(QChar(0xFF1E), QLatin1Char('>'));
    return text;
}

// Counts runs of non-space characters, so repeated spaces add nothing. Text written without spaces
// is one word however long it is; there the grapheme limit in findings has to do the work.
qsizetype wordCount(const QString &text)
{
    qsizetype count = 0;
    bool inWord = false;
    for (QChar c : text) {
        if (c.isSpace()) {
            inWord = false;
        } else if (!inWord) {
            inWord = true;
            ++count;
        }
    }
    return count;
}

// The pointers lead into the ReviewRefs handed to resolve, so they hold only while that hash lives
// and is not changed. Both lists have the same length and order.
struct Resolved {
    std::vector<const ReviewInput *> reviews;
    QStringList ids;
};

// The reviews an item cites, or none with its drop recorded.
std::optional<Resolved> resolve(const JSONValue &value, const QString &kind, const QString &title,
                                const ReviewRefs &refs, std::vector<DroppedItem> &dropped)
{
    // Returns nullopt as well as recording the drop, so a failing branch can return it directly. A
    // caller that gets none back must not record a second drop.
    const auto drop = [&](const QString &reason) {
        dropped.push_back({kind, title, reason});
        return std::nullopt;
    };
    if (!value.isArray())
        return drop(QStringLiteral("review_refs missing"));
    const JSONValue::Array elements = value.arrayValue();
    if (elements.empty())
        return drop(QStringLiteral("no review refs"));
    Resolved resolved;
    QSet<QString> seen;
    // A single unknown label drops the whole item, even when its other labels are known.
    for (const JSONValue &element : elements) {
        if (!element.isString() && !element.isNumber())
            return drop(QStringLiteral("unknown review ref (not a string)"));
        const QString written = *element.string();
        const auto found = refs.constFind(UnicodeText::trimmedHorizontal(written));
        if (found == refs.constEnd())
            return drop(QStringLiteral("unknown review ref ") + written);
        // Repeats are judged by review id: ["r1", "r2", "r1"] gives two ids. findings takes its
        // count from this list, so a repeat would inflate it.
        if (seen.contains(found->id))
            continue;
        seen.insert(found->id);
        resolved.reviews.push_back(&*found);
        resolved.ids.append(found->id);
    }
    return resolved;
}

void topics(const JSONValue::Array &items, const ReviewRefs &refs, ChunkResult &result)
{
    for (const JSONValue &item : items) {
        if (!hasExactly(item, {"name", "sentiment", "review_refs"})) {
            result.dropped.push_back({kindTopic, QString(), unexpectedFields});
            continue;
        }
        const QString name = trimmedText(item["name"]);
        const std::optional<QString> label = text(item["sentiment"]);
        const std::optional<SentimentLabel> sentiment =
            label ? ReviewEnums::sentimentLabel(*label) : std::nullopt;
        if (name.isEmpty() || !sentiment) {
            result.dropped.push_back(
                {kindTopic, name, QStringLiteral("missing name or invalid sentiment")});
            continue;
        }
        const std::optional<Resolved> cited =
            resolve(item["review_refs"], kindTopic, name, refs, result.dropped);
        if (!cited)
            continue;
        result.topics.push_back({name, *sentiment, cited->ids});
    }
}

// The first failed check ends the item, so a bad finding leaves one entry in dropped with one
// reason. The quote search comes after resolve because it looks only at the cited reviews.
void findings(const JSONValue::Array &items, const ReviewRefs &refs, ChunkResult &result)
{
    for (const JSONValue &item : items) {
        if (!hasExactly(item,
                        {"title", "type", "topic", "count", "severity", "review_refs", "quote"})) {
            result.dropped.push_back({kindFinding, QString(), unexpectedFields});
            continue;
        }
        const QString title = trimmedText(item["title"]);
        const auto drop = [&](const QString &reason) {
            result.dropped.push_back({kindFinding, title, reason});
        };
        if (title.isEmpty()) {
            result.dropped.push_back({kindFinding, QString(), QStringLiteral("missing title")});
            continue;
        }
        const std::optional<QString> typeText = text(item["type"]);
        const std::optional<FindingType> type =
            typeText ? ReviewEnums::findingType(*typeText) : std::nullopt;
        if (!type) {
            drop(QStringLiteral("invalid type ") + typeText.value_or(QString()));
            continue;
        }
        const std::optional<double> severity = number(item["severity"]);
        // The string "2" and the number 2.0 both pass, while 0, 4 and 2.5 are dropped.
        if (!severity || *severity < 1 || *severity > 3 || !isWhole(*severity)) {
            drop(QStringLiteral("severity must be 1, 2 or 3"));
            continue;
        }
        const std::optional<double> count = number(item["count"]);
        // The AI's count must be a whole number from 0 up, but it is then discarded: the finding
        // gets the number of distinct reviews cited. With count 12 and three different refs the
        // result says 3.
        if (!count || *count < 0 || !isWhole(*count)) {
            drop(QStringLiteral("count missing"));
            continue;
        }
        const QString quote = trimmedText(item["quote"]);
        if (quote.isEmpty()) {
            drop(QStringLiteral("missing quote"));
            continue;
        }
        // Both limits are inclusive: 25 words pass, 26 do not.
        if (UnicodeText::graphemeCount(quote) > maxQuoteCharacters ||
            wordCount(quote) > maxQuoteWords) {
            drop(QStringLiteral("quote too long"));
            continue;
        }
        const std::optional<Resolved> cited =
            resolve(item["review_refs"], kindFinding, title, refs, result.dropped);
        if (!cited)
            continue;
        const bool found =
            std::any_of(cited->reviews.begin(), cited->reviews.end(),
                        [&quote](const ReviewInput *review) { return quoteIsIn(quote, *review); });
        if (!found) {
            drop(QStringLiteral("quote not found in its reviews"));
            continue;
        }
        const QString topic = text(item["topic"]).value_or(QString());
        if (UnicodeText::trimmed(topic).isEmpty()) {
            drop(QStringLiteral("missing topic"));
            continue;
        }
        ReviewFinding finding;
        finding.title = title;
        finding.type = *type;
        finding.topic = topic;
        finding.count = int(cited->ids.size());
        finding.severity = int(*severity);
        finding.reviewIDs = cited->ids;
        finding.quote = unescaped(quote);
        result.findings.push_back(std::move(finding));
    }
}

void versionChanges(const JSONValue::Array &items, const ReviewRefs &refs, ChunkResult &result)
{
    // Taken from the whole chunk and not just the cited reviews, so a change may name a version
    // that none of its refs has. Names must match exactly, without trimming.
    QSet<QString> versions;
    for (const ReviewInput &review : refs) {
        if (review.version)
            versions.insert(*review.version);
    }
    for (const JSONValue &item : items) {
        if (!hasExactly(item, {"from_version", "to_version", "summary", "review_refs"}) ||
            !text(item["summary"])) {
            result.dropped.push_back({kindChange, QString(), unexpectedFields});
            continue;
        }
        const QString from = text(item["from_version"]).value_or(QString());
        const QString to = text(item["to_version"]).value_or(QString());
        const QString title = from + QString::fromUtf8(" \u2192 ") + to;
        if (!versions.contains(from) || !versions.contains(to) || from == to) {
            result.dropped.push_back(
                {kindChange, title, QStringLiteral("version not in the reviews")});
            continue;
        }
        const std::optional<Resolved> cited =
            resolve(item["review_refs"], kindChange, title, refs, result.dropped);
        if (!cited)
            continue;
        result.versionChanges.push_back({from, to, *text(item["summary"]), cited->ids});
    }
}

} // namespace

// Tries the whole text first, then the slice between the outer braces: in Here: {"a":1} done the
// braces are at 6 and 12, and mid(6, 7) gives the object. Text that parses to something other than
// an object goes on to the second try too.
JSONValue extractJSON(const QString &answer)
{
    const QString trimmed = UnicodeText::trimmed(answer);
    const auto object = [](const QString &candidate) -> std::optional<JSONValue> {
        try {
            JSONValue value = JSONValue::parse(candidate);
            if (value.isObject())
                return value;
        } catch (const JSONParseError &) {
        }
        return std::nullopt;
    };
    if (!trimmed.isEmpty()) {
        if (std::optional<JSONValue> whole = object(trimmed))
            return *whole;
        const qsizetype open = trimmed.indexOf(QLatin1Char('{'));
        const qsizetype close = trimmed.lastIndexOf(QLatin1Char('}'));
        if (open >= 0 && close > open) {
            if (std::optional<JSONValue> inner = object(trimmed.mid(open, close - open + 1)))
                return *inner;
        }
    }
    throw ReviewAnalysisError::notJSON(trimmed.isEmpty() ? QStringLiteral("empty reply")
                                                         : QStringLiteral("could not parse"));
}

ChunkResult validate(const JSONValue &json, const ReviewRefs &refs)
{
    if (!json.isObject())
        throw ReviewAnalysisError::schema(QStringLiteral("top level is not an object"));
    const JSONValue sentiment = json["sentiment"];
    if (!hasExactly(json, {"sentiment", "topics", "findings", "version_changes"}) ||
        !hasExactly(sentiment, {"label", "score", "summary"}))
        throw ReviewAnalysisError::schema(unexpectedFields);

    const std::optional<QString> labelText = text(sentiment["label"]);
    const std::optional<SentimentLabel> label =
        labelText ? ReviewEnums::sentimentLabel(*labelText) : std::nullopt;
    const std::optional<double> score = number(sentiment["score"]);
    const std::optional<QString> summary = text(sentiment["summary"]);
    if (!label || !score || !summary)
        throw ReviewAnalysisError::schema(QStringLiteral(
            "sentiment needs label (positive|mixed|negative|neutral) and a numeric score"));

    const JSONValue topicItems = json["topics"];
    const JSONValue findingItems = json["findings"];
    const JSONValue changeItems = json["version_changes"];
    if (!topicItems.isArray() || !findingItems.isArray() || !changeItems.isArray())
        throw ReviewAnalysisError::schema(
            QStringLiteral("topics, findings and version_changes must be arrays"));

    ChunkResult result;
    result.reviewCount = int(refs.size());
    // An out-of-range score is pulled to the nearest end, not refused: 5 becomes 1.
    result.sentiment = {*label, std::clamp(*score, -1.0, 1.0), *summary};
    topics(topicItems.arrayValue(), refs, result);
    findings(findingItems.arrayValue(), refs, result);
    versionChanges(changeItems.arrayValue(), refs, result);
    return result;
}

// Quote and review go through the same canonical form, or equal text composed differently would
// not match. Text and title are searched apart, so a quote cannot run from one into the other.
bool quoteIsIn(const QString &quote, const ReviewInput &review)
{
    const QString needle = UnicodeText::canonical(unescaped(quote));
    // An empty needle would be found in every text, so this test must come before the search.
    if (UnicodeText::graphemeCount(needle) < 4)
        return false;
    return UnicodeText::canonical(review.text).contains(needle) ||
           UnicodeText::canonical(review.title).contains(needle);
}

} // namespace Orvane::ReviewAnalysisValidator
