/*
 * Keeps the table of agents a chat message can tag and does the text work around "@" mentions.
 * While a message is typed, query() finds the unfinished mention, matches() picks the agents to
 * offer for it, and complete() puts the chosen handle into the draft. For finished text,
 * segments() cuts out the mentions, and promptRules() describes the same agents to the model. All
 * of them read the one table in all(), and the parsing shares letterRun(), so a mention ends at
 * the first character that is not a letter.
 */
#include "Chat/ChatAgent.h"

#include <QStringList>

#include <utility>

namespace Orvane {

namespace {

bool isLetter(QChar c)
{
    return c.isLetter();
}

// The letters after position `from`, counted in UTF-16 units; surrogate pairs of letters count.
qsizetype letterRun(const QString &text, qsizetype from)
{
    // Gives the index just past the run, which is `from` itself when no letter stands there: for
    // "ab1c" from 0 it is 2, from 2 it is 2.
    qsizetype end = from;
    while (end < text.size()) {
        const QChar c = text.at(end);
        // A letter outside the basic plane takes two units and must be tested as one code point,
        // since neither half is a letter by itself. A high half at the very end has no partner and
        // ends the run below.
        if (c.isHighSurrogate() && end + 1 < text.size()) {
            if (!QChar::isLetter(QChar::surrogateToUcs4(c, text.at(end + 1))))
                break;
            end += 2;
            continue;
        }
        if (!isLetter(c))
            break;
        ++end;
    }
    return end;
}

} // namespace

QString ChatAgent::title(Route route)
{
    // Without a default case, a compiler that warns about unhandled enum values points out a route
    // added without a title.
    switch (route) {
    case Route::Overview:
        return QStringLiteral("Overview");
    case Route::Chat:
        return QStringLiteral("Chat");
    case Route::ScheduledTasks:
        return QStringLiteral("Scheduled Tasks");
    case Route::Research:
        return QStringLiteral("App Research");
    case Route::Keywords:
        return QStringLiteral("Keywords & ASO");
    case Route::Competitors:
        return QStringLiteral("Competitors");
    case Route::Reviews:
        return QStringLiteral("Reviews");
    case Route::Opportunities:
        return QStringLiteral("Opportunities");
    case Route::Analytics:
        return QStringLiteral("Analytics");
    case Route::Ads:
        return QStringLiteral("Apple Ads");
    case Route::Integrations:
        return QStringLiteral("Integrations");
    case Route::Settings:
        return QStringLiteral("Settings");
    }
    return QString();
}

Bot ChatAgent::bot() const
{
    switch (route) {
    case Route::Keywords:
        return Bot::Tune;
    case Route::Competitors:
        return Bot::Watch;
    case Route::Reviews:
        return Bot::Echo;
    case Route::Opportunities:
        return Bot::Scout;
    default:
        return Bot::Scope;
    }
}

const std::vector<ChatAgent> &ChatAgent::all()
{
    // Handles must be letters only, at most 20 of them, and differ by more than case: query() and
    // segments() stop at any other character, and segments() takes the first handle that matches.
    // The table is built once and stays unchanged, so pointers into it stay good.
    static const std::vector<ChatAgent> agents = {
        {Route::Research, QStringLiteral("Research"), QStringLiteral("Look up any app"),
         QStringLiteral("app lookups, app details, search results and general App Store research")},
        {Route::Keywords, QStringLiteral("Keywords"), QStringLiteral("Keywords, title and subtitle"),
         QStringLiteral("keyword research, keyword difficulty and popularity, rankings, and "
                        "title/subtitle/keyword-field metadata")},
        {Route::Competitors, QStringLiteral("Competitors"), QStringLiteral("Compare and track rivals"),
         QStringLiteral("competitor comparison, similar apps, developer portfolios and tracked competitors")},
        {Route::Reviews, QStringLiteral("Reviews"), QStringLiteral("What users say"),
         QStringLiteral("user reviews, ratings, complaints and feature requests")},
        {Route::Opportunities, QStringLiteral("Opportunities"), QStringLiteral("Niches and app ideas"),
         QStringLiteral("market opportunities, niches with weak competition, top charts and app ideas")},
    };
    return agents;
}

QString ChatAgent::promptRules()
{
    QStringList lines;
    for (const ChatAgent &agent : all())
        lines << QStringLiteral("  - @%1 (%2): %3").arg(agent.handle, agent.title(), agent.focus);
    return QStringLiteral("- The user can tag an agent with @Name. When a message tags one, answer as "
                          "that agent: focus on its area and prefer its tools. If several are tagged, "
                          "cover each one's area. Agents:\n")
        + lines.join(QLatin1Char('\n'));
}

std::optional<QString> ChatAgent::query(const QString &draft)
{
    const qsizetype at = draft.lastIndexOf(QLatin1Char('@'));
    if (at < 0)
        return std::nullopt;
    // Keeps an address such as "a@b" from counting as a mention; an "@" that opens the draft is
    // fine.
    if (at > 0 && !draft.at(at - 1).isSpace())
        return std::nullopt;
    const QString word = draft.mid(at + 1);
    // The length is counted in code points, while letterRun() and size() both count UTF-16 units
    // and so can be compared. A space after the word also ends the query.
    if (word.toUcs4().size() > 20 || letterRun(word, 0) != word.size())
        return std::nullopt;
    return word;
}

std::vector<ChatAgent> ChatAgent::matches(const QString &query)
{
    const QString wanted = query.toLower();
    std::vector<ChatAgent> found;
    for (const ChatAgent &agent : all()) {
        bool offered = wanted.isEmpty() || agent.handle.toLower().startsWith(wanted);
        const QString title = agent.title().toLower();
        // Tries each word of the title until one fits: "a" offers Research through "App" and
        // Keywords through "ASO". A character outside a word is stepped over singly, as an empty
        // run would not move `i` on.
        for (qsizetype i = 0; !offered && i < title.size();) {
            const qsizetype end = letterRun(title, i);
            if (end > i) {
                offered = title.mid(i, end - i).startsWith(wanted);
                i = end;
            } else {
                ++i;
            }
        }
        if (offered)
            found.push_back(agent);
    }
    return found;
}

QString ChatAgent::complete(const QString &draft, const ChatAgent &agent)
{
    // An existing query guarantees that only the typed word follows the last "@", so the cut below
    // loses nothing else. "ask @ke" becomes "ask @Keywords ", whose final space leaves no query
    // open.
    if (!query(draft))
        return draft;
    return draft.left(draft.lastIndexOf(QLatin1Char('@'))) + QLatin1Char('@') + agent.handle
        + QLatin1Char(' ');
}

std::vector<ChatAgent::Segment> ChatAgent::segments(const QString &text)
{
    std::vector<Segment> out;
    QString pending;
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('@') && (i == 0 || text.at(i - 1).isSpace())) {
            // The whole run has to equal a handle, so "@Reviewsx" stays plain, as does a lone "@",
            // whose run is empty.
            const qsizetype end = letterRun(text, i + 1);
            const QString letters = text.mid(i + 1, end - i - 1);
            const ChatAgent *named = nullptr;
            for (const ChatAgent &agent : all()) {
                if (agent.handle.compare(letters, Qt::CaseInsensitive) == 0) {
                    named = &agent;
                    break;
                }
            }
            if (named) {
                // The plain text gathered so far goes out first, to keep the runs in order: "Hi
                // @keywords, thanks" gives "Hi ", "@keywords" and ", thanks". Joined again, the
                // runs give the text unchanged.
                if (!pending.isEmpty())
                    out.push_back({std::exchange(pending, QString()), std::nullopt});
                out.push_back({QLatin1Char('@') + letters, *named});
                i = end;
                continue;
            }
        }
        // An "@" that names no agent also comes through here and merges with the plain text around
        // it.
        pending += c;
        ++i;
    }
    if (!pending.isEmpty())
        out.push_back({pending, std::nullopt});
    return out;
}

} // namespace Orvane
