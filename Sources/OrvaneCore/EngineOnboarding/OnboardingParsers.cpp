/*
 * Reads engine answers, held as JSON values, into the records the first-run cards show. The
 * parsers look members up by key, drop elements they cannot use, rank what remains and hand back
 * an absent optional or an empty container when nothing is left. Some results feed others:
 * competitors supplies watching, the languages read by profile suit markets, and reviews calls
 * praise for its positive half. rewrite and rewriteReason read the same answer, the second wording
 * why the first gave nothing. Nothing is kept between calls but constant tables and patterns, so
 * the parsers can run in any order.
 */
#include "EngineOnboarding/OnboardingParsers.h"

#include "ReviewAnalysis/ReviewThemes.h"
#include "Rules/KeywordSeeds.h"
#include "Rules/ListingLint.h"
#include "Support/UnicodeText.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace Orvane::OnboardingParsers {

namespace {

// The elements that read as text (numbers become their text), in order.
QStringList textList(const JSONValue &value)
{
    // Elements without a text form are dropped, so an index in this list need not match the index
    // in the JSON array.
    QStringList texts;
    for (const JSONValue &element : value.arrayValue()) {
        if (std::optional<QString> text = element.string())
            texts.append(*text);
    }
    return texts;
}

// "icon" whenever the member exists, null included; "icon_small" only without it.
std::optional<QString> icon(const JSONValue &app)
{
    if (std::optional<JSONValue> member = app.find(QStringLiteral("icon")))
        return member->string();
    return app[QStringLiteral("icon_small")].string();
}

// "app_id" whenever the member exists, else "id".
std::optional<std::int64_t> appID(const JSONValue &element)
{
    // A member that exists but holds no integer gives none, with no second look at "id". Both
    // callers then pass over the element, since an absent id equals no wanted id.
    if (std::optional<JSONValue> member = element.find(QStringLiteral("app_id")))
        return member->intValue();
    return element[QStringLiteral("id")].intValue();
}

QString levelText(ListingLint::Level level)
{
    return ListingLint::rawValue(level);
}

// Reads one entry of a gap's "top_results". Only the id and the name are required; the other
// fields stay absent or empty when they cannot be read, so a sparse entry is still listed.
std::optional<GapStory::Result> gapResult(const JSONValue &element)
{
    if (!element.isObject())
        return std::nullopt;
    // Unlike appID above, this accepts "app_id" alone and does not fall back to "id".
    const std::optional<std::int64_t> id = element[QStringLiteral("app_id")].intValue();
    const std::optional<QString> name = element[QStringLiteral("name")].string();
    if (!id || !name)
        return std::nullopt;
    GapStory::Result result;
    result.id = *id;
    result.name = *name;
    // The line under the name is the subtitle, else the developer, else empty. Only an absent
    // subtitle gives way to the developer; one that is present but empty is kept.
    result.line = element[QStringLiteral("subtitle")].string().value_or(
        element[QStringLiteral("developer")].string().value_or(QString()));
    result.icon = element[QStringLiteral("icon")].string();
    result.rating = element[QStringLiteral("rating")].doubleValue();
    result.ratingCount = element[QStringLiteral("rating_count")].doubleValue();
    result.screenshots = textList(element[QStringLiteral("screenshots")]);
    return result;
}

// One praise theme: the label goes into the story as it stands, and the pattern decides which
// reviews count towards it.
struct PraiseRow {
    QString label;
    QRegularExpression pattern;
};

const std::vector<PraiseRow> &praiseTable()
{
    // Compiles one row. The Unicode option makes \b and \w follow Unicode letters and digits
    // instead of ASCII alone, so a word boundary is not seen in the middle of an accented word.
    const auto row = [](const char *label, const char *pattern) {
        return PraiseRow{QString::fromUtf8(label),
                         QRegularExpression(QString::fromUtf8(pattern),
                                            QRegularExpression::CaseInsensitiveOption
                                                | QRegularExpression::UseUnicodePropertiesOption)};
    };
    // Built on the first call and kept for the whole run, so the patterns are compiled once and
    // praise may hold pointers to the rows. Row order matters: it settles ties between themes with
    // equal counts.
    static const std::vector<PraiseRow> table{
        row("Easy to use", R"(\b(easy|simple|intuitive|straightforward)\b)"),
        row("Design and look", R"(\b(beautiful|pretty|cute|gorgeous|aesthetic|design|clean)\b)"),
        row("It really helps", R"(\b(helps|helped|helpful|helping|useful|game[- ]changer)\b)"),
        row("Fun and motivating", R"(\b(fun|motivat\w*|rewarding|satisfying)\b)"),
        row("Works reliably", R"(\b(works? (great|well|perfectly|flawlessly)|reliable|smooth)\b)"),
    };
    return table;
}

// The country code is compared with the home storefront, the two-letter language code with the
// listing's languages; the two names are for display.
struct MarketRow {
    const char *country;
    const char *name;
    const char *language;
    const char *code;
};

// Order is preference. markets walks the table from the top and stops at its limit, so moving a
// row changes which markets are offered. Codes must be upper case, because the values they are
// compared with are upper-cased first.
constexpr MarketRow marketTable[] = {
    {"JP", "Japan", "Japanese", "JA"},      {"DE", "Germany", "German", "DE"},
    {"FR", "France", "French", "FR"},       {"BR", "Brazil", "Portuguese", "PT"},
    {"KR", "South Korea", "Korean", "KO"},  {"ES", "Spain", "Spanish", "ES"},
    {"IT", "Italy", "Italian", "IT"},       {"TR", "T\u00FCrkiye", "Turkish", "TR"},
    {"CN", "China", "Chinese", "ZH"},       {"RU", "Russia", "Russian", "RU"},
};

// Shared by two exits of rewriteReason: no usable answer, and a status it has no wording for.
const QString genericReason = QStringLiteral(
    "I couldn't check your subtitle this time. Once you're set up, you can try again in "
    "Keywords & ASO.");

} // namespace

std::optional<AppProfile> profile(const JSONValue &answer)
{
    const std::optional<JSONValue> app = answer.find(QStringLiteral("app"));
    if (!app)
        return std::nullopt;
    // Only a missing name rejects the whole profile. The fields below are optional, and each is
    // left absent or empty on its own.
    const std::optional<QString> name = (*app)[QStringLiteral("name")].string();
    if (!name)
        return std::nullopt;

    AppProfile profile;
    profile.name = *name;
    if (std::optional<QString> subtitle = (*app)[QStringLiteral("subtitle")].string()) {
        // A subtitle of nothing but blanks becomes absent instead of an empty text, so readers of
        // the profile need to test for one case only.
        const QString trimmed = UnicodeText::trimmedHorizontal(*subtitle);
        if (!trimmed.isEmpty())
            profile.subtitle = trimmed;
    }
    profile.developer = (*app)[QStringLiteral("developer")].string().value_or(QString());
    profile.icon = icon(*app);
    profile.category = (*app)[QStringLiteral("category")].string();
    profile.rating = (*app)[QStringLiteral("rating")].doubleValue();
    profile.ratingCount = (*app)[QStringLiteral("rating_count")].doubleValue();
    profile.screenshots = textList((*app)[QStringLiteral("screenshots")]);
    // Codes are stored in upper case with any region kept: "pt-br" becomes "PT-BR".
    for (const QString &language : textList((*app)[QStringLiteral("languages")]))
        profile.languages.append(language.toUpper());
    return profile;
}

std::optional<ListingStory> listing(const JSONValue &answer)
{
    const std::optional<ListingLint> lint = ListingLint::decode(answer);
    if (!lint)
        return std::nullopt;
    // A copy, because sorting and dropping tips below must not touch the lint itself: the counts
    // at the end are taken from it and still include findings that are not shown.
    std::vector<ListingLint::Finding> findings = lint->findings;
    // Highest impact first. Findings of equal impact keep the order the lint gave them, so the
    // same answer yields the same three issues.
    std::stable_sort(findings.begin(), findings.end(),
                     [](const auto &a, const auto &b) { return a.impact > b.impact; });
    // The test looks at the number before anything is dropped, and the tips are not put back if
    // few findings remain. Two warnings and three tips make five findings, so two issues are
    // shown; one warning and two tips make three, so all three are shown.
    if (findings.size() >= 4) {
        std::erase_if(findings, [](const ListingLint::Finding &finding) {
            return finding.level == ListingLint::Level::Tip;
        });
    }
    ListingStory story;
    for (const ListingLint::Finding &finding : findings) {
        if (story.issues.size() == 3)
            break;
        story.issues.push_back(
            {finding.message, ListingLint::fieldLabel(finding.field), levelText(finding.level)});
    }
    story.score = lint->score;
    story.grade = ListingLint::grade(lint->score);
    story.errors = lint->count(ListingLint::Level::Error);
    story.warnings = lint->count(ListingLint::Level::Warning);
    story.tips = lint->count(ListingLint::Level::Tip);
    return story;
}

QStringList rankSeeds(const QString &name, const std::optional<QString> &subtitle)
{
    // Pieces of the name come first, so when there are more than four usable ones the subtitle's
    // are the ones left out.
    const QStringList parts = KeywordSeeds::parts(name) + KeywordSeeds::parts(subtitle.value_or(QString()));
    QStringList seeds;
    for (const QString &part : parts) {
        if (seeds.size() == 4)
            break;
        // Length is counted in graphemes, not UTF-16 units, so a letter with a combining mark or
        // an emoji made of several code units counts once.
        if (UnicodeText::graphemeCount(part) < 4)
            continue;
        // Empty parts are skipped, so doubled spaces do not count as words. "daily plant care" has
        // three and stays; "daily plant care log" has four and is dropped.
        if (part.split(QLatin1Char(' '), Qt::SkipEmptyParts).size() > 3)
            continue;
        if (seeds.contains(part))
            continue;
        seeds.append(part);
    }
    return seeds;
}

// Scans the results in order and stops at the first one with the wanted id, so a later duplicate
// has no effect.
std::optional<std::int64_t> position(std::int64_t wanted, const JSONValue &answer)
{
    const JSONValue::Array results = answer[QStringLiteral("results")].arrayValue();
    for (std::size_t index = 0; index < results.size(); ++index) {
        const JSONValue &element = results[index];
        if (!element.isObject() || appID(element) != wanted)
            continue;
        // Without a usable "position" the place in the array is used, counted from one: a match at
        // index 2 gives 3. The index also counts elements passed over above, so unreadable entries
        // do not shift the apps after them.
        return element[QStringLiteral("position")].intValue().value_or(std::int64_t(index) + 1);
    }
    return std::nullopt;
}

std::vector<RankStory::Item> rankItems(const JSONValue &answer)
{
    std::vector<RankStory::Item> items;
    for (const JSONValue &element : answer[QStringLiteral("results")].arrayValue()) {
        if (!element.isObject())
            continue;
        const std::optional<QString> keyword = element[QStringLiteral("keyword")].string();
        const std::optional<std::int64_t> position = element[QStringLiteral("own_position")].intValue();
        // Zero and negative positions are treated as not ranking. The items keep the answer's
        // order and are not sorted by position.
        if (keyword && position && *position > 0)
            items.push_back({*keyword, *position});
    }
    return items;
}

std::optional<CompetitorStory> competitors(const JSONValue &answer, std::int64_t excluding,
                                           std::int64_t limit)
{
    JSONValue::Array candidates;
    // The presence of this member decides, not its content: if it exists but is empty, the
    // older-style lists below are not consulted and the result is none.
    if (std::optional<JSONValue> recommended = answer.find(QStringLiteral("competitor_recommendations"))) {
        candidates = recommended->arrayValue();
    } else {
        candidates = answer[QStringLiteral("direct_recommendations")].arrayValue();
        // Direct recommendations come first, then one more list: the first of these keys that
        // exists, even if it is empty. The break keeps lists further down from being mixed in.
        for (const char *key : {"inferred_competitors", "inferred_related", "related_apps"}) {
            if (std::optional<JSONValue> more = answer.find(QString::fromLatin1(key))) {
                for (const JSONValue &element : more->arrayValue())
                    candidates.push_back(element);
                break;
            }
        }
    }

    CompetitorStory story;
    QSet<std::int64_t> seen;
    for (const JSONValue &candidate : candidates) {
        if (!candidate.isObject())
            continue;
        const std::optional<std::int64_t> id = appID(candidate);
        if (!id || *id == excluding || seen.contains(*id))
            continue;
        // Marked before the name test: a nameless entry still hides later ones with its id.
        seen.insert(*id);
        const std::optional<QString> name = candidate[QStringLiteral("name")].string();
        if (!name)
            continue;
        // The fourth value stays absent because this function does not read it from the answer.
        // The order of the answer is kept, and watching takes the first entry.
        story.competitors.push_back({*id, *name, icon(candidate), std::nullopt,
                                     candidate[QStringLiteral("rating")].doubleValue(),
                                     candidate[QStringLiteral("rating_count")].doubleValue()});
    }
    if (story.competitors.empty())
        return std::nullopt;
    // A negative limit is raised to zero before the cast, which would otherwise turn it into a
    // huge size. With a limit of zero the story is present but empty, since the test for none
    // comes before the cut; watching therefore tests for an empty list too.
    if (std::int64_t(story.competitors.size()) > std::max<std::int64_t>(limit, 0))
        story.competitors.resize(std::size_t(std::max<std::int64_t>(limit, 0)));
    return story;
}

std::map<std::int64_t, std::int64_t> sharedWords(const JSONValue &answer, std::int64_t appID)
{
    std::map<std::int64_t, std::int64_t> counts;
    for (const JSONValue &pair : answer[QStringLiteral("pairs")].arrayValue()) {
        if (!pair.isObject())
            continue;
        const std::optional<std::int64_t> a = pair[QStringLiteral("a")].intValue();
        const std::optional<std::int64_t> b = pair[QStringLiteral("b")].intValue();
        if (!a || !b)
            continue;
        const JSONValue shared = pair[QStringLiteral("shared")];
        // A pair whose "shared" is missing or not an array is still recorded, with a count of
        // zero, so the map tells "compared, nothing in common" from "not compared".
        const std::int64_t count = shared.isArray() ? std::int64_t(shared.count()) : 0;
        // The app may stand on either side of a pair, and the key is the id on the other side.
        // Pairs between two other apps are ignored. If a competitor appears twice, the later pair
        // replaces the earlier count.
        if (*a == appID)
            counts[*b] = count;
        else if (*b == appID)
            counts[*a] = count;
    }
    return counts;
}

std::optional<WatchStory> watching(const std::optional<CompetitorStory> &story)
{
    if (!story || story->competitors.empty())
        return std::nullopt;
    const CompetitorStory::Competitor &first = story->competitors.front();
    return WatchStory{first.name, first.icon, first.name + QStringLiteral(" changed their subtitle")};
}

std::optional<GapStory> gaps(const JSONValue &answer, std::int64_t limit)
{
    GapStory story;
    for (const JSONValue &element : answer[QStringLiteral("results")].arrayValue()) {
        if (!element.isObject())
            continue;
        const std::optional<QString> keyword = element[QStringLiteral("keyword")].string();
        // Any integer "own_position" means the app already shows up for the keyword, so it is no
        // gap.
        if (!keyword || element[QStringLiteral("own_position")].intValue())
            continue;
        const std::optional<std::int64_t> found =
            element[QStringLiteral("competitors_found")].intValue();
        if (!found || *found < 2)
            continue;
        // Only an explicit false rules the keyword out. A missing "is_gap", or one that is not a
        // boolean, leaves the decision to the two tests above.
        if (element[QStringLiteral("is_gap")].isBool()
            && !element[QStringLiteral("is_gap")].boolValue().value_or(true))
            continue;
        GapStory::Gap gap;
        gap.keyword = *keyword;
        gap.competitorsRanking = *found;
        gap.bestPosition = element[QStringLiteral("best_competitor_position")].intValue();
        // Without a score the gap sorts as zero, which puts it behind the gaps with a positive
        // score instead of dropping it.
        gap.score = element[QStringLiteral("score")].intValue().value_or(0);
        for (const JSONValue &result : element[QStringLiteral("top_results")].arrayValue()) {
            if (std::optional<GapStory::Result> read = gapResult(result))
                gap.results.push_back(std::move(*read));
        }
        story.gaps.push_back(std::move(gap));
    }
    if (story.gaps.empty())
        return std::nullopt;
    // Sorting has to come before the cut below, or the limit would keep the first gaps of the
    // answer instead of the best ones. Equal scores keep the answer's order.
    std::stable_sort(story.gaps.begin(), story.gaps.end(),
                     [](const auto &a, const auto &b) { return a.score > b.score; });
    if (std::int64_t(story.gaps.size()) > std::max<std::int64_t>(limit, 0))
        story.gaps.resize(std::size_t(std::max<std::int64_t>(limit, 0)));
    return story;
}

std::optional<RewriteStory> rewrite(const JSONValue &answer)
{
    const std::optional<JSONValue> rw = answer.find(QStringLiteral("rewrite"));
    if (!rw)
        return std::nullopt;
    // An absent status also compares unequal to "ready", so this one test covers a missing member
    // as well.
    if ((*rw)[QStringLiteral("status")].string() != QStringLiteral("ready"))
        return std::nullopt;
    const std::optional<QString> after = (*rw)[QStringLiteral("text")].string();
    if (!after || after->isEmpty())
        return std::nullopt;
    const QString before =
        answer[QStringLiteral("current")][QStringLiteral("subtitle")].string().value_or(QString());
    // The comparison is exact: a change of letter case alone counts as a new subtitle. A missing
    // current subtitle is read as empty, so any non-empty text then passes.
    if (*after == before)
        return std::nullopt;
    return RewriteStory{QStringLiteral("subtitle"), before, *after,
                        textList((*rw)[QStringLiteral("adds_terms")])};
}

QString rewriteReason(const std::optional<JSONValue> &answer)
{
    // An object without members counts as no answer at all.
    if (!answer || !answer->isObject() || answer->count() == 0)
        return genericReason;
    const JSONValue rw = (*answer)[QStringLiteral("rewrite")];
    const QString status = rw[QStringLiteral("status")].string().value_or(QString());
    if (status == QStringLiteral("full"))
        return QStringLiteral("Your subtitle already uses its space well, so I won't swap words "
                              "out. Worth testing later: ")
               + textList(rw[QStringLiteral("consider")]).join(QStringLiteral(", "))
               + QStringLiteral(".");
    if (status == QStringLiteral("no_words"))
        return QStringLiteral("No clear missing word. Your listing already covers what similar "
                              "apps say.");
    if (status == QStringLiteral("too_few_rivals"))
        return QStringLiteral("I need at least two similar apps to compare wording, and I "
                              "couldn't read that many.");
    // An unknown or missing status ends here. So does "ready", which rewrite can still turn down
    // when the text is empty or equals the current subtitle.
    return genericReason;
}

// Counts, for each theme, the reviews whose title or text matches it, then looks for a quote for
// the theme with the highest count. One review can count for several themes, but only once for
// each, however often the words occur.
std::pair<std::vector<ReviewStory::Theme>, std::optional<QString>> praise(const JSONValue::Array &reviews)
{
    QStringList texts;
    for (const JSONValue &review : reviews) {
        // The full stop between title and text makes the title a piece of its own when the text is
        // split for the quote, so a quote does not run from one into the other.
        texts.append(review[QStringLiteral("title")].string().value_or(QString())
                     + QStringLiteral(". ")
                     + review[QStringLiteral("text")].string().value_or(QString()));
    }

    struct Counted {
        const PraiseRow *row;
        std::int64_t count;
    };
    std::vector<Counted> passing;
    for (const PraiseRow &row : praiseTable()) {
        const auto count = std::count_if(texts.begin(), texts.end(), [&row](const QString &text) {
            return row.pattern.match(text).hasMatch();
        });
        // A theme needs at least five matching reviews; four are not enough.
        if (count > 4)
            passing.push_back({&row, std::int64_t(count)});
    }
    // Must run before the quote is chosen, because the quote is taken for the front entry. Ties
    // keep the table's order.
    std::stable_sort(passing.begin(), passing.end(),
                     [](const Counted &a, const Counted &b) { return a.count > b.count; });

    std::optional<QString> quote;
    if (!passing.empty()) {
        static const QRegularExpression breaks(QStringLiteral("[.!?\\n]"));
        const QRegularExpression &pattern = passing.front().row->pattern;
        for (const QString &text : texts) {
            // Splitting drops the end marks, so the quote carries none. "Love it. It helps me
            // water my plants on time!" gives "Love it", 7 characters and too short, then "It
            // helps me water my plants on time", 35 characters, which is taken if "It really
            // helps" leads.
            for (const QString &piece : text.split(breaks)) {
                const QString sentence = UnicodeText::trimmedHorizontal(piece);
                const qsizetype length = UnicodeText::graphemeCount(sentence);
                // The piece itself must match, not just its review, so the quote shows the theme.
                // Both bounds are included. If no piece qualifies, the themes are returned without
                // a quote.
                if (length >= 25 && length <= 110 && pattern.match(sentence).hasMatch()) {
                    quote = sentence;
                    break;
                }
            }
            // The break above leaves only the inner loop; this one ends the search at the first
            // quote found.
            if (quote)
                break;
        }
    }

    std::vector<ReviewStory::Theme> themes;
    for (const Counted &counted : passing) {
        if (themes.size() == 3)
            break;
        themes.push_back({counted.row->label, counted.count});
    }
    return {themes, quote};
}

std::optional<ReviewStory> reviews(const std::optional<JSONValue> &negative,
                                   const std::optional<JSONValue> &positive)
{
    const JSONValue::Array neg =
        negative ? (*negative)[QStringLiteral("reviews")].arrayValue() : JSONValue::Array();
    const JSONValue::Array pos =
        positive ? (*positive)[QStringLiteral("reviews")].arrayValue() : JSONValue::Array();
    // Counts the elements of both lists as received, before any theme is looked for. One negative
    // and two positive reviews are enough to go on.
    const std::int64_t total = std::int64_t(neg.size() + pos.size());
    if (total < 3)
        return std::nullopt;

    std::vector<ReviewStory::Theme> complaints;
    if (negative) {
        const JSONValue counts =
            (*negative)[QStringLiteral("summary")][QStringLiteral("theme_counts_heuristic")];
        if (counts.isObject()) {
            // Walks the known themes, not the answer's keys, so a theme without a label here is
            // left out of the story.
            for (const auto &[key, label] : ReviewThemes::labels()) {
                const std::optional<std::int64_t> count = counts[key].intValue();
                if (count && *count > 0)
                    complaints.push_back({label, *count});
            }
        }
    }
    // The label decides between equal counts, so the order does not depend on how the labels are
    // stored and a stable sort is not needed.
    std::sort(complaints.begin(), complaints.end(), [](const auto &a, const auto &b) {
        if (a.count != b.count)
            return a.count > b.count;
        return a.label < b.label;
    });
    if (complaints.size() >= 4)
        complaints.resize(3);

    auto [praiseThemes, quote] = praise(pos);
    // Themes on either side are enough. A quote needs no test of its own, since praise finds one
    // only when it has a theme.
    if (complaints.empty() && praiseThemes.empty())
        return std::nullopt;
    return ReviewStory{std::move(complaints), std::move(praiseThemes), total, std::move(quote)};
}

std::optional<MarketStory> markets(const QStringList &languages, const QString &homeCountry,
                                   std::int64_t limit)
{
    if (languages.isEmpty())
        return std::nullopt;
    QSet<QString> have;
    for (const QString &language : languages)
        have.insert(language.toUpper().left(2));
    const QString home = homeCountry.toUpper();
    MarketStory story;
    for (const MarketRow &row : marketTable) {
        // Tested before a row is added, so a limit of zero or less gives a story without markets.
        // The same happens when every row is ruled out, so callers must test for an empty list as
        // well as for none.
        if (std::int64_t(story.markets.size()) >= limit)
            break;
        const QString country = QString::fromUtf8(row.country);
        if (have.contains(QString::fromUtf8(row.code)) || country == home)
            continue;
        story.markets.push_back(
            {country, QString::fromUtf8(row.name), QString::fromUtf8(row.language)});
    }
    return story;
}

} // namespace Orvane::OnboardingParsers
