// The analytics tools' typed calls: what goes on the wire and how their answers are read.
#include "EngineAPI/AnalyticsAPI.h"
#include "RecordingEngine.h"
#include "Support/StrictJSON.h"
#include "Support/TestSupport.h"

#include <gtest/gtest.h>

using namespace Orvane;
using namespace Orvane::Testing;

namespace {

// Parses the expected JSON so that requests are compared as values and the layout of the literals
// does not matter.
JSONValue json(const char *text) { return JSONValue::parse(QByteArray(text)); }

TEST(AnalyticsAPI, RequestsGoOnTheWireWithTheAppIDAsText)
{
    // The two trailing empty members are the territory and source filters; left empty, they add no
    // keys to the request.
    AnalyticsAPI::ConversionRequest current{123, "2025-02-13", "2025-03-14", "source", false, {}, {}};
    EXPECT_EQ(JSONValue(AnalyticsAPI::arguments(current)),
              json(R"({"app_id": "123", "start": "2025-02-13", "end": "2025-03-14", "by": "source",
                                   "sample": false})"));
    AnalyticsAPI::ConversionRequest filtered = current;
    filtered.territory = "GB";
    filtered.source = "App Store search";
    EXPECT_EQ(JSONValue(AnalyticsAPI::arguments(filtered))["territory"], JSONValue("GB"));
    EXPECT_EQ(JSONValue(AnalyticsAPI::arguments(filtered))["source"], JSONValue("App Store search"));
    // An unset sample is left out, whereas false above is sent as false. An app id of 0 is still
    // sent, as "0".
    AnalyticsAPI::ConversionRequest previous{0, "2025-01-14", "2025-02-12", "device", std::nullopt, {}, {}};
    EXPECT_EQ(JSONValue(AnalyticsAPI::arguments(previous)),
              json(R"({"app_id": "0", "start": "2025-01-14", "end": "2025-02-12", "by": "device"})"));

    // The request holds only the app id; arguments() adds the confirmed flag itself.
    EXPECT_EQ(JSONValue(AnalyticsAPI::arguments(AnalyticsAPI::EnableReportsRequest{123})),
              json(R"({"app_id": "123", "confirmed": true})"));
    EXPECT_EQ(JSONValue(AnalyticsAPI::arguments(AnalyticsAPI::SyncRequest{123, "2025-03-08", "2025-03-14"})),
              json(R"({"app_id": "123", "start": "2025-03-08", "end": "2025-03-14"})"));

    // by is empty here, which selects the totals tool. The limit of 100 is then not sent, although
    // the request holds it.
    AnalyticsAPI::PaywallRequest totals{123, "2025-02-13", "2025-03-14", "sandbox", true, {}, 100};
    EXPECT_EQ(AnalyticsAPI::tool(totals), "get_paywall_analytics");
    EXPECT_EQ(JSONValue(AnalyticsAPI::arguments(totals)),
              json(R"({"app_id": "123", "start": "2025-02-13", "end": "2025-03-14",
                                   "environment": "sandbox", "refresh": true})"));
    AnalyticsAPI::PaywallRequest breakdown = totals;
    // Setting by alone switches the tool, and both by and limit now go on the wire.
    breakdown.by = "placement";
    EXPECT_EQ(AnalyticsAPI::tool(breakdown), "get_paywall_breakdown");
    EXPECT_EQ(JSONValue(AnalyticsAPI::arguments(breakdown))["by"], JSONValue("placement"));
    EXPECT_EQ(JSONValue(AnalyticsAPI::arguments(breakdown))["limit"], JSONValue(100));
}

TEST(AnalyticsAPI, TheBreakdownGoesToItsOwnTool)
{
    RecordingEngine engine;
    // The array answer makes decoding fail, but only after the call was made, so the recorded tool
    // name can still be checked.
    engine.answerAll(json("[]"));
    AnalyticsAPI::PaywallRequest request{123, "2025-02-13", "2025-03-14", "production", false, "paywall", 100};
    EXPECT_THROW(await(AnalyticsAPI::paywallAnalytics(engine.caller(), request)), std::exception)
        << "an answer that is not an object fails";
    EXPECT_EQ(engine.tools(), QStringList{"get_paywall_breakdown"});
}

// Fractions are cut, so 2.9 reads as 2, and numeric text such as "4" is accepted. Unreadable text,
// null and a missing key all give no value, which stays distinct from a real 0.
TEST(AnalyticsAPI, RemainingInstancesReadAsAWholeNumberOrNone)
{
    const struct {
        const char *answer;
        std::optional<std::int64_t> remaining;
    } cases[] = {
        {R"({"remaining_instances": 3})", 3},
        {R"({"remaining_instances": 2.9})", 2},
        {R"({"remaining_instances": "4"})", 4},
        {R"({"remaining_instances": 0})", 0},
        {R"({"remaining_instances": "soon"})", std::nullopt},
        {R"({"remaining_instances": null})", std::nullopt},
        {R"({})", std::nullopt},
    };
    // The answer is streamed on failure because the rows have no names.
    for (const auto &one : cases)
        EXPECT_EQ(AnalyticsAPI::decodeSync(JSONValue::parse(QByteArray(one.answer))).remainingInstances, one.remaining)
            << one.answer;
}

TEST(AnalyticsAPI, AConversionAnswerMissingAMemberFailsWhole)
{
    RecordingEngine engine;
    // Three members are present and well formed, but the rest are missing. The answer must be
    // refused with a DecodingError and not returned half filled.
    engine.answerAll(json(R"({"app_id": "123", "data_mode": "live", "status": "ready"})"));
    AnalyticsAPI::ConversionRequest request{123, "2025-02-13", "2025-03-14", "source", false, {}, {}};
    EXPECT_THROW(await(AnalyticsAPI::conversionAnalytics(engine.caller(), request)), DecodingError);
    EXPECT_EQ(engine.tools(), QStringList{"get_conversion_analytics"});
}

} // namespace
