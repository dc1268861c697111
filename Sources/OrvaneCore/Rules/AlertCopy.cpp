/*
 * Turns a watch event's type, subject and detail into a title and a body. make() tests the type
 * against known words, then against the "_changed" suffix, and falls back to the type word itself,
 * so an unknown type still gets text. Small parsers take the strings apart: app() and who() read
 * the subject, pairs() and sides() the detail. Where the detail lacks what a sentence needs, that
 * part is left out. No state is kept beyond constant text; names come from the caller's map.
 */
#include "Rules/AlertCopy.h"

#include "Support/UnicodeText.h"
#include "Support/TextCase.h"

#include <QStringList>

#include <optional>

namespace Orvane::AlertCopy {

namespace {

// The spaces belong to the separator: sides() splits on this exact text, so an arrow without
// spaces around it does not count.
const QString arrow = QStringLiteral(" \u2192 ");

// "key: value" items joined by ", "; a later key replaces an earlier one.
std::map<QString, QString> pairs(const QString &detail)
{
    std::map<QString, QString> result;
    for (const QString &piece : detail.split(QStringLiteral(", "))) {
        const QStringList parts = piece.split(QStringLiteral(": "));
        // A piece without exactly one ": " is skipped, so "score: 82, new" gives only score = 82,
        // and a value that itself holds ": " is dropped whole.
        if (parts.size() == 2)
            result[parts[0]] = parts[1];
    }
    return result;
}

// A whole decimal number: an optional sign, then ASCII digits only, within 64 bits.
std::optional<std::int64_t> wholeNumber(const QString &text)
{
    const qsizetype digitsFrom = text.startsWith(u'+') || text.startsWith(u'-') ? 1 : 0;
    // An empty text or a lone sign has no digits.
    if (text.size() == digitsFrom)
        return std::nullopt;
    // The digits are checked first because toLongLong() also accepts surrounding white space,
    // which must not pass here.
    for (qsizetype i = digitsFrom; i < text.size(); ++i) {
        if (text[i] < u'0' || text[i] > u'9')
            return std::nullopt;
    }
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok, 10);
    // A number beyond 64 bits fails the conversion and counts as no number.
    return ok ? std::optional<std::int64_t>(value) : std::nullopt;
}

struct SubjectApp {
    std::int64_t id = 0;
    std::optional<QString> name;
};

// The app id that leads the subject (six characters or more), and the name after it.
std::optional<SubjectApp> app(const QString &subject)
{
    qsizetype begin = 0;
    while (begin < subject.size() && subject[begin] == u' ')
        ++begin;
    // Without a space after the id, indexOf() gives -1 and mid() takes the rest of the subject.
    const qsizetype space = subject.indexOf(u' ', begin);
    const QString first = subject.mid(begin, space < 0 ? -1 : space - begin);
    // Short numbers are taken as ordinary text, so a subject such as "2048 game" is not mistaken
    // for an app id. A sign counts towards the six characters.
    if (first.size() < 6)
        return std::nullopt;
    const std::optional<std::int64_t> id = wholeNumber(first);
    if (!id)
        return std::nullopt;
    SubjectApp found{*id, std::nullopt};
    // "123456789 Foo Bar" gives the name "Foo Bar". A single space after the id leaves the name
    // unset, so who() can still look it up.
    if (space >= 0 && space + 1 < subject.size())
        found.name = subject.mid(space + 1);
    return found;
}

// The name in the subject wins over the one in `appNames`; an id with neither reads "App
// 123456789". A subject that doesn't start with an id is returned unchanged.
QString who(const QString &subject, const std::map<std::int64_t, QString> &appNames)
{
    const std::optional<SubjectApp> found = app(subject);
    if (!found)
        return subject;
    if (found->name)
        return *found->name;
    const auto named = appNames.find(found->id);
    if (named != appNames.end())
        return named->second;
    return QStringLiteral("App ") + QString::number(found->id);
}

// "12" reads "#12"; text that is not a whole number, such as "none", reads "not ranked".
QString rank(const QString &position)
{
    const std::optional<std::int64_t> number = wholeNumber(position);
    return number ? u'#' + QString::number(*number) : QStringLiteral("not ranked");
}

QString spaced(QString text)
{
    return text.replace(u'_', u' ');
}

QString readable(const QString &word)
{
    QString text = spaced(word);
    if (!text.isEmpty())
        text = text.left(1).toUpper() + text.mid(1);
    return text;
}

// The first non-empty part of a path-like subject, so "/top_free/us" gives "top free". With
// nothing but slashes, or an empty subject, the word is "top".
QString chartName(const QString &subject)
{
    for (const QString &piece : subject.split(u'/')) {
        if (!piece.isEmpty())
            return spaced(piece);
    }
    return QStringLiteral("top");
}

// Both sides exist only when the detail holds the arrow exactly once; with none or several,
// callers leave the movement out of the body.
std::optional<std::pair<QString, QString>> sides(const QString &detail)
{
    const QStringList parts = detail.split(arrow);
    if (parts.size() != 2)
        return std::nullopt;
    return std::pair{parts[0], parts[1]};
}

} // namespace

Text make(const QString &type, const QString &subject, const QString &detail,
          const std::map<std::int64_t, QString> &appNames)
{
    const QString open = QStringLiteral("\u201c") + subject + QStringLiteral("\u201d");
    if (type == QLatin1String("keyword_rank_moved")) {
        const auto moved = sides(detail);
        return {QStringLiteral("Keyword rank moved"),
                moved ? open + QStringLiteral(": ") + rank(moved->first) + arrow +
                            rank(moved->second)
                      : open};
    }
    // Must be tested before the "_changed" suffix below, which this type also ends with and which
    // would word it as a competitor's change.
    if (type == QLatin1String("own_listing_changed"))
        return {QStringLiteral("Your listing changed"),
                who(subject, appNames) + QStringLiteral(": the new version is saved in History.")};
    if (type == QLatin1String("app_not_found"))
        return {QStringLiteral("App not found"),
                who(subject, appNames) +
                    QStringLiteral(" did not appear in this country\u2019s App Store.")};
    if (type == QLatin1String("new_competitor")) {
        const auto details = pairs(detail);
        const auto score = details.find(QStringLiteral("score"));
        QString body = who(subject, appNames);
        // The score is shown as it stands in the detail, without a number check; without a score
        // the body is just the app.
        if (score != details.end())
            body += QStringLiteral(" \u00b7 match score ") + score->second +
                    QStringLiteral(" of 100");
        return {QStringLiteral("New competitor"), body};
    }
    if (type == QLatin1String("chart_entered")) {
        const auto details = pairs(detail);
        const auto position = details.find(QStringLiteral("position"));
        QString body = QStringLiteral("An app you watch entered the ") +
                       chartName(subject).toLower() + QStringLiteral(" chart");
        if (position != details.end())
            body += QStringLiteral(" at #") + position->second;
        return {QStringLiteral("Entered a chart"), body + u'.'};
    }
    if (type == QLatin1String("chart_moved")) {
        QString body = TextCase::capitalisedWords(chartName(subject)) + QStringLiteral(" chart");
        if (const auto moved = sides(detail))
            body += QStringLiteral(": #") + moved->first + QStringLiteral(" \u2192 #") +
                    moved->second;
        return {QStringLiteral("Chart position moved"), body};
    }
    const QString changedSuffix = QStringLiteral("_changed");
    // The field name is what precedes the suffix: "promotional_text_changed" gives the title
    // "Competitor changed its promotional text".
    if (type.endsWith(changedSuffix)) {
        const QString field = spaced(type.chopped(changedSuffix.size())).toLower();
        QString body = who(subject, appNames);
        // Only a short, whole before → after detail reads well on one line.
        if (!detail.isEmpty() && UnicodeText::graphemeCount(detail) <= 60 &&
            detail.contains(arrow) && !detail.contains(QChar(0x2026)))
            body += QStringLiteral(": ") + detail;
        return {QStringLiteral("Competitor changed its ") + field, body};
    }
    // Any other type is titled by its own word, so "price_drop" reads "Price drop". The detail is
    // not shown, since its format is unknown here.
    return {readable(type), who(subject, appNames)};
}

} // namespace Orvane::AlertCopy
