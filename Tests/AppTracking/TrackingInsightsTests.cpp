// The insights panel's lines: climbs with the listing change before them, keywords the
// listing lacks, drops; and the cut to a limit.
#include "TrackingFixtures.h"
#include "Tracking/TrackingInsights.h"

#include <gtest/gtest.h>

using namespace Orvane;
using namespace Orvane::Testing;

namespace {

// The insights judge coverage against these words. "camera" is covered because it stands in the
// third text, while "photography" counts as missing although "Photo" is in the first.
const ListingText listing{"Photo Studio", "Make collages", "camera,filters"};

// The day counts from reference(), so a negative one is in the past and a positive one lies after
// "now".
ListingChange change(double day, QStringList fields)
{
    return {daysFrom(day), std::move(fields)};
}

TEST(TrackingInsights, MovesAndTheirThresholds)
{
    // A smaller rank is better, so a move is the older rank minus the newer one: 20 to 14 is +6, 5
    // to 10 is −5. The list is deliberately not in order of size, which makes the sorting visible.
    const QList<TrackedKeyword> keywords{
        keyword("photo a", {{-7, 10}, {0, 7}}),   // +3: a climb
        keyword("photo b", {{-7, 10}, {0, 8}}),   // +2: nothing
        keyword("photo c", {{-7, 5}, {0, 10}}),   // −5: a drop
        keyword("photo d", {{-7, 5}, {0, 9}}),    // −4: nothing
        keyword("photo e", {{-7, 20}, {0, 14}}),  // +6: the largest climb first
        keyword("photo f", {{-7, 30}, {0, 26}}),  // +4
        keyword("photo g", {{-7, 30}, {0, 26}}),  // +4, after f
    };
    // Without a listing no keyword can be judged missing, and a limit of 10 cuts nothing from the
    // five lines.
    const QList<TrackingInsight> lines = TrackingMetrics::insights(keywords, std::nullopt, {}, reference(), 10);
    // Equal climbs keep the order of the list, f before g. A drop carries its size as a positive
    // number.
    EXPECT_EQ(lines, (QList<TrackingInsight>{TrackingInsight::bigMove("photo e", 6, std::nullopt),
                                             TrackingInsight::bigMove("photo f", 4, std::nullopt),
                                             TrackingInsight::bigMove("photo g", 4, std::nullopt),
                                             TrackingInsight::bigMove("photo a", 3, std::nullopt),
                                             TrackingInsight::drop("photo c", 5)}));
    EXPECT_EQ(TrackingMetrics::insights(keywords, std::nullopt, {}, reference(), 3).size(), 3);
    EXPECT_TRUE(TrackingMetrics::insights(keywords, std::nullopt, {}, reference(), 0).isEmpty());
}

TEST(TrackingInsights, MissingKeywordsComeBetweenClimbsAndDrops)
{
    // The two keywords with a single check have no earlier rank to compare with, so they can give
    // no move.
    const QList<TrackedKeyword> keywords{
        keyword("drop away", {{-7, 1}, {0, 9}}),
        keyword("photography", {{0, 3}}),
        keyword("up there", {{-7, 9}, {0, 1}}), // a climb that is also missing
        keyword("camera", {{0, 2}}),
    };
    // One keyword may give two lines, a move and a missing one. Missing keywords keep the order of
    // the list.
    EXPECT_EQ(TrackingMetrics::insights(keywords, listing, {}, reference(), 10),
              (QList<TrackingInsight>{TrackingInsight::bigMove("up there", 8, std::nullopt),
                                      TrackingInsight::missing("drop away"),
                                      TrackingInsight::missing("photography"),
                                      TrackingInsight::missing("up there"),
                                      TrackingInsight::drop("drop away", 8)}));
    // An unknown field leaves the coverage unjudged: nothing is missing.
    const ListingText partial{"Photo Studio", std::nullopt, "camera"};
    // The two lines left are the climb of "up there" and the drop of "drop away".
    EXPECT_EQ(TrackingMetrics::insights(keywords, partial, {}, reference(), 10).size(), 2);
}

TEST(TrackingInsights, TheLatestChangeOfTheWeekNamesTheClimbs)
{
    const QList<TrackedKeyword> climber{keyword("k", {{-7, 9}, {0, 2}})};
    // The text "no line" sets a climb that was not reported apart from one reported without a
    // change, which gives nullopt.
    const auto after = [&](QList<ListingChange> changes) {
        const QList<TrackingInsight> lines = TrackingMetrics::insights(climber, std::nullopt, changes, reference(), 3);
        return lines.isEmpty() ? std::optional<QString>(QString("no line")) : lines.front().after;
    };
    // A second as a fraction of a day, the unit of change(). It puts a change just outside either
    // end of the week.
    const double second = 1.0 / 86400;
    EXPECT_EQ(after({change(-7, {"subtitle"})}), QString("subtitle")) << "exactly a week ago is recent";
    EXPECT_EQ(after({change(-7 - second, {"subtitle"})}), std::nullopt);
    EXPECT_EQ(after({change(second, {"subtitle"})}), std::nullopt) << "after now";
    EXPECT_EQ(after({}), std::nullopt);
    EXPECT_EQ(after({change(-2, {"whats_new", "name"})}), QString("release notes"));
    // Only the first field counts, even when a later one has a label.
    EXPECT_EQ(after({change(-2, {"screenshots", "name"})}), std::nullopt);
    // The date decides, not the size or kind of the change: one day ago wins over three days ago.
    EXPECT_EQ(after({change(-1, {"keywords"}), change(-3, {"name"})}), QString("keyword field"));
    // On equal dates the earlier in the list.
    EXPECT_EQ(after({change(-1, {"keywords"}), change(-1, {"name"})}), QString("keyword field"));
}

} // namespace
