/*
 * Checks that a JSON conversion report decodes into typed values, that a bad member is rejected
 * with its path, and that the result writes a daily CSV. Most tests start from one shared report
 * text; the rejection cases apply a single mutation to it, so a thrown DecodingError can only come
 * from that change. The CSV and sample-mode tests decode the same text and then overwrite the data
 * mode on the decoded value, which shows that both answers are worked out from the current field
 * at call time.
 */
#include "Support/Printers.h"
#include "Support/Mutation.h"
#include "Support/TestSupport.h"
#include "Rules/ConversionAnalytics.h"
#include "Support/StrictJSON.h"

#include <gtest/gtest.h>

namespace {

using namespace Orvane;
using Orvane::Testing::Mutation;

// The baseline must stay fully valid, since the mutation cases point into it by position and name.
// It mixes the shapes a decoder has to tell apart: an unknown member (extra) that is ignored, a
// figure of 0, an explicit null, figures left out altogether, and a whole number written as 1.0.
// Changing a value here also means changing the expected structs and CSV text below.
const char *const report = R"({
  "app_id": "1234567890", "data_mode": "live", "status": "ready", "extra": {"ignored": true},
  "totals": {"impressions": 1200, "product_page_views": 300, "first_time_downloads": 40,
             "redownloads": 5, "total_downloads": 45, "download_to_page_view_rate_pct": 15},
  "daily": [
    {"date": "2024-03-01", "engagement": true, "downloads": true, "provisional": false,
     "impressions": 1234, "product_page_views": 12.5, "first_time_downloads": 0,
     "redownloads": null, "total_downloads": 7, "download_to_page_view_rate_pct": 56},
    {"date": "2024-03-02", "engagement": false, "downloads": true, "provisional": true}
  ],
  "groups": [{"key": "App Store search", "impressions": 900, "total_downloads": 30}],
  "coverage": {"days_with_data": 2, "matched_days": 1.0, "requested_days": 2},
  "available_territories": ["US", "GB"], "available_sources": ["App Store search"],
  "limitations": ["Counts below 5 are hidden."],
  "last_synced_at": "2024-03-03T08:00:00Z",
  "last_sync": {"setup_required": false, "remaining_instances": 2, "errors": ["one failed"]}
})";

TEST(ConversionAnalytics, DecodesEveryMember)
{
    const ConversionAnalytics decoded = ConversionAnalytics::decode(Testing::json(report));
    EXPECT_EQ(decoded.appID, "1234567890");
    EXPECT_EQ(decoded.dataMode, "live");
    EXPECT_EQ(decoded.status, "ready");
    EXPECT_EQ(decoded.totals, (ConversionMetrics{1200, 300, 40, 5, 45, 15}));
    ASSERT_EQ(decoded.daily.size(), 2u);
    // A zero and a null must not be merged: first_time_downloads 0 stays 0, while redownloads null
    // becomes an empty optional.
    EXPECT_EQ(decoded.daily[0], (ConversionAnalytics::Day{
                                    "2024-03-01", true, true, false,
                                    ConversionMetrics{1234, 12.5, 0, std::nullopt, 7, 56}}));
    EXPECT_EQ(decoded.daily[1].id(), "2024-03-02");
    // The second day carries no figures at all, so its metrics equal a default-constructed set
    // with every optional empty.
    EXPECT_EQ(decoded.daily[1].metrics, ConversionMetrics{});
    EXPECT_TRUE(decoded.daily[1].provisional);
    ASSERT_EQ(decoded.groups.size(), 1u);
    EXPECT_EQ(decoded.groups[0].id(), "App Store search");
    EXPECT_EQ(decoded.groups[0].metrics,
              (ConversionMetrics{900, std::nullopt, std::nullopt, std::nullopt, 30, std::nullopt}));
    // The middle figure is written 1.0 in the report and still decodes as the integer 1; what
    // counts is that the number is whole, not how it is spelled.
    EXPECT_EQ(decoded.coverage, (ConversionAnalytics::Coverage{2, 1, 2}));
    EXPECT_EQ(decoded.availableTerritories, QStringList({"US", "GB"}));
    EXPECT_EQ(decoded.availableSources, QStringList({"App Store search"}));
    EXPECT_EQ(decoded.limitations, QStringList({"Counts below 5 are hidden."}));
    EXPECT_EQ(decoded.lastSyncedAt, "2024-03-03T08:00:00Z");
    EXPECT_EQ(decoded.lastSync, (ConversionAnalytics::Sync{false, 2, {"one failed"}}));
}

TEST(ConversionAnalytics, OptionalMembersMayBeMissingOrNull)
{
    // A null pointer as replacement removes the member, while the text "null" keeps it with a null
    // value. Two replacements times three pointers gives six decodes, and both forms have to end
    // as an empty optional.
    for (const char *replacement : {static_cast<const char *>(nullptr), "null"}) {
        for (const char *pointer : {"/last_sync", "/last_synced_at", "/totals/impressions"}) {
            const ConversionAnalytics decoded =
                ConversionAnalytics::decode(Testing::mutated(report, {pointer, replacement, ""}));
            // All three optionals are checked on every pass, so dropping one member must also
            // leave the other two filled.
            EXPECT_EQ(decoded.lastSync.has_value(), std::string(pointer) != "/last_sync");
            EXPECT_EQ(decoded.lastSyncedAt.has_value(), std::string(pointer) != "/last_synced_at");
            EXPECT_EQ(decoded.totals.impressions.has_value(),
                      std::string(pointer) != "/totals/impressions");
        }
    }
}

// Empty lists and an empty totals object are valid input, unlike missing ones, which the rejection
// cases below cover.
TEST(ConversionAnalytics, EmptyListsDecode)
{
    const ConversionAnalytics decoded = ConversionAnalytics::decode(Testing::json(
        R"({"app_id": "0", "data_mode": "sample", "status": "empty", "totals": {},
            "daily": [], "groups": [], "available_territories": [], "available_sources": [],
            "limitations": [],
            "coverage": {"days_with_data": 0, "matched_days": 0, "requested_days": 7}})"));
    EXPECT_TRUE(decoded.daily.empty());
    EXPECT_EQ(decoded.totals, ConversionMetrics{});
    EXPECT_EQ(decoded.coverage.requestedDays, 7);
    // With no days the CSV is still the header line with its newline, hence exactly one line
    // break.
    EXPECT_TRUE(decoded.dailyCSV().endsWith("ratio_pct\n"));
    EXPECT_EQ(decoded.dailyCSV().count(u'\n'), 1);
}

// Adds nothing to its base; the separate type gives the parameterized tests their own suite name
// and binds the parameter to Mutation.
class ConversionAnalyticsRejects : public testing::TestWithParam<Mutation> {};

TEST_P(ConversionAnalyticsRejects, NamesTheFailingMember)
{
    const JSONValue value = Testing::mutated(report, GetParam());
    try {
        ConversionAnalytics::decode(value);
        // FAIL returns from the test, so a decode that wrongly succeeds cannot pass unnoticed. An
        // exception of another type is not caught here, and GoogleTest reports it as a failure.
        FAIL() << "decoded";
    } catch (const DecodingError &error) {
        EXPECT_EQ(error.path(), GetParam().failingPath);
        EXPECT_TRUE(error.description().contains(GetParam().failingPath));
    }
}

// Each entry holds a slash-separated pointer to the member, its replacement, and the path expected
// in the error. The two notations differ: /daily/1/date is reported as daily[1].date, with list
// positions counted from zero in brackets. Nothing is converted between types, so 1 is no boolean
// and "7" is no number. Integer members also refuse 3.5 for its fraction and 1e300 for its size.
INSTANTIATE_TEST_SUITE_P(
    MissingOrMistyped, ConversionAnalyticsRejects,
    testing::Values(
        Mutation{"/app_id", nullptr, "app_id"}, Mutation{"/app_id", "null", "app_id"},
        Mutation{"/app_id", "1234567890", "app_id"}, Mutation{"/data_mode", nullptr, "data_mode"},
        Mutation{"/status", nullptr, "status"}, Mutation{"/status", "true", "status"},
        Mutation{"/totals", nullptr, "totals"}, Mutation{"/totals", "[]", "totals"},
        Mutation{"/totals/impressions", "\"1200\"", "totals.impressions"},
        Mutation{"/daily", nullptr, "daily"}, Mutation{"/daily", "{}", "daily"},
        Mutation{"/daily/1", "\"2024-03-02\"", "daily[1]"},
        Mutation{"/daily/1/date", nullptr, "daily[1].date"},
        Mutation{"/daily/1/engagement", nullptr, "daily[1].engagement"},
        Mutation{"/daily/1/engagement", "1", "daily[1].engagement"},
        Mutation{"/daily/0/downloads", "\"true\"", "daily[0].downloads"},
        Mutation{"/daily/0/provisional", "null", "daily[0].provisional"},
        Mutation{"/daily/0/total_downloads", "\"7\"", "daily[0].total_downloads"},
        Mutation{"/groups", nullptr, "groups"}, Mutation{"/groups/0/key", nullptr, "groups[0].key"},
        Mutation{"/groups/0/key", "3", "groups[0].key"},
        Mutation{"/groups/0/impressions", "{}", "groups[0].impressions"},
        Mutation{"/coverage", nullptr, "coverage"},
        Mutation{"/coverage/days_with_data", nullptr, "coverage.days_with_data"},
        Mutation{"/coverage/days_with_data", "3.5", "coverage.days_with_data"},
        Mutation{"/coverage/matched_days", "\"1\"", "coverage.matched_days"},
        Mutation{"/coverage/requested_days", "1e300", "coverage.requested_days"},
        Mutation{"/available_territories", nullptr, "available_territories"},
        Mutation{"/available_territories/1", "7", "available_territories[1]"},
        Mutation{"/available_sources", "\"App Store search\"", "available_sources"},
        Mutation{"/limitations", nullptr, "limitations"},
        Mutation{"/last_synced_at", "5", "last_synced_at"},
        Mutation{"/last_sync", "[]", "last_sync"},
        Mutation{"/last_sync/setup_required", nullptr, "last_sync.setup_required"},
        Mutation{"/last_sync/remaining_instances", "2.5", "last_sync.remaining_instances"},
        Mutation{"/last_sync/errors", nullptr, "last_sync.errors"}));

TEST(ConversionAnalytics, RejectsAnythingButAnObject)
{
    // The text is streamed into the failure message because the loop would otherwise not show
    // which root value got through.
    for (const char *text : {"[]", "null", "\"report\"", "3"})
        EXPECT_THROW(ConversionAnalytics::decode(Testing::json(text)), DecodingError) << text;
}

TEST(ConversionAnalytics, DailyCSVWritesFiguresAsDecimalsAndAbsentAsEmpty)
{
    ConversionAnalytics decoded = ConversionAnalytics::decode(Testing::json(report));
    // The comma forces the CSV writer to quote the field; a plain "live" would leave quoting
    // untested.
    decoded.dataMode = "live, sampled";
    // Whole figures gain a decimal part (1234 becomes 1234.0) and 0 becomes 0.0, while an absent
    // figure leaves its field empty. The null redownloads therefore shows as two adjacent commas
    // between 0.0 and 7.0, and the second day ends in six empty fields.
    EXPECT_EQ(decoded.dailyCSV(),
              "data_mode,app_id,date,engagement_report_available,download_report_available,"
              "provisional,impressions_excluding_page_views,product_page_views,"
              "first_time_downloads,redownloads,total_downloads,download_to_page_view_ratio_pct\n"
              "\"live, sampled\",1234567890,2024-03-01,true,true,false,1234.0,12.5,0.0,,7.0,56.0\n"
              "\"live, sampled\",1234567890,2024-03-02,false,true,true,,,,,,\n");
}

TEST(ConversionAnalytics, IsSampleOnlyForTheExactWord)
{
    ConversionAnalytics decoded = ConversionAnalytics::decode(Testing::json(report));
    // The comparison is neither case-folded nor trimmed, so a capital letter or a trailing space
    // already makes the mode count as not sample.
    for (const auto &[mode, sample] : std::vector<std::pair<QString, bool>>{
             {"sample", true}, {"Sample", false}, {"sample ", false}, {"live", false}, {"", false}}) {
        decoded.dataMode = mode;
        EXPECT_EQ(decoded.isSample(), sample) << mode.toStdString();
    }
}

} // namespace
