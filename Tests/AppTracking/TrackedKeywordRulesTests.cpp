// The per-keyword rules of the tracking tab: the nearest point to a date, the week's change,
// sort keys, the leading app, daily ranks and the filter chips' counts.
#include "TrackingFixtures.h"
#include "Tracking/TrackingFilter.h"

#include <gtest/gtest.h>

#include <limits>

using namespace Orvane;
using namespace Orvane::Testing;

namespace {

TEST(TrackedKeywordRules, NearestPointWithinTheTolerance)
{
    const TrackedKeyword k = keyword("k", {{-8, 1}, {-6, 2}, {-3, 3}, {0, 4}});
    const struct {
        double target;
        double tolerance;
        std::optional<std::int64_t> position;
    } cases[] = {
        {-7, 86400, 1},        // a day before and a day after: the earlier wins
        {-7, 0.5 * 86400, std::nullopt},
        {-4.5, 1.5 * 86400, 2}, // exactly at the tolerance on both sides: the earlier
        {-3.1, 86400, 3},
        {5, 5 * 86400, 4},     // exactly at the tolerance counts
        {5.001, 5 * 86400, std::nullopt},
    };
    for (const auto &c : cases) {
        const std::optional<RankPoint> point = k.check(daysFrom(c.target), c.tolerance);
        EXPECT_EQ(point ? point->position : std::nullopt, c.position) << c.target;
    }
    EXPECT_EQ(keyword("none", {}).check(reference(), 1e9), std::nullopt);
    // The point is found even when its own position is absent.
    const std::optional<RankPoint> unranked = keyword("u", {{0, std::nullopt}}).check(reference(), 1);
    ASSERT_TRUE(unranked);
    EXPECT_EQ(unranked->position, std::nullopt);
}

TEST(TrackedKeywordRules, ChangeOverAWeekAndTheFilters)
{
    using F = TrackingFilter;
    const struct {
        const char *name;
        TrackedKeyword keyword;
        std::optional<std::int64_t> change;
        std::array<bool, 5> kept; // all, top10, movingUp, dropped, notRanking
    } cases[] = {
        {"moved up", keyword("a", {{-7, 20}, {0, 12}}), 8, {true, false, true, false, false}},
        {"older point exactly 3 days off", keyword("b", {{-10, 5}, {0, 9}}), -4, {true, true, false, true, false}},
        {"beyond the window", keyword("c", {{-10.01, 5}, {0, 9}}), std::nullopt, {true, true, false, false, false}},
        {"equal distance: the earlier", keyword("d", {{-8, 30}, {-6, 10}, {0, 20}}), 10, {true, false, true, false, false}},
        {"week-ago point unranked", keyword("e", {{-7, std::nullopt}, {0, 4}}), std::nullopt, {true, true, false, false, false}},
        {"unranked now", keyword("f", {{-7, 4}, {0, std::nullopt}}), std::nullopt, {true, false, false, false, true}},
        {"only one point", keyword("g", {{0, 10}}), std::nullopt, {true, true, false, false, false}},
        {"rank 11", keyword("h", {{0, 11}}), std::nullopt, {true, false, false, false, false}},
        {"no points", keyword("i", {}), std::nullopt, {true, false, false, false, true}},
        // Measured back from its own latest check, not from today.
        {"checked long ago", keyword("j", {{-107, 9}, {-100, 3}}), 6, {true, true, true, false, false}},
        {"unchanged", keyword("k", {{-7, 3}, {0, 3}}), 0, {true, true, false, false, false}},
    };
    QList<TrackedKeyword> all;
    std::array<qsizetype, 5> expected{};
    for (const auto &c : cases) {
        EXPECT_EQ(c.keyword.change7d(), c.change) << c.name;
        EXPECT_EQ(c.keyword.sortChange7d(), c.change.value_or(0)) << c.name;
        for (F filter : F::allCases()) {
            EXPECT_EQ(filter.keeps(c.keyword), c.kept[filter]) << c.name << " " << filter.rawValue().toStdString();
            expected[filter] += c.kept[filter];
        }
        all.append(c.keyword);
    }
    EXPECT_EQ(F::counts(all), expected);
    EXPECT_EQ(F::counts({}), (std::array<qsizetype, 5>{0, 0, 0, 0, 0}));
}

TEST(TrackedKeywordRules, SortKeysAndTopApp)
{
    const TrackedKeyword bare = keyword("bare", {});
    EXPECT_EQ(bare.sortDifficulty(), 101);
    EXPECT_EQ(keyword("hard", {}, std::nullopt, 100).sortDifficulty(), 100);
    EXPECT_EQ(bare.sortPosition(), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(bare.topAppName(), std::nullopt);

    const TrackedKeyword named = keyword("n", {{-1, 3, 50, {"Old Top"}}, {0, 2, 50, {"Lumen", "Other"}}});
    EXPECT_EQ(named.topAppName(), QString("Lumen"));
    // Older points' names do not stand in for the latest's.
    EXPECT_EQ(keyword("n", {{-1, 3, 50, {"Old Top"}}, {0, 2, 50, {}}}).topAppName(), std::nullopt);
}

TEST(TrackedKeywordRules, RecentRanksOnePerDay)
{
    // Local midday, so the days are the same in any time zone.
    const QDateTime noon = QDateTime(QDate(2026, 6, 5), QTime(12, 0), Qt::LocalTime);
    const auto at = [&](double days, std::optional<std::int64_t> position) {
        return RankPoint{noon.addMSecs(qint64(days * 86400 * 1000)), position, std::nullopt, {}};
    };
    TrackedKeyword k{"k", "US", 1, {}, std::nullopt, std::nullopt};
    k.points = {at(-31, 40),           // before the cut-off
                at(-30, 30),           // exactly at the cut-off
                at(-20, 25), at(-19.9, 22), // the day's later check wins
                at(-10, std::nullopt), // a day without a position
                at(-1, 12), at(0, 8)};
    EXPECT_EQ(k.recentRanks(30, here()), (QList<std::int64_t>{30, 22, 12, 8}));
    EXPECT_EQ(k.recentRanks(0, here()), (QList<std::int64_t>{8}));
    EXPECT_TRUE(keyword("none", {}).recentRanks(30, here()).isEmpty());
}

} // namespace
