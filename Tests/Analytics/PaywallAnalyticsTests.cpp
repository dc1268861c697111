/*
 * Checks decoding of a JSON paywall answer, the error path reported for each broken member, the
 * CSV export, and the date range worked out for a request. The first three share one valid answer
 * text, which the rejection cases change one member at a time. The date range needs no answer: it
 * is computed from a day count and a given instant, so those cases pass fixed times and never
 * depend on the clock of the machine.
 */
#include "Support/Printers.h"
#include "Support/Mutation.h"
#include "Support/TestSupport.h"
#include "Rules/PaywallAnalytics.h"
#include "Support/StrictJSON.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

using namespace Orvane;
using Orvane::Testing::Mutation;

// The text has to stay valid as a whole, because the mutations rely on a rejected decode having
// one cause. Its figures cover a real zero, an explicit null, absent members and a fraction
// (61.5). Both days are final while the answer itself is provisional; the CSV test needs that
// contrast to tell which flag a group row uses.
const char *const answer = R"({
  "app_id": "1234567890", "organization_id": "org_1", "application_id": "app_9",
  "environment": "production", "data_mode": "live", "start": "2024-03-03", "end": "2024-03-09",
  "status": "ready", "freshness": "fresh", "collected_at": "2024-03-10T06:00:00Z",
  "partial_period": false, "provisional": true,
  "totals": {"paywall_users": 420, "converted_users": 21, "conversion_rate_pct": 5},
  "previous": {"paywall_users": 400, "converted_users": null},
  "comparison": {"start": "2024-02-25", "end": "2024-03-02",
                 "change_pct": {"paywall_users": 5, "converted_users": 12.5},
                 "conversion_rate_change_pp": 0.4},
  "daily": [{"date": "2024-03-08", "provisional": false, "paywall_users": 60,
             "converted_users": 0, "conversion_rate_pct": 0},
            {"date": "2024-03-09", "provisional": false, "paywall_users": 61.5}],
  "groups": [{"key": "onboarding, main", "paywall_users": 42}],
  "supported_dimensions": ["paywall", "placement"], "limitations": [],
  "breakdown_truncated": false
})";

TEST(PaywallAnalytics, DecodesEveryMember)
{
    const PaywallAnalytics decoded = PaywallAnalytics::decode(Testing::json(answer));
    EXPECT_EQ(decoded.appID, "1234567890");
    EXPECT_EQ(decoded.organizationID, "org_1");
    EXPECT_EQ(decoded.applicationID, "app_9");
    EXPECT_EQ(decoded.environment, "production");
    EXPECT_EQ(decoded.dataMode, "live");
    EXPECT_EQ(decoded.start, "2024-03-03");
    EXPECT_EQ(decoded.end, "2024-03-09");
    EXPECT_EQ(decoded.status, "ready");
    EXPECT_EQ(decoded.freshness, "fresh");
    EXPECT_EQ(decoded.collectedAt, "2024-03-10T06:00:00Z");
    EXPECT_FALSE(decoded.partialPeriod);
    EXPECT_TRUE(decoded.provisional);
    EXPECT_EQ(decoded.totals, (PaywallMetrics{420, 21, 5}));
    // An explicit null (converted_users) and a missing member (the rate) both decode to an empty
    // optional.
    EXPECT_EQ(decoded.previous, (PaywallMetrics{400, std::nullopt, std::nullopt}));
    // The percentage changes use the same metrics type as the counts, so 5 here means five percent
    // and not five users. The change of the rate sits beside them in its own optional, and it is
    // filled even though change_pct has no rate.
    EXPECT_EQ(decoded.comparison,
              (PaywallAnalytics::Comparison{"2024-02-25", "2024-03-02",
                                            PaywallMetrics{5, 12.5, std::nullopt}, 0.4}));
    ASSERT_EQ(decoded.daily.size(), 2u);
    // Zero converted users and a zero rate must stay present values; an empty optional would turn
    // them into blank CSV fields.
    EXPECT_EQ(decoded.daily[0], (PaywallAnalytics::Day{"2024-03-08", false, {60, 0, 0}}));
    EXPECT_EQ(decoded.daily[1].id(), "2024-03-09");
    ASSERT_EQ(decoded.groups.size(), 1u);
    EXPECT_EQ(decoded.groups[0].id(), "onboarding, main");
    EXPECT_EQ(decoded.supportedDimensions, QStringList({"paywall", "placement"}));
    EXPECT_TRUE(decoded.limitations.isEmpty());
    EXPECT_FALSE(decoded.breakdownTruncated);

    // The change of the rate is the one comparison member that may be missing; start, end and
    // change_pct are required, as the cases below show.
    const PaywallAnalytics withoutRate = PaywallAnalytics::decode(
        Testing::mutated(answer, {"/comparison/conversion_rate_change_pp", nullptr, ""}));
    EXPECT_FALSE(withoutRate.comparison.rateChange.has_value());
}

// Has no members of its own; it ties the Mutation parameter to a suite name that both
// instantiations below share.
class PaywallAnalyticsRejects : public testing::TestWithParam<Mutation> {};

// Runs once for every mutation of both lists. Reaching FAIL means decode accepted the broken text;
// otherwise the path carried by the exception must match the expected one exactly, list index
// included.
TEST_P(PaywallAnalyticsRejects, NamesTheFailingMember)
{
    const JSONValue value = Testing::mutated(answer, GetParam());
    try {
        PaywallAnalytics::decode(value);
        FAIL() << "decoded";
    } catch (const DecodingError &error) {
        EXPECT_EQ(error.path(), GetParam().failingPath);
    }
}

// Every one of the twenty top-level members is required.
INSTANTIATE_TEST_SUITE_P(
    Missing, PaywallAnalyticsRejects,
    testing::Values(Mutation{"/app_id", nullptr, "app_id"},
                    Mutation{"/organization_id", nullptr, "organization_id"},
                    Mutation{"/application_id", nullptr, "application_id"},
                    Mutation{"/environment", nullptr, "environment"},
                    Mutation{"/data_mode", nullptr, "data_mode"}, Mutation{"/start", nullptr, "start"},
                    Mutation{"/end", nullptr, "end"}, Mutation{"/status", nullptr, "status"},
                    Mutation{"/freshness", nullptr, "freshness"},
                    Mutation{"/collected_at", nullptr, "collected_at"},
                    Mutation{"/partial_period", nullptr, "partial_period"},
                    Mutation{"/provisional", nullptr, "provisional"},
                    Mutation{"/totals", nullptr, "totals"}, Mutation{"/previous", nullptr, "previous"},
                    Mutation{"/comparison", nullptr, "comparison"},
                    Mutation{"/daily", nullptr, "daily"}, Mutation{"/groups", nullptr, "groups"},
                    Mutation{"/supported_dimensions", nullptr, "supported_dimensions"},
                    Mutation{"/limitations", nullptr, "limitations"},
                    Mutation{"/breakdown_truncated", nullptr, "breakdown_truncated"},
                    Mutation{"/comparison/start", nullptr, "comparison.start"},
                    Mutation{"/comparison/end", nullptr, "comparison.end"},
                    Mutation{"/comparison/change_pct", nullptr, "comparison.change_pct"},
                    Mutation{"/daily/1/date", nullptr, "daily[1].date"},
                    Mutation{"/daily/0/provisional", nullptr, "daily[0].provisional"},
                    Mutation{"/groups/0/key", nullptr, "groups[0].key"},
                    Mutation{"/app_id", "null", "app_id"},
                    Mutation{"/breakdown_truncated", "null", "breakdown_truncated"}));

// A value of the wrong type is refused even where a conversion looks obvious: "false" in quotes is
// no boolean, 0 is no boolean, and "420" is no number. This also holds for optional figures, which
// may be absent or null but not mistyped. Nested errors carry the full path, as in
// comparison.change_pct.converted_users.
INSTANTIATE_TEST_SUITE_P(
    Mistyped, PaywallAnalyticsRejects,
    testing::Values(Mutation{"/app_id", "1234567890", "app_id"},
                    Mutation{"/partial_period", "\"false\"", "partial_period"},
                    Mutation{"/provisional", "0", "provisional"},
                    Mutation{"/totals", "[]", "totals"},
                    Mutation{"/totals/paywall_users", "\"420\"", "totals.paywall_users"},
                    Mutation{"/previous/conversion_rate_pct", "true", "previous.conversion_rate_pct"},
                    Mutation{"/comparison/change_pct", "5", "comparison.change_pct"},
                    Mutation{"/comparison/change_pct/converted_users", "\"12\"",
                             "comparison.change_pct.converted_users"},
                    Mutation{"/comparison/conversion_rate_change_pp", "\"0.4\"",
                             "comparison.conversion_rate_change_pp"},
                    Mutation{"/daily", "{}", "daily"}, Mutation{"/daily/0", "[]", "daily[0]"},
                    Mutation{"/daily/1/paywall_users", "\"61\"", "daily[1].paywall_users"},
                    Mutation{"/groups/0/key", "{}", "groups[0].key"},
                    Mutation{"/supported_dimensions/0", "null", "supported_dimensions[0]"},
                    Mutation{"/limitations", "\"none\"", "limitations"}));

TEST(PaywallAnalytics, CSVWritesDaysThenGroups)
{
    const PaywallAnalytics decoded = PaywallAnalytics::decode(Testing::json(answer));
    // Eight leading columns repeat on every row, and this prefix ends with a comma so the row type
    // can follow directly. UTC is not a member of the answer; it appears in the row although no
    // decoded field supplies it.
    const QString lead = "live,org_1,app_9,1234567890,production,UTC,2024-03-10T06:00:00Z,fresh,";
    // Days come first, then groups, and the order is part of the expected text. The second day has
    // 61.5 users and no other figures, so its row ends in two empty fields. The group key contains
    // a comma and is quoted for that reason.
    EXPECT_EQ(decoded.csv(),
              "data_mode,organization_id,application_id,app_id,environment,timezone,"
              "collected_at,freshness,row_type,date_or_group,provisional,paywall_users_approx,"
              "sdk_converted_users_approx,sdk_event_time_ratio_pct\n" +
                  lead + "day,2024-03-08,false,60.0,0.0,0.0\n" + lead +
                  "day,2024-03-09,false,61.5,,\n" + lead +
                  // A group takes the whole answer's flag even when every day is final.
                  "group,\"onboarding, main\",true,42.0,,\n");
}

TEST(PaywallAnalytics, CSVOfAnEmptyAnswerIsTheHeaderAlone)
{
    // The helper takes JSON text, so the result of the first mutation is serialized before the
    // second is applied. The nested call matters: the pointer from constData refers to a temporary
    // that lives only until the end of this full expression, so storing that pointer in a variable
    // first would leave it dangling.
    const PaywallAnalytics decoded = PaywallAnalytics::decode(
        Testing::mutated(Testing::mutated(answer, {"/daily", "[]", ""}).serialize().constData(),
                         {"/groups", "[]", ""}));
    EXPECT_EQ(decoded.csv().count(u'\n'), 1);
    EXPECT_TRUE(decoded.csv().endsWith("sdk_event_time_ratio_pct\n"));
}

// One row of the date table: a moment, a number of days, and the first and last day expected. Both
// ends are inclusive, so a count of 1 has equal start and end.
struct BoundsCase {
    const char *now; // ISO-8601 with offset
    int days;
    const char *start;
    const char *end;
};

// GoogleTest finds this function through the namespace of BoundsCase, so the two have to stay
// together. Without it a failing case would be printed as raw bytes.
void PrintTo(const BoundsCase &c, std::ostream *out)
{
    *out << c.now << " " << c.days << " days";
}

// Kept apart from the rejection suite because its parameter is a BoundsCase and not a Mutation.
class PaywallBounds : public testing::TestWithParam<BoundsCase> {};

// The end is the UTC date of the moment minus one day, and the start lies days - 1 before it. For
// 2025-01-01T00:30Z and 30 days the end is 2024-12-31, and 29 days earlier is 2024-12-02.
TEST_P(PaywallBounds, EndsWithTheLastCompleteUTCDay)
{
    const QDateTime now = QDateTime::fromString(GetParam().now, Qt::ISODate);
    // Stops the case on a mistyped table entry, which would otherwise show up as a confusing
    // mismatch of dates.
    ASSERT_TRUE(now.isValid());
    const auto [start, end] = PaywallAnalytics::bounds(GetParam().days, now);
    EXPECT_EQ(start, GetParam().start);
    EXPECT_EQ(end, GetParam().end);
    // The same instant seen in another zone gives the same range.
    const auto shifted = PaywallAnalytics::bounds(
        GetParam().days, now.toTimeZone(QTimeZone(14 * 3600)));
    // At an offset of 14 hours, 15:00 UTC on 10 March reads as 05:00 on the 11th. Taking the local
    // date would move both ends by one day, and these two checks would catch it.
    EXPECT_EQ(shifted.first, start);
    EXPECT_EQ(shifted.second, end);
}

// The rows sit on the edges of the calculation. Midnight exactly already counts the previous day
// as complete, while one millisecond earlier does not. Others cross leap days (2024 and 2000), an
// ordinary February (2023) and a year end. The 1969 row lies before the Unix epoch, where day
// arithmetic that rounds toward zero would land one day too late.
INSTANTIATE_TEST_SUITE_P(
    Days, PaywallBounds,
    testing::Values(BoundsCase{"2024-03-10T15:00:00Z", 7, "2024-03-03", "2024-03-09"},
                    BoundsCase{"2024-03-10T00:00:00Z", 7, "2024-03-03", "2024-03-09"},
                    BoundsCase{"2024-03-09T23:59:59.999Z", 7, "2024-03-02", "2024-03-08"},
                    BoundsCase{"2024-03-10T15:00:00Z", 1, "2024-03-09", "2024-03-09"},
                    BoundsCase{"2024-03-01T01:00:00Z", 1, "2024-02-29", "2024-02-29"},
                    BoundsCase{"2023-03-01T01:00:00Z", 1, "2023-02-28", "2023-02-28"},
                    BoundsCase{"2024-03-02T12:00:00Z", 3, "2024-02-28", "2024-03-01"},
                    BoundsCase{"2025-01-01T00:30:00Z", 30, "2024-12-02", "2024-12-31"},
                    BoundsCase{"2024-05-01T09:00:00Z", 90, "2024-02-01", "2024-04-30"},
                    BoundsCase{"2000-03-01T00:00:00Z", 2, "2000-02-28", "2000-02-29"},
                    // Local evening of the 9th in New York is already the 10th in UTC.
                    BoundsCase{"2024-03-09T21:00:00-05:00", 7, "2024-03-03", "2024-03-09"},
                    BoundsCase{"1969-12-31T12:00:00Z", 1, "1969-12-30", "1969-12-30"}));

} // namespace
