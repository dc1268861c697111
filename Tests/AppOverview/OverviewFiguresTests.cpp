// The home screen's figures, drawn from tracked keywords and the sync state alone.
#include "Overview/OverviewFigures.h"

#include <gtest/gtest.h>

using namespace Orvane;
using namespace Orvane::OverviewFigures;

namespace {

// Feeds hand-built keyword histories and sync states to the figure functions and compares the
// cards, day counts, steps and rows they return with exact values. The histories are dated from
// this fixed noon, and the inputs carry their own "now" ten days later, so staleness is measured
// between given moments. Cards, steps and rows are compared in order, so a changed order fails as
// surely as a changed value.
const QDateTime day0 = QDateTime(QDate(2026, 3, 2), QTime(12, 0), QTimeZone::utc());

// A keyword with one check per listed position, a day apart, the last one at day0 + days - 1.
TrackedKeyword keyword(const QString &text, QList<std::optional<std::int64_t>> positions, int firstDay = 0)
{
    // The list of points starts empty: keyword("b", {}) was never checked, while keyword("c",
    // {std::nullopt}) was checked once and not found. The step tests depend on that difference.
    TrackedKeyword made{text, "US", 1, {}, std::nullopt, std::nullopt};
    for (qsizetype i = 0; i < positions.size(); ++i)
        made.points.append(RankPoint{day0.addDays(firstDay + i), positions[i], std::nullopt, {}});
    return made;
}

// An unset competitor count means it isn't known yet, and 0 means there are none. The last sync
// and the pending checks are not touched here; tests that need them set them afterwards.
Inputs with(QList<TrackedKeyword> keywords, std::optional<std::int64_t> competitors)
{
    Inputs in;
    in.keywords = std::move(keywords);
    in.competitorCount = competitors;
    in.loaded = true;
    in.storefrontName = "United States";
    in.now = day0.addDays(10);
    return in;
}

QStringList ids(const QList<Step> &steps)
{
    QStringList out;
    for (const Step &step : steps)
        out.append(step.id);
    return out;
}

TEST(OverviewMetrics, ValuesAndDetails)
{
    // The cards are read by index: tracked keywords, top ten, movement, competitors.
    const QList<Metric> none = metrics(with({}, std::nullopt));
    EXPECT_EQ(none[0].detail, "in United States");
    EXPECT_EQ(none[1].detail, "Track keywords to see ranks");
    EXPECT_EQ(none[2].value, "—");
    EXPECT_EQ(none[2].detail, "No keywords yet");
    EXPECT_EQ(none[3].value, "—");
    EXPECT_EQ(none[3].detail, "Not synced yet") << "an unknown count is not zero";

    // 5 -> 3 up, 4 -> 9 down, 10 counts in the top ten, 11 does not, a single point moves nowhere.
    const QList<Metric> some = metrics(with({keyword("a", {5, 3}), keyword("b", {4, 9}), keyword("c", {10}),
                                             keyword("d", {11}), keyword("e", {std::nullopt})},
                                            0));
    EXPECT_EQ(some[0].value, "5");
    EXPECT_EQ(some[1].value, "3") << "3, 9 and 10 are in the top ten";
    EXPECT_TRUE(some[1].tinted);
    // The best rank is the smallest latest position, here out of 3, 9, 10 and 11.
    EXPECT_EQ(some[1].detail, "of 5 · best rank #3");
    // Keywords are counted, not places: "a" gained 2 and "b" lost 5, yet each adds 1.
    EXPECT_EQ(some[2].value, "↑1 ↓1");
    EXPECT_EQ(some[2].detail, "keywords up / down");
    EXPECT_EQ(some[3].detail, "Add some to get alerts");

    Inputs unranked = with({keyword("a", {std::nullopt, std::nullopt})}, 2);
    // A pending check takes over the competitor card's detail line even though the count, 2, is
    // known.
    unranked.pendingRankChecks = 1;
    const QList<Metric> quiet = metrics(unranked);
    EXPECT_EQ(quiet[1].value, "0");
    EXPECT_FALSE(quiet[1].tinted);
    EXPECT_EQ(quiet[1].detail, "of 1 tracked");
    // With a keyword tracked but nothing moved the card says 0; the dash is for an empty watch
    // list.
    EXPECT_EQ(quiet[2].value, "0");
    EXPECT_EQ(quiet[3].detail, "Checking ranks…");

    Inputs loading = with({}, std::nullopt);
    loading.loading = true;
    for (const Metric &metric : metrics(loading))
        EXPECT_TRUE(metric.loading) << metric.title.toStdString();
}

TEST(OverviewVisibility, EachDayCountsTheLatestCheckBeforeItsEnd)
{
    const QTimeZone utc = QTimeZone::utc();
    EXPECT_TRUE(visibilitySeries({}, utc).isEmpty());
    // A at 3 on day 1 and unmeasured on day 2, B not found on day 1 and at 8 on day 2.
    const QList<VisibilityDay> carried =
        visibilitySeries({keyword("a", {3}), keyword("b", {std::nullopt, 8})}, utc);
    ASSERT_EQ(carried.size(), 2);
    EXPECT_EQ(carried[0].count, 1);
    // "a" has no check on this day, so its 3 is carried forward and joins "b" at 8.
    EXPECT_EQ(carried[1].count, 2);

    // Two checks on one day: the later decides.
    TrackedKeyword twice = keyword("c", {4});
    // An hour later the keyword isn't found. That result replaces the 4 rather than being skipped,
    // and the day stays in the series with a count of 0.
    twice.points.append(RankPoint{day0.addSecs(3600), std::nullopt, std::nullopt, {}});
    const QList<VisibilityDay> sameDay = visibilitySeries({twice}, utc);
    ASSERT_EQ(sameDay.size(), 1);
    EXPECT_EQ(sameDay[0].count, 0);

    // Days follow the zone: 23:30 UTC is the next day two hours east.
    TrackedKeyword late{"d", "US", 1, {RankPoint{QDateTime(QDate(2026, 3, 2), QTime(23, 30), QTimeZone::utc()), 1, std::nullopt, {}}}, std::nullopt, std::nullopt};
    EXPECT_EQ(visibilitySeries({late}, QTimeZone(7200)).first().day, QDate(2026, 3, 3));
}

TEST(OverviewNextSteps, WhichStepsShowAndWhatTheySay)
{
    // New app, never synced: no sync step while nothing is tracked.
    EXPECT_EQ(ids(nextSteps(with({}, 0))), (QStringList{"track", "competitors", "reviews"}));

    // Known competitors swap the "competitors" step for "gaps".
    Inputs rivals = with({}, 3);
    rivals.lastSync = SyncSummary{rivals.now.addDays(-2), 0, 0, 0, {}};
    const QList<Step> stale = nextSteps(rivals);
    EXPECT_EQ(ids(stale), (QStringList{"track", "gaps", "sync", "reviews"}));
    EXPECT_TRUE(stale[2].detail.startsWith("Last sync ")) << stale[2].detail.toStdString();

    rivals.lastSync->date = rivals.now.addSecs(-86400);
    EXPECT_FALSE(ids(nextSteps(rivals)).contains("sync")) << "exactly a day is not stale";
    rivals.lastSync->date = rivals.now.addSecs(-86401);
    EXPECT_TRUE(ids(nextSteps(rivals)).contains("sync"));
    rivals.pendingRankChecks = 1;
    EXPECT_FALSE(ids(nextSteps(rivals)).contains("sync")) << "checks under way";

    // Drops of 2, 7, 7 and 1: the largest first, equal drops in watch-list order.
    Inputs drops = with({keyword("a", {1, 3}), keyword("b", {1, 8}), keyword("c", {2, 9}), keyword("d", {1, 2}),
                         keyword("e", {std::nullopt})},
                        2);
    drops.lastSync = SyncSummary{drops.now.addDays(-3), 0, 0, 0, {}};
    const QList<Step> all = nextSteps(drops);
    EXPECT_EQ(ids(all), (QStringList{"dropped", "unranked", "gaps", "sync", "reviews"}));
    EXPECT_EQ(all[0].title, "4 keywords dropped");
    // The detail names the three largest drops; "d", down 1, is counted in the title only.
    EXPECT_EQ(all[0].detail, "“b” -7, “c” -7, “a” -2");
    EXPECT_EQ(all[1].title, "1 tracked keyword isn't ranking");

    const QList<Step> single = nextSteps(with({keyword("a", {1, 3}), keyword("b", {}), keyword("c", {std::nullopt}),
                                               keyword("d", {std::nullopt})},
                                              std::nullopt));
    EXPECT_EQ(single[0].title, "1 keyword dropped");
    // "b" has no points, so only "c" and "d" count.
    EXPECT_EQ(single[1].title, "2 tracked keywords aren't ranking") << "no points is not unranked";
}

TEST(OverviewRankings, BestEightRankedFirstTiesKeepTheirOrder)
{
    QList<TrackedKeyword> twelve;
    for (int i = 0; i < 12; ++i)
        twelve.append(keyword(QString("k%1").arg(i), {i % 3 == 0 ? std::nullopt : std::optional<std::int64_t>(20 - i)}));
    twelve.append(keyword("tie-a", {2}));
    twelve.append(keyword("tie-b", {2}));
    twelve.append(keyword("top", {1}));
    const QList<TrackedKeyword> best = movers(twelve);
    // Eleven keywords rank: eight from the loop, at 9 to 19, and the three added after it. The cut
    // keeps positions 1, 2, 2, 9, 10, 12, 13 and 15, and drops 16, 18, 19 and the four unranked
    // ones.
    ASSERT_EQ(best.size(), 8);
    EXPECT_EQ(best[0].keyword, "top");
    EXPECT_EQ(best[1].keyword, "tie-a");
    EXPECT_EQ(best[2].keyword, "tie-b");
    for (const TrackedKeyword &row : best)
        EXPECT_TRUE(latestPosition(row).has_value()) << row.keyword.toStdString();

    const std::map<std::int64_t, QString> names =
        appNames({SavedApp{7, "First", "", std::nullopt, std::nullopt}, SavedApp{7, "Second", "", std::nullopt, std::nullopt}});
    // The id occurs twice, and the first name stays.
    EXPECT_EQ(names.at(7), "First");
}

} // namespace
