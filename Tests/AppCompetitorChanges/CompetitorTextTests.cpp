// The words of the change card, the timeline and the new-competitors card, from engine JSON.
#include "Rules/CompetitorText.h"

#include <gtest/gtest.h>

using namespace Orvane;

namespace {

// Takes the literal as UTF-8 bytes, so each case can be written as the JSON text an engine answer
// would hold.
JSONValue json(const char *text)
{
    return JSONValue::parse(QByteArray(text));
}

TEST(CompetitorText, FieldAndSignalLabels)
{
    // Each underscore becomes a space and each word gets a capital with the rest in lower case,
    // which is why "NAME" gives "Name" and "iap" gives "Iap". An empty key gives an empty label.
    const struct {
        const char *key;
        const char *label;
    } fields[] = {{"release_notes", "Release Notes"}, {"iap", "Iap"}, {"ipad_screenshots", "Ipad Screenshots"},
                  {"NAME", "Name"}, {"", ""}};
    for (const auto &c : fields)
        EXPECT_EQ(CompetitorText::fieldLabel(c.key), c.label) << c.key;

    // The first five signals have wording of their own. "rating_growth" has none and is spelled
    // out from its key, so a signal the rules don't know still gets a readable chip.
    const struct {
        const char *signal;
        const char *chip;
    } signals_[] = {{"keyword_entry", "Keyword top 10"}, {"chart_entry", "Chart entry"}, {"chart_climb", "Chart climb"},
                    {"new_release", "New release"},      {"similar_app", "Similar app"}, {"rating_growth", "Rating Growth"}};
    for (const auto &c : signals_)
        EXPECT_EQ(CompetitorText::signalLabel(c.signal), c.chip) << c.signal;
}

TEST(CompetitorText, DisplayValues)
{
    // A missing or null value reads "Unavailable", while an empty list, an object or a boolean
    // gives empty text. List entries are joined by a comma; an object entry is name, space, price,
    // and the space stays when either is absent, hence "Gold " and " ".
    const struct {
        const char *value; // null pointer: the member is missing
        const char *shown;
    } cases[] = {
        {nullptr, "Unavailable"},
        {"null", "Unavailable"},
        {"\"Hello\"", "Hello"},
        {"0.99", "0.99"},
        {"3", "3"},
        {R"([{"name":"Gold","price":"0.99"},{"name":"Silver","price":"1.99"}])", "Gold 0.99, Silver 1.99"},
        {R"(["EN","FR"])", "EN, FR"},
        {R"([{"name":"Gold"}])", "Gold "},
        {R"([{}])", " "},
        {"[]", ""},
        {R"({"a":1})", ""},
        {"true", ""},
    };
    for (const auto &c : cases) {
        // The optional keeps a member that is absent apart from one that holds JSON null.
        const std::optional<JSONValue> value = c.value ? std::optional(json(c.value)) : std::nullopt;
        EXPECT_EQ(CompetitorText::displayValue(value), c.shown) << (c.value ? c.value : "missing");
    }
}

TEST(CompetitorText, ScreenshotSummaryAndMeasurements)
{
    // Lists count by their length, and a "replaced" that is the number 0 reads as 0. The word
    // "reordered" is added only when the flag is true.
    EXPECT_EQ(CompetitorText::screenshotSummary(json(R"({"added":["a","b"],"removed":["c"],"replaced":0,"reordered":true})")),
              "2 added · 1 removed · 0 replaced · reordered");
    EXPECT_EQ(CompetitorText::screenshotSummary(JSONValue()), "0 added · 0 removed · 0 replaced");

    EXPECT_EQ(CompetitorText::contextLines(JSONValue()), QStringList{"Rating — → — · Ratings — → —"});
    // A rating may come as a number or as a string and prints the same. The empty "after" and the
    // bare {} show that missing sides become dashes and missing names fall back to "Chart / " and
    // "Keyword".
    const JSONValue context = json(R"({
        "before": {"rating": 4.6, "rating_count": 812}, "after": {"rating": "4.7", "rating_count": 845},
        "charts": [{"chart": "top-free", "genre": "6013", "before": {"position": 12}, "after": {}}, {"before": {}}],
        "keywords": [{"keyword": "run tracker", "before": {"position": 4}, "after": {"position": 3}}, {}]})");
    EXPECT_EQ(CompetitorText::contextLines(context),
              (QStringList{"Rating 4.6 → 4.7 · Ratings 812 → 845", "top-free / 6013: 12 → —", "Chart / : — → —",
                           "run tracker: 4 → 3", "Keyword: — → —"}));
    // Counts read as everywhere else: 12K, not 12000.
    EXPECT_EQ(CompetitorText::contextLines(json(R"({"before": {"rating_count": 12000}, "after": {"rating_count": 1200000}})")),
              QStringList{"Rating — → — · Ratings 12K → 1.2M"});
}

TEST(CompetitorText, ScoreTonesAgainstTheThreshold)
{
    using Tone = CompetitorText::ScoreTone;
    // Strong starts at the threshold and Medium at half of it, rounded down: for 60 that is 30,
    // and for 5 it is 2, so a score of 2 is still Medium and 1 is Weak.
    const struct {
        std::int64_t score, threshold;
        Tone tone;
    } cases[] = {{60, 60, Tone::Strong}, {59, 60, Tone::Medium}, {30, 60, Tone::Medium}, {29, 60, Tone::Weak},
                 {2, 5, Tone::Medium},   {1, 5, Tone::Weak},     {100, 100, Tone::Strong}};
    for (const auto &c : cases)
        EXPECT_EQ(CompetitorText::scoreTone(c.score, c.threshold), c.tone) << c.score << " at " << c.threshold;
}

TEST(CompetitorText, SummaryIdentityAndDay)
{
    // Only the first entry is used, with its first letter raised. An entry that is no string gives
    // empty text.
    EXPECT_EQ(CompetitorText::summaryLine(json(R"(["entered the top 10", "second"])")), "Entered the top 10");
    EXPECT_EQ(CompetitorText::summaryLine(json("[]")), "");
    EXPECT_EQ(CompetitorText::summaryLine(json("[{}]")), "");
    EXPECT_EQ(CompetitorText::summaryLine(JSONValue()), "");

    // "id" wins over "app_id", and "0" stands for neither.
    EXPECT_EQ(CompetitorText::selfID(json(R"({"id": 7, "app_id": 9})")), "7");
    EXPECT_EQ(CompetitorText::selfID(json(R"({"app_id": 9})")), "9");
    EXPECT_EQ(CompetitorText::selfID(json("{}")), "0");

    EXPECT_EQ(CompetitorText::dayText(QStringLiteral("not a date")), "—");
    EXPECT_EQ(CompetitorText::dayText(std::nullopt), "—");
    EXPECT_NE(CompetitorText::dayText(QStringLiteral("2025-06-03T09:30:00Z")), "—");
}

} // namespace
