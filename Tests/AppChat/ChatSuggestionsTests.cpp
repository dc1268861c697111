// Starter suggestions: each kind of data's candidates, then the ranking that picks the cards.
#include "Chat/ChatSuggestions.h"
#include "AppState/StateTestSupport.h"

#include <QTimeZone>

#include <gtest/gtest.h>

using namespace Orvane;
using namespace Orvane::ChatSuggestions;

namespace {

// Every age, date and score below is measured from this fixed moment, so results don't drift with
// the day the tests run. Sixty days before it is Oct 18 and twenty days before it is Nov 27, as
// the expected texts say.
const QDateTime now = QDateTime(QDate(2026, 12, 17), QTime(12, 0), QTimeZone::utc());
// Passed in explicitly so that dates such as "Oct 18" read the same whatever locale the machine
// uses.
const QLocale english(QLocale::English, QLocale::UnitedStates);

// Leaving out appliedAt gives a change with no date, which the "pending" and "no date" cases below
// rely on.
StagedChange change(const QString &status, std::vector<StagedChange::Row> rows,
                    std::optional<QString> appliedAt = std::nullopt)
{
    StagedChange out;
    out.kind = "listing";
    out.status = status;
    out.rows = std::move(rows);
    out.appliedAt = std::move(appliedAt);
    return out;
}

// The arguments are field key, shown label, old value and new value. All four accept plain text,
// so a swapped pair would still compile.
StagedChange::Row row(const QString &field, const QString &label, std::optional<QString> before,
                      std::optional<QString> after)
{
    StagedChange::Row out;
    out.field = field;
    out.label = label;
    out.before = std::move(before);
    out.after = std::move(after);
    return out;
}

// Builds a rank history with one point a day, oldest first, starting at first. A std::nullopt
// position is a day on which the word did not rank, which differs from having no point at all.
// With {40, 12} starting at now.addDays(-1), the points fall at noon on Dec 16 and noon on Dec 17.
TrackedKeyword keyword(const QString &word, std::vector<std::optional<std::int64_t>> positions,
                       QDateTime first = now.addDays(-10))
{
    TrackedKeyword out;
    out.keyword = word;
    for (std::size_t i = 0; i < positions.size(); ++i)
        out.points.append(RankPoint{first.addDays(static_cast<qint64>(i)), positions[i], std::nullopt, {}});
    return out;
}

// Takes fractions of a day, hence the arithmetic in milliseconds: ago(0.5) is midnight at the
// start of Dec 17. That lies between the two daily points of the "Sleep" history, so one rank
// counts as before the change and one as after it.
QString ago(double days)
{
    return now.addMSecs(static_cast<qint64>(-days * 86400000.0)).toString(Qt::ISODate);
}

// Reduces candidates to score and title, in the order they came, so that one comparison checks how
// many there are, their order and their scores. Scores are compared exactly, without a tolerance.
std::vector<std::pair<double, QString>> scored(const std::vector<Candidate> &candidates)
{
    std::vector<std::pair<double, QString>> out;
    for (const Candidate &c : candidates)
        out.emplace_back(c.score, c.suggestion.title);
    return out;
}

} // namespace

TEST(ChatSuggestions, Terms)
{
    // Terms are trimmed, lowercased and made unique, and the blank piece between two commas is
    // dropped. Both spellings of yoga therefore become one entry.
    EXPECT_EQ(terms(QString(" Fitness , ,\tYoga, yoga ")), (QSet<QString>{"fitness", "yoga"}));
    EXPECT_TRUE(terms(std::nullopt).isEmpty());
}

TEST(ChatSuggestions, ListingChanges)
{
    // "tracker" is on both sides, so the added terms are focus, mood, sleep and zen, once the
    // stray spaces are trimmed. The untracked case expects only the first three in alphabetical
    // order, so zen is left out of its text.
    const auto keywordsRow = row("keywords", "Keywords", "habit,tracker", "tracker, mood,sleep,focus ,zen");
    // The cases pin who gets a card. A pending change needs no date, while an applied one without
    // a date gives nothing. Day 60 still counts and day 61 does not. A partial change is treated
    // like an applied one, and a discarded one is ignored even with a recent date. Going from
    // "a,b" to "b, A" adds nothing, because order and case don't matter. The tracked word "Sleep"
    // matches the added "sleep" for the same reason.
    const struct {
        const char *name;
        StagedChange change;
        QList<TrackedKeyword> tracked;
        std::vector<std::pair<double, QString>> expected;
        QString text;
    } cases[] = {
        {"pending", change("pending", {row("name", "Name", "A", "B"), row("subtitle", "Subtitle", "", "C")}), {},
         {{68, "Unapplied listing change"}},
         "I have an unapplied name and subtitle change for Fit. Is it worth applying, or should I tweak it first?"},
        {"added keywords none tracked, 60 days ago", change("applied", {keywordsRow}, ago(60)), {},
         {{62, "Check new keywords"}},
         "I added \"focus\", \"mood\", \"sleep\" to Fit's keywords on Oct 18. Where does it rank for them now, and "
         "were they good picks?"},
        {"added keyword tracked", change("partial", {keywordsRow}, ago(0.5)),
         {keyword("zen", {5}), keyword("Sleep", {40, 12}, now.addDays(-1))},
         {{99.75, "Did \"sleep\" help?"}},
         "Since I added \"sleep\" to Fit's keywords on Dec 17 it went #40 \u2192 #12. Is the change working, and "
         "what should I do next?"},
        {"subtitle changed", change("applied", {row("subtitle", "Subtitle", "Old", "New words")}, ago(20)), {},
         {{86, "New subtitle impact"}},
         "I changed Fit's subtitle to \"New words\" on Nov 27. How did my tracked keyword ranks move after that?"},
        {"61 days ago", change("applied", {keywordsRow}, ago(61)), {}, {}, ""},
        {"no date", change("applied", {keywordsRow}), {}, {}, ""},
        {"no added term", change("applied", {row("keywords", "Keywords", "a,b", "b, A")}, ago(1)), {}, {}, ""},
        {"discarded", change("discarded", {keywordsRow}, ago(1)), {}, {}, ""},
    };
    for (const auto &c : cases) {
        const std::vector<Candidate> got =
            changeCandidates(std::vector<StagedChange>{c.change}, c.tracked, "Fit", now, english);
        EXPECT_EQ(scored(got), c.expected) << c.name;
        // The comparison above doesn't stop the test when it fails, so this guard keeps got[0]
        // from reading an empty vector. It also skips the cases that expect no card.
        if (!got.empty()) {
            EXPECT_EQ(got[0].suggestion.text, c.text) << c.name;
            EXPECT_EQ(got[0].topic, "changes");
        }
    }
    EXPECT_TRUE(changeCandidates(std::nullopt, {}, "Fit", now, english).empty());
}

TEST(ChatSuggestions, TrackedKeywords)
{
    // An empty tracked list and a tracked word without points are different inputs: the first asks
    // the user to pick keywords, the second gives nothing. A single ranked point shows no
    // movement, so it gives no card even at #15. One word can also earn two cards: 30 to 12 is
    // both a climb and close to the top 10.
    const struct {
        const char *name;
        QList<TrackedKeyword> tracked;
        std::vector<std::pair<double, QString>> expected;
    } cases[] = {
        {"none tracked", {}, {{78, "Pick keywords to track"}}},
        {"dropping inside the top 10", {keyword("run", {5, 9})}, {{72, "Dropping on \"run\""}}},
        {"climbing to 12", {keyword("run", {30, 12})}, {{73, "Climbing on \"run\""}, {63, "Almost top 10"}}},
        {"one ranked point", {keyword("run", {15})}, {}},
        {"lost", {keyword("run", {7, std::nullopt})}, {{88, "Lost \"run\""}}},
        {"never ranked", {keyword("run", {std::nullopt, std::nullopt})}, {{42, "Not ranking for \"run\""}}},
        {"no points", {keyword("run", {})}, {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(scored(keywordCandidates(c.tracked, "Fit")), c.expected) << c.name;
    // The detail quotes the last known rank, 7, since the newest point has none.
    EXPECT_EQ(keywordCandidates({keyword("run", {7, std::nullopt})}, "Fit")[0].suggestion.detail,
              "Was #7, now not ranking.");
}

TEST(ChatSuggestions, Reviews)
{
    // Rows are given newest first, each as a rating and a version. An empty version would become
    // std::nullopt, meaning a review whose version is unknown.
    const auto reviews = [](std::vector<std::pair<std::int64_t, QString>> rows, std::map<QString, std::int64_t> themes = {}) {
        ReviewsAPI::RecentReviews out;
        for (const auto &[rating, version] : rows)
            out.reviews.push_back({rating, version.isEmpty() ? std::nullopt : std::optional<QString>(version)});
        out.themeCounts = std::move(themes);
        return out;
    };
    std::vector<std::pair<std::int64_t, QString>> nine(9, {5, "1.0"});
    // Eight reviews at 5 stars plus one at 1 and one at 2 make ten, of which 2 are low. That is
    // the "2 of Fit's last 10" in the expected text.
    std::vector<std::pair<std::int64_t, QString>> ten(8, {5, "1.0"});
    ten.push_back({1, "1.0"});
    ten.push_back({2, "1.0"});
    // The newest five on 2.0 at 3 stars, five before at 4.
    std::vector<std::pair<std::int64_t, QString>> fell(5, {3, "2.0"});
    // The older reviews must go after the 2.0 ones, because position stands for age. The averages
    // are then 3.0 and 4.0, and with no review at 1 or 2 stars the low ratings card stays away.
    fell.insert(fell.end(), 5, {4, "1.0"});
    // Here 4 of 10 reviews are low, and the averages differ widely, 1.0 against 5.0. Even so, only
    // the low ratings card is expected.
    std::vector<std::pair<std::int64_t, QString>> four(4, {1, "2.0"});
    four.insert(four.end(), 6, {5, "1.0"});

    EXPECT_TRUE(reviewCandidates(reviews(nine), "Fit").empty());
    EXPECT_TRUE(reviewCandidates(std::nullopt, "Fit").empty());
    // Only a theme that was counted may be named: bugs_crashes with 3 reaches the text as "bugs or
    // crashes", while ads with 0 is not mentioned.
    const std::vector<Candidate> low = reviewCandidates(reviews(ten, {{"bugs_crashes", 3}, {"ads", 0}}), "Fit");
    ASSERT_EQ(scored(low), (std::vector<std::pair<double, QString>>{{75, "Low ratings rising"}}));
    EXPECT_EQ(low[0].suggestion.text, "2 of Fit's last 10 reviews are 1\u20132 stars, many mentioning bugs or crashes. "
                                      "What's going wrong and what should I fix first?");
    const std::vector<Candidate> version = reviewCandidates(reviews(fell), "Fit");
    ASSERT_EQ(scored(version), (std::vector<std::pair<double, QString>>{{86, "Ratings fell in v2.0"}}));
    EXPECT_EQ(version[0].suggestion.detail, "3.0\u2605 now vs 4.0\u2605 before.");
    // Four reviews of the latest version are too few to compare; the low share still counts, capped.
    EXPECT_EQ(scored(reviewCandidates(reviews(four, {{"missing_features", 2}}), "Fit")),
              (std::vector<std::pair<double, QString>>{{92, "Low ratings rising"}}));
}

TEST(ChatSuggestions, MetadataAndTheLastSync)
{
    MetadataAPI::Analysis analysis;
    analysis.subtitleChars = 21;
    analysis.descriptionTermsNotInTitleOrSubtitle = {"yoga", "pilates", "zen"};
    EXPECT_EQ(scored(metadataCandidates(analysis, "Fit")),
              (std::vector<std::pair<double, QString>>{{61, "Fill your subtitle"}, {40, "Words missing from title"}}));
    // Only the character count changes here, and going from 21 to 22 swaps the "Fill your
    // subtitle" card for "Add a subtitle". The words card doesn't depend on it and keeps its 40.
    analysis.subtitleChars = 22;
    EXPECT_EQ(scored(metadataCandidates(analysis, "Fit")),
              (std::vector<std::pair<double, QString>>{{70, "Add a subtitle"}, {40, "Words missing from title"}}));
    // Both cards go away together: the subtitle is now assigned, and one missing term is too few
    // for the words card that three terms earned.
    analysis.subtitle = "";
    analysis.descriptionTermsNotInTitleOrSubtitle = {"yoga"};
    EXPECT_TRUE(metadataCandidates(analysis, "Fit").empty());

    SyncSummary sync;
    const auto event = [](QString type, QString subject, QString detail) {
        SyncEventItem item;
        item.type = std::move(type);
        item.subject = std::move(subject);
        item.detail = std::move(detail);
        return item;
    };
    // A subject starts with the app's id, followed by its name. The rename of app 42 is Fit's own,
    // so it must not appear as a competitor's, while 77 and 78 each give a card. The rating change
    // gives none, and the two chart events give a single card, for the free chart whose detail
    // holds a rank.
    sync.events = {event("name_changed", "42 Fit", "Fit → Fit Pro"), event("name_changed", "77 Rival App", "A → B"),
                   event("price_changed", "78 Other", ""), event("rating_changed", "79 X", ""),
                   event("chart_moved", "US/free/health", "app_id: 42, rank 9"),
                   event("chart_moved", "US/paid/health", "app_id: 42")};
    const std::vector<Candidate> got = competitorCandidates(sync, 3, 42, "Fit");
    EXPECT_EQ(scored(got), (std::vector<std::pair<double, QString>>{{76, "Rival App changed its name"},
                                                                     {72, "Other changed its price"},
                                                                     {70, "You moved in the charts"},
                                                                     {46, "Competitor keyword gaps"}}));
    EXPECT_EQ(got[0].suggestion.text, "Competitor Rival App changed its name (A → B). What does it mean for Fit, and should I respond?");
    EXPECT_EQ(got[1].suggestion.text, "Competitor Other changed its price. What does it mean for Fit, and should I respond?");
    EXPECT_EQ(got[2].topic, "charts");
    // The chart's name is built from the event's subject, so "US/free/health" is read out as "US
    // free health".
    EXPECT_EQ(got[2].suggestion.text, "Fit moved in the US free health chart. What drove it and how do I keep the momentum?");
    EXPECT_EQ(scored(competitorCandidates(std::nullopt, 0, 42, "Fit")),
              (std::vector<std::pair<double, QString>>{{64, "Find your competitors"}}));
}

TEST(ChatSuggestions, RankingTakesTheBestTwoOfATopicWithoutRepeats)
{
    std::vector<Candidate> all;
    // Nothing could be read: what needs no data, and the fixed cards.
    const auto gather = [](std::vector<Candidate> extra) {
        std::vector<Candidate> out = keywordCandidates({}, "Fit");
        for (Candidate &c : competitorCandidates(std::nullopt, 0, 1, "Fit"))
            out.push_back(c);
        out.insert(out.end(), extra.begin(), extra.end());
        const std::vector<ChatSuggestion> fixed = fallback("Fit");
        // Falling scores of 20, 19, 18 and 17 keep the fixed cards in their own order and below
        // the cards made from data in these tests.
        for (std::size_t i = 0; i < fixed.size(); ++i)
            out.push_back(Candidate{20.0 - static_cast<double>(i), "generic", fixed[i]});
        return out;
    };
    const auto titles = [](const std::vector<ChatSuggestion> &suggestions) {
        QStringList out;
        for (const ChatSuggestion &s : suggestions)
            out << s.title;
        return out;
    };
    // The order follows the scores 78, 64, 20 and 19. The last two share the topic "generic",
    // which fills that topic's two places.
    EXPECT_EQ(titles(rank(gather({}), 4)),
              (QStringList{"Pick keywords to track", "Find your competitors", "Compare with competitors", "Find new keywords"}));
    EXPECT_TRUE(rank(gather({}), 0).empty());
    EXPECT_EQ(titles(rank(gather({}), 1)), QStringList{"Pick keywords to track"});

    // Three of one topic: the third gives way; an equal card takes no place of its topic.
    const Candidate a{88, "keywords", {Bot::Tune, "A", "", "a"}};
    const Candidate b{73, "keywords", {Bot::Tune, "B", "", "b"}};
    const Candidate c{70, "keywords", {Bot::Tune, "C", "", "c"}};
    const Candidate same{90, "changes", {Bot::Tune, "S", "", "s"}};
    // The input is unsorted on purpose. By score it runs S, S, A, B, C, R. The second S is dropped
    // as a repeat, A and B use up "keywords", and C at 70 is passed over, so R takes the fourth
    // place with only 10.
    EXPECT_EQ(titles(rank({c, a, b, same, same, {10, "reviews", {Bot::Echo, "R", "", "r"}}}, 4)),
              (QStringList{"S", "A", "B", "R"}));

    const std::vector<ChatSuggestion> fixed = fallback("Fit");
    ASSERT_EQ(fixed.size(), 4u);
    EXPECT_EQ(fixed[0].text, "How does Fit compare to the competitors I track?");
    EXPECT_EQ(fixed[2].text, "What do users complain about most in Fit's recent reviews?");
    // The fourth card doesn't mention the app, so its text is the same for any name, unlike the
    // first and third.
    EXPECT_EQ(fixed[3].text, fallback("Other")[3].text);
    EXPECT_EQ(fixed[3].bot, Bot(Bot::Scout));
}

// With the real engine: nothing tracked, no reviews or listing it can read, no sync yet.
class StarterReads : public Orvane::Testing::StateTest {};

TEST_F(StarterReads, ReadsThatGiveNothingLeaveTheCardsThatNeedNoData)
{
    // Stored before the root is made, because build below is handed *app->selectedApp() and so
    // needs an app to be selected by then.
    storeApps({500000001});
    std::unique_ptr<AppState> root = makeRoot(true);
    AppState *app = root->appContext();
    ASSERT_NE(app, nullptr);
    const std::vector<ChatSuggestion> got =
        Orvane::Testing::await(build(*app, app->requests().sender(), *app->selectedApp(), 4));
    QStringList titles;
    for (const ChatSuggestion &s : got)
        titles << s.title;
    // Only the two cards that need no data are required by title. The count at the end shows that
    // the other places are filled too, without fixing which cards fill them.
    EXPECT_TRUE(titles.contains("Pick keywords to track")) << titles.join(", ").toStdString();
    EXPECT_TRUE(titles.contains("Find your competitors")) << titles.join(", ").toStdString();
    EXPECT_EQ(got.size(), 4u);
}
