/*
 * Formats JSON values as short display texts. The composite lines are built from small helpers:
 * measure supplies the placeholder for a missing figure, countMeasure shortens numbers before
 * falling back to measure, and position picks one side of an entry. capitalisedWords serves both
 * field labels and signals without a label of their own. Apart from constant strings and one
 * constant label table no state is kept, so the functions can be called in any order.
 */
#include "Rules/CompetitorText.h"

#include "Support/Format.h"

#include <QStringBuilder>

namespace Orvane::CompetitorText {

namespace {

const QString arrow = QStringLiteral(" → ");

QString measure(const JSONValue &value)
{
    return value.string().value_or(Format::missing());
}

// A count as the rest of the app writes it: 12K, 1.2M.
QString countMeasure(const JSONValue &value)
{
    // Only a value that reads as a number is shortened; other text passes through measure
    // unchanged, and a value without text becomes the placeholder.
    if (const std::optional<double> n = value.doubleValue())
        return Format::compact(n);
    return measure(value);
}

// The side is the member name "before" or "after", so one helper serves both ends of the arrow.
QString position(const JSONValue &entry, const QString &side)
{
    return measure(entry[side][QStringLiteral("position")]);
}

QString capitalisedWords(QString text)
{
    text.replace(u'_', u' ');
    QStringList words = text.split(u' ');
    // Two underscores in a row give an empty word, which is left alone so that the spacing
    // survives. The rest of a word is lowered: "whats_NEW" becomes "Whats New".
    for (QString &word : words) {
        if (!word.isEmpty())
            word = word.left(1).toUpper() + word.mid(1).toLower();
    }
    return words.join(u' ');
}

} // namespace

QString fieldLabel(const QString &key)
{
    return capitalisedWords(key);
}

QString displayValue(const std::optional<JSONValue> &value)
{
    if (!value || value->isNull())
        return QStringLiteral("Unavailable");
    // The kind is checked as well as the text, so that only real strings and numbers are shown as
    // themselves; everything else goes on to the list handling.
    if (const auto text = value->string(); text && (value->isString() || value->isNumber()))
        return *text;
    QStringList parts;
    for (const JSONValue &element : value->arrayValue()) {
        if (element.isString() || element.isNumber())
            parts.append(element.string().value_or(QString()));
        else
            parts.append(element["name"].stringOr({}) + u' ' + element["price"].stringOr({}));
    }
    return parts.join(QStringLiteral(", "));
}

// Built in one piece: a timeline decodes these for every event it lists, and each QString::arg
// pass and a member name made from a C string costs its own allocation.
QString screenshotSummary(const JSONValue &diff)
{
    // "added" and "removed" are counted by their elements, while "replaced" is already a number:
    // two added entries, one removed and no "replaced" give "2 added · 1 removed · 0 replaced".
    // The result needs the type QString, since with auto the string builder would keep references
    // to temporaries that are gone after this statement.
    QString line = QString::number(diff[QStringLiteral("added")].count()) % QStringLiteral(" added · ")
                   % QString::number(diff[QStringLiteral("removed")].count()) % QStringLiteral(" removed · ")
                   % QString::number(diff[QStringLiteral("replaced")].intOr(0)) % QStringLiteral(" replaced");
    // The comparison with true also covers an absent value, which does not match and adds nothing.
    if (diff[QStringLiteral("reordered")].boolValue() == true)
        line += QStringLiteral(" · reordered");
    return line;
}

QStringList contextLines(const JSONValue &context)
{
    // The keys are made once here because the loops below look them up again for every chart and
    // keyword.
    const QString beforeKey = QStringLiteral("before");
    const QString afterKey = QStringLiteral("after");
    const QString ratingKey = QStringLiteral("rating");
    const QString countKey = QStringLiteral("rating_count");
    const JSONValue before = context[beforeKey];
    const JSONValue after = context[afterKey];
    QStringList lines{QStringLiteral("Rating ") % measure(before[ratingKey]) % arrow % measure(after[ratingKey])
                      % QStringLiteral(" · Ratings ") % countMeasure(before[countKey]) % arrow
                      % countMeasure(after[countKey])};
    for (const JSONValue &chart : context[QStringLiteral("charts")].arrayValue()) {
        const QString name = chart[QStringLiteral("chart")].stringOr(QStringLiteral("Chart"));
        const QString genre = chart[QStringLiteral("genre")].stringOr({});
        lines.append(name % QStringLiteral(" / ") % genre % QStringLiteral(": ") % position(chart, beforeKey) % arrow
                     % position(chart, afterKey));
    }
    for (const JSONValue &keyword : context[QStringLiteral("keywords")].arrayValue()) {
        const QString name = keyword[QStringLiteral("keyword")].stringOr(QStringLiteral("Keyword"));
        lines.append(name % QStringLiteral(": ") % position(keyword, beforeKey) % arrow % position(keyword, afterKey));
    }
    return lines;
}

QString dayText(const std::optional<QString> &isoText)
{
    const std::optional<QDateTime> date = Format::date(isoText);
    return date ? Format::abbreviatedDate(*date) : Format::missing();
}

QString selfID(const JSONValue &value)
{
    // The order matters: an entry with both members is identified by "id", and "app_id" is read
    // only when "id" yields no integer.
    for (const char *key : {"id", "app_id"}) {
        if (const auto id = value[key].intValue())
            return QString::number(*id);
    }
    return QStringLiteral("0");
}

QString signalLabel(const QString &signal)
{
    static const std::pair<const char *, const char *> known[] = {
        {"keyword_entry", "Keyword top 10"}, {"chart_entry", "Chart entry"},
        {"chart_climb", "Chart climb"},      {"new_release", "New release"},
        {"similar_app", "Similar app"},
    };
    for (const auto &[word, label] : known) {
        if (signal == QLatin1String(word))
            return QString::fromUtf8(label);
    }
    // A signal outside the table still gets a readable label: "price_drop" becomes "Price Drop".
    return capitalisedWords(signal);
}

// With a threshold of 75 the half is 37, so 75 and above is Strong, 37 to 74 is Medium and 36 or
// less is Weak.
ScoreTone scoreTone(std::int64_t score, std::int64_t threshold)
{
    if (score >= threshold)
        return ScoreTone::Strong;
    // Integer division rounds toward zero, as the threshold's half is meant.
    if (score < threshold / 2)
        return ScoreTone::Weak;
    return ScoreTone::Medium;
}

QString summaryLine(const JSONValue &summary)
{
    const std::optional<QString> text = summary[0].string();
    if (!text || text->isEmpty())
        return {};
    // Only the first character changes; unlike capitalisedWords, the rest keeps its case, so names
    // and abbreviations in the sentence survive.
    return text->left(1).toUpper() + text->mid(1);
}

} // namespace Orvane::CompetitorText
