/*
 * Checks how two versions are compared and how a version is stored in the stamp. Build numbers are
 * compared part by part, that order decides which kind of change is detected, and any kind but
 * unchanged calls for the upgrade steps. Reading a stamp is strict about types, so a damaged one
 * gives no version instead of a half-filled one.
 */
#include "Storage/AppVersion.h"

#include "Support/BuildInfo.h"

#include <gtest/gtest.h>

using namespace Orvane;

namespace {

TEST(BuildNumber, ComparesDottedIntegerParts)
{
    struct Case {
        const char *left;
        const char *right;
        int order;
    };
    // Missing parts count as 0, so 45 equals 45.0. Empty parts are dropped, so 1..2 equals 1.2. A
    // part that is not wholly a number counts as 0, as in 1x. The last row is the largest 64-bit
    // value, still compared exactly.
    const Case cases[] = {
        {"45", "45.0", 0},       {"10", "9", 1},         {"9", "10", -1},
        {"abc", "0", 0},         {"1..2", "1.2", 0},     {"1.2.3", "1.2", 1},
        {"+5", "5", 0},          {"-1", "0", -1},        {"1x", "0", 0},
        {"", "0.0", 0},          {"99999999999999999999", "0", 0}, // overflow counts as 0
        {"9223372036854775807", "9223372036854775806", 1},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(BuildNumber::compare(c.left, c.right), c.order) << c.left << " vs " << c.right;
        EXPECT_EQ(BuildNumber::isNewer(c.left, c.right), c.order > 0) << c.left;
    }
}

TEST(AppVersionChange, DetectsEachKindOfChange)
{
    const AppVersion recorded{"1.4", "120"};
    struct Case {
        std::optional<AppVersion> previous;
        AppVersion current;
        AppVersionChange expected;
    };
    // The last row has equal builds but different texts, which is rebuilt and not unchanged.
    const Case cases[] = {
        {std::nullopt, {"1.4", "120"}, AppVersionChange::firstRun()},
        {recorded, {"1.5", "121"}, AppVersionChange::upgraded(recorded)},
        {recorded, {"1.4", "119"}, AppVersionChange::downgraded(recorded)},
        {recorded, {"1.4", "120"}, AppVersionChange::unchanged()},
        {AppVersion{"1.4", "45"}, {"1.4.1", "45.0"}, AppVersionChange::rebuilt({"1.4", "45"})},
    };
    for (const Case &c : cases) {
        const AppVersionChange change = AppVersionChange::detect(c.previous, c.current);
        EXPECT_EQ(change, c.expected) << c.current.version.toStdString();
        EXPECT_EQ(change.needsUpgradeSteps(), c.expected.kind != AppVersionChange::Kind::Unchanged);
    }
}

TEST(AppVersion, StampFormRoundTripsAndRejectsOtherShapes)
{
    const AppVersion version{"1.4", "120"};
    EXPECT_EQ(version.encode(), R"({"version":"1.4","build":"120"})");
    EXPECT_EQ(AppVersion::decode(JSONValue::parse(version.encode())), version);
    // Key order and unknown keys do not matter when reading.
    EXPECT_EQ(AppVersion::decode(JSONValue::parse(QByteArray(R"({"build":"7","version":"2","x":1})"))),
              (AppVersion{"2", "7"}));
    // A numeric build is rejected, not converted to text.
    for (const char *bad : {R"({"version":"1.4"})", R"({"version":"1.4","build":120})",
                            R"(["1.4","120"])", R"("1.4")"})
        EXPECT_EQ(AppVersion::decode(JSONValue::parse(QByteArray(bad))), std::nullopt) << bad;
}

TEST(AppVersion, LabelAndCurrent)
{
    EXPECT_EQ((AppVersion{"1.4", "120"}).label(), "1.4 (120)");
    EXPECT_EQ(AppVersion::current(), (AppVersion{BuildInfo::version, BuildInfo::buildNumber}));
    // Either part being empty gives no version at all.
    EXPECT_EQ(AppVersion::make("", "1"), std::nullopt);
    EXPECT_EQ(AppVersion::make("1", ""), std::nullopt);
}

} // namespace
