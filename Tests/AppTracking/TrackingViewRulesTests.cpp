// The tracking screens' view rules: which keywords the rank chart draws and where its markers
// and ticks go, the table's columns, sort keys and cells, the insight sentences, the header's
// text and the add-keywords sheet's parsing.
#include "Kit/MenuEntries.h"
#include "TrackingFixtures.h"
#include "Tracking/TrackKeywordsSheet.h"
#include "Tracking/TrackingChart.h"
#include "Tracking/TrackingHeaderActions.h"
#include "Tracking/TrackingInsightsPanel.h"
#include "Tracking/TrackingStats.h"
#include "Tracking/TrackingTableModel.h"
#include "Tracking/TrackingTableSection.h"

#include <QAction>
#include <QMenu>

#include <gtest/gtest.h>

using namespace Orvane;
using namespace Orvane::Testing;

namespace {

using SortKey = TrackingDashboardStore::SortKey;
using Sort = TrackingDashboardStore::Sort;

// Reduces the chart lines to their keywords in drawing order, so one comparison checks both which
// keywords were chosen and how they are ordered.
QStringList lineNames(const QList<TrackingChart::Line> &lines)
{
    QStringList names;
    for (const TrackingChart::Line &line : lines)
        names.append(line.keyword);
    return names;
}

// The selection is a QSet and has no order of its own, so the drawing order can only come from the
// item list. With k2 removed, k0, k1, k3, k4, k5 and k6 stay selected; the limit of five then
// drops k6, the last in the list.
TEST(TrackingChartRules, SelectedKeywordsAreDrawnInListOrderAtMostFive)
{
    QList<TrackedKeyword> items;
    QSet<QString> selection;
    for (int index = 0; index < 7; ++index) {
        items.append(keyword(QString("k%1").arg(index), {{-1, 5}, {0, 4}}));
        selection.insert(items.back().id());
    }
    // Six selected, including the last one; the first five in list order are drawn.
    selection.remove(items[2].id());
    EXPECT_EQ(lineNames(TrackingChart::lines(items, selection, reference(), 30, here())),
              (QStringList{"k0", "k1", "k3", "k4", "k5"}));
    EXPECT_TRUE(TrackingChart::lines(items, {"gone|US|1"}, reference(), 30, here()).isEmpty())
        << "a selection matching nothing draws nothing, not the default lines";
}

// With an empty selection the lines are ranked by each keyword's last check, best first. "b" and
// "d" tie at 3 and keep their list order, then come 7 and 12; "c" at 40 is left out as the fifth.
// "fell out" was first two days ago, but its last check has no position, so the older rank does
// not bring it in.
TEST(TrackingChartRules, DefaultLinesAreTheBestRankedLastChecks)
{
    const QList<TrackedKeyword> items{
        keyword("a", {{0, 12}}), keyword("b", {{0, 3}}),           keyword("c", {{0, 40}}),
        keyword("d", {{0, 3}}),  keyword("e", {{0, 7}}),           keyword("fell out", {{-2, 1}, {0, std::nullopt, 100}}),
        keyword("never checked", {})};
    const QList<TrackingChart::Line> lines = TrackingChart::lines(items, {}, reference(), 30, here());
    EXPECT_EQ(lineNames(lines), (QStringList{"b", "d", "e", "a"}));
    // Colors follow a line's place among the drawn lines, not the keyword's place in the list: "b"
    // is second in the list and takes color 0.
    for (int index = 0; index < lines.size(); ++index)
        EXPECT_EQ(lines[index].color, TrackingChart::color(index));
    // Index 5 is one past the five lines a selection can draw.
    EXPECT_EQ(TrackingChart::color(5), Theme::accent);
}

TEST(TrackingChartRules, PointsInsideTheWindowWithAPosition)
{
    // Against a 30-day window the check at -40 is too old and the one at -3 has no position. The
    // check at -14.5 is inside 30 days but outside 14, which is why the 14-day call below keeps
    // only ranks 6 and 5.
    const TrackedKeyword tracked = keyword("a", {{-40, 9}, {-14.5, 8}, {-3, std::nullopt, 100}, {-1.5, 6}, {0, 5}});
    const QList<TrackingChart::Line> month = TrackingChart::lines({tracked}, {}, reference(), 30, here());
    ASSERT_EQ(month.size(), 1);
    QList<std::int64_t> ranks;
    for (const TrackingChart::Point &point : month[0].points)
        ranks.append(point.rank);
    EXPECT_EQ(ranks, (QList<std::int64_t>{8, 6, 5})) << "old and unranked checks are dropped";
    // A stored range the control does not offer is used as it is.
    EXPECT_EQ(TrackingChart::lines({tracked}, {}, reference(), 14, here())[0].points.size(), 2);
    // The window is a number of full 24-hour days counted back from the given instant, so it
    // starts at that time of day and not at midnight.
    EXPECT_EQ(TrackingChart::windowStart(reference(), 14), reference().addSecs(-14 * 86400));
    // A keyword whose points are all older keeps a line without points.
    const TrackedKeyword old = keyword("old", {{-60, 4}});
    EXPECT_TRUE(TrackingChart::lines({old}, {old.id()}, reference(), 30, here())[0].points.isEmpty());
}

TEST(TrackingChartRules, OnePointPerLocalDayTheDaysLastCheck)
{
    // Times are built in local time to match the zone that here() passes to the chart; the day
    // numbers in the cases then hold on a machine in any time zone.
    const auto at = [](int day, int hour) { return QDateTime(QDate(2026, 6, day), QTime(hour, 0), Qt::LocalTime); };
    const auto check = [](QDateTime date, std::optional<std::int64_t> rank) {
        return RankPoint{date, rank, 100, {}};
    };
    // The last check of the day is picked first, and only then are unranked checks dropped. In the
    // third case June 3 ends with an unranked check, so the day gives no point at all; dropping
    // unranked checks first would bring back its morning rank and give 4, 6. In the first case the
    // day gives its last rank, 12, and not its best, 3.
    struct Case {
        const char *name;
        QList<RankPoint> checks;
        QList<std::int64_t> ranks;
    } cases[] = {
        {"three checks on one day, then one", {check(at(3, 8), 40), check(at(3, 12), 3), check(at(3, 23), 12), check(at(4, 9), 10)}, {12, 10}},
        {"stored out of order", {check(at(4, 9), 10), check(at(3, 23), 12), check(at(3, 8), 40)}, {12, 10}},
        {"the day's last check found no rank", {check(at(3, 8), 4), check(at(3, 20), std::nullopt), check(at(4, 9), 6)}, {6}},
        {"an unranked check earlier in the day", {check(at(3, 8), std::nullopt), check(at(3, 20), 7)}, {7}},
        {"midnight starts a day", {check(at(3, 23), 5), check(QDateTime(QDate(2026, 6, 4), QTime(0, 0), Qt::LocalTime), 9)}, {5, 9}},
    };
    for (const Case &c : cases) {
        TrackedKeyword tracked = keyword("a", {});
        // The checks are assigned as listed, without sorting, so the out-of-order case reaches
        // lines() with the newest check first.
        tracked.points = c.checks;
        // The reference instant is midday on June 5, later than every check in the cases, so
        // neither end of the 30-day window removes a point and only the per-day rule is at work.
        const QList<TrackingChart::Line> lines = TrackingChart::lines({tracked}, {tracked.id()}, at(5, 12), 30, here());
        ASSERT_EQ(lines.size(), 1);
        QList<std::int64_t> ranks;
        for (const TrackingChart::Point &point : lines[0].points)
            ranks.append(point.rank);
        EXPECT_EQ(ranks, c.ranks) << c.name;
    }
}

// A line needs points on two different days before there is a trend to draw. Points of separate
// lines do not add up: in the third case the chart as a whole covers two days, yet each keyword
// has a single point. In the last case "b" alone is enough, although "a" still has one point.
TEST(TrackingChartRules, EnoughDataNeedsOneLineOnTwoDays)
{
    struct Case {
        const char *name;
        QList<TrackedKeyword> items;
        bool enough;
    } cases[] = {
        {"no lines", {}, false},
        {"two checks on one day", {keyword("a", {{0, 3}, {-0.1, 5}})}, false},
        {"one point each on different days", {keyword("a", {{0, 3}}), keyword("b", {{-2, 5}})}, false},
        {"one line on two days", {keyword("a", {{0, 3}}), keyword("b", {{-2, 5}, {0, 4}})}, true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TrackingChart::hasEnoughData(TrackingChart::lines(c.items, {}, reference(), 30, here()), here()), c.enough)
            << c.name;
}

// Of the six changes, the one at -40 is before the window and the one at 0.5 is after the
// reference instant. The one at exactly -30 stays, and its label comes from "keywords" alone,
// ignoring "subtitle". The two changes at -5 share an instant and still get a marker each, in list
// order.
TEST(TrackingChartRules, MarkersInsideTheWindowWithTheFirstFieldsLabel)
{
    const QList<ListingChange> changes{
        {daysFrom(-40), {"keywords"}},           {daysFrom(-30), {"keywords", "subtitle"}},
        {daysFrom(-5), {"whats_new"}},           {daysFrom(-5), {"title"}},
        {daysFrom(-1), {"promotional_text"}},    {daysFrom(0.5), {"name"}}};
    const QList<TrackingChart::Marker> markers = TrackingChart::markers(changes, reference(), 30);
    QStringList labels;
    for (const TrackingChart::Marker &marker : markers)
        labels.append(marker.label);
    EXPECT_EQ(labels, (QStringList{"Keyword field changed", "Release notes changed", "Listing changed",
                                   "Promotional text changed"}))
        << "the window's start is included, a change after the latest check is not";
    EXPECT_EQ(markers[1].date, daysFrom(-5));
    // A change with no fields gets the general label, as does the field "title" above, which has
    // no label of its own. The field whose label reads "Title changed" is called "name".
    EXPECT_EQ(TrackingChart::markerLabel({daysFrom(0), {}}), "Listing changed");
    EXPECT_EQ(TrackingChart::markerLabel({daysFrom(0), {"name"}}), "Title changed");
    EXPECT_EQ(TrackingChart::markerLabel({daysFrom(0), {"description"}}), "Description changed");
}

// The range is first fitted around the ranks and the ticks are then chosen inside it. For ranks 12
// to 48 a tick at 10 is required, and since each tick must lie within the extent, the fitted range
// has to reach down to 10 or lower.
TEST(TrackingChartRules, RankAxisTicksInsideTheFittedRange)
{
    struct Case {
        // Listed from best to worst, because the checks below take the front and back as the
        // smallest and largest rank.
        QList<std::int64_t> ranks;
        // Ticks that must be present; others may appear as long as they lie inside the extent. The
        // empty list for 3 to 7 therefore requires no tick, it does not forbid them.
        QList<int> ticks;
    } cases[] = {
        {{1, 7}, {1}},
        {{3, 7}, {}},
        {{1, 30}, {1, 10, 20}},
        {{12, 48}, {10, 20}},
        {{5, 150}, {1, 10, 20, 50, 100}},
        {{90, 210}, {100, 200}},
    };
    for (const Case &c : cases) {
        TrackingChart::Line line{"a", Theme::accent, {}};
        // All points share one instant, since only their ranks matter to the extent.
        for (std::int64_t rank : c.ranks)
            line.points.append({QUuid::createUuid(), reference(), rank});
        const std::pair<double, double> extent = TrackingChart::niceExtent(TrackingChart::rankExtent({line}));
        EXPECT_LE(extent.first, double(c.ranks.front()));
        EXPECT_GE(extent.second, double(c.ranks.back()));
        const QList<int> ticks = TrackingChart::rankTicks(extent);
        for (int tick : c.ticks)
            EXPECT_TRUE(ticks.contains(tick)) << tick << " for " << c.ranks.front() << "-" << c.ranks.back();
        for (int tick : ticks)
            EXPECT_TRUE(tick >= extent.first && tick <= extent.second);
    }
}

// The date axis names each day once, at its start, however short or long the range.
TEST(TrackingChartRules, TheDateAxisNamesEachDayOnce)
{
    const auto local = [](int month, int day, int hour) { return QDateTime(QDate(2026, month, day), QTime(hour, 0)); };
    // A tick goes on each midnight inside the range. From 22:00 on the 27th to 10:00 on the 29th
    // that gives the 28th and 29th; the 27th began before the range and gets none. A range without
    // a midnight gets one tick at its middle, 13:00 for 9:00 to 17:00, and a range of zero length
    // gets one at its only instant. The thirty-day case holds 30 midnights, and 30 / 6 leaves
    // five.
    struct Case {
        QDateTime first;
        QDateTime last;
        QList<QDateTime> at;
    } cases[] = {
        // A day and a half of checks: a five-tick date axis said "Dec 28, Dec 28, Dec 29".
        {local(12, 27, 22), local(12, 29, 10), {local(12, 28, 0), local(12, 29, 0)}},
        {local(12, 28, 9), local(12, 28, 17), {local(12, 28, 13)}},
        {local(12, 28, 0), local(12, 28, 0), {local(12, 28, 0)}},
        // Thirty days: every sixth day from the first midnight, five labels.
        {local(11, 28, 12), local(12, 28, 12), {local(11, 29, 0), local(12, 5, 0), local(12, 11, 0), local(12, 17, 0), local(12, 23, 0)}},
    };
    for (const Case &c : cases) {
        const QList<TrackingChart::DayTick> ticks = TrackingChart::dayTicks(c.first, c.last, here());
        QList<QDateTime> at;
        // Being a set, this collapses equal labels, so its size falls below the number of ticks as
        // soon as a day is named twice.
        QSet<QString> labels;
        for (const TrackingChart::DayTick &tick : ticks) {
            at.append(tick.at);
            labels.insert(tick.label);
            EXPECT_EQ(tick.label, QLocale().toString(tick.at.date(), "MMM d"));
        }
        EXPECT_EQ(at, c.at) << c.first.toString().toStdString() << " to " << c.last.toString().toStdString();
        EXPECT_EQ(labels.size(), ticks.size()) << "a day named twice";
    }
    // A range that ends before it starts gives no ticks, not even the single one a range within a
    // day gets.
    EXPECT_TRUE(TrackingChart::dayTicks(local(12, 28, 9), local(12, 27, 9), here()).isEmpty());
}

// Every figure counted by calendar day takes the days of the zone it is given: the same two
// checks are one day's in one zone and two days' in another.
TEST(TrackingChartRules, DaysAreTheGivenZonesDays)
{
    const auto utc = [](int day, int hour, int minute) {
        return QDateTime(QDate(2026, 6, day), QTime(hour, minute), Qt::UTC);
    };
    struct Case {
        QDateTime first;
        QDateTime second;
        const char *zone;
        bool oneDay;
    } cases[] = {
        // 22:30 and 01:30 UTC: 00:30 and 03:30 of one day in Berlin (summer time).
        {utc(4, 22, 30), utc(5, 1, 30), "UTC", false},
        {utc(4, 22, 30), utc(5, 1, 30), "Europe/Berlin", true},
        // 20:00 and 02:00 UTC: 16:00 and 22:00 of one evening in New York.
        {utc(4, 20, 0), utc(5, 2, 0), "UTC", false},
        {utc(4, 20, 0), utc(5, 2, 0), "America/New_York", true},
        // One UTC afternoon: 23:30 and 00:30 across Tokyo's midnight.
        {utc(5, 14, 30), utc(5, 15, 30), "UTC", true},
        {utc(5, 14, 30), utc(5, 15, 30), "Asia/Tokyo", false},
        // Half an hour either side of midnight in Kolkata, which is 5:30 ahead.
        {utc(4, 18, 15), utc(4, 18, 45), "UTC", true},
        {utc(4, 18, 15), utc(4, 18, 45), "Asia/Kolkata", false},
    };
    for (const Case &c : cases) {
        const QTimeZone zone(c.zone);
        // Stops the test if the system's time zone data lacks this zone, because the day counts
        // below would mean nothing with an invalid one.
        ASSERT_TRUE(zone.isValid()) << c.zone;
        const std::string name = c.first.toString(Qt::ISODate).toStdString() + " in " + c.zone;
        const TrackedKeyword night = aroundMidnight(c.first, c.second);
        // The earlier check has rank 5 and the later one rank 9. When both fall on one day only
        // the later survives; when midnight lies between them, both do. The same two lists serve
        // for recentRanks() and for the points of the chart line.
        const QList<std::int64_t> ranks = c.oneDay ? QList<std::int64_t>{9} : QList<std::int64_t>{5, 9};

        EXPECT_EQ(night.recentRanks(30, zone), ranks) << name;
        // One day's rank draws the trend column's flat line.
        EXPECT_EQ(TrackingTableModel::trendCell(night, zone).line.values,
                  c.oneDay ? (QList<double>{0, 0}) : (QList<double>{-5, -9}))
            << name;
        // The reference instant is an hour after the later check, so both checks are inside the
        // window and only the zone decides how many points remain.
        const QList<TrackingChart::Line> lines = TrackingChart::lines({night}, {}, c.second.addSecs(3600), 30, zone);
        ASSERT_EQ(lines.size(), 1);
        QList<std::int64_t> drawn;
        for (const TrackingChart::Point &point : lines[0].points)
            drawn.append(point.rank);
        EXPECT_EQ(drawn, ranks) << name;
        EXPECT_EQ(TrackingChart::hasEnoughData(lines, zone), !c.oneDay) << name;
        EXPECT_EQ(TrackingSparklines({night}, zone).trackedSeries.size(), c.oneDay ? 1 : 2) << name;
        // The date axis names the later check's day as the zone has it.
        const QList<TrackingChart::DayTick> ticks = TrackingChart::dayTicks(c.first, c.second, zone);
        ASSERT_FALSE(ticks.isEmpty()) << name;
        EXPECT_EQ(ticks.back().label, QLocale().toString(c.second.toTimeZone(zone).date(), "MMM d")) << name;
    }
}

// The cases follow the column indexes, so reordering the table's columns means reordering them
// here too. A column without a sort key cannot be sorted by.
TEST(TrackingTableRules, ColumnsInOrderWithTheirSortKeys)
{
    struct Column {
        const char *title;
        std::optional<SortKey> key;
    } columns[] = {{"Keyword", SortKey::Keyword},   {"Est. rank", SortKey::Position},
                   {"7d change", SortKey::Change7d}, {"Trend", std::nullopt},
                   {"Volume", SortKey::Volume},     {"Difficulty", SortKey::Difficulty},
                   {"In listing", std::nullopt},    {"Top ranking app", std::nullopt}};
    ASSERT_EQ(int(TrackingTableModel::ColumnCount), 8);
    for (int index = 0; index < 8; ++index) {
        EXPECT_EQ(TrackingTableModel::column(index).title, columns[index].title);
        EXPECT_EQ(TrackingTableModel::column(index).sortKey, columns[index].key) << columns[index].title;
    }
    // A click puts its key first and keeps the others after it; clicking the first reverses it.
    QList<Sort> order{{SortKey::Position, true}};
    // Volume is new to the order, so it enters in front with the flag true. The second click only
    // flips its flag. When Position is clicked it moves to the front, and Volume keeps its false
    // flag behind it, so a key's direction survives being pushed back.
    order = TrackingTableModel::sortOrderAfterClick(order, SortKey::Volume);
    EXPECT_EQ(order, (QList<Sort>{{SortKey::Volume, true}, {SortKey::Position, true}}));
    order = TrackingTableModel::sortOrderAfterClick(order, SortKey::Volume);
    EXPECT_EQ(order, (QList<Sort>{{SortKey::Volume, false}, {SortKey::Position, true}}));
    order = TrackingTableModel::sortOrderAfterClick(order, SortKey::Position);
    EXPECT_EQ(order, (QList<Sort>{{SortKey::Position, true}, {SortKey::Volume, false}}));

    // The expected heights fit 32 + 34 per row, held between 3 and 12 rows: 5 rows give 32 + 170 =
    // 202, none or one give the three-row height of 134, and anything from 12 rows on stays at
    // 440.
    for (auto [rows, height] : {std::pair{0, 134}, {1, 134}, {3, 134}, {5, 202}, {12, 440}, {5000, 440}})
        EXPECT_EQ(TrackingTableModel::tableHeight(rows), height) << rows;
}

// The rank text depends on the last check first and on pending work second. A check without a
// position reads "Not in top 100" when it carries the number 100 and "Not ranking" when it does
// not. Only a keyword without checks looks at the pending count, which separates "Checking…" from
// "Not checked yet".
TEST(TrackingTableRules, RankAndChangeCells)
{
    struct Case {
        TrackedKeyword keyword;
        std::int64_t pending;
        QString rank;
    } cases[] = {
        {keyword("a", {{0, 12}}), 0, "#12"},
        {keyword("a", {{0, std::nullopt, 100}}), 0, "Not in top 100"},
        {keyword("a", {{0, std::nullopt}}), 0, "Not ranking"},
        {keyword("a", {}), 1, "Checking\u2026"},
        {keyword("a", {}), 0, "Not checked yet"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TrackingTableModel::rankCell(c.keyword, {.pendingRankChecks = c.pending}).text, c.rank);
    EXPECT_EQ(TrackingTableModel::rankCell(keyword("a", {{0, 1}}), {}).tooltip,
              "Estimated search position. Actual shopper results may vary.");

    using Look = TrackingTableModel::ChangeLook;
    // A larger rank number is a worse position, so 6 to 10 points down in the danger color. The
    // cell's text holds the size of the move without a sign; the arrow and the last string carry
    // the direction.
    EXPECT_EQ(TrackingTableModel::changeCell(keyword("a", {{-7, 6}, {0, 10}})),
              (Look{Icon::ArrowDown, "4", Theme::danger, "down 4"}));
    EXPECT_EQ(TrackingTableModel::changeCell(keyword("a", {{-7, 6}, {0, 3}})),
              (Look{Icon::ArrowUp, "3", Theme::success, "up 3"}));
    // "0" means the rank a week ago is known and unchanged, while the dash means there is no check
    // from then to compare with.
    EXPECT_EQ(TrackingTableModel::changeCell(keyword("a", {{-7, 6}, {0, 6}})).text, "0");
    EXPECT_EQ(TrackingTableModel::changeCell(keyword("a", {{0, 6}})).text, "\u2014");
}

TEST(TrackingTableRules, TrendAndDifficultyCells)
{
    const TrackingTableModel::TrendLook title = TrackingTableModel::trendCell(keyword("photo editor: collage maker", {{0, 3}}), here());
    EXPECT_EQ(title.note, QString(TrackingTableModel::appTitleNote));
    // Both keywords have the same single check, so the note above depends on the keyword's text
    // alone. A single rank has no direction and gives a flat, muted line.
    const TrackingTableModel::TrendLook single = TrackingTableModel::trendCell(keyword("photo", {{0, 3}}), here());
    EXPECT_EQ(single.line, (TrackingSparkline{{0, 0}, Theme::muted}));
    const TrackingTableModel::TrendLook rising = TrackingTableModel::trendCell(keyword("photo", {{-2, 9}, {-1, 5}, {0, 3}}), here());
    // Ranks are negated so that a better position is drawn higher: 9, 5, 3 become -9, -5, -3, a
    // rising line in the success color.
    EXPECT_EQ(rising.line, (TrackingSparkline{{-9, -5, -3}, Theme::success}));

    // The filled count is the difficulty divided by 20, rounded down: 19 gives 0, 70 and 71 both
    // give 3, 100 gives 5. The color has its own limits, up to 40 and up to 70, so 40 and 41 fill
    // the same two steps in different colors.
    struct Case {
        std::int64_t difficulty;
        int filled;
        ColorPair color;
    } cases[] = {{19, 0, Theme::success}, {40, 2, Theme::success}, {41, 2, Theme::yellow},
                 {70, 3, Theme::yellow},  {71, 3, Theme::danger},  {100, 5, Theme::danger}};
    for (const Case &c : cases) {
        const auto look = TrackingTableModel::difficultyCell(keyword("a", {}, std::nullopt, c.difficulty), true);
        EXPECT_EQ(look.filled, c.filled) << c.difficulty;
        EXPECT_EQ(look.color, c.color) << c.difficulty;
        EXPECT_EQ(look.label, QString("Difficulty %1 of 100").arg(c.difficulty));
    }
    EXPECT_EQ(TrackingTableModel::difficultyCell(keyword("a", {}), true).placeholder, QString("\u2014"));
    // The flag tells whether a missing difficulty is final. With true the cell shows a dash; with
    // false the value is still awaited.
    EXPECT_EQ(TrackingTableModel::difficultyCell(keyword("a", {}), false).placeholder, QString("Checking\u2026"));
}

TEST(TrackingTableRules, ListingCell)
{
    using Kind = TrackingTableModel::ListingLook::Kind;
    const ListingText full{"Pulse Fitness Tracker", "Steps and heart rate", "workout,gym"};
    // Without a keyword field a word can be confirmed in the title or subtitle but not ruled out.
    // "tracker" is therefore covered by the title, while "yoga" asks for the connection and does
    // not read "Missing".
    const ListingText noKeywordField{"Pulse Fitness Tracker", "Steps and heart rate", std::nullopt};
    // Each word is looked up on its own, ignoring case, and the fields that hold one are named
    // together. "heart gym" finds "heart" in the subtitle and "gym" in the keywords, so it is
    // covered by both; "fitness yoga" finds only its first word and is partial. The first case has
    // a full listing but a false flag, and the flag wins.
    struct Case {
        const char *keyword;
        TrackingTableModel::Context context;
        Kind kind;
        QString text;
    } cases[] = {
        {"fitness", {false, full}, Kind::Checking, "Checking\u2026"},
        {"fitness", {true, std::nullopt}, Kind::NeedsConnect, "Needs App Store Connect"},
        {"fitness tracker", {true, full}, Kind::Covered, "Title"},
        {"heart gym", {true, full}, Kind::Covered, "Subtitle, Keywords"},
        {"fitness yoga", {true, full}, Kind::Partial, "Title, Partial"},
        {"yoga", {true, full}, Kind::NotFound, "Missing"},
        {"tracker", {true, noKeywordField}, Kind::Covered, "Title"},
        {"yoga", {true, noKeywordField}, Kind::NeedsConnect, "Needs App Store Connect"},
    };
    for (const Case &c : cases) {
        const auto look = TrackingTableModel::listingCell(keyword(c.keyword, {}), c.context);
        EXPECT_EQ(look.kind, c.kind) << c.keyword;
        EXPECT_EQ(look.text, c.text) << c.keyword;
    }
    const auto missing = TrackingTableModel::listingCell(keyword("yoga", {}), {true, full});
    EXPECT_EQ(missing.fillOpacity, 0.14);
    EXPECT_EQ(missing.tags.front().tint, Theme::warning);
}

TEST(TrackingTableRules, MenuSubjectAndFooter)
{
    const QList<TrackedKeyword> items{keyword("a", {}), keyword("b", {}), keyword("c", {})};
    EXPECT_EQ(TrackingTableSection::menuSubject(items, {}), std::nullopt);
    // The selection names "c" and "b", and the subject is "b" because it comes first in the item
    // list; a set has no first element to go by.
    EXPECT_EQ(TrackingTableSection::menuSubject(items, {items[2].id(), items[1].id()})->keyword, "b");
    // The empty title stands for the separator and keeps its place in the list, so an index means
    // the same entry here and among the menu's actions.
    EXPECT_EQ(TrackingTableSection::menuTitles(items[0]),
              (QStringList{"Analyze \u201ca\u201d", "Show in chart", "", "Stop Tracking"}));
    EXPECT_EQ(TrackingTableSection::footerText(7, 20), "7 of 20 keywords");

    // Only "Stop Tracking" is shown as destructive, and each entry runs its own index.
    QMenu menu;
    // Starts at an index no entry has, so a handler that never runs cannot pass for one that ran.
    int ran = -1;
    TrackingTableSection::fillMenu(menu, items[0], [&ran](int index) { ran = index; });
    const QList<QAction *> actions = menu.actions();
    ASSERT_EQ(actions.size(), 4);
    EXPECT_TRUE(actions[2]->isSeparator());
    for (int index : {0, 1})
        EXPECT_FALSE(isDestructive(*actions[index])) << index;
    EXPECT_TRUE(isDestructive(*actions[3]));
    EXPECT_FALSE(actions[3]->icon().isNull());
    // The separator counts as index 2, so "Stop Tracking" has to report 3 and not 2.
    actions[3]->trigger();
    EXPECT_EQ(ran, 3);
}

TEST(TrackingInsightRules, Sentences)
{
    // A count of 1 takes the singular "spot", and a move without a known cause ends after the
    // count instead of leaving an empty "after your … change". The keyword stands in straight
    // quotes, while "isn’t" has a curly apostrophe, so the two must not be unified in the strings.
    struct Case {
        TrackingInsight insight;
        const char *sentence;
    } cases[] = {
        {TrackingInsight::bigMove("photo editor", 4, "keyword field"),
         "'photo editor' jumped 4 spots after your keyword field change."},
        {TrackingInsight::bigMove("photo", 1, std::nullopt), "'photo' jumped 1 spot."},
        {TrackingInsight::drop("photo", 1), "'photo' fell 1 spot in 7 days."},
        {TrackingInsight::drop("photo", 6), "'photo' fell 6 spots in 7 days."},
        {TrackingInsight::missing("photo"), "'photo' isn\u2019t in your listing."},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TrackingInsightsPanel::sentence(c.insight), QString::fromUtf8(c.sentence));
    EXPECT_EQ(TrackingInsightsPanel::look(TrackingInsight::missing("a")).tint, Theme::warning);
    EXPECT_EQ(TrackingInsightsPanel::look(TrackingInsight::drop("a", 5)).icon, Icon::ArrowDown);
}

TEST(TrackingHeaderRules, LastCheckedText)
{
    const QDateTime now = reference();
    // An app that was never checked yields no text at all rather than an empty or placeholder
    // string.
    EXPECT_EQ(TrackingHeaderActions::checkedText(std::nullopt, now), std::nullopt);
    EXPECT_EQ(TrackingHeaderActions::checkedText(now.addSecs(-30), now), QString("Last checked just now"));
    // Only the fixed prefix is compared, which leaves the wording of the elapsed time free.
    EXPECT_TRUE(TrackingHeaderActions::checkedText(now.addDays(-2), now)->startsWith("Last checked "));
}

TEST(TrackKeywordsSheetRules, Parsing)
{
    // Text is split at commas only, each part is trimmed and lowercased, and empty parts are
    // dropped, so a trailing comma adds nothing. Duplicates are kept: "focus, focus" gives two
    // entries, and whoever uses the list has to expect them. A semicolon stays part of the
    // keyword, and lowercasing covers letters beyond ASCII, as "Ünïcode" shows.
    struct Case {
        const char *text;
        QStringList keywords;
    } cases[] = {
        {"Focus Timer ,  Time BLOCKING ,", {"focus timer", "time blocking"}},
        {" , ,, ", {}},
        {"", {}},
        {"focus, focus", {"focus", "focus"}},
        {"focus; timer", {"focus; timer"}},
        {"\tdeep work\n, Ünïcode", {"deep work", "ünïcode"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TrackKeywordsSheet::parse(QString::fromUtf8(c.text)), c.keywords) << c.text;
}

} // namespace
