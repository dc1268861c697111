// Every reader of a keyword's rank history over one awkward history: gaps of days, unranked
// checks, two checks on one day, checks either side of a year's end and of a leap day, names
// that change, numbers the engine sent without a value. The expected text is what each reader
// answered while the history was a plain list of points, so the history's storage can change
// without any screen, export or suggestion reading it differently.
#include "Chat/ChatSuggestions.h"
#include "Overview/OverviewFigures.h"
#include "Tracking/TrackingChart.h"
#include "Tracking/TrackingFilter.h"
#include "Tracking/TrackingStats.h"
#include "Tracking/TrackingTableModel.h"

#include <gtest/gtest.h>

#include <QTimeZone>

using namespace Orvane;

namespace {

// The milliseconds go onto the QTime, which wraps at midnight without moving the date, so h, min
// and ms together must stay within the day d.
QDateTime utc(int y, int m, int d, int h, int min, int ms = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min).addMSecs(ms), QTimeZone::utc());
}

// Twelve checks in ascending date order, each given as date, position, results checked and top
// names. The readers take the last point as the latest check, so a new row belongs at its place in
// time and not at the end. A nullopt position is a check that did not find the app, which is
// different from having no check that day.
QList<RankPoint> awkwardHistory()
{
    const QStringList top{"Lumen", "Snap", "Pixel"};
    const QStringList swapped{"Snap", "Lumen", "Pixel"};
    return {
        {utc(2023, 12, 20, 9, 0), 40, 100, top},
        {utc(2023, 12, 31, 23, 30, 250), 35, 100, top}, // the year's last minutes, with milliseconds
        {utc(2024, 1, 1, 0, 15), std::nullopt, 100, top}, // the next year's first, unranked
        {utc(2024, 1, 9, 9, 0), 28, std::nullopt, {}},
        {utc(2024, 1, 15, 9, 0), 5000000000, 100, {}}, // a position no 32-bit number holds
        {utc(2024, 2, 22, 9, 0), 21, 200, swapped},
        {utc(2024, 2, 28, 23, 59), 19, 200, swapped},
        {utc(2024, 2, 29, 8, 0), 25, 200, swapped}, // the leap day, checked twice
        {utc(2024, 2, 29, 20, 0), 17, 200, swapped},
        {utc(2024, 3, 1, 0, 0), std::nullopt, 200, {"Solo"}},
        {utc(2024, 3, 2, 9, 0), 12, 2000000000, {"Solo"}},
        {utc(2024, 3, 7, 9, 0), 9, 100, top},
    };
}

// Four keywords, one for each state the readers treat differently: the awkward history, a dense
// daily one, one with no check at all, and one that ranked and then fell out. Their order is the
// order of the blocks in the expected text, so moving one moves its lines.
QList<TrackedKeyword> keywords()
{
    TrackedKeyword awkward{"photo editor", "US", 7, {}, KeywordVolume{60, "high", "high", ""}, 40};
    // The points go in one at a time, so building the history asks nothing more of its storage
    // than append().
    for (const RankPoint &point : awkwardHistory())
        awkward.points.append(point);
    TrackedKeyword daily{"collage", "US", 7, {}, KeywordVolume{20, "low", "low", ""}, std::nullopt};
    // Forty days from 28 January reach 7 March 2024, because February has 29 days. The last check
    // is at 10:00, an hour after the latest moment the statistics and charts are asked for, and
    // the charts still draw it as #16.
    for (int day = 0; day < 40; ++day) {
        // Every sixth day is unranked (days 5, 11, 17 and so on). On the others the position moves
        // by 5 modulo 14 and stays within 3 to 16: day 1 gives 8, day 2 gives 13, and day 3 gives
        // 3 + 15 % 14 = 4. The keyword so keeps crossing the top ten in both directions.
        const std::optional<std::int64_t> position =
            day % 6 == 5 ? std::nullopt : std::optional<std::int64_t>(3 + (day * 5) % 14);
        daily.points.append({utc(2024, 1, 28, 10, 0).addDays(day), position, 50, {"Lumen"}});
    }
    TrackedKeyword empty{"blur", "US", 7, {}, std::nullopt, 80};
    // Ranked #4 one day and unranked the next, without names. The readers must not let the older
    // check stand in for the latest: the expected position is "-" and the top app is "-", while
    // the recent ranks still hold the 4.
    TrackedKeyword fell{"retouch", "US", 7, {}, std::nullopt, std::nullopt};
    fell.points.append({utc(2024, 3, 6, 9, 0), 4, 100, {"Lumen"}});
    fell.points.append({utc(2024, 3, 7, 9, 0), std::nullopt, 100, {}});
    return {awkward, daily, empty, fell};
}

// An absent value prints as "-", so it can't be mistaken for a 0 in the expected text. The
// optional's type chooses between this overload and the one for doubles.
QString number(std::optional<std::int64_t> value)
{
    return value ? QString::number(*value) : QStringLiteral("-");
}

// Ten significant digits keep enough of a visibility such as 0.8010204082 to notice a changed
// formula, while a difference in the last bits of a double does not show.
QString number(std::optional<double> value)
{
    return value ? QString::number(*value, 'g', 10) : QStringLiteral("-");
}

// Ten digits also decide how the huge averages print: 5000000000 and 11 average to 2500000005.5,
// which reads -2500000006 in the negated series.
QString numbers(const QList<double> &values)
{
    QStringList out;
    for (double value : values)
        out << QString::number(value, 'g', 10);
    return out.join(u',');
}

// Seven figures in a fixed order: tracked, in the top ten and its change, average rank and its
// change, visibility and its change. The first two arg() calls fill %1 and %2, and the last one
// fills %3 to %7 in a single pass. A change with nothing to compare against prints "-".
QString stats(const TrackingStats &s)
{
    return QStringLiteral("%1 %2 %3 %4 %5 %6 %7")
        .arg(s.tracked)
        .arg(s.inTop10)
        .arg(s.inTop10Change ? QString::number(*s.inTop10Change) : QStringLiteral("-"), number(s.averageRank),
             number(s.averageRankChange), number(s.currentVisibility), number(s.visibilityChange));
}

// What every reader answers, one line each.
QStringList readings(const QList<TrackedKeyword> &items)
{
    // The text has one block for each keyword first, then the readers that take the whole list:
    // week changes, statistics, sparklines, filter counts, charts, top ten by day and suggestions.
    // The expected text is compared by position, so a line added or moved here has to be added or
    // moved there too.
    QStringList out;
    for (const TrackedKeyword &keyword : items) {
        out << keyword.keyword + u':';
        // Every check as it reads back (the daily one's are plain).
        for (const RankPoint &point : keyword.points.size() > 20 ? decltype(keyword.points)() : keyword.points)
            out << QStringLiteral("  %1 %2 %3 %4")
                       .arg(point.date.toUTC().toString(Qt::ISODateWithMs), number(point.position),
                            number(point.resultsChecked), point.topNames.join(u'/'));
        // Thirty days back from the keyword's own latest check, one rank a day. For "photo editor"
        // that leaves out 15 January and earlier, and the leap day's two checks, 25 and then 17,
        // give the later one: 21,19,17,12,9. For "collage" the first rank, 6, comes from the check
        // exactly thirty days before the last.
        QStringList ranks;
        for (std::int64_t rank : keyword.recentRanks(30, QTimeZone::utc()))
            ranks << QString::number(rank);
        // Noon of the leap day with a reach of three days, in seconds. "photo editor" has checks 4
        // hours before and 8 hours after, so the nearer one, 08:00 with #25, is the answer. The
        // first check of "retouch" is more than five days off and gives none.
        const std::optional<RankPoint> weekAgo = keyword.check(utc(2024, 2, 29, 12, 0), 3 * 86400);
        // The change is against the previous check, 12 - 9 = 3, and the 7-day change against the
        // check nearest to a week before the latest, 25 - 9 = 16, so a positive number is a climb.
        // Without a position the sort key is the largest 64-bit number, which puts the keyword
        // last, and the change sorts as 0.
        out << QStringLiteral("  change %1 7d %2 sort %3/%4 top %5 recent %6 check %7")
                   .arg(number(keyword.change()), number(keyword.change7d()),
                        QString::number(keyword.sortPosition()), QString::number(keyword.sortChange7d()),
                        keyword.topAppName().value_or("-"), ranks.join(u','),
                        weekAgo ? weekAgo->date.toUTC().toString(Qt::ISODate) + u'#' + number(weekAgo->position)
                                : QStringLiteral("-"));
        // The change cell's text carries no sign: the -7 of "collage" reads 7. The trend is the
        // recent ranks negated, so a better rank draws higher, and with fewer than two ranks it is
        // the flat pair 0,0. A keyword never checked and one checked but not found have different
        // rank texts.
        out << QStringLiteral("  latest %1 cells %2 | %3 | %4")
                   .arg(number(OverviewFigures::latestPosition(keyword)),
                        TrackingTableModel::rankCell(keyword, {}).text, TrackingTableModel::changeCell(keyword).text,
                        numbers(TrackingTableModel::trendCell(keyword, QTimeZone::utc()).line.values));
    }
    // One answer for each keyword in list order, with nullopt where there is no change, so the
    // results can be matched to the items by index.
    for (const std::optional<std::int64_t> &change : weekChanges(items))
        out << QStringLiteral("week change %1").arg(number(change));
    // The current figures come from the latest checks whatever the moment asked for: 12.5 is the
    // mean of 9 and 16 on all three lines. The moment moves only the comparison. From 7 March the
    // week-ago ranks are 25 and 9, mean 17, so the change is -4.5. From 1 January no check lies
    // near enough to a week before, and the changes are "-".
    for (const QDateTime &now : {utc(2024, 3, 7, 9, 0), utc(2024, 3, 1, 12, 0), utc(2024, 1, 1, 0, 15)})
        out << QStringLiteral("stats %1: %2").arg(now.toString(Qt::ISODate), stats(TrackingStats(items, now)));
    // Thirty days, 7 February to 7 March. The tracked count goes from 2 to 3 when "retouch" gets
    // its first check on 6 March, and "blur", never checked, is not counted. The position
    // 5000000000 is still the latest known one until 22 February, so it weighs on the averages up
    // to then.
    const TrackingSparklines lines(items, QTimeZone::utc());
    out << QStringLiteral("sparklines %1 | %2 | %3 | %4")
               .arg(numbers(lines.trackedSeries), numbers(lines.inTop10Series), numbers(lines.averageRankSeries),
                    numbers(lines.visibilitySeries));
    // The counts come in the filters' own order: all, top ten, moving up, dropped, not ranking.
    // "photo editor" is in both the second and the third, so they don't add up to the first.
    QStringList counts;
    for (qsizetype count : TrackingFilter::counts(items))
        counts << QString::number(count);
    out << QStringLiteral("filters %1").arg(counts.join(u','));
    // Unranked checks leave no point, and a day checked twice leaves its later one: the leap day
    // shows 20:00 with #17. Neither "blur" nor "retouch", which has a single ranked check, gets a
    // line.
    for (int range : {7, 30, 365}) {
        for (const TrackingChart::Line &line : TrackingChart::lines(items, {}, utc(2024, 3, 7, 9, 0), range, QTimeZone::utc())) {
            QStringList points;
            for (const TrackingChart::Point &point : line.points)
                points << point.date.toUTC().toString(Qt::ISODate) + u'#' + QString::number(point.rank);
            out << QStringLiteral("chart %1 %2: %3").arg(range).arg(line.keyword, points.join(u' '));
        }
    }
    // The second zone moves checks over midnight. Auckland is 13 hours ahead in these months, so
    // 31 December 23:30 UTC is already 1 January there, and the day 2023-12-31 is missing from its
    // series.
    for (const QTimeZone &zone : {QTimeZone::utc(), QTimeZone("Pacific/Auckland")}) {
        QStringList days;
        for (const OverviewFigures::VisibilityDay &day : OverviewFigures::visibilitySeries(items, zone))
            days << day.day.toString(Qt::ISODate) + u'=' + QString::number(day.count);
        out << QStringLiteral("top ten by day %1: %2").arg(QString::fromUtf8(zone.id()), days.join(u' '));
    }
    // The candidates stay in the order they are made and are not sorted by score. The "from"
    // positions are those of the first checks, #40 and #3.
    for (const ChatSuggestions::Candidate &candidate : ChatSuggestions::keywordCandidates(items, "Lumen"))
        out << QStringLiteral("suggestion %1: %2").arg(candidate.score).arg(candidate.suggestion.detail);
    return out;
}

TEST(RankHistoryReaders, EveryReaderAnswersAsWithAPlainListOfPoints)
{
    // Blanks at a line's end count. A check without names still prints the separator before them,
    // so its line ends in a space, and an editor that strips trailing blanks would make the test
    // fail.
    const QStringList expected = QStringLiteral(R"(photo editor:
  2023-12-20T09:00:00.000Z 40 100 Lumen/Snap/Pixel
  2023-12-31T23:30:00.250Z 35 100 Lumen/Snap/Pixel
  2024-01-01T00:15:00.000Z - 100 Lumen/Snap/Pixel
  2024-01-09T09:00:00.000Z 28 - 
  2024-01-15T09:00:00.000Z 5000000000 100 
  2024-02-22T09:00:00.000Z 21 200 Snap/Lumen/Pixel
  2024-02-28T23:59:00.000Z 19 200 Snap/Lumen/Pixel
  2024-02-29T08:00:00.000Z 25 200 Snap/Lumen/Pixel
  2024-02-29T20:00:00.000Z 17 200 Snap/Lumen/Pixel
  2024-03-01T00:00:00.000Z - 200 Solo
  2024-03-02T09:00:00.000Z 12 2000000000 Solo
  2024-03-07T09:00:00.000Z 9 100 Lumen/Snap/Pixel
  change 3 7d 16 sort 9/16 top Lumen recent 21,19,17,12,9 check 2024-02-29T08:00:00Z#25
  latest 9 cells #9 | 16 | -21,-19,-17,-12,-9
collage:
  change -5 7d -7 sort 16/-7 top Lumen recent 6,11,7,12,3,8,13,9,14,5,10,15,11,16,7,12,3,13,4,9,14,5,15,6,11,16 check 2024-02-29T10:00:00Z#9
  latest 16 cells #16 | 7 | -6,-11,-7,-12,-3,-8,-13,-9,-14,-5,-10,-15,-11,-16,-7,-12,-3,-13,-4,-9,-14,-5,-15,-6,-11,-16
blur:
  change - 7d - sort 9223372036854775807/0 top - recent  check -
  latest - cells Not checked yet | — | 0,0
retouch:
  2024-03-06T09:00:00.000Z 4 100 Lumen
  2024-03-07T09:00:00.000Z - 100 
  change - 7d - sort 9223372036854775807/0 top - recent 4 check -
  latest - cells Not in top 100 | — | 0,0
week change 16
week change -7
week change -
week change -
stats 2024-03-07T09:00:00+00:00: 4 1 0 12.5 -4.5 0.8010204082 0.2091836735
stats 2024-03-01T12:00:00+00:00: 4 1 0 12.5 -1.5 0.8010204082 0.137755102
stats 2024-01-01T00:15:00+00:00: 4 1 - 12.5 - 0.8010204082 -
sparklines 2,2,2,2,2,2,2,2,2,2,2,2,2,2,2,2,2,2,2,2,2,2,2,2,2,2,2,2,3,3 | 0,0,1,0,1,1,0,0,1,0,1,1,0,0,0,0,1,0,1,0,0,1,1,0,1,0,0,1,1,1 | -2500000006,-5000000000,-2500000004,-2500000006,-2500000002,-2500000004,-2500000007,-5000000000,-2500000005,-2500000007,-2500000003,-2500000005,-2500000008,-5000000000,-2500000006,-18.5,-14,-16.5,-12,-21,-17,-11.5,-13,-14,-8.5,-12,-13.5,-9,-9,-12.5 | 0.1989795918,0,0.2193877551,0.193877551,0.2397959184,0.2142857143,0.1887755102,0,0.2091836735,0.1836734694,0.2295918367,0.2040816327,0.1785714286,0,0.1989795918,0.6173469388,0.6632653061,0.637755102,0.6836734694,0.443877551,0.6326530612,0.7091836735,0.7142857143,0.1836734694,0.8112244898,0.5816326531,0.7602040816,0.806122449,0.7806122449,0.8010204082
filters 4,1,1,1,2
chart 7 photo editor: 2024-02-29T20:00:00Z#17 2024-03-02T09:00:00Z#12 2024-03-07T09:00:00Z#9
chart 7 collage: 2024-02-29T10:00:00Z#9 2024-03-01T10:00:00Z#14 2024-03-02T10:00:00Z#5 2024-03-04T10:00:00Z#15 2024-03-05T10:00:00Z#6 2024-03-06T10:00:00Z#11 2024-03-07T10:00:00Z#16
chart 30 photo editor: 2024-02-22T09:00:00Z#21 2024-02-28T23:59:00Z#19 2024-02-29T20:00:00Z#17 2024-03-02T09:00:00Z#12 2024-03-07T09:00:00Z#9
chart 30 collage: 2024-02-06T10:00:00Z#6 2024-02-07T10:00:00Z#11 2024-02-09T10:00:00Z#7 2024-02-10T10:00:00Z#12 2024-02-11T10:00:00Z#3 2024-02-12T10:00:00Z#8 2024-02-13T10:00:00Z#13 2024-02-15T10:00:00Z#9 2024-02-16T10:00:00Z#14 2024-02-17T10:00:00Z#5 2024-02-18T10:00:00Z#10 2024-02-19T10:00:00Z#15 2024-02-21T10:00:00Z#11 2024-02-22T10:00:00Z#16 2024-02-23T10:00:00Z#7 2024-02-24T10:00:00Z#12 2024-02-25T10:00:00Z#3 2024-02-27T10:00:00Z#13 2024-02-28T10:00:00Z#4 2024-02-29T10:00:00Z#9 2024-03-01T10:00:00Z#14 2024-03-02T10:00:00Z#5 2024-03-04T10:00:00Z#15 2024-03-05T10:00:00Z#6 2024-03-06T10:00:00Z#11 2024-03-07T10:00:00Z#16
chart 365 photo editor: 2023-12-20T09:00:00Z#40 2023-12-31T23:30:00Z#35 2024-01-09T09:00:00Z#28 2024-01-15T09:00:00Z#5000000000 2024-02-22T09:00:00Z#21 2024-02-28T23:59:00Z#19 2024-02-29T20:00:00Z#17 2024-03-02T09:00:00Z#12 2024-03-07T09:00:00Z#9
chart 365 collage: 2024-01-28T10:00:00Z#3 2024-01-29T10:00:00Z#8 2024-01-30T10:00:00Z#13 2024-01-31T10:00:00Z#4 2024-02-01T10:00:00Z#9 2024-02-03T10:00:00Z#5 2024-02-04T10:00:00Z#10 2024-02-05T10:00:00Z#15 2024-02-06T10:00:00Z#6 2024-02-07T10:00:00Z#11 2024-02-09T10:00:00Z#7 2024-02-10T10:00:00Z#12 2024-02-11T10:00:00Z#3 2024-02-12T10:00:00Z#8 2024-02-13T10:00:00Z#13 2024-02-15T10:00:00Z#9 2024-02-16T10:00:00Z#14 2024-02-17T10:00:00Z#5 2024-02-18T10:00:00Z#10 2024-02-19T10:00:00Z#15 2024-02-21T10:00:00Z#11 2024-02-22T10:00:00Z#16 2024-02-23T10:00:00Z#7 2024-02-24T10:00:00Z#12 2024-02-25T10:00:00Z#3 2024-02-27T10:00:00Z#13 2024-02-28T10:00:00Z#4 2024-02-29T10:00:00Z#9 2024-03-01T10:00:00Z#14 2024-03-02T10:00:00Z#5 2024-03-04T10:00:00Z#15 2024-03-05T10:00:00Z#6 2024-03-06T10:00:00Z#11 2024-03-07T10:00:00Z#16
top ten by day UTC: 2023-12-20=0 2023-12-31=0 2024-01-01=0 2024-01-09=0 2024-01-15=0 2024-01-28=1 2024-01-29=1 2024-01-30=0 2024-01-31=1 2024-02-01=1 2024-02-02=0 2024-02-03=1 2024-02-04=1 2024-02-05=0 2024-02-06=1 2024-02-07=0 2024-02-08=0 2024-02-09=1 2024-02-10=0 2024-02-11=1 2024-02-12=1 2024-02-13=0 2024-02-14=0 2024-02-15=1 2024-02-16=0 2024-02-17=1 2024-02-18=1 2024-02-19=0 2024-02-20=0 2024-02-21=0 2024-02-22=0 2024-02-23=1 2024-02-24=0 2024-02-25=1 2024-02-26=0 2024-02-27=0 2024-02-28=1 2024-02-29=1 2024-03-01=0 2024-03-02=1 2024-03-03=0 2024-03-04=0 2024-03-05=1 2024-03-06=1 2024-03-07=1
top ten by day Pacific/Auckland: 2023-12-20=0 2024-01-01=0 2024-01-09=0 2024-01-15=0 2024-01-28=1 2024-01-29=1 2024-01-30=0 2024-01-31=1 2024-02-01=1 2024-02-02=0 2024-02-03=1 2024-02-04=1 2024-02-05=0 2024-02-06=1 2024-02-07=0 2024-02-08=0 2024-02-09=1 2024-02-10=0 2024-02-11=1 2024-02-12=1 2024-02-13=0 2024-02-14=0 2024-02-15=1 2024-02-16=0 2024-02-17=1 2024-02-18=1 2024-02-19=0 2024-02-20=0 2024-02-21=0 2024-02-22=0 2024-02-23=1 2024-02-24=0 2024-02-25=1 2024-02-26=0 2024-02-27=0 2024-02-28=1 2024-02-29=1 2024-03-01=0 2024-03-02=1 2024-03-03=0 2024-03-04=0 2024-03-05=1 2024-03-06=1 2024-03-07=1
suggestion 73: Up from #40 to #9.
suggestion 90: Fell from #3 to #16.
suggestion 59: #16 for "collage".
suggestion 88: Was #4, now not ranking.)").split(u'\n');
    // All the readers run before the first comparison, so a difference in an early line does not
    // keep the later readers from running.
    const QStringList got = readings(keywords());
    // The loop runs to the longer of the two lists. value() gives an empty string past the end, so
    // a missing or surplus line fails as a mismatch instead of reading out of range. ASSERT stops
    // at the first difference, because after a shifted line the rest would differ as well.
    for (qsizetype i = 0; i < std::max(got.size(), expected.size()); ++i)
        ASSERT_EQ(got.value(i).toStdString(), expected.value(i).toStdString()) << "line " << i + 1;
}

} // namespace
