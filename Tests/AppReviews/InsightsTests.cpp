/*
 * Checks the heuristics behind the insights page and then the page itself. The plain functions
 * take a list of reviews and derive shares, feature requests, ratings by version and one quote per
 * theme, matching fixed phrases against title and text. ReviewInsightsView puts these figures
 * together with theme counts passed in as JSON, and reports a click to read more through a
 * callback. The view test uses the shared sample first and then fifty generated reviews, to see
 * both kinds of notice and the page without themes.
 */
#include "ReviewsFixture.h"

#include "Kit/MetricCard.h"
#include "Kit/NoticeBanner.h"
#include "Kit/ThemedLabel.h"
#include "Reviews/ReviewInsights.h"
#include "Reviews/ReviewInsightsView.h"

#include <QLabel>

#include <gtest/gtest.h>

namespace Orvane::Testing {
namespace {

using namespace ReviewInsights;
using Insights = ReviewsTest;

// Builds reviews with only a rating and numbered ids from n0 on, enough for functions that look at
// nothing but stars.
std::vector<Review> rated(std::initializer_list<int> ratings)
{
    std::vector<Review> out;
    int i = 0;
    for (int rating : ratings)
        out.push_back(review(QString("n%1").arg(i++), rating, "", ""));
    return out;
}

TEST(ReviewHeuristics, SharesLeaveThreeStarsOut)
{
    struct Case {
        std::vector<Review> reviews;
        double positive;
        double negative;
    };
    // Threes belong to neither side but stay in the total: 5, 4, 3, 3, 1 gives 2 / 5 = 0.4
    // positive and 1 / 5 = 0.2 negative. Unrated reviews count as negative, so two of them give 1,
    // and an empty list gives 0 for both.
    const std::vector<Case> cases{{{}, 0, 0},
                                  {rated({5, 4, 3, 3, 1}), 0.4, 0.2},
                                  {rated({1, 2, 2, 5, 5, 5, 5, 5, 5, 5}), 0.7, 0.3},
                                  {rated({0, 0}), 0, 1}};
    for (const Case &c : cases) {
        EXPECT_DOUBLE_EQ(positiveShare(c.reviews), c.positive);
        EXPECT_DOUBLE_EQ(negativeShare(c.reviews), c.negative);
    }
}

TEST(ReviewHeuristics, MatchingIsPlainSubstringsOfTitleAndText)
{
    struct Case {
        const char *name;
        Review review;
        bool request;
    };
    // Title and text are joined with one space and searched without regard to case or word
    // boundaries. "please" and "add dark mode" therefore meet as "please add", and a title matches
    // even when the text is empty.
    const std::vector<Case> cases{
        {"a phrase in the text", review("a", 4, "", "Please add widgets"), true},
        {"in any case, in the title", review("b", 4, "Would Love a web app", ""), true},
        {"inside another word", review("c", 4, "", "On my wishlist"), true},
        {"no phrase", review("d", 4, "Nice", "Works well"), false},
        {"near miss", review("g", 4, "", "I would like tags"), false},
        {"across title and text, through the joining space", review("e", 4, "please", "add dark mode"), true},
        {"a title ending as a text begins", review("f", 4, "I wish", ""), true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(requests({c.review}).size() == 1, c.request) << c.name;

    // The word " ads" needs the space before it: the joining space counts, the title's start does not.
    const std::vector<Review> ads{review("t", 1, "ads everywhere", ""), review("x", 1, "", "ads everywhere")};
    const std::map<QString, QString> quotes = distinctQuotes(ads, {"ads"});
    ASSERT_EQ(quotes.count("ads"), 1u);
    EXPECT_EQ(quotes.at("ads"), "ads everywhere") << "the text's review, not the title's";
}

TEST(ReviewHeuristics, RequestsNewestFirstUndatedLast)
{
    // Dated requests come first, newest on top. The undated "u" and "u2" follow in the order they
    // were given, even though "u" was first in the list.
    const std::vector<Review> asks{review("u", 5, "", "I wish for tags"),
                                   review("old", 5, "", "please add tags", "1", "2025-01-01"),
                                   review("new", 5, "", "would be nice to sync", "1", "2025-03-01"),
                                   review("u2", 5, "", "hope you add it")};
    std::vector<QString> order;
    for (const Review &r : requests(asks))
        order.push_back(r.id);
    EXPECT_EQ(order, (std::vector<QString>{"new", "old", "u", "u2"}));
}

TEST(ReviewHeuristics, RatingByVersionInNumericOrder)
{
    std::vector<Review> reviews;
    // The running size goes into the id, so ids stay unique across versions as well as within one.
    auto add = [&](const QString &version, std::initializer_list<int> ratings) {
        for (int rating : ratings)
            reviews.push_back(review(QString("%1-%2").arg(version).arg(reviews.size()), rating, "", "", version));
    };
    add("1.9", {5, 4, 3});
    add("1.10", {2, 2, 3, 3});
    add("2.0", {4, 4, 4});
    add("3.0", {5, 5});
    add("\u2014", {1, 1, 1, 1});
    // A version needs three reviews to appear, so 3.0 with two is left out, and the dash is left
    // out despite its four. Versions compare by number, which puts 1.10 above 1.9 where plain text
    // would not. The average of 1.10 is (2 + 2 + 3 + 3) / 4 = 2.5.
    const std::vector<VersionRating> got = byVersion(reviews);
    ASSERT_EQ(got.size(), 3u) << "two reviews are not enough; the missing mark is no version";
    EXPECT_EQ(got[0], (VersionRating{"2.0", 4.0, 3}));
    EXPECT_EQ(got[1], (VersionRating{"1.10", 2.5, 4}));
    EXPECT_EQ(got[2], (VersionRating{"1.9", 4.0, 3}));

    std::vector<Review> many;
    for (int v = 1; v <= 8; ++v)
        for (int i = 0; i < 3; ++i)
            many.push_back(review(QString("%1.%2").arg(v).arg(i), 3, "", "", QString("%1.0").arg(v)));
    // Eight versions qualify with three reviews each, but only the newest six are returned, so 2.0
    // and 1.0 fall away.
    const std::vector<VersionRating> six = byVersion(many);
    ASSERT_EQ(six.size(), 6u);
    EXPECT_EQ(six.front().version, "8.0");
    EXPECT_EQ(six.back().version, "3.0");
}

TEST(ReviewHeuristics, EachReviewQuotesForOneThemeOnly)
{
    const QString longText = QString("crash ").repeated(40);
    const std::vector<Review> reviews{review("a", 1, "", "It crashes and support never replied"),
                                      review("b", 2, "", "Support refund took weeks"),
                                      review("c", 5, "", "crash? never, support is great"),
                                      review("d", 1, "Bugs", longText)};
    // Themes are served in the order of the keys, and a review once quoted is taken. Review a
    // mentions both a crash and support, goes to "bugs_crashes", and leaves "support" to review b.
    // A theme without a match has no entry at all, so callers must check before using at().
    const std::map<QString, QString> quotes = distinctQuotes(reviews, {"bugs_crashes", "support", "pricing", "odd_key"});
    EXPECT_EQ(quotes.at("bugs_crashes"), "It crashes and support never replied");
    EXPECT_EQ(quotes.at("support"), "Support refund took weeks") << "the first review is taken already";
    EXPECT_EQ(quotes.count("pricing"), 0u);
    EXPECT_EQ(quotes.count("odd_key"), 0u);
    // The text is 6 x 40 = 240 characters long, so the limit of 160 really cuts it.
    const std::map<QString, QString> cut = distinctQuotes({reviews[3]}, {"bugs_crashes"});
    EXPECT_EQ(cut.at("bugs_crashes").size(), 160) << "cut at 160 characters, without the title";
    EXPECT_TRUE(distinctQuotes(reviews, {}).empty());
    EXPECT_EQ(readTerm("ads"), "ads");
    EXPECT_EQ(readTerm("bugs_crashes"), "crash");
    EXPECT_EQ(readTerm("login_issues"), "login_issues");
}

TEST_F(Insights, PageFromTheSampleAndItsReadButton)
{
    std::vector<Review> reviews = sampleReviews();
    QString searched;
    const JSONValue themes = JSONValue::parse(QByteArray(R"({"bugs_crashes": 3, "data_loss_sync": 1, "pricing": 1})"));
    // The callback writes to a local that is declared before the view and so outlives it.
    ReviewInsightsView view(reviews, themes, [&](const QString &term) { searched = term; });
    EXPECT_TRUE(view.notice()->label()->text().startsWith("Only 8 reviews."));
    EXPECT_EQ(view.metrics()[0]->content().value, "38%");
    // Two reviews with one star, one with two and the unrated one make 4 of 8. The explorer's
    // share of one and two stars leaves the unrated review out and shows 38% for the same sample.
    EXPECT_EQ(view.metrics()[1]->content().value, "50%") << "the unrated review counts as low";
    EXPECT_TRUE(view.metrics()[1]->content().tint) << "a negative share above 0.3 is tinted";
    EXPECT_EQ(view.metrics()[2]->content().value, "2") << "r1 asks, r4 wishes";
    EXPECT_EQ(view.complaintKeys().first(), "bugs_crashes");
    ASSERT_EQ(view.quotes().size(), 2u) << "no low-star review is left for pricing";
    EXPECT_EQ(view.quotes()[0]->text(), "\u201CIt crashes every time I open the stats tab.\u201D");
    // The callback receives the search term for the theme, "crash", and not the key that was
    // passed in.
    view.read("bugs_crashes");
    EXPECT_EQ(searched, "crash");
    shootBoth(view, "reviews-insights", {1100, 1100});

    // Fifty reviews and no theme counts: the information banner and the empty texts.
    std::vector<Review> fifty;
    // Ratings run from 1 to 5 in turn, ten of each. Every text mentions a crash, so an empty list
    // of complaints shows that the keys come from the JSON counts alone.
    for (int i = 0; i < 50; ++i)
        fifty.push_back(review(QString::number(i), 1 + i % 5, "Fine", "It crashes sometimes", "1.0"));
    ReviewInsightsView plenty(fifty, JSONValue(), {});
    EXPECT_TRUE(plenty.notice()->label()->text().startsWith("Based on 50 recent reviews."));
    EXPECT_TRUE(plenty.complaintKeys().isEmpty()) << "local matching never makes counts";
    shootBoth(plenty, "reviews-insights-no-themes", {1100, 800});
}

} // namespace
} // namespace Orvane::Testing
