#include "Kit/DateRange.h"

#include <gtest/gtest.h>

using namespace Orvane;

namespace {

TEST(DateRangeTest, CasesAndTitles)
{
    ASSERT_EQ(DateRange::allCases().size(), 2u);
    EXPECT_EQ(DateRange::allCases()[0], DateRange::Week);
    EXPECT_EQ(DateRange::allCases()[1], DateRange::Month);
    EXPECT_EQ(DateRange(DateRange::Week).rawValue(), QStringLiteral("Last 7 days"));
    EXPECT_EQ(DateRange(DateRange::Month).id(), QStringLiteral("Last 30 days"));
    const std::pair<const char *, std::optional<DateRange>> cases[] = {
        {"Last 7 days", DateRange::Week}, {"Last 30 days", DateRange::Month}, {"last 7 days", std::nullopt},
        {"Last 7 Days", std::nullopt},    {" Last 7 days", std::nullopt},    {"", std::nullopt},
        {"week", std::nullopt},
    };
    for (const auto &[text, range] : cases)
        EXPECT_EQ(DateRange::fromRawValue(QString::fromUtf8(text)), range) << text;
}

QDateTime at(const char *zone, int y, int mo, int d, int h, int mi)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi), QTimeZone(zone));
}

TEST(DateRangeTest, BoundsEndYesterdayInTheUsersZoneAndAreWrittenInUTC)
{
    struct Case {
        const char *zone;
        QDateTime now;
        DateRange range;
        DateRange::Bounds bounds;
    };
    const Case cases[] = {
        // Midday: yesterday and the six or 29 days before it.
        {"Europe/Berlin", at("Europe/Berlin", 2026, 1, 10, 12, 0), DateRange::Week, {"2026-01-03", "2026-01-09"}},
        {"Europe/Berlin", at("Europe/Berlin", 2026, 1, 10, 12, 0), DateRange::Month, {"2025-12-11", "2026-01-09"}},
        // Just after local midnight east of UTC the UTC dates are one day earlier still.
        {"Europe/Berlin", at("Europe/Berlin", 2026, 1, 10, 0, 30), DateRange::Week, {"2026-01-02", "2026-01-08"}},
        {"Asia/Tokyo", at("Asia/Tokyo", 2026, 1, 10, 3, 0), DateRange::Month, {"2025-12-10", "2026-01-08"}},
        // West of UTC late in the evening, the UTC date is already the next day.
        {"America/New_York", at("America/New_York", 2026, 1, 10, 22, 0), DateRange::Week, {"2026-01-04", "2026-01-10"}},
        // Calendar days, not 24-hour steps, across the spring change of the clocks.
        {"Europe/Berlin", at("Europe/Berlin", 2026, 3, 30, 12, 0), DateRange::Week, {"2026-03-23", "2026-03-29"}},
        // Yesterday's 02:30 did not exist there (the clocks went from 02:00 to 03:00): it reads as
        // 03:30, still yesterday, 01:30 UTC; six days before, 03:30 CET is 02:30 UTC.
        {"Europe/Berlin", at("Europe/Berlin", 2026, 3, 30, 2, 30), DateRange::Week, {"2026-03-23", "2026-03-29"}},
        {"UTC", at("UTC", 2024, 3, 1, 9, 0), DateRange::Week, {"2024-02-23", "2024-02-29"}},
    };
    for (const Case &c : cases) {
        // The same instant whatever zone it was handed in.
        EXPECT_EQ(DateRange(c.range).bounds(c.now.toUTC(), QTimeZone(c.zone)), c.bounds)
            << c.zone << " " << c.now.toString(Qt::ISODate).toStdString() << " " << c.range.rawValue().toStdString();
    }
}

TEST(DateRangeTest, TheRangeCoversItsDaysWithBothEndsIncluded)
{
    for (DateRange range : DateRange::allCases()) {
        const DateRange::Bounds b = range.bounds(at("UTC", 2026, 6, 15, 12, 0), QTimeZone("UTC"));
        const QDate start = QDate::fromString(b.start, Qt::ISODate);
        const QDate end = QDate::fromString(b.end, Qt::ISODate);
        EXPECT_EQ(start.daysTo(end) + 1, range.days());
        EXPECT_EQ(end, QDate(2026, 6, 14));
    }
}

} // namespace
