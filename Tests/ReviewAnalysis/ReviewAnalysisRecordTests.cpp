/*
 * Checks the stored form of an analysis: encoding to sorted snake_case JSON, strict decoding with
 * a path to the wrong value, and the equality the cache depends on when it hands a record back.
 * One filled-in record is sent through encode and decode, while a small hand-written file is
 * altered one value at a time to find what decoding accepts and refuses. ReviewInput gets the same
 * round trip in a shorter form.
 */
#include "ReviewAnalysis/ReviewAnalysis.h"
#include "Support/Mutation.h"
#include "Support/Printers.h"
#include "Support/StrictJSON.h"
#include "Support/TestSupport.h"

#include <gtest/gtest.h>

using namespace Orvane;

namespace {

// Fills both optional members and puts at least one entry in each list, so a round trip touches
// each kind of nested record. The two findings differ in type, which the grouping and reordering
// tests need.
ReviewAnalysis sample()
{
    ReviewAnalysis a;
    a.appID = 1500000001;
    a.country = "GB";
    a.appName = "Pulse";
    a.createdAt = QDateTime::fromString("2025-03-09T10:00:00Z", Qt::ISODate);
    a.provider = QString::fromUtf8("Claude Code · sonnet");
    a.model = "claude-sonnet-5-5";
    a.fingerprint = QString(64, 'a');
    a.reviewCount = 3;
    a.chunkCount = 1;
    a.sentiment = {SentimentLabel::Negative, -0.4, "Unhappy."};
    a.topics = {{"Sync", SentimentLabel::Negative, {"11", "12"}}};
    a.findings = {{"Crashes on launch",
                   FindingType::Bug,
                   "Stability",
                   2,
                   3,
                   {"11", "12"},
                   "crashes every time"},
                  {"Love the widgets", FindingType::Praise, "Widgets", 1, 2, {"13"}, "love it"}};
    a.versionChanges = {{"1.2", "1.3", "Crash on login", {"11"}}};
    a.dropped = {{"finding", "Made up", "quote not found in its reviews"}};
    return a;
}

// The members of the first object in the text, in the order written.
QStringList writtenKeys(const QByteArray &text)
{
    QStringList keys;
    // Relies on the two-space indent of the encoder: members of the outer object have exactly two
    // spaces before the quote, nested ones more. In `  "app_id" : ...` the name starts at index 3
    // and the next quote is at 9, so six characters are taken.
    for (const QByteArray &line : text.split('\n')) {
        if (line.startsWith("  \"") && !line.startsWith("   "))
            keys.append(QString::fromUtf8(line.mid(3, line.indexOf('"', 3) - 3)));
    }
    return keys;
}

// The lists hold one entry each, so a pointer such as /findings/0/type finds its target. Both
// optional members are present, which lets a test remove them.
const char *const validFile = R"({
  "app_id": 42, "app_name": "Pulse", "chunk_count": 1, "country": "GB",
  "created_at": "2025-03-09T10:00:00Z", "fingerprint": "ff", "model": "m",
  "prompt_version": 2, "provider": "p", "review_count": 2,
  "sentiment": {"label": "mixed", "score": 0.1, "summary": "s"},
  "topics": [{"name": "Sync", "sentiment": "negative", "review_ids": ["1"]}],
  "findings": [{"title": "t", "type": "bug", "topic": "x", "count": 1, "severity": 2,
                "review_ids": ["1"], "quote": "quote"}],
  "version_changes": [{"from_version": "1", "to_version": "2", "summary": "s",
                       "review_ids": ["1"]}],
  "dropped": [{"kind": "topic", "title": "", "reason": "r"}]
})";

} // namespace

TEST(ReviewAnalysisRecord, EncodesSortedSnakeCaseKeysAndReadsThemBack)
{
    const ReviewAnalysis analysis = sample();
    const QByteArray text = analysis.encode();
    // Key order can only be checked on the text itself, because an object means the same in any
    // order once it is parsed.
    EXPECT_EQ(writtenKeys(text),
              (QStringList{"app_id", "app_name", "chunk_count", "country", "created_at", "dropped",
                           "findings", "fingerprint", "model", "prompt_version", "provider",
                           "review_count", "sentiment", "topics", "version_changes"}));
    EXPECT_TRUE(text.contains("\"created_at\" : \"2025-03-09T10:00:00Z\"")) << text.toStdString();
    EXPECT_TRUE(text.contains("\"review_ids\"")) << text.toStdString();
    // sample() never sets the prompt version, so the 2 is not the test's own value.
    EXPECT_TRUE(text.contains("\"prompt_version\" : 2,")) << text.toStdString();
    EXPECT_EQ(ReviewAnalysis::decode(text), analysis);

    ReviewAnalysis bare = analysis;
    bare.appName.reset();
    bare.model.reset();
    const QByteArray bareText = bare.encode();
    // An absent optional leaves no key behind, not even a null.
    EXPECT_FALSE(bareText.contains("app_name"));
    EXPECT_FALSE(bareText.contains("\"model\""));
    EXPECT_EQ(ReviewAnalysis::decode(bareText), bare);

    // Only whole seconds are written, so a fraction does not survive the trip.
    ReviewAnalysis fractional = analysis;
    // 250 ms are cut off on writing, so the value read back equals the original time and differs
    // from the one that was encoded.
    fractional.createdAt = analysis.createdAt.addMSecs(250);
    const ReviewAnalysis read = ReviewAnalysis::decode(fractional.encode());
    EXPECT_EQ(read.createdAt, analysis.createdAt);
    EXPECT_NE(read, fractional);
}

TEST(ReviewAnalysisRecord, DecodingIsStrictButIgnoresUnknownKeys)
{
    const ReviewAnalysis file = ReviewAnalysis::decode(Testing::json(validFile));
    EXPECT_EQ(file.appID, 42);
    EXPECT_EQ(file.findings.at(0).reviewIDs, QStringList{"1"});
    EXPECT_EQ(file.createdAt, QDateTime::fromString("2025-03-09T10:00:00Z", Qt::ISODate));

    // Coding-key spellings fill the same fields; extra keys and absent optionals are fine.
    const Testing::Mutation accepted[] = {
        {"/extra", R"("ignored")", ""},
        {"/app_name", nullptr, ""},
        {"/model", "null", ""},
        {"/created_at", R"("2025-03-09T12:00:00+02:00")", ""},
        {"/created_at", R"("2025-03-09T10:00:00.123Z")", ""},
    };
    // A null replacement removes the key, while the text "null" writes a JSON null; both leave an
    // optional absent. 12:00 at +02:00 is the same moment as 10:00Z, and fractions of a second are
    // allowed on reading though they are never written.
    for (const auto &m : accepted)
        EXPECT_NO_THROW(ReviewAnalysis::decode(Testing::mutated(validFile, m))) << m.pointer;
    JSONValue::Object camel = Testing::json(validFile).objectValue();
    // The snake_case keys go first, so the camelCase ones are the sole source of the values; the 7
    // read below can't be the 42 of the file.
    camel.erase("app_id");
    camel.erase("created_at");
    camel.emplace("appId", 7);
    camel.emplace("createdAt", "2025-03-09T10:00:00Z");
    EXPECT_EQ(ReviewAnalysis::decode(JSONValue(camel)).appID, 7);

    // The third member is the path the error must report. It uses the converted spelling with list
    // indexes, so a bad entry under review_ids is reported as reviewIds[0]. A date without a time
    // is refused, and numbers are not read from text.
    const Testing::Mutation rejected[] = {
        {"/dropped", nullptr, "dropped"},
        {"/app_id", R"("42")", "appId"},
        {"/app_id", "4.5", "appId"},
        {"/created_at", R"("2025-03-09")", "createdAt"},
        {"/created_at", R"("yesterday")", "createdAt"},
        {"/sentiment/label", R"("angry")", "sentiment.label"},
        {"/sentiment", nullptr, "sentiment"},
        {"/findings/0/type", R"("rant")", "findings[0].type"},
        {"/findings/0/severity", "2.5", "findings[0].severity"},
        {"/topics/0/review_ids", R"([1])", "topics[0].reviewIds[0]"},
        {"/version_changes/0/summary", "null", "versionChanges[0].summary"},
        {"/fingerprint", nullptr, "fingerprint"},
    };
    for (const auto &m : rejected) {
        try {
            ReviewAnalysis::decode(Testing::mutated(validFile, m));
            // Without this line an input that decodes by mistake would pass unnoticed.
            ADD_FAILURE() << "decoded: " << m.pointer;
        } catch (const DecodingError &error) {
            EXPECT_EQ(error.path(), QString(m.failingPath)) << m.pointer;
        }
    }
    // Broken syntax has its own exception type, so a caller that catches just DecodingError misses
    // a truncated file.
    EXPECT_THROW(ReviewAnalysis::decode(QByteArray("{\"app_id\": 4")), JSONParseError);
}

TEST(ReviewAnalysisRecord, SnakeCaseKeysConvertLikeTheDecoderDoes)
{
    // Underscores at either end survive, and a doubled one inside counts as a single break. A key
    // without underscores is returned as it is, which keeps camelCase intact; with them, the parts
    // are lowercased first, so APP_NAME becomes appName.
    const std::pair<const char *, const char *> cases[] = {
        {"app_id", "appId"},
        {"review_ids", "reviewIds"},
        {"version_changes", "versionChanges"},
        {"APP_NAME", "appName"},
        {"plain", "plain"},
        {"_private_key_", "_privateKey_"},
        {"camelCase", "camelCase"},
        {"a__b", "aB"},
    };
    for (const auto &[snake, camel] : cases)
        EXPECT_EQ(ReviewJSON::fromSnakeCase(snake), QString(camel)) << snake;
}

TEST(ReviewAnalysisRecord, FindingsByTypeIdentitiesAndCanonicalEquality)
{
    const ReviewAnalysis analysis = sample();
    EXPECT_TRUE(analysis.findingsOf(FindingType::Request).empty());
    size_t total = 0;
    // The sizes over all types, here one bug and one praise, must add up to the full list, so no
    // finding is lost or counted under two types.
    for (FindingType type : ReviewEnums::findingTypes())
        total += analysis.findingsOf(type).size();
    EXPECT_EQ(total, analysis.findings.size());
    EXPECT_EQ(analysis.findingsOf(FindingType::Bug).at(0).title, "Crashes on launch");

    // The quote is not part of the identity but the type is: the same title as a complaint is
    // another finding.
    ReviewFinding same = analysis.findings[0];
    same.quote = "other";
    EXPECT_EQ(same.identity(), analysis.findings[0].identity());
    same.type = FindingType::Complaint;
    EXPECT_NE(same.identity(), analysis.findings[0].identity());
    // The identity has no spaces around the arrow, unlike the title of a dropped version change.
    EXPECT_EQ(analysis.versionChanges[0].identity(), QString::fromUtf8("1.2→1.3"));

    // "é" precomposed and decomposed are one text; another order of findings is another record.
    ReviewAnalysis decomposed = analysis;
    decomposed.topics[0].name = QString::fromUtf8("Caf\u00e9");
    ReviewAnalysis composed = analysis;
    composed.topics[0].name = QString::fromUtf8("Cafe\u0301");
    // A plain QString comparison would tell these apart, since U+00E9 is one code unit and e with
    // U+0301 is two. Equality therefore has to compare normalized text.
    EXPECT_EQ(decomposed, composed);
    ReviewAnalysis reordered = analysis;
    std::swap(reordered.findings[0], reordered.findings[1]);
    EXPECT_NE(reordered, analysis);
}

TEST(ReviewInput, EncodesWithoutAbsentOptionalsAndDecodesStrictly)
{
    const ReviewInput full{"9", 4, "T", "B", QString("1.0"), QString("2025-01-01")};
    EXPECT_EQ(full.encode(), Testing::json(R"({"id":"9","rating":4,"title":"T","text":"B",
                                              "version":"1.0","date":"2025-01-01"})"));
    const ReviewInput bare{"9", 4, "T", "B", std::nullopt, std::nullopt};
    EXPECT_EQ(bare.encode(), Testing::json(R"({"id":"9","rating":4,"title":"T","text":"B"})"));
    EXPECT_EQ(ReviewInput::decode(full.encode()), full);
    EXPECT_EQ(ReviewInput::decode(bare.encode()), bare);
    // The id must be a string; the number 9 is refused instead of being converted.
    EXPECT_THROW(ReviewInput::decode(Testing::json(R"({"id":9,"rating":4,"title":"","text":""})")),
                 DecodingError);
}
