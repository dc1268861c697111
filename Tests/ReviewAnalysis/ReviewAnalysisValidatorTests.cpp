/*
 * Checks the step that turns a model's answer into results that can be trusted no further than the
 * reviews bear them out. Text goes through extractJSON to an object, and validate then treats two
 * kinds of failure differently: a wrong overall shape throws a schema error, while a faulty topic,
 * finding or version change is dropped with a reason and the rest is kept. Refs are resolved
 * through a table to real review ids, and quotes are looked up in the cited reviews. Most tests
 * start from one valid answer and alter a single value, so the outcome can be traced to that
 * value.
 */
#include "AI/ReviewAnalysisError.h"
#include "ReviewAnalysis/ReviewAnalysisValidator.h"
#include "Support/Mutation.h"
#include "Support/Printers.h"
#include "Support/TestSupport.h"

#include <gtest/gtest.h>

using namespace Orvane;
namespace Validator = Orvane::ReviewAnalysisValidator;
using Testing::json;

namespace {

// The ids differ from the refs, so a result shows whether a ref was resolved. Just the versions
// 1.2 and 1.3 are known, as r3 has none, and r1 contains angle brackets for the quote test. The
// table is static because a reference to it is returned.
const ReviewRefs &refs()
{
    static const ReviewRefs table{
        {"r1",
         {"101",
          1,
          "Crash city",
          "It crashes every time I open the <Settings> page.",
          QString("1.2"),
          {}}},
        {"r2",
         {"102", 2, "Sync is broken", "Lost all my notes after the update.", QString("1.3"), {}}},
        {"r3", {"103", 5, "Love it", "Best planner app I have used.", std::nullopt, {}}},
    };
    return table;
}

// One valid answer with one topic, one finding and one version change.
const char *const answer = R"({
  "sentiment": {"label": "negative", "score": -0.5, "summary": "Crashes and lost data."},
  "topics": [{"name": " Stability ", "sentiment": "negative", "review_refs": ["r1", "r2"]}],
  "findings": [{"title": " Crashes on open ", "type": "bug", "topic": " Stability ", "count": 1,
                "severity": 3, "review_refs": ["r1"], "quote": "crashes every time"}],
  "version_changes": [{"from_version": "1.2", "to_version": "1.3", "summary": "Sync broke.",
                       "review_refs": ["r2"]}]
})";

// Returns the error's text, or a marker that matches no expected message when validation succeeds.
// An exception of another type passes through and fails the test.
QString schemaFailure(const JSONValue &value)
{
    try {
        Validator::validate(value, refs());
    } catch (const ReviewAnalysisError &error) {
        EXPECT_EQ(error.kind(), ReviewAnalysisError::Kind::Schema);
        return error.text();
    }
    return "<accepted>";
}

} // namespace

TEST(ReviewAnalysisValidator, ExtractsTheObjectFromTheAnswerText)
{
    const JSONValue object = json(R"({"a":1})");
    const std::pair<QString, JSONValue> found[] = {
        {R"(  {"a":1}  )", object},
        {"Here you go:\n```json\n{\"a\":1}\n```", object},
        {R"([{"a":1}])", object}, // through the braces
        {"prose {\"a\": {\"b\": 2}} more", json(R"({"a":{"b":2}})")},
    };
    for (const auto &[text, value] : found)
        EXPECT_EQ(Validator::extractJSON(text), value) << text;

    // The two-object array fails because the stretch from the first opening to the last closing
    // brace, `{"a":1},{"b":2}`, is not one JSON value. The last entry is valid JSON but has no
    // object in it. Blank input gets its own detail.
    const std::pair<QString, QString> failures[] = {
        {" \n\t ", "empty reply"},
        {"", "empty reply"},
        {R"([{"a":1},{"b":2}])", "could not parse"},
        {"no json at all", "could not parse"},
        {"} backwards {", "could not parse"},
        {"\"just a string\"", "could not parse"},
    };
    for (const auto &[text, detail] : failures) {
        try {
            Validator::extractJSON(text);
            ADD_FAILURE() << text;
        } catch (const ReviewAnalysisError &error) {
            // The whole error is compared, so both its kind and its detail have to match.
            EXPECT_EQ(error, ReviewAnalysisError::notJSON(detail)) << text;
        }
    }
}

TEST(ReviewAnalysisValidator, KeepsWhatHoldsWithResolvedReviews)
{
    const ChunkResult result = Validator::validate(json(answer), refs());
    // This counts the reviews in the table, not the cited ones: r3 is never cited and still
    // counts.
    EXPECT_EQ(result.reviewCount, 3);
    EXPECT_EQ(result.sentiment,
              (OverallSentiment{SentimentLabel::Negative, -0.5, "Crashes and lost data."}));
    EXPECT_EQ(result.topics,
              (std::vector<ReviewTopic>{{"Stability", SentimentLabel::Negative, {"101", "102"}}}));
    // The finding's title comes back trimmed, but its topic keeps the spaces it came with; the
    // name in the topic list above is trimmed.
    EXPECT_EQ(result.findings, (std::vector<ReviewFinding>{{"Crashes on open",
                                                            FindingType::Bug,
                                                            " Stability ",
                                                            1,
                                                            3,
                                                            {"101"},
                                                            "crashes every time"}}));
    EXPECT_EQ(result.versionChanges,
              (std::vector<VersionChange>{{"1.2", "1.3", "Sync broke.", {"102"}}}));
    EXPECT_TRUE(result.dropped.empty());
}

TEST(ReviewAnalysisValidator, RejectsAnswersOfTheWrongShape)
{
    const char *const wrongFields = "unexpected or missing fields";
    const char *const badSentiment =
        "sentiment needs label (positive|mixed|negative|neutral) and a numeric score";
    const char *const notArrays = "topics, findings and version_changes must be arrays";
    // The third member holds the expected message here, not a path. Key sets are checked before
    // values, so a missing summary is a field error while a null one is a sentiment error. Labels
    // must match in case, and numeric text with a leading space, "nan" or hex is refused.
    const Testing::Mutation cases[] = {
        {"/extra", "1", wrongFields},
        {"/topics", nullptr, wrongFields},
        {"/sentiment/mood", R"("x")", wrongFields},
        {"/sentiment/summary", nullptr, wrongFields},
        {"/sentiment", "[]", wrongFields},
        {"/sentiment/label", R"("Negative")", badSentiment},
        {"/sentiment/score", R"("high")", badSentiment},
        {"/sentiment/score", R"(" 0.4")", badSentiment},
        {"/sentiment/score", R"("nan")", badSentiment},
        {"/sentiment/score", R"("0x10")", badSentiment},
        {"/sentiment/summary", "null", badSentiment},
        {"/topics", "{}", notArrays},
        {"/findings", "null", notArrays},
        {"/version_changes", R"("none")", notArrays},
    };
    for (const auto &c : cases)
        EXPECT_EQ(schemaFailure(Testing::mutated(answer, c)), QString(c.failingPath))
            << c.pointer << " " << (c.replacement ? c.replacement : "removed");
    // An array is refused here even with valid JSON inside; looking for an object in surrounding
    // text is extractJSON's work.
    EXPECT_EQ(schemaFailure(json("[1]")), "top level is not an object");

    // Scores are read from numeric text and limited to [-1, 1].
    const std::pair<const char *, double> scores[] = {
        {R"("0.4")", 0.4}, {"3", 1}, {"-2", -1}, {R"("-1e-1")", -0.1}};
    // Number 3 is cut to 1 and -2 to -1, while the text "-1e-1" reads as -0.1. An out-of-range
    // score is corrected and doesn't reject the answer.
    for (const auto &[score, read] : scores) {
        const JSONValue value = Testing::mutated(answer, {"/sentiment/score", score, ""});
        EXPECT_DOUBLE_EQ(Validator::validate(value, refs()).sentiment.score, read) << score;
    }
}

TEST(ReviewAnalysisValidator, DropsItemsThatFailOneCheck)
{
    struct Case {
        const char *pointer;
        const char *replacement;
        // Kind, title and reason. The title stays empty when the key set is wrong or the name
        // itself is blank; otherwise it holds the trimmed name.
        DroppedItem drop;
    };
    const QString crash = "Crashes on open";
    const QString change = QString::fromUtf8("1.2 → 1.3");
    // The reason names the first check that fails, so the order of checks is part of what is
    // tested. One unknown ref drops the item even beside a good one, and refs are case-sensitive.
    // Quotes are too: "Crashes" doesn't match "crashes". A quote must come from a cited review, so
    // r2's sentence fails for a finding that cites r1, and "It " is refused although r1 begins
    // with it. A version given as the number 2.1 is shown as text.
    const Case cases[] = {
        // topics
        {"/topics/0/extra", "1", {"topic", "", "unexpected or missing fields"}},
        {"/topics/0", "7", {"topic", "", "unexpected or missing fields"}},
        {"/topics/0/name", R"("  ")", {"topic", "", "missing name or invalid sentiment"}},
        {"/topics/0/sentiment",
         R"("angry")",
         {"topic", "Stability", "missing name or invalid sentiment"}},
        {"/topics/0/review_refs", R"("r1")", {"topic", "Stability", "review_refs missing"}},
        {"/topics/0/review_refs", "null", {"topic", "Stability", "review_refs missing"}},
        {"/topics/0/review_refs", "[]", {"topic", "Stability", "no review refs"}},
        {"/topics/0/review_refs",
         R"(["r1", true])",
         {"topic", "Stability", "unknown review ref (not a string)"}},
        {"/topics/0/review_refs", "[3]", {"topic", "Stability", "unknown review ref 3"}},
        {"/topics/0/review_refs",
         R"(["r1", "r99"])",
         {"topic", "Stability", "unknown review ref r99"}},
        {"/topics/0/review_refs", R"(["R1"])", {"topic", "Stability", "unknown review ref R1"}},
        // findings, in the order of their checks
        {"/findings/0/quote", nullptr, {"finding", "", "unexpected or missing fields"}},
        {"/findings/0/title", R"(" ")", {"finding", "", "missing title"}},
        {"/findings/0/type", R"("Bug")", {"finding", crash, "invalid type Bug"}},
        {"/findings/0/type", "[]", {"finding", crash, "invalid type "}},
        {"/findings/0/severity", "2.5", {"finding", crash, "severity must be 1, 2 or 3"}},
        {"/findings/0/severity", "0", {"finding", crash, "severity must be 1, 2 or 3"}},
        {"/findings/0/severity", "4", {"finding", crash, "severity must be 1, 2 or 3"}},
        {"/findings/0/severity", R"(" 3")", {"finding", crash, "severity must be 1, 2 or 3"}},
        {"/findings/0/count", "-1", {"finding", crash, "count missing"}},
        {"/findings/0/count", R"("many")", {"finding", crash, "count missing"}},
        {"/findings/0/quote", R"("   ")", {"finding", crash, "missing quote"}},
        {"/findings/0/review_refs", R"(["r1", "r7"])", {"finding", crash, "unknown review ref r7"}},
        {"/findings/0/quote",
         R"("Crashes every time")",
         {"finding", crash, "quote not found in its reviews"}},
        {"/findings/0/quote",
         R"("Lost all my notes")",
         {"finding", crash, "quote not found in its reviews"}},
        {"/findings/0/quote", R"("It ")", {"finding", crash, "quote not found in its reviews"}},
        {"/findings/0/topic", R"("   ")", {"finding", crash, "missing topic"}},
        {"/findings/0/topic", "null", {"finding", crash, "missing topic"}},
        // version changes
        {"/version_changes/0/summary",
         "[]",
         {"version_change", "", "unexpected or missing fields"}},
        {"/version_changes/0/to_version",
         R"("1.2")",
         {"version_change", QString::fromUtf8("1.2 → 1.2"), "version not in the reviews"}},
        {"/version_changes/0/to_version",
         R"("2.0")",
         {"version_change", QString::fromUtf8("1.2 → 2.0"), "version not in the reviews"}},
        {"/version_changes/0/from_version",
         "2.1",
         {"version_change", QString::fromUtf8("2.1 → 1.3"), "version not in the reviews"}},
        {"/version_changes/0/review_refs", "[]", {"version_change", change, "no review refs"}},
    };
    for (const Case &c : cases) {
        const ChunkResult result =
            Validator::validate(Testing::mutated(answer, {c.pointer, c.replacement, ""}), refs());
        EXPECT_EQ(result.dropped, std::vector<DroppedItem>{c.drop})
            << c.pointer << " " << (c.replacement ? c.replacement : "removed");
        // The answer has three items and one is dropped, which leaves two. In the topic cases the
        // finding stays although its topic entry is gone, so the two are judged separately.
        EXPECT_EQ(result.topics.size() + result.findings.size() + result.versionChanges.size(), 2u)
            << c.pointer << ": only the failing item goes";
    }

    // Quotes of more than 400 characters or 25 words.
    const QString longQuote = QString(401, 'a');
    // 26 four-letter words with 25 spaces make 129 characters, so this quote breaks just the word
    // limit, while the 401 letters are a single word and break just the length limit.
    const QString wordy = QStringList(26, "word").join(' ');
    for (const QString &quote : {longQuote, wordy}) {
        // The replacement is JSON text, so the plain string is serialized to gain its quotes.
        const JSONValue value = Testing::mutated(
            answer, {"/findings/0/quote", JSONValue(quote).serialize().constData(), ""});
        EXPECT_EQ(Validator::validate(value, refs()).dropped,
                  (std::vector<DroppedItem>{{"finding", crash, "quote too long"}}));
    }
}

TEST(ReviewAnalysisValidator, ReadsCitationsNumbersAndQuotesLeniently)
{
    JSONValue value =
        Testing::mutated(answer, {"/findings/0/review_refs", R"([" r1 ", "r1", "\tr2"])", ""});
    // mutated() starts from text, so the earlier result is serialized again to stack another
    // change on it.
    value = Testing::mutated(value.serialize().constData(), {"/findings/0/count", "7", ""});
    value =
        Testing::mutated(value.serialize().constData(), {"/findings/0/severity", R"("2.0")", ""});
    ChunkResult result = Validator::validate(value, refs());
    ASSERT_EQ(result.findings.size(), 1u);
    // Refs are trimmed and repeats removed: " r1 ", "r1" and a tab before r2 leave two reviews.
    // The quote occurs in r1 alone, so a match in one cited review is enough.
    EXPECT_EQ(result.findings[0].reviewIDs, (QStringList{"101", "102"}));
    // The model's claim of 7 gives way to 2, the number of distinct reviews cited.
    EXPECT_EQ(result.findings[0].count, 2);
    // "2.0" as text is a whole number and passes, while 2.5 and " 3" are dropped in the cases
    // above.
    EXPECT_EQ(result.findings[0].severity, 2);

    // The message showed "<Settings>" in full-width signs; the quote maps back to ASCII.
    value = Testing::mutated(answer, {"/findings/0/quote", R"("open the ＜Settings＞ page")", ""});
    result = Validator::validate(value, refs());
    ASSERT_EQ(result.findings.size(), 1u);
    // The stored quote has to read as the user wrote it, not as the escaped prompt showed it.
    EXPECT_EQ(result.findings[0].quote, "open the <Settings> page");
    // A quote found only in the review's title counts.
    value = Testing::mutated(answer, {"/findings/0/quote", R"("Crash city")", ""});
    EXPECT_EQ(Validator::validate(value, refs()).findings.size(), 1u);

    // quoteIsIn doesn't map full-width signs itself; validate has to turn them back before the
    // lookup. It does treat composed and decomposed accents as equal.
    EXPECT_FALSE(Validator::quoteIsIn(QString::fromUtf8("＜S＞"), {"1", 1, "", "<S>", {}, {}}));
    EXPECT_TRUE(Validator::quoteIsIn(QString::fromUtf8("Cafe\u0301 ok"),
                                     {"1", 1, "", QString::fromUtf8("Caf\u00e9 ok"), {}, {}}));
}

TEST(ReviewAnalysisValidator, WithoutReviewsEveryCitingItemDrops)
{
    // An empty table is not an error: the shape is still valid, so validate returns a result with
    // nothing kept.
    const ChunkResult result = Validator::validate(json(answer), {});
    EXPECT_EQ(result.reviewCount, 0);
    EXPECT_TRUE(result.topics.empty() && result.findings.empty() && result.versionChanges.empty());
    // The version change reports its versions and not its ref, because the versions are checked
    // before the refs.
    EXPECT_EQ(result.dropped,
              (std::vector<DroppedItem>{{"topic", "Stability", "unknown review ref r1"},
                                        {"finding", "Crashes on open", "unknown review ref r1"},
                                        {"version_change", QString::fromUtf8("1.2 → 1.3"),
                                         "version not in the reviews"}}));
}
