// The stat cards' figures at a reference instant, and their daily series.
#include "TrackingFixtures.h"
#include "Tracking/TrackingStats.h"

#include <gtest/gtest.h>

#include <map>

using namespace Orvane;
using namespace Orvane::Testing;

namespace {

// TrackingStats's fields, in order.
struct Expected {
    qsizetype tracked;
    qsizetype inTop10;
    std::optional<qsizetype> inTop10Change;
    std::optional<double> averageRank;
    std::optional<double> averageRankChange;
    std::optional<double> currentVisibility;
    std::optional<double> visibilityChange;
};

TEST(TrackingStats, NoKeywords)
{
    const TrackingStats stats({}, reference());
    EXPECT_EQ(stats, TrackingStats());
    EXPECT_EQ(TrackingSparklines(QList<TrackedKeyword>(), here()), TrackingSparklines());
}

TEST(TrackingStats, Figures)
{
    const struct {
        const char *name;
        QList<TrackedKeyword> keywords;
        Expected expected;
    } cases[] = {
        {"rank 1 with a score",
         {keyword("a", {{0, 1}}, 40)},
         {1, 1, std::nullopt, 1.0, std::nullopt, 1.0, std::nullopt}},
        {"a ranked and an unranked score",
         {keyword("a", {{0, 1}}, 30), keyword("b", {{0, std::nullopt}}, 10)},
         {2, 1, std::nullopt, 1.0, std::nullopt, 0.75, std::nullopt}},
        {"no scores: no visibility",
         {keyword("a", {{0, 4}}), keyword("b", {{0, 51}})},
         {2, 1, std::nullopt, 27.5, std::nullopt, std::nullopt, std::nullopt}},
        {"measured only in the last three days: nothing comparable",
         {keyword("a", {{-2, 3}, {0, 3}}, 10)},
         {1, 1, std::nullopt, 3.0, std::nullopt, std::optional<double>(47.0 / 49), std::nullopt}},
        {"12 to 8 over the week",
         {keyword("a", {{-7, 12}, {0, 8}}, 49)},
         {1, 1, 1, 8.0, -4.0, 42.0 / 49, 4.0 / 49}},
        // Comparable through its week-ago point, but unranked then: counts in the top-10 change
        // only through its current position, and not in the average's change.
        {"week-ago point unranked",
         {keyword("a", {{-7, std::nullopt}, {0, 5}}), keyword("b", {{-7, 20}, {0, 10}})},
         {2, 2, 2, 7.5, -10.0, std::nullopt, std::nullopt}},
        // The week is measured back from `now`, not from the keyword's last check.
        {"a stale keyword is not comparable",
         {keyword("a", {{-30, 9}, {-23, 2}}), keyword("b", {{-7, 11}, {0, 9}})},
         {2, 2, 1, 5.5, -2.0, std::nullopt, std::nullopt}},
        {"no keyword has a position",
         {keyword("a", {{0, std::nullopt}}), keyword("b", {})},
         {2, 0, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt}},
    };
    for (const auto &c : cases) {
        const TrackingStats stats(c.keywords, reference());
        EXPECT_EQ(stats.tracked, c.expected.tracked) << c.name;
        EXPECT_EQ(stats.inTop10, c.expected.inTop10) << c.name;
        EXPECT_EQ(stats.inTop10Change, c.expected.inTop10Change) << c.name;
        EXPECT_EQ(stats.averageRank, c.expected.averageRank) << c.name;
        EXPECT_EQ(stats.averageRankChange, c.expected.averageRankChange) << c.name;
        ASSERT_EQ(stats.currentVisibility.has_value(), c.expected.currentVisibility.has_value()) << c.name;
        if (stats.currentVisibility) {
            EXPECT_DOUBLE_EQ(*stats.currentVisibility, *c.expected.currentVisibility) << c.name;
        }
        ASSERT_EQ(stats.visibilityChange.has_value(), c.expected.visibilityChange.has_value()) << c.name;
        if (stats.visibilityChange) {
            EXPECT_DOUBLE_EQ(*stats.visibilityChange, *c.expected.visibilityChange) << c.name;
        }
    }
}

TEST(TrackingStats, WeekAgoWindowEdges)
{
    // Exactly three days either side of a week ago counts; a second more does not.
    const double second = 1.0 / 86400;
    const std::pair<double, bool> cases[] = {
        {-10, true}, {-4, true}, {-10 - second, false}, {-4 + second, false}, {-7, true}};
    for (const auto &[day, comparable] : cases) {
        const TrackingStats stats({keyword("a", {{day, 20}, {0, 5}})}, reference());
        EXPECT_EQ(stats.inTop10Change.has_value(), comparable) << day;
    }
}

TEST(TrackingSparklines, OneValuePerMeasuredDay)
{
    // Local midday keeps each check on its own calendar day in any time zone.
    const QDateTime noon = QDateTime(QDate(2026, 6, 5), QTime(12, 0), Qt::LocalTime);
    TrackedKeyword daily{"daily", "US", 1, {}, KeywordVolume{50, "high", "high", ""}, std::nullopt};
    for (int day = -44; day <= 0; ++day)
        daily.points.append({noon.addDays(day), std::int64_t(day + 45), std::nullopt, {}});
    // Three checks on the last day: only the day's last instant counts.
    TrackedKeyword lastDay{"late", "US", 1, {}, std::nullopt, std::nullopt};
    lastDay.points = {{noon.addSecs(-3600), 1, std::nullopt, {}}, {noon.addSecs(1800), 2, std::nullopt, {}},
                      {noon.addSecs(3600), 3, std::nullopt, {}}};
    // Added yesterday, one point.
    TrackedKeyword recent{"new", "US", 1, {{noon.addDays(-1), 7, std::nullopt, {}}}, std::nullopt, std::nullopt};
    const TrackedKeyword never{"never", "US", 1, {}, std::nullopt, std::nullopt};

    const TrackingSparklines series({daily, lastDay, recent, never}, here());
    ASSERT_EQ(series.trackedSeries.size(), 30);
    EXPECT_EQ(series.trackedSeries.front(), 1);
    EXPECT_EQ(series.trackedSeries[28], 2) << "the new keyword from yesterday on";
    EXPECT_EQ(series.trackedSeries.back(), 3) << "never-measured keywords are in no value";
    EXPECT_EQ(series.inTop10Series.back(), 2);
    EXPECT_EQ(series.inTop10Series.front(), 0);
    ASSERT_EQ(series.averageRankSeries.size(), 30);
    // The last day's instant is the latest of its three checks: ranks 45, 7 and 3.
    EXPECT_DOUBLE_EQ(series.averageRankSeries.back(), -(45.0 + 7 + 3) / 3);
    EXPECT_DOUBLE_EQ(series.averageRankSeries.front(), -16.0);
    ASSERT_EQ(series.visibilitySeries.size(), 30);
    EXPECT_DOUBLE_EQ(series.visibilitySeries.back(), 5.0 / 49);

    // Days without an average leave no value.
    const TrackingSparklines unranked({TrackedKeyword{"u", "US", 1, {{noon, std::nullopt, 10, {}}}, std::nullopt, std::nullopt}}, here());
    EXPECT_EQ(unranked.trackedSeries, (QList<double>{1}));
    EXPECT_TRUE(unranked.averageRankSeries.isEmpty());
    EXPECT_TRUE(unranked.visibilitySeries.isEmpty());
}

// The series read only each keyword's recent points: they must equal the figures worked out
// from whole histories cut at each day's last instant.
TEST(TrackingSparklines, EqualTheStatisticsOfEachDayFromWholeHistories)
{
    const QDateTime noon = QDateTime(QDate(2026, 6, 5), QTime(12, 0), Qt::LocalTime);
    const auto at = [&](int day, int hour = 0) { return noon.addDays(day).addSecs(hour * 3600); };
    QList<TrackedKeyword> keywords;
    // A year of daily checks, some unranked.
    TrackedKeyword daily{"daily", "US", 1, {}, KeywordVolume{60, "high", "high", ""}, std::nullopt};
    for (int day = -364; day <= 0; ++day)
        daily.points.append({at(day), day % 9 == 0 ? std::nullopt : std::optional<std::int64_t>(1 + (-day * 7) % 40),
                             std::nullopt, {}});
    keywords.append(daily);
    // Checked every few days, several times on some.
    TrackedKeyword sparse{"sparse", "US", 1, {}, KeywordVolume{20, "low", "low", ""}, std::nullopt};
    for (int day = -90; day <= -2; day += 4) {
        sparse.points.append({at(day, -2), std::int64_t(30 + day % 7), std::nullopt, {}});
        sparse.points.append({at(day, 1), std::int64_t(8 - day % 5), std::nullopt, {}});
    }
    keywords.append(sparse);
    // Not checked for two months: counts with its last rank on every day.
    keywords.append(TrackedKeyword{"stale", "US", 1, {{at(-200), 3, std::nullopt, {}}, {at(-60), 5, std::nullopt, {}}},
                                   std::nullopt, std::nullopt});
    // Added within the last days; and one never checked.
    keywords.append(TrackedKeyword{"new", "US", 1, {{at(-3), 12, std::nullopt, {}}, {at(-1), 9, std::nullopt, {}}},
                                   KeywordVolume{90, "high", "high", ""}, std::nullopt});
    keywords.append(TrackedKeyword{"never", "US", 1, {}, std::nullopt, std::nullopt});

    // Every measured day's last instant, the last 30 of them.
    std::map<QDate, QDateTime> lastOfDay;
    for (const TrackedKeyword &keyword : keywords) {
        for (const RankPoint &point : keyword.points) {
            QDateTime &slot = lastOfDay[point.date.toLocalTime().date()];
            slot = std::max(slot, point.date);
        }
    }
    std::vector<QDateTime> days;
    for (const auto &entry : lastOfDay)
        days.push_back(entry.second);
    days.erase(days.begin(), days.end() - 30);

    TrackingSparklines expected;
    for (const QDateTime &day : days) {
        QList<TrackedKeyword> cut;
        for (TrackedKeyword keyword : keywords) {
            keyword.points.removeIf([&](const RankPoint &point) { return point.date > day; });
            if (!keyword.points.isEmpty())
                cut.append(keyword);
        }
        const TrackingStats stats(cut, day);
        expected.trackedSeries.append(double(stats.tracked));
        expected.inTop10Series.append(double(stats.inTop10));
        if (stats.averageRank)
            expected.averageRankSeries.append(-*stats.averageRank);
        if (stats.currentVisibility)
            expected.visibilitySeries.append(*stats.currentVisibility);
    }
    const TrackingSparklines series(keywords, here());
    EXPECT_EQ(series.trackedSeries, expected.trackedSeries);
    EXPECT_EQ(series.inTop10Series, expected.inTop10Series);
    EXPECT_EQ(series.averageRankSeries, expected.averageRankSeries);
    EXPECT_EQ(series.visibilitySeries, expected.visibilitySeries);
}

} // namespace
