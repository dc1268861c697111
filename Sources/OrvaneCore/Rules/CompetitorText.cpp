#include "Rules/CompetitorText.h"

#include "Support/Format.h"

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
    if (const std::optional<double> n = value.doubleValue())
        return Format::compact(n);
    return measure(value);
}

QString position(const JSONValue &entry, const char *side)
{
    return measure(entry[side]["position"]);
}

QString capitalisedWords(QString text)
{
    text.replace(u'_', u' ');
    QStringList words = text.split(u' ');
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

QString screenshotSummary(const JSONValue &diff)
{
    QString line = QStringLiteral("%1 added · %2 removed · %3 replaced")
                       .arg(diff["added"].count())
                       .arg(diff["removed"].count())
                       .arg(diff["replaced"].intOr(0));
    if (diff["reordered"].boolValue() == true)
        line += QStringLiteral(" · reordered");
    return line;
}

QStringList contextLines(const JSONValue &context)
{
    const JSONValue before = context["before"];
    const JSONValue after = context["after"];
    QStringList lines{QStringLiteral("Rating ") + measure(before["rating"]) + arrow
                      + measure(after["rating"]) + QStringLiteral(" · Ratings ")
                      + countMeasure(before["rating_count"]) + arrow + countMeasure(after["rating_count"])};
    for (const JSONValue &chart : context["charts"].arrayValue()) {
        const QString name = chart["chart"].stringOr(QStringLiteral("Chart"));
        const QString genre = chart["genre"].stringOr({});
        lines.append(name + QStringLiteral(" / ") + genre + QStringLiteral(": ")
                     + position(chart, "before") + arrow + position(chart, "after"));
    }
    for (const JSONValue &keyword : context["keywords"].arrayValue()) {
        const QString name = keyword["keyword"].stringOr(QStringLiteral("Keyword"));
        lines.append(name + QStringLiteral(": ") + position(keyword, "before") + arrow
                     + position(keyword, "after"));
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
    return capitalisedWords(signal);
}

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
    return text->left(1).toUpper() + text->mid(1);
}

} // namespace Orvane::CompetitorText
