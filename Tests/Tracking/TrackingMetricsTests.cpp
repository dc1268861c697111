// The judgements of keyword tracking that need no tracked keyword: words, field labels, trend,
// listing coverage, app-title phrases, search visibility and local calendar days.
#include "RankFigures/LocalDays.h"
#include "RankFigures/ListingText.h"
#include "RankFigures/TrackingInsight.h"
#include "RankFigures/TrackingMetrics.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Orvane;

namespace {

using Kind = ListingCoverage::Kind;

// Wraps a table cell as a known field: text("") is a field known to be empty, while std::nullopt
// stands for one whose content is unknown. The coverage cases depend on that difference.
std::optional<QString> text(const char *value)
{
    return QString::fromUtf8(value);
}

TEST(TrackingMetrics, WordsSplitAtEverythingButLettersAndDigits)
{
    EXPECT_EQ(TrackingMetrics::words("Photo-Editor: Café 2go!"),
              (QStringList{"photo", "editor", "café", "2go"}));
    // Repeated words are kept in order, and the apostrophe splits "don't" in two; the emoji yields
    // no word.
    EXPECT_EQ(TrackingMetrics::words("x2 a a ✨ don't"), (QStringList{"x2", "a", "a", "don", "t"}));
    // A decomposed accent is the same word as a composed one.
    EXPECT_EQ(TrackingMetrics::words(QString::fromUtf8("cafe\xCC\x81")), (QStringList{"café"}));
    EXPECT_TRUE(TrackingMetrics::words(" -- !? ").isEmpty());
}

TEST(TrackingMetrics, ChangeLabelsMatchTheExactFieldName)
{
    // The lookup is case-sensitive, so "Name" has no label though "name" has one, and a field
    // outside the table gives none instead of its raw name.
    const std::pair<const char *, std::optional<QString>> cases[] = {
        {"name", "title"},
        {"subtitle", "subtitle"},
        {"keywords", "keyword field"},
        {"promotional_text", "promotional text"},
        {"description", "description"},
        {"whats_new", "release notes"},
        {"Name", std::nullopt},
        {"screenshots", std::nullopt},
    };
    for (const auto &[field, label] : cases)
        EXPECT_EQ(TrackingMetrics::changeLabel(field), label) << field;
}

TEST(TrackingMetrics, TrendComparesOnlyTheFirstAndLastRank)
{
    // A lower rank is better: 12 to 8 is Up although 20 lies between them, and 3 to 9 is Down
    // although 1 does. Fewer than two ranks have nothing to compare and are Flat.
    const std::pair<QList<std::int64_t>, TrendDirection> cases[] = {
        {{12, 20, 8}, TrendDirection::Up},
        {{8, 8}, TrendDirection::Flat},
        {{5}, TrendDirection::Flat},
        {{}, TrendDirection::Flat},
        {{3, 1, 9}, TrendDirection::Down},
    };
    for (const auto &[ranks, direction] : cases)
        EXPECT_EQ(TrackingMetrics::trend(ranks), direction) << ranks.size();
}

TEST(TrackingMetrics, ListingCoverage)
{
    // The expected coverage lists the fields in which keyword words were found. It is std::nullopt
    // when no verdict is possible: a keyword without any word, or a word not found while a field
    // is unknown. Unknown fields do not matter once every word is found, as with "Photo Editor
    // Pro". Words match whole, ignoring case but not accents or endings, so "editors" misses
    // "Editor" and "cafe" misses "Café".
    const struct {
        const char *keyword;
        ListingText listing;
        std::optional<ListingCoverage> coverage;
    } cases[] = {
        {"photo editor", {text("Photo Editor Pro"), std::nullopt, std::nullopt},
         ListingCoverage{Kind::Covered, {ListingField::Title}}},
        // Words may sit in different fields.
        {"photo editor", {text("Photo Studio"), text("Editor for pictures"), std::nullopt},
         ListingCoverage{Kind::Covered, {ListingField::Title, ListingField::Subtitle}}},
        {"photo editor", {text("Photo Studio"), text("Make collages"), text("camera,filters")},
         ListingCoverage{Kind::Partial, {ListingField::Title}}},
        {"editor photo", {text("Studio"), text("x"), text("photo,editor")},
         ListingCoverage{Kind::Covered, {ListingField::Keywords}}},
        {"photography", {text("Photo Studio"), text("Make collages"), text("camera")},
         ListingCoverage{Kind::NotFound, {}}},
        // Unknown subtitle, no hit elsewhere: nothing can be said.
        {"photography", {text("Photo Studio"), std::nullopt, text("camera")}, std::nullopt},
        {"editors", {text("Editor"), text(""), text("")}, ListingCoverage{Kind::NotFound, {}}},
        {"?!", {text("Photo"), text(""), text("")}, std::nullopt},
        {"photo", {text(""), text(""), text("")}, ListingCoverage{Kind::NotFound, {}}},
        {"CAFÉ a", {text("Café"), text("A b"), text("")},
         ListingCoverage{Kind::Covered, {ListingField::Title, ListingField::Subtitle}}},
        {"cafe", {text("Café"), text(""), text("")}, ListingCoverage{Kind::NotFound, {}}},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(TrackingMetrics::listingCoverage(c.keyword, c.listing), c.coverage) << c.keyword;
        // The same cases go through a ListingWords built from the listing, so the two ways of
        // asking cannot drift apart.
        EXPECT_EQ(TrackingMetrics::ListingWords(c.listing).coverage(c.keyword), c.coverage) << c.keyword;
    }
}

TEST(TrackingMetrics, LooksLikeAppTitle)
{
    // Five words make a title, four do not, and extra spaces do not add to the count. A shorter
    // keyword counts as a title when it has a hyphen with spaces around it or a colon followed by
    // a space; the bare hyphen in "photo-editor" is not enough.
    const std::pair<const char *, bool> cases[] = {
        {"best photo editor app free", true},
        {"photo editor - pro", true},
        {"notes: daily", true},
        {"photo-editor", false},
        {"best photo editor app", false},
        {"  best   photo  editor  app  ", false},
        {"a\tb\tc\td\te", true},
    };
    for (const auto &[keyword, title] : cases)
        EXPECT_EQ(TrackingMetrics::looksLikeAppTitle(keyword), title) << keyword;
}

TEST(TrackingMetrics, Visibility)
{
    using Entries = std::vector<std::pair<std::optional<std::int64_t>, std::optional<std::int64_t>>>;
    // Each entry is a rank and a score, and the result is the average rank weight, weighted by
    // score: rank 1 with 30 and no rank with 10 give (1 * 30 + 0 * 10) / 40 = 0.75. Rank 0 weighs
    // nothing, like a missing rank. Without scores, or with a sum of 0, there is nothing to divide
    // by and no value.
    const std::pair<Entries, std::optional<double>> cases[] = {
        {{{1, 40}}, 1.0},
        {{{50, 40}}, 0.0},
        {{{std::nullopt, 40}}, 0.0},
        {{{1, 30}, {std::nullopt, 10}}, 0.75},
        // A score that ranks past 50 only adds below the line.
        {{{1, 10}, {51, 10}}, 0.5},
        {{{0, 10}, {1, 10}}, 0.5},
        {{{1, std::nullopt}, {2, std::nullopt}}, std::nullopt},
        {{}, std::nullopt},
        {{{1, 0}}, std::nullopt},
    };
    for (const auto &[entries, expected] : cases) {
        const std::optional<double> value = TrackingMetrics::visibility(entries);
        // This has to be an ASSERT: it ends the test before a value is compared with an
        // expectation that holds none.
        ASSERT_EQ(value.has_value(), expected.has_value()) << entries.size();
        if (value) {
            EXPECT_DOUBLE_EQ(*value, *expected);
        }
    }
    // The weight falls in a straight line from 1 at rank 1 to 0 at rank 50, as (50 - rank) / 49:
    // rank 25 gives 25 / 49, about 0.5102, and rank 49 gives 1 / 49.
    EXPECT_NEAR(TrackingMetrics::rankWeight(25), 0.5102, 1e-4);
    EXPECT_DOUBLE_EQ(TrackingMetrics::rankWeight(49), 1.0 / 49);
}

TEST(TrackingMetrics, LocalDaysAgreeWithTheTimeZone)
{
    // With daylight saving time both ways, half an hour off, and none.
    for (const QByteArray &id : {QByteArray("Europe/Berlin"), QByteArray("Australia/Sydney"),
                                 QByteArray("Asia/Kolkata"), QByteArray("UTC")}) {
        const QTimeZone zone(id);
        ASSERT_TRUE(zone.isValid()) << id.toStdString();
        const QDateTime first = QDateTime(QDate(2026, 3, 1), QTime(0, 30), zone);
        // More than a year, so both clock changes of the zones that have them fall inside the
        // range.
        const QDateTime last = first.addDays(400);
        const LocalDays days(first, last, zone);
        // The walk begins three days before the range given to LocalDays and ends three days after
        // it, so instants outside it must be answered too. A step of 7 hours and 13 seconds does
        // not divide a day, so the instants drift through the times of day instead of repeating
        // the same few.
        for (QDateTime instant = first.addDays(-3); instant < last.addDays(3); instant = instant.addSecs(7 * 3600 + 13)) {
            const QDate date = instant.toTimeZone(zone).date();
            ASSERT_EQ(days.day(instant), date.toJulianDay()) << id.toStdString() << " " << instant.toString(Qt::ISODate).toStdString();
            const LocalDays::Span span = days.span(instant.toMSecsSinceEpoch());
            ASSERT_EQ(span.start, date.startOfDay(zone).toMSecsSinceEpoch());
            // The end is the start of the next local day, not the start plus 24 hours: in Berlin a
            // day with a clock change lasts 23 or 25 hours.
            ASSERT_EQ(span.end, date.addDays(1).startOfDay(zone).toMSecsSinceEpoch());
        }
        // A span too long to list still answers.
        const LocalDays wide(QDateTime(QDate(1900, 1, 1), QTime(12, 0), Qt::UTC),
                             QDateTime(QDate(2200, 1, 1), QTime(12, 0), Qt::UTC), zone);
        // The range covers 300 years, over 109,000 days, and the instant asked for lies well
        // inside it.
        EXPECT_EQ(wide.day(first), first.toTimeZone(zone).date().toJulianDay());
    }
}

TEST(TrackingRecords, FieldsAndInsightIdentities)
{
    // Raw values are matched with their capital letter, so the lower-case spelling gives no field.
    EXPECT_EQ(ListingField::fromRawValue("Subtitle"), ListingField(ListingField::Subtitle));
    EXPECT_EQ(ListingField::fromRawValue("subtitle"), std::nullopt);
    EXPECT_EQ(ListingField(ListingField::Keywords).rawValue(), "Keywords");

    // The id is made of the kind and the keyword; the 4 here and the 5 of the drop below do not
    // appear in it.
    const TrackingInsight up = TrackingInsight::bigMove("focus", 4, std::nullopt);
    const TrackingInsight missing = TrackingInsight::missing("focus");
    EXPECT_EQ(up.id(), "up|focus");
    EXPECT_EQ(missing.id(), "missing|focus");
    EXPECT_EQ(TrackingInsight::drop("focus", 5).id(), "down|focus");
    // Equality looks further than kind, keyword and number: the two differ only in the last
    // argument and must still be unequal.
    EXPECT_NE(up, TrackingInsight::bigMove("focus", 4, QString("title")));
}

} // namespace
