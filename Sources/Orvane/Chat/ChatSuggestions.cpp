/*
 * Builds the short list of questions the chat can offer for one app, from what is known about its
 * listing changes, keywords, reviews, metadata and competitors. build starts five reads at once,
 * hands each result to the matching candidate function, adds the fixed suggestions and lets the
 * public rank choose the winners. The candidate functions fetch nothing: they turn plain data into
 * scored candidates, and a missing optional mostly just yields fewer of them. Scores are
 * comparable across all sources, so changing one number shifts what every other source can win.
 * The topic string on a candidate is what rank uses to stop one subject filling the list.
 */
#include "Chat/ChatSuggestions.h"

#include "EngineAPI/ChangesAPI.h"
#include "State/AppState.h"
#include "State/EngineGateway.h"
#include "State/SyncService.h"
#include "Support/Format.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <map>

namespace Orvane {

// Hashes the same four fields that make fills in. Suggestions that compare equal must also hash
// equal, so a field that takes part in equality has to be weighed here too.
size_t qHash(const ChatSuggestion &suggestion, size_t seed)
{
    return qHashMulti(seed, suggestion.bot.rawValue(), suggestion.title, suggestion.detail,
                      suggestion.text);
}

namespace ChatSuggestions {

namespace {

// The topic must be plain Latin-1 text, and it is more than a label: candidates that share it
// compete for the same two places in the final list. The strings are taken by value and moved, so
// callers can pass temporaries without a copy.
Candidate make(double score, const char *topic, Bot bot, QString title, QString detail, QString text)
{
    return Candidate{score, QString::fromLatin1(topic),
                     ChatSuggestion{bot, std::move(title), std::move(detail), std::move(text)}};
}

// "#7", or "unranked" for a check without a position or no check at all.
QString rank(const std::optional<std::int64_t> &position)
{
    return position ? QStringLiteral("#") + QString::number(*position) : QStringLiteral("unranked");
}

QString oneDecimal(double value)
{
    return QString::asprintf("%.1f", value);
}

// Three keys get hand-written wording that reads well after "many mentioning". Any other key only
// has its underscores turned into spaces, so "slow_support" would read "slow support".
QString themeLabel(const QString &key)
{
    if (key == QLatin1String("bugs_crashes"))
        return QStringLiteral("bugs or crashes");
    if (key == QLatin1String("missing_features"))
        return QStringLiteral("missing features");
    if (key == QLatin1String("data_loss_sync"))
        return QStringLiteral("lost data or sync");
    return QString(key).replace(QLatin1Char('_'), QLatin1Char(' '));
}

// The group must not be empty, since its size is the divisor. reviewCandidates makes sure of this
// by asking for at least five reviews on each side before it calls.
double average(const std::vector<ReviewsAPI::Review> &group)
{
    double sum = 0;
    for (const ReviewsAPI::Review &review : group)
        sum += static_cast<double>(review.rating.value_or(0));
    return sum / static_cast<double>(group.size());
}

// Doubles as a filter: a type that is not listed scores 0, and competitorCandidates drops events
// with that score. Supporting a new kind of change therefore starts with a line here.
int eventScore(const QString &type)
{
    if (type == QLatin1String("name_changed"))
        return 76;
    if (type == QLatin1String("price_changed"))
        return 72;
    if (type == QLatin1String("category_changed"))
        return 66;
    if (type == QLatin1String("version_changed"))
        return 58;
    return 0;
}

// The subject after its first word: a competitor's subject is its id, a space and its name.
QString afterFirstWord(const QString &subject)
{
    // Leading spaces are skipped first, so that they aren't taken for the end of the id. "123 Some
    // App" gives "Some App", and a subject of spaces alone comes back unchanged.
    qsizetype start = 0;
    while (start < subject.size() && subject.at(start) == QLatin1Char(' '))
        ++start;
    if (start == subject.size())
        return subject;
    const qsizetype space = subject.indexOf(QLatin1Char(' '), start);
    // With no name after the id, the id itself is returned, so "123" and "123 " both give "123"
    // and the sentence built from it still has a subject.
    if (space < 0)
        return subject.mid(start);
    const QString rest = subject.mid(space + 1);
    return rest.isEmpty() ? subject.mid(start, space - start) : rest;
}

} // namespace

// Splits a comma-separated keyword field into a set of lower-case terms, so two versions of the
// field can be compared whatever their order, case or spacing. " Photo, photo ,," gives the single
// term "photo". An absent field gives an empty set, which makes every term of a later version
// count as added.
QSet<QString> terms(const std::optional<QString> &field)
{
    QSet<QString> out;
    if (!field)
        return out;
    for (const QString &piece : field->split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        qsizetype from = 0;
        qsizetype to = piece.size();
        // Only spaces and tabs at the ends are trimmed. Spaces inside a piece stay, which keeps a
        // phrase of several words together as one term.
        while (from < to && (piece.at(from) == QLatin1Char(' ') || piece.at(from) == QLatin1Char('\t')))
            ++from;
        while (to > from && (piece.at(to - 1) == QLatin1Char(' ') || piece.at(to - 1) == QLatin1Char('\t')))
            --to;
        const QString term = piece.mid(from, to - from).toLower();
        if (!term.isEmpty())
            out.insert(term);
    }
    return out;
}

// These need no data beyond the app's name, so they are available even when every read fails.
// Their order matters: build gives earlier entries higher scores.
std::vector<ChatSuggestion> fallback(const QString &appName)
{
    return {
        {Bot::Watch, QStringLiteral("Compare with competitors"), QStringLiteral("See where you're ahead and behind."),
         QStringLiteral("How does %1 compare to the competitors I track?").arg(appName)},
        {Bot::Tune, QStringLiteral("Find new keywords"), QStringLiteral("Terms you could rank for but don't use yet."),
         QStringLiteral("Find keywords %1 could rank for but doesn't use yet.").arg(appName)},
        {Bot::Echo, QStringLiteral("Top review complaints"), QStringLiteral("What users dislike most right now."),
         QStringLiteral("What do users complain about most in %1's recent reviews?").arg(appName)},
        {Bot::Scout, QStringLiteral("Get app ideas"), QStringLiteral("3 niches with weak competition."),
         QStringLiteral("Suggest 3 app ideas in a niche with weak competition.")},
    };
}

// Yields at most one candidate per listing change. A pending change asks whether to apply it,
// while an applied or partly applied one asks what it did, with a score that fades as the change
// ages. The tracked keywords are needed to show how the rank of an added term moved.
std::vector<Candidate> changeCandidates(const std::optional<std::vector<StagedChange>> &changes,
                                        const QList<TrackedKeyword> &tracked, const QString &name,
                                        const QDateTime &now, const QLocale &locale)
{
    std::vector<Candidate> out;
    if (!changes)
        return out;
    for (const StagedChange &change : *changes) {
        if (change.kind != QLatin1String("listing"))
            continue;
        if (change.status == QLatin1String("pending")) {
            QStringList labels;
            for (const StagedChange::Row &row : change.rows) {
                if (!row.label.isEmpty())
                    labels << row.label.toLower();
            }
            // Rows without a label are left out, and if none remains the word "listing" stands in.
            // Labels "Name" and "Subtitle" become "name and subtitle" in the question.
            const QString joined = labels.isEmpty() ? QStringLiteral("listing") : labels.join(QStringLiteral(" and "));
            // Both values go into one arg() call, which fills the placeholders in a single pass.
            // Chained calls would treat a "%2" inside the first value as a placeholder. The other
            // messages with several values follow the same pattern.
            out.push_back(make(68, "changes", Bot::Tune, QStringLiteral("Unapplied listing change"),
                               QStringLiteral("Check it before you publish."),
                               QStringLiteral("I have an unapplied %1 change for %2. Is it worth applying, or "
                                              "should I tweak it first?")
                                   .arg(joined, name)));
            continue;
        }
        if (change.status != QLatin1String("applied") && change.status != QLatin1String("partial"))
            continue;
        // Without a usable date there is neither an age to score nor a day to mention, so the
        // change is passed over.
        const std::optional<QDateTime> applied = Format::date(change.appliedAt);
        if (!applied)
            continue;
        // Fractional days, taken from milliseconds, so the score declines smoothly and not in
        // daily steps.
        const double days = static_cast<double>(applied->msecsTo(now)) / 1000.0 / 86400.0;
        if (days > 60)
            continue;
        const QString date = locale.toString(applied->toLocalTime(), QStringLiteral("MMM d"));
        // A bonus that falls by half a point a day: 30 when just applied, 20 after 20 days and 0
        // at the 60-day cutoff. A change with a tracked term applied 20 days ago thus scores 70 +
        // 20 = 90.
        const double recency = std::max(0.0, 30.0 - days / 2.0);

        // A keywords row takes precedence: the name or subtitle row found below is used only when
        // the change has no keywords row. Of those two fields, the first one in row order is used.
        const StagedChange::Row *keywords = change.row(QStringLiteral("keywords"));
        const StagedChange::Row *text = nullptr;
        for (const StagedChange::Row &row : change.rows) {
            if (row.field == QLatin1String("name") || row.field == QLatin1String("subtitle")) {
                text = &row;
                break;
            }
        }
        if (keywords) {
            // The set difference leaves only terms that are new in this change. From "photo,edit"
            // to "edit,Filter,photo" it is just "filter". QSet has no fixed iteration order, so
            // sorting is what makes the chosen term and the listed terms the same on each run.
            QStringList added = (terms(keywords->after) - terms(keywords->before)).values();
            std::sort(added.begin(), added.end());
            // Terms were only removed or reordered, so there is no new ranking to ask about.
            if (added.isEmpty())
                continue;
            std::optional<QString> term;
            QString move;
            // Looks for the first added term, in alphabetical order, that is also tracked, because
            // only tracked terms have a rank history to quote. The candidate is already lower case
            // from terms, so the tracked word is lowered to match.
            for (const QString &candidate : added) {
                for (const TrackedKeyword &keyword : tracked) {
                    if (keyword.keyword.toLower() != candidate)
                        continue;
                    std::optional<std::int64_t> before;
                    bool found = false;
                    // Walks back from the end to the last check made at or before the change,
                    // which gives the rank it started from. This relies on the points being
                    // ordered from oldest to newest.
                    for (qsizetype i = keyword.points.size(); i-- > 0;) {
                        if (keyword.points.date(i) <= *applied) {
                            before = keyword.points.position(i);
                            found = true;
                            break;
                        }
                    }
                    const std::optional<std::int64_t> current =
                        keyword.points.latestPosition();
                    // A last check of 14 before the change and a latest of 9 gives "#14 → #9". The
                    // call picks the helper overload that formats a position, not the public rank
                    // that selects suggestions.
                    move = rank(found ? before : std::nullopt) + QStringLiteral(" \u2192 ") + rank(current);
                    term = candidate;
                    break;
                }
                if (term)
                    break;
            }
            if (term) {
                out.push_back(make(70 + recency, "changes", Bot::Tune,
                                   QStringLiteral("Did \"%1\" help?").arg(*term),
                                   QStringLiteral("Rank went %1 since %2.").arg(move, date),
                                   QStringLiteral("Since I added \"%1\" to %2's keywords on %3 it went %4. Is "
                                                  "the change working, and what should I do next?")
                                       .arg(*term, name, date, move)));
            } else {
                // None of the added terms is tracked, so no movement can be shown. The question
                // names up to three of them instead, and the base score is 62 rather than 70.
                QStringList quoted;
                for (const QString &one : added.mid(0, 3))
                    quoted << QLatin1Char('"') + one + QLatin1Char('"');
                const QString list = quoted.join(QStringLiteral(", "));
                out.push_back(make(62 + recency, "changes", Bot::Tune, QStringLiteral("Check new keywords"),
                                   QStringLiteral("Added %1 on %2.").arg(list, date),
                                   QStringLiteral("I added %1 to %2's keywords on %3. Where does it rank for "
                                                  "them now, and were they good picks?")
                                       .arg(list, name, date)));
            }
        } else if (text) {
            // The message quotes both the label and the new text, so a row lacking either gives no
            // candidate.
            if (text->label.isEmpty() || !text->after)
                continue;
            const QString label = text->label.toLower();
            out.push_back(make(66 + recency, "changes", Bot::Tune, QStringLiteral("New %1 impact").arg(label),
                               QStringLiteral("Changed on %1. See how ranks moved.").arg(date),
                               QStringLiteral("I changed %1's %2 to \"%3\" on %4. How did my tracked keyword "
                                              "ranks move after that?")
                                   .arg(name, label, *text->after, date)));
        }
    }
    return out;
}

// Compares the first known rank of each tracked keyword with its latest check. With nothing
// tracked, the single result is a prompt to start tracking. One keyword can give two candidates, a
// movement and a near miss of the top 10.
std::vector<Candidate> keywordCandidates(const QList<TrackedKeyword> &tracked, const QString &name)
{
    std::vector<Candidate> out;
    if (tracked.isEmpty()) {
        out.push_back(make(78, "keywords", Bot::Tune, QStringLiteral("Pick keywords to track"),
                           QStringLiteral("You aren't tracking any yet."),
                           QStringLiteral("I'm not tracking any keywords for %1. Which 5 should I track first?")
                               .arg(name)));
        return out;
    }
    for (const TrackedKeyword &keyword : tracked) {
        // No check has been recorded for this keyword, so nothing can be said about it, not even
        // that it doesn't rank.
        if (keyword.points.isEmpty())
            continue;
        // Holds only the checks that found a position, in their original order, so front() is the
        // first known rank and back() the last one, even if later checks found nothing.
        std::vector<std::int64_t> ranks;
        for (qsizetype i = 0; i < keyword.points.size(); ++i) {
            if (const std::optional<std::int64_t> position = keyword.points.position(i))
                ranks.push_back(*position);
        }
        const QString &word = keyword.keyword;
        if (const std::optional<std::int64_t> current = keyword.points.latestPosition()) {
            // One ranked check shows no movement. The near miss test further down is skipped as
            // well in that case.
            if (ranks.size() < 2)
                continue;
            const std::int64_t first = ranks.front();
            // A smaller rank is better, so a positive delta is a climb. From 20 to 8, delta is 12
            // and the score is 48 + 24 = 72. From 5 to 12, delta is -7 and the score is 60 + 21 =
            // 81. Moves of one or two places are ignored, and the caps hold climbs to 73 and drops
            // to 90.
            const std::int64_t delta = first - *current;
            const QString from = QString::number(first);
            const QString to = QString::number(*current);
            if (delta >= 3)
                out.push_back(make(48 + std::min<std::int64_t>(2 * delta, 25), "keywords", Bot::Tune,
                                   QStringLiteral("Climbing on \"%1\"").arg(word),
                                   QStringLiteral("Up from #%1 to #%2.").arg(from, to),
                                   QStringLiteral("%1 climbed from #%2 to #%3 for \"%4\". What drove it, and can "
                                                  "I repeat it for other keywords?")
                                       .arg(name, from, to, word)));
            else if (delta <= -3)
                out.push_back(make(60 + std::min<std::int64_t>(3 * -delta, 30), "keywords", Bot::Tune,
                                   QStringLiteral("Dropping on \"%1\"").arg(word),
                                   QStringLiteral("Fell from #%1 to #%2.").arg(from, to),
                                   QStringLiteral("%1 slid from #%2 to #%3 for \"%4\". What's causing it and how "
                                                  "do I recover?")
                                       .arg(name, from, to, word)));
            // Stands apart from the climb and drop branches, so it can add a second candidate for
            // the same keyword. The closer to the top 10, the higher the score: rank 11 gives 64
            // and rank 20 gives 55.
            if (*current >= 11 && *current <= 20)
                out.push_back(make(64 - static_cast<double>(*current - 11), "keywords", Bot::Tune,
                                   QStringLiteral("Almost top 10"),
                                   QStringLiteral("#%1 for \"%2\".").arg(to, word),
                                   QStringLiteral("%1 is #%2 for \"%3\", just outside the top 10. What would "
                                                  "push it onto the first page?")
                                       .arg(name, to, word)));
        } else if (!ranks.empty()) {
            // The latest check has no position but an earlier one did, so the last known rank is
            // quoted as the place that was lost.
            const QString last = QString::number(ranks.back());
            out.push_back(make(88, "keywords", Bot::Tune, QStringLiteral("Lost \"%1\"").arg(word),
                               QStringLiteral("Was #%1, now not ranking.").arg(last),
                               QStringLiteral("%1 dropped out of the results for \"%2\" (was #%3). Why, and "
                                              "how do I get back in?")
                                   .arg(name, word, last)));
        } else {
            out.push_back(make(42, "keywords", Bot::Tune, QStringLiteral("Not ranking for \"%1\"").arg(word),
                               QStringLiteral("Keep it or pick an easier one?"),
                               QStringLiteral("%1 has never ranked for \"%2\". Is it worth keeping, or should "
                                              "I target something easier?")
                                   .arg(name, word)));
        }
    }
    return out;
}

// Looks for two signals: a large share of low ratings, and a clear change in average rating
// between the current version and the rest. Fewer than 10 reviews give no result, since one or two
// opinions would sway the figures too much.
std::vector<Candidate> reviewCandidates(const std::optional<ReviewsAPI::RecentReviews> &reviews,
                                        const QString &name)
{
    std::vector<Candidate> out;
    if (!reviews || reviews->reviews.size() < 10)
        return out;
    const std::vector<ReviewsAPI::Review> &all = reviews->reviews;
    const QString total = QString::number(all.size());
    // A review without a rating isn't counted as low, but it still counts in the total that the
    // share is taken from.
    const auto low = std::count_if(all.begin(), all.end(), [](const ReviewsAPI::Review &review) {
        return review.rating && *review.rating < 3;
    });
    const double share = static_cast<double>(low) / static_cast<double>(all.size());
    if (share >= 0.2) {
        QString mentioning;
        std::optional<std::pair<QString, std::int64_t>> top;
        // Picks the theme with the highest count and ignores counts of zero. The strict comparison
        // keeps the first one met on a tie. With no theme found, the mentioning part stays empty
        // and the sentence still reads correctly.
        for (const auto &[key, count] : reviews->themeCounts) {
            if (count > 0 && (!top || count > top->second))
                top = std::make_pair(key, count);
        }
        if (top)
            mentioning = QStringLiteral(", many mentioning ") + themeLabel(top->first);
        const QString lows = QString::number(low);
        // The score grows with the share of low ratings: 20 of 100 gives 75, 30 of 100 gives 85,
        // and from 37 of 100 it stays at 92.
        out.push_back(make(std::min(100 * share + 55, 92.0), "reviews", Bot::Echo,
                           QStringLiteral("Low ratings rising"),
                           QStringLiteral("%1 of the last %2 reviews are 1\u20132 stars.").arg(lows, total),
                           QStringLiteral("%1 of %2's last %3 reviews are 1\u20132 stars%4. What's going wrong "
                                          "and what should I fix first?")
                               .arg(lows, name, total, mentioning)));
    }
    // The version on the first review is taken as the current one, which relies on the list
    // starting with the newest review. If that review carries no version, the comparison is left
    // out.
    const std::optional<QString> version = all.front().version;
    if (!version)
        return out;
    std::vector<ReviewsAPI::Review> current;
    std::vector<ReviewsAPI::Review> previous;
    // Every review that isn't on the current version goes to the other group. That includes
    // reviews with no version, because an empty optional never equals a filled one.
    for (const ReviewsAPI::Review &review : all)
        (review.version == version ? current : previous).push_back(review);
    if (current.size() < 5 || previous.size() < 5)
        return out;
    const double now = average(current);
    const double before = average(previous);
    const QString nowText = oneDecimal(now);
    const QString beforeText = oneDecimal(before);
    // The test uses the unrounded averages, while the text shows them to one decimal. Averages of
    // 3.2 now and 4.1 before differ by 0.9, which gives the candidate with score 86. A difference
    // under 0.6 either way gives none.
    if (before - now >= 0.6)
        out.push_back(make(86, "reviews", Bot::Echo, QStringLiteral("Ratings fell in v") + *version,
                           nowText + QStringLiteral("\u2605 now vs ") + beforeText + QStringLiteral("\u2605 before."),
                           QStringLiteral("Ratings fell after ") + name + QStringLiteral(" v") + *version
                               + QStringLiteral(" (") + nowText + QStringLiteral("\u2605 vs ") + beforeText
                               + QStringLiteral("\u2605 before). What are users unhappy about in this version?")));
    else if (now - before >= 0.6)
        out.push_back(make(50, "reviews", Bot::Echo, QStringLiteral("Ratings up in v") + *version,
                           nowText + QStringLiteral("\u2605 now vs ") + beforeText + QStringLiteral("\u2605 before."),
                           QStringLiteral("Ratings improved in ") + name + QStringLiteral(" v") + *version
                               + QStringLiteral(" (") + nowText + QStringLiteral("\u2605 vs ") + beforeText
                               + QStringLiteral("\u2605). What are users praising, and how do I use it in my listing?")));
    return out;
}

// Gives at most one candidate about the subtitle and one about words found only in the
// description.
std::vector<Candidate> metadataCandidates(const std::optional<MetadataAPI::Analysis> &analysis,
                                          const QString &name)
{
    std::vector<Candidate> out;
    if (!analysis)
        return out;
    bool shortSubtitle = false;
    if (analysis->subtitleChars) {
        const int limit = analysis->subtitleLimit.value_or(30);
        const int chars = *analysis->subtitleChars;
        // Up to 8 unused characters are accepted as full enough. With the default limit of 30, 21
        // characters trigger the hint with a score of 9 + 52 = 61, and 12 characters give 70. The
        // emptier the subtitle, the higher the score.
        if (chars < limit - 8) {
            shortSubtitle = true;
            const QString c = QString::number(chars);
            const QString l = QString::number(limit);
            out.push_back(make((limit - chars) + 52, "metadata", Bot::Scope, QStringLiteral("Fill your subtitle"),
                               QStringLiteral("Using %1 of %2 characters.").arg(c, l),
                               QStringLiteral("%1's subtitle uses only %2 of %3 characters. What keywords "
                                              "should fill the rest?")
                                   .arg(name, c, l)));
        }
    }
    // The flag keeps the two subtitle hints apart, so an analysis that reports a length but no
    // subtitle text doesn't produce both.
    if (!shortSubtitle && !analysis->subtitle)
        out.push_back(make(70, "metadata", Bot::Scope, QStringLiteral("Add a subtitle"),
                           QStringLiteral("You don't have one yet."),
                           QStringLiteral("%1 has no subtitle. What should it say to rank and convert better?")
                               .arg(name)));
    const QStringList &words = analysis->descriptionTermsNotInTitleOrSubtitle;
    // The message quotes two words, so the list must hold at least two before it is indexed.
    if (words.size() >= 2)
        out.push_back(make(40, "metadata", Bot::Scope, QStringLiteral("Words missing from title"),
                           QStringLiteral("\"%1\" and \"%2\" are only in your description.").arg(words[0], words[1]),
                           QStringLiteral("My description keeps mentioning \"%1\" and \"%2\" but my title and "
                                          "subtitle don't. Do people search for them?")
                               .arg(words[0], words[1])));
    return out;
}

std::vector<Candidate> competitorCandidates(const std::optional<SyncSummary> &sync, int competitors,
                                            std::int64_t appID, const QString &name)
{
    std::vector<Candidate> out;
    // The trailing space makes the id match as a whole word. Without it, app 12 would also claim
    // events whose subject starts with "123 ".
    const QString own = QString::number(appID) + QLatin1Char(' ');
    if (sync) {
        for (const SyncEventItem &event : sync->events) {
            const int score = eventScore(event.type);
            // Skips the app's own changes and types that eventScore doesn't list. The suffix test
            // also guarantees that the 8 characters cut off below are "_changed", so
            // "price_changed" leaves "price".
            if (!event.type.endsWith(QLatin1String("_changed")) || event.subject.startsWith(own) || score == 0)
                continue;
            const QString competitor = afterFirstWord(event.subject);
            const QString field = event.type.chopped(8);
            const QString note = event.detail.isEmpty() ? QString() : QStringLiteral(" (") + event.detail + QLatin1Char(')');
            out.push_back(make(score, "competitors", Bot::Watch,
                               competitor + QStringLiteral(" changed its ") + field,
                               QStringLiteral("See if you should respond."),
                               QStringLiteral("Competitor ") + competitor + QStringLiteral(" changed its ") + field
                                   + note + QStringLiteral(". What does it mean for ") + name
                                   + QStringLiteral(", and should I respond?")));
        }
        // A separate pass for chart events about the app itself, matched by its id in the detail
        // text. It stops at the first match, so there is at most one such candidate. The "charts"
        // topic keeps it from using up a place meant for "competitors".
        for (const SyncEventItem &event : sync->events) {
            if (!event.type.startsWith(QLatin1String("chart_"))
                || !event.detail.contains(QStringLiteral("app_id: ") + QString::number(appID)))
                continue;
            const QString chart = QString(event.subject).replace(QLatin1Char('/'), QLatin1Char(' '));
            out.push_back(make(70, "charts", Bot::Watch, QStringLiteral("You moved in the charts"),
                               QStringLiteral("Learn what drove it."),
                               name + QStringLiteral(" moved in the ") + chart
                                   + QStringLiteral(" chart. What drove it and how do I keep the momentum?")));
            break;
        }
    }
    // Exactly one of these two is added, with or without a sync. Having no competitors scores 64,
    // above the 46 for keyword gaps, because the comparison needs some to be tracked first.
    if (competitors > 0) {
        const QString count = QString::number(competitors);
        out.push_back(make(46, "competitors", Bot::Watch, QStringLiteral("Competitor keyword gaps"),
                           QStringLiteral("Keywords your %1 rivals rank for and you don't.").arg(count),
                           QStringLiteral("Which keywords do my %1 tracked competitors rank for that %2 doesn't?")
                               .arg(count, name)));
    } else {
        out.push_back(make(64, "competitors", Bot::Watch, QStringLiteral("Find your competitors"),
                           QStringLiteral("See which ones to track."),
                           QStringLiteral("Who are %1's closest competitors, and which should I track?").arg(name)));
    }
    return out;
}

// Takes the best candidates while keeping the list varied. With keyword scores of 90, 88 and 85, a
// change at 70 and a limit of 3, the result is 90, 88 and 70. It may return fewer than limit, and
// a limit of zero or less returns none.
std::vector<ChatSuggestion> rank(std::vector<Candidate> candidates, int limit)
{
    // Stable, so equal scores keep the order in which build added them and the same input gives
    // the same list.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate &a, const Candidate &b) { return a.score > b.score; });
    std::vector<ChatSuggestion> answer;
    std::map<QString, int> taken;
    for (const Candidate &candidate : candidates) {
        if (static_cast<int>(answer.size()) >= limit)
            break;
        // At most two per topic, and never the same suggestion twice. Indexing the map creates a
        // count of 0 for a topic seen for the first time. A skipped duplicate doesn't use up a
        // place of its topic.
        if (taken[candidate.topic] >= 2
            || std::find(answer.begin(), answer.end(), candidate.suggestion) != answer.end())
            continue;
        ++taken[candidate.topic];
        answer.push_back(candidate.suggestion);
    }
    return answer;
}

namespace {

// Turns any exception from a read into an empty optional, so one failure can't end build. The task
// is taken by value, which makes this coroutine its owner until the read is done.
template <typename T> QCoro::Task<std::optional<T>> quietly(QCoro::Task<T> reading)
{
    try {
        T value = co_await reading;
        co_return std::optional<T>(std::move(value));
    } catch (...) {
        co_return std::nullopt;
    }
}

} // namespace

// app is taken by value so that it lives in the coroutine while it is suspended. stateRef is only
// a reference, so it is used before the first co_await and not after it.
QCoro::Task<std::vector<ChatSuggestion>> build(AppState &stateRef, EngineRequests::SenderRef engine, SavedApp app,
                                               int limit)
{
    // The state object may be destroyed while the reads are awaited. QPointer then becomes null,
    // which the check before lastSync depends on.
    QPointer<AppState> state(&stateRef);
    const QString country = stateRef.navigation().storefront();

    ChangesAPI::ListChangesRequest changesRequest;
    changesRequest.appID = app.id;
    changesRequest.limit = 30;
    ReviewsAPI::RecentReviewsRequest reviewsRequest{app.id, country, 100, 2};
    MetadataAPI::AnalysisRequest metadataRequest{app.id, country};

    // The five reads run together; each one that fails counts as no data.
    QCoro::Task<std::optional<std::vector<StagedChange>>> changes =
        quietly(engine.call(ChangesAPI::listChanges, changesRequest));
    QCoro::Task<std::optional<ReviewsAPI::RecentReviews>> reviews =
        quietly(engine.call(ReviewsAPI::recentReviews, reviewsRequest));
    QCoro::Task<std::optional<MetadataAPI::Analysis>> metadata =
        quietly(engine.call(MetadataAPI::analyzeMetadata, metadataRequest));
    QCoro::Task<std::optional<QList<TrackedKeyword>>> tracked = quietly(stateRef.requests().trackedKeywords(app.id));
    QCoro::Task<std::optional<QList<std::int64_t>>> competitors = quietly(stateRef.requests().competitorIDs());

    // QCoro tasks start when they are created, so all the reads are already under way. Awaiting
    // them one after another only collects the results, and the order doesn't add up their waiting
    // times.
    const std::optional<std::vector<StagedChange>> changeList = co_await changes;
    const std::optional<ReviewsAPI::RecentReviews> reviewList = co_await reviews;
    const std::optional<MetadataAPI::Analysis> analysis = co_await metadata;
    const std::optional<QList<TrackedKeyword>> trackedList = co_await tracked;
    const QList<TrackedKeyword> keywords = trackedList.value_or(QList<TrackedKeyword>());
    const std::optional<QList<std::int64_t>> rivals = co_await competitors;

    std::vector<Candidate> all;
    // The order of the add calls decides ties, because rank sorts stably: at equal scores a
    // listing change comes before a keyword, and so on down the list.
    const auto add = [&all](std::vector<Candidate> more) {
        all.insert(all.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
    };
    add(changeCandidates(changeList, keywords, app.name, QDateTime::currentDateTimeUtc()));
    add(keywordCandidates(keywords, app.name));
    add(reviewCandidates(reviewList, app.name));
    add(metadataCandidates(analysis, app.name));
    // Read after the awaits and not up front, so a sync that finished in the meantime is included.
    // If the state is gone, the sync events are simply left out.
    const std::optional<SyncSummary> sync = state ? state->sync().lastSync() : std::nullopt;
    add(competitorCandidates(sync, rivals ? static_cast<int>(rivals->size()) : 0, app.id, app.name));
    const std::vector<ChatSuggestion> fixed = fallback(app.name);
    // Scores of 20, 19, 18 and 17 lie below every other candidate, the lowest of which is 40, so
    // these only fill places left over. They share one topic, so rank takes at most two of them.
    for (std::size_t i = 0; i < fixed.size(); ++i)
        all.push_back(Candidate{20.0 - static_cast<double>(i), QStringLiteral("generic"), fixed[i]});
    co_return rank(std::move(all), limit);
}

} // namespace ChatSuggestions

} // namespace Orvane
