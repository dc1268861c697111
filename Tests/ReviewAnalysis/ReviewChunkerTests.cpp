#include "ReviewAnalysis/ReviewChunker.h"
#include "Support/Printers.h"

#include <gtest/gtest.h>

using namespace Orvane;

namespace {

// A review whose estimated cost is `tokens` (at least 40).
ReviewInput costing(int index, int tokens)
{
    return {QString::number(index), 5, QString(), QString((tokens - 40) * 3, 'x'), {}, {}};
}

std::vector<int> sizes(const std::vector<std::vector<ReviewInput>> &chunks)
{
    std::vector<int> result;
    for (const auto &chunk : chunks)
        result.push_back(int(chunk.size()));
    return result;
}

ChunkResult chunk(int reviews, SentimentLabel label, double score, QString summary = {})
{
    ChunkResult result;
    result.reviewCount = reviews;
    result.sentiment = {label, score, std::move(summary)};
    return result;
}

ReviewFinding finding(QString title, FindingType type, QString topic, QStringList ids,
                      int severity = 2)
{
    return {std::move(title), type, std::move(topic),       int(ids.size()),
            severity,         ids,  QStringLiteral("quote")};
}

} // namespace

TEST(ReviewChunker, ChunkBoundaries)
{
    struct Case {
        const char *name;
        std::vector<int> costs; // estimated tokens per review
        int maxReviews;
        int maxTokens;
        std::vector<int> sizes;
    };
    const Case cases[] = {
        {"no reviews", {}, 250, 1000, {}},
        {"600 short reviews by count", std::vector<int>(600, 40), 250, 1'000'000, {250, 250, 100}},
        {"by tokens", {40, 40, 40}, 250, 100, {2, 1}},
        {"exactly at the budget", {50, 50, 50}, 250, 100, {2, 1}},
        {"a review over the budget sits alone", {40, 500, 40}, 250, 100, {1, 1, 1}},
        {"an oversized first review", {500, 40, 40}, 250, 100, {1, 2}},
        {"no review limit", {40, 40, 40}, 0, 1000, {1, 1, 1}},
        {"negative review limit", {40, 40}, -3, 1000, {1, 1}},
        {"count and tokens together", {40, 40, 40, 90, 40}, 2, 130, {2, 2, 1}},
    };
    for (const Case &c : cases) {
        std::vector<ReviewInput> reviews;
        for (size_t i = 0; i < c.costs.size(); ++i)
            reviews.push_back(costing(int(i), c.costs[i]));
        const auto chunks = ReviewChunker::chunks(reviews, c.maxReviews, c.maxTokens);
        EXPECT_EQ(sizes(chunks), c.sizes) << c.name;
        std::vector<ReviewInput> joined;
        for (const auto &piece : chunks)
            joined.insert(joined.end(), piece.begin(), piece.end());
        EXPECT_EQ(joined, reviews) << c.name << ": the chunks give back the input in order";
    }
}

TEST(ReviewChunker, WordsSimilarityAndUnion)
{
    using Set = QSet<QString>;
    EXPECT_EQ(ReviewChunker::words("Crashes on launch"), (Set{"crashe", "launch"}));
    EXPECT_EQ(ReviewChunker::words("App crashes at launch!"), (Set{"crashe", "at", "launch"}));
    EXPECT_EQ(ReviewChunker::words("Bugs, ads and apps"), (Set{"bug", "ads"}));
    EXPECT_EQ(ReviewChunker::words(QString::fromUtf8("Ärger über Abos")),
              (Set{QString::fromUtf8("ärger"), QString::fromUtf8("über"), "abo"}));
    EXPECT_TRUE(ReviewChunker::words("the app is not").isEmpty());

    EXPECT_TRUE(ReviewChunker::similar("Crashes on launch", "App crashes at launch"));
    EXPECT_FALSE(ReviewChunker::similar("Crashes on launch", "Slow sync after update"));
    EXPECT_TRUE(ReviewChunker::similar("The app", "the APP"));
    EXPECT_FALSE(ReviewChunker::similar("The app", "An app"));

    EXPECT_EQ(ReviewChunker::unite({"a", "b", "a"}, {"b", "c", "c"}),
              (QStringList{"a", "b", "a", "c"}));
}

TEST(ReviewChunker, MergesSentimentByReviewCount)
{
    struct Case {
        std::vector<ChunkResult> chunks;
        SentimentLabel label;
        double score;
        QString summary;
    };
    const Case cases[] = {
        {{}, SentimentLabel::Mixed, 0, ""},
        {{chunk(10, SentimentLabel::Negative, -0.5, "Bad.")},
         SentimentLabel::Negative,
         -0.5,
         "Bad."},
        {{chunk(10, SentimentLabel::Negative, -0.8, "Bad."),
          chunk(30, SentimentLabel::Positive, 0.6, "")},
         SentimentLabel::Mixed,
         0.25,
         "Bad."},
        {{chunk(10, SentimentLabel::Negative, -0.2, "A."),
          chunk(30, SentimentLabel::Positive, 0.6, "B.")},
         SentimentLabel::Positive,
         0.4,
         "A. B."},
        {{chunk(10, SentimentLabel::Negative, 0.9), chunk(10, SentimentLabel::Negative, 0.9)},
         SentimentLabel::Negative,
         0.9,
         ""},
        {{chunk(10, SentimentLabel::Mixed, -0.3), chunk(10, SentimentLabel::Neutral, -0.3)},
         SentimentLabel::Mixed,
         -0.3,
         ""},
    };
    for (const Case &c : cases) {
        const OverallSentiment merged = ReviewChunker::merge(c.chunks).sentiment;
        EXPECT_EQ(merged.label, c.label) << c.chunks.size();
        EXPECT_NEAR(merged.score, c.score, 1e-9);
        EXPECT_EQ(merged.summary, c.summary);
    }
}

TEST(ReviewChunker, MergesFindingsTopicsAndVersionChanges)
{
    ChunkResult first = chunk(10, SentimentLabel::Negative, -0.5);
    first.findings = {
        finding("Crashes on launch", FindingType::Bug, "Stability", {"101", "102"}, 2),
        finding("Great widgets", FindingType::Praise, "Widgets", {"104"}, 1)};
    first.topics = {{"Ads", SentimentLabel::Negative, {"101"}},
                    {"The app", SentimentLabel::Negative, {"102"}}};
    first.versionChanges = {{"1.2", "1.3", "Crash on login", {"101"}}, {"1.8", "1.9", "", {"102"}}};
    first.dropped = {{"topic", "", "r1"}};
    ChunkResult second = chunk(10, SentimentLabel::Negative, -0.5);
    second.findings = {
        finding("App crashes at launch", FindingType::Bug, "Launch", {"103"}, 3),
        finding("Great widgets", FindingType::Complaint, "Widgets", {"105"}, 1),
        finding("Sync loses data", FindingType::Bug, "Sync", {"106", "107", "108", "109"}, 3)};
    second.topics = {{"ads", SentimentLabel::Negative, {"103", "101"}},
                     {"An app", SentimentLabel::Positive, {"104", "105", "106"}}};
    second.versionChanges = {{"1.2", "1.3", "Crash on login", {"103"}},
                             {"1.8", "1.9", "Slow sync", {"104"}},
                             {"1.9", "1.10", "Fixed", {"105"}}};
    second.dropped = {{"finding", "x", "r2"}};

    const ReviewChunker::Merged merged = ReviewChunker::merge({first, second});

    // The launch crash absorbs the second chunk's and keeps its own title, quote and topic; the
    // praise never merges with the complaint; highest severity, then count, comes first.
    ASSERT_EQ(merged.findings.size(), 4u);
    EXPECT_EQ(merged.findings[0].title, "Sync loses data");
    const ReviewFinding &crash = merged.findings[1];
    EXPECT_EQ(crash.title, "Crashes on launch");
    EXPECT_EQ(crash.topic, "Stability");
    EXPECT_EQ(crash.reviewIDs, (QStringList{"101", "102", "103"}));
    EXPECT_EQ(crash.count, 3);
    EXPECT_EQ(crash.severity, 3);
    EXPECT_EQ(merged.findings[2].type, FindingType::Praise);
    EXPECT_EQ(merged.findings[3].type, FindingType::Complaint);

    // "Ads" and "ads" merge; "The app" and "An app" have no words and merge into a mixed topic.
    ASSERT_EQ(merged.topics.size(), 2u);
    EXPECT_EQ(merged.topics[0].name, "The app");
    EXPECT_EQ(merged.topics[0].sentiment, SentimentLabel::Mixed);
    EXPECT_EQ(merged.topics[0].reviewIDs, (QStringList{"102", "104", "105", "106"}));
    EXPECT_EQ(merged.topics[1].name, "Ads");
    EXPECT_EQ(merged.topics[1].reviewIDs, (QStringList{"101", "103"}));
    EXPECT_EQ(merged.topics[1].sentiment, SentimentLabel::Negative);

    // Highest "to" version first, numerically; summaries joined once each.
    ASSERT_EQ(merged.versionChanges.size(), 3u);
    EXPECT_EQ(merged.versionChanges[0].toVersion, "1.10");
    EXPECT_EQ(merged.versionChanges[1].toVersion, "1.9");
    EXPECT_EQ(merged.versionChanges[1].summary, " Slow sync");
    EXPECT_EQ(merged.versionChanges[2].summary, "Crash on login");
    EXPECT_EQ(merged.versionChanges[2].reviewIDs, (QStringList{"101", "103"}));

    EXPECT_EQ(merged.dropped,
              (std::vector<DroppedItem>{{"topic", "", "r1"}, {"finding", "x", "r2"}}));
}

TEST(ReviewChunker, AFindingWithMoreReviewsLendsItsTitleAndQuote)
{
    ChunkResult first = chunk(5, SentimentLabel::Negative, 0);
    first.findings = {finding("Login fails", FindingType::Bug, "Login", {"1"})};
    ChunkResult second = chunk(5, SentimentLabel::Negative, 0);
    ReviewFinding stronger =
        finding("Cannot log in at all", FindingType::Bug, "login", {"2", "3"}, 1);
    stronger.quote = "never logs in";
    second.findings = {stronger};
    const auto merged = ReviewChunker::merge({first, second}).findings;
    ASSERT_EQ(merged.size(), 1u);
    EXPECT_EQ(merged[0].title, "Cannot log in at all");
    EXPECT_EQ(merged[0].quote, "never logs in");
    EXPECT_EQ(merged[0].topic, "Login");
    EXPECT_EQ(merged[0].severity, 2);
    EXPECT_EQ(merged[0].reviewIDs, (QStringList{"1", "2", "3"}));
}
