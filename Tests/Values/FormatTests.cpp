/*
 * Checks how dates, counts, prices and ages are read from or written as text, mostly through
 * tables of input and expected output. The fixture pins the time zone to Berlin and the default
 * locale to en_US, because both change the results. Tests that need another locale set it in their
 * own body, and TearDown puts back the one found at the start. Relative results take a fixed
 * "now", so the clock plays no part.
 */
#include "Support/Format.h"
#include "Support/TestSupport.h"

#include <QLocale>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <ctime>
#include <limits>

using Orvane::Format;
using Orvane::Testing::ScopedEnv;

namespace {

const QString dash = QStringLiteral("—");

QDateTime utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), QTimeZone::utc());
}

// Qt resolves local time through the process's time zone, so this names one fixed moment only
// inside a FormatTest. There, midnight on 5 March 2024 is 23:00 UTC on 4 March.
QDateTime local(int y, int mo, int d, int h = 0, int mi = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi), Qt::LocalTime);
}

// Runs the test in a fixed time zone and locale, whatever the machine's.
class FormatTest : public ::testing::Test {
protected:
    // Members are constructed before SetUp runs, so TZ is already in place when tzset makes the C
    // library read it again.
    void SetUp() override
    {
        ::tzset();
        // A default-constructed QLocale is the current default, so it has to be saved before the
        // next line replaces it.
        m_locale = QLocale();
        QLocale::setDefault(QLocale(QStringLiteral("en_US")));
    }
    void TearDown() override { QLocale::setDefault(m_locale); }

    ScopedEnv m_tz{"TZ", "Europe/Berlin"};
    QLocale m_locale;
};

TEST_F(FormatTest, ReadsTheInternetDateTimeForms)
{
    // Fractions may have one to six digits here: .1 means 100 ms and .123456 is cut to 123 ms.
    // Offsets are taken off to reach UTC, so 10:00+02:00 is 08:00 and 01:30-05:30 is 07:00.
    const std::pair<const char *, QDateTime> cases[] = {
        {"2024-03-05T10:00:00.123Z", utc(2024, 3, 5, 10, 0, 0, 123)},
        {"2024-03-05T10:00:00.1Z", utc(2024, 3, 5, 10, 0, 0, 100)},
        {"2024-03-05T10:00:00.123456Z", utc(2024, 3, 5, 10, 0, 0, 123)},
        {"2024-03-05T10:00:00Z", utc(2024, 3, 5, 10)},
        {"2024-03-05T10:00:00+02:00", utc(2024, 3, 5, 8)},
        {"2024-03-05T01:30:00-05:30", utc(2024, 3, 5, 7)},
        {"2024-02-29T23:59:59.999+00:00", utc(2024, 2, 29, 23, 59, 59, 999)},
    };
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(Format::date(QString::fromUtf8(text)), expected) << text;
}

TEST_F(FormatTest, FallsBackToTheLeadingCalendarDayInLocalTime)
{
    const QDateTime midnight = local(2024, 3, 5);
    EXPECT_EQ(midnight.toUTC(), utc(2024, 3, 4, 23));
    // Each text misses the strict forms in one way: no time, a space for the T, no zone, an offset
    // without its colon, lower-case letters, hour 25 or trailing letters. The first ten characters
    // still name a day, and its local midnight is the result.
    for (const char *text :
         {"2024-03-05", "2024-03-05 10:00", "2024-03-05T10:00:00", "2024-03-05T10:00:00+0200",
          "2024-03-05t10:00:00z", "2024-03-05T25:00:00Z", "2024-03-05junk"})
        EXPECT_EQ(Format::date(QString::fromUtf8(text)), midnight) << text;

    // The last Sunday of March has no 02:00 in Berlin, but its midnight exists.
    EXPECT_EQ(Format::date(QStringLiteral("2024-03-31")), utc(2024, 3, 30, 23));
}

// The internet date-time forms match the whole text: white space or a control character on
// either side is refused. After one, only the day form of the first ten characters is left.
TEST_F(FormatTest, StrictFormsRefuseSurroundingSpaceAndControls)
{
    const QDateTime midnight = local(2024, 3, 5);
    const QStringList forms = {"2024-03-05T10:00:00Z", "2024-03-05T10:00:00.123Z",
                               "2024-03-05T10:00:00+02:00"};
    const QStringList around = {"\n",     "\r\n",   " ",      "\t",     QString(QChar(0)),
                                "\u000b", "\u000c", "\u0085", "\u00a0", "\u2028",
                                "\u200b", QString(QChar(0xfeff)), "\u001f"};
    for (const QString &form : forms) {
        // If the plain form itself gave midnight, the checks below could not tell a strict reading
        // from the fallback.
        ASSERT_NE(Format::date(form), midnight) << form.toStdString();
        for (const QString &extra : around) {
            const auto shown = [&](const QString &text) {
                return QString::fromLatin1(text.toUtf8().toPercentEncoding()).toStdString();
            };
            EXPECT_EQ(Format::date(form + extra), midnight) << shown(form + extra);
            // Anything in front shifts the first ten characters, so the day form fails as well and
            // no date is left.
            EXPECT_EQ(Format::date(extra + form), std::nullopt) << shown(extra + form);
            // Inside the time part, before the zone.
            QString inside = form;
            // Index 19 is just past the seconds: ten characters of date, the T and eight of
            // hh:mm:ss. In the form with a fraction this falls before the point.
            inside.insert(19, extra);
            EXPECT_EQ(Format::date(inside), midnight) << shown(inside);
        }
    }
    // The day form reads exactly ten characters: a break after them is never reached, one
    // before them is refused.
    for (const QString &extra : around) {
        EXPECT_EQ(Format::date("2024-03-05" + extra), midnight);
        EXPECT_EQ(Format::date(extra + "2024-03-05"), std::nullopt);
        // Nine characters plus one more reach the length of a day, yet the one-digit day is still
        // refused.
        EXPECT_EQ(Format::date("2024-03-5" + extra), std::nullopt);
    }
}

TEST_F(FormatTest, RefusesOtherDateForms)
{
    EXPECT_FALSE(Format::date(std::nullopt));
    // Besides other layouts, this covers days that do not exist, such as 29 February 2023, the
    // year 0 and Arabic-Indic digits, which are digits in Unicode but not in ASCII.
    for (const char *text :
         {"", "05/03/2024", "1709632800", "2024-3-5", "24-03-05", " 2024-03-05", "2024-02-30",
          "2023-02-29", "2024-13-01", "2024/03/05", "0000-01-01", "٢٠٢٤-٠٣-٠٥"})
        EXPECT_FALSE(Format::date(QString::fromUtf8(text))) << text;
}

TEST_F(FormatTest, CompactCounts)
{
    // The size picks the form: M with one decimal from a million, whole K from 10,000, K with one
    // decimal from 1,000. The unit is chosen before rounding, so 999,999 gives "1000K" and 9,999
    // gives "10.0K". The tie in -0.25 goes to the even digit, "-0.2".
    const std::pair<std::optional<double>, const char *> cases[] = {
        {1'234'567, "1.2M"},
        {-3'500'000, "-3.5M"},
        {1'000'000, "1.0M"},
        {15'400, "15K"},
        {10'000, "10K"},
        {1'234, "1.2K"},
        {-2'500, "-2.5K"},
        {999, "999"},
        {0, "0"},
        {-7, "-7"},
        {12.34, "12.3"},
        {-0.25, "-0.2"},
        {999'999, "1000K"},
        {9'999, "10.0K"},
        {std::nullopt, "—"},
        {std::numeric_limits<double>::quiet_NaN(), "—"},
        {std::numeric_limits<double>::infinity(), "—"},
    };
    for (const auto &[number, text] : cases)
        EXPECT_EQ(Format::compact(number), QString::fromUtf8(text)) << number.value_or(-1);
}

TEST_F(FormatTest, CompactIgnoresTheLocale)
{
    // German writes a decimal comma, so "1,2M" would appear here if the default locale were used.
    QLocale::setDefault(QLocale(QStringLiteral("de_DE")));
    EXPECT_EQ(Format::compact(1'234'567), "1.2M");
    EXPECT_EQ(Format::compact(12.34), "12.3");
}

TEST_F(FormatTest, Prices)
{
    struct Case {
        std::optional<double> price;
        std::optional<QString> currency;
        std::optional<bool> free;
        QString text;
    };
    // A true flag wins over the price, and a price of zero is free even when the flag is false. A
    // missing currency means dollars, but an empty one counts as an invalid code and gives the
    // bare number. XYZ has the shape of a code but no symbol, so the code itself is written before
    // a no-break space.
    const Case cases[] = {
        {4.99, std::nullopt, true, "Free"},
        {0, std::nullopt, false, "Free"},
        {0, QStringLiteral("EUR"), std::nullopt, "Free"},
        {std::nullopt, std::nullopt, std::nullopt, dash},
        {std::nullopt, std::nullopt, false, dash},
        {std::nullopt, std::nullopt, true, "Free"},
        {4.99, std::nullopt, std::nullopt, "$4.99"},
        {4.99, QStringLiteral("USD"), false, "$4.99"},
        {1299, QStringLiteral("USD"), false, "$1,299.00"},
        {4.99, QStringLiteral("EUR"), std::nullopt, "€4.99"},
        {500, QStringLiteral("JPY"), std::nullopt, "¥500"},
        // Not a currency code: the plain number.
        {4.99, QStringLiteral("dollars"), std::nullopt, "4.99"},
        {4.99, QStringLiteral("USD\n"), std::nullopt, "4.99"},
        {4.99, QStringLiteral(""), std::nullopt, "4.99"},
        {4.99, QStringLiteral("eur"), std::nullopt, "€4.99"},
        {4.99, QStringLiteral("XYZ"), std::nullopt, QString::fromUtf8("XYZ\u00A04.99")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Format::price(c.price, c.currency, c.free), c.text)
            << c.price.value_or(-1) << " " << c.currency.value_or("none").toStdString();

    QLocale::setDefault(QLocale(QStringLiteral("de_DE")));
    EXPECT_EQ(Format::price(4.99, QStringLiteral("EUR"), std::nullopt),
              QString::fromUtf8("4,99\u00A0€"));
    // A bare system's "C" locale writes prices as English does, not in ICU's root form.
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(Format::price(0.99, QStringLiteral("USD"), std::nullopt), "$0.99");
}

TEST_F(FormatTest, RelativeTimes)
{
    const QDateTime now = utc(2024, 3, 5, 12);
    // Under 60 seconds either way is "just now". Beyond that the largest whole unit is shown and
    // the rest dropped: 3 hours 2 minutes is "3 hr. ago" and eight days is "in 1 wk.".
    const std::pair<std::optional<QDateTime>, const char *> cases[] = {
        {std::nullopt, "—"},
        {now, "just now"},
        {now.addSecs(-59), "just now"},
        {now.addSecs(59), "just now"},
        {now.addSecs(-60), "1 min. ago"},
        {now.addSecs(60), "in 1 min."},
        {now.addSecs(-3 * 3600 - 120), "3 hr. ago"},
        {now.addDays(-2), "2 days ago"},
        {now.addDays(8), "in 1 wk."},
        {now.addMonths(-2), "2 mo. ago"},
        {now.addYears(-1).addDays(-3), "1 yr. ago"},
    };
    for (const auto &[date, text] : cases)
        EXPECT_EQ(Format::relative(date, now), QString::fromUtf8(text)) << text;
}

TEST_F(FormatTest, DayCounts)
{
    // Fractions are cut toward zero, so 0.9 and -0.9 are both "today". Only 1 takes the singular,
    // which is why -1 reads "-1 days ago". 1e300 fits no integer and shows the dash, as NaN does.
    const std::pair<std::optional<double>, const char *> cases[] = {
        {std::nullopt, "—"},
        {0, "today"},
        {0.9, "today"},
        {-0.9, "today"},
        {1, "1 day ago"},
        {1.5, "1 day ago"},
        {2, "2 days ago"},
        {-1, "-1 days ago"},
        {-3, "-3 days ago"},
        {400, "400 days ago"},
        {std::numeric_limits<double>::quiet_NaN(), "—"},
        {1e300, "—"},
    };
    for (const auto &[count, text] : cases)
        EXPECT_EQ(Format::days(count), QString::fromUtf8(text)) << count.value_or(-1);
}

TEST_F(FormatTest, CountsTakeTheNounThatAgrees)
{
    // The number is written without grouping, "1200" and not "1,200", and -1 takes the plural.
    const std::pair<qint64, const char *> cases[] = {
        {0, "0 apps"}, {1, "1 app"}, {2, "2 apps"}, {1200, "1200 apps"}, {-1, "-1 apps"}};
    for (const auto &[n, text] : cases)
        EXPECT_EQ(Format::count(n, QStringLiteral("app"), QStringLiteral("apps")), QString::fromUtf8(text));
}

TEST_F(FormatTest, UpdateAgeCountsCalendarDaysInLocalTime)
{
    // One minute past midnight separates calendar days from 24-hour spans: two minutes earlier is
    // "1 day ago", while almost 24 hours later is still "today".
    const QDateTime now = local(2024, 3, 5, 0, 1);
    const std::pair<std::optional<QDateTime>, const char *> cases[] = {
        {std::nullopt, "—"},
        {local(2024, 3, 4, 23, 59), "1 day ago"},
        {local(2024, 3, 5, 0, 0), "today"},
        {local(2024, 3, 5, 23, 59), "today"},
        {local(2024, 3, 6, 0, 0), "in 1 day"},
        {local(2024, 3, 8, 12, 0), "in 3 days"},
        {local(2024, 2, 25, 12, 0), "9 days ago"},
        // 23:30 UTC on 4 March is already 5 March in Berlin.
        {utc(2024, 3, 4, 23, 30), "today"},
    };
    for (const auto &[date, text] : cases)
        EXPECT_EQ(Format::updateAge(date, now), QString::fromUtf8(text)) << text;
}

TEST_F(FormatTest, AbbreviatedDateIsTheLocalDayInTheLocaleStyle)
{
    EXPECT_EQ(Format::abbreviatedDate(local(2024, 3, 5, 9, 30)), QStringLiteral("Mar 5, 2024"));
    // 23:30 UTC on 4 March is already 5 March in Berlin.
    EXPECT_EQ(Format::abbreviatedDate(utc(2024, 3, 4, 23, 30)), QStringLiteral("Mar 5, 2024"));
    QLocale::setDefault(QLocale(QStringLiteral("de_DE")));
    EXPECT_EQ(Format::abbreviatedDate(local(2024, 3, 5, 9, 30)), QStringLiteral("05.03.2024"));
}

// The time beside such a date speaks the same locale: never the bare "C" system's "13:05:00".
TEST_F(FormatTest, ShortTimeIsTheLocalTimeInTheDatesLocale)
{
    const QString american = Format::shortTime(local(2024, 3, 5, 13, 5));
    // Only the two ends are compared, because the space before PM may be an ordinary or a narrow
    // no-break one, depending on the locale data.
    EXPECT_TRUE(american.startsWith("1:05") && american.endsWith("PM")) << american.toStdString();
    // 12:30 UTC is 13:30 in Berlin.
    EXPECT_TRUE(Format::shortTime(utc(2024, 3, 5, 12, 30)).startsWith("1:30"));
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(Format::shortTime(local(2024, 3, 5, 13, 5)), american);
    QLocale::setDefault(QLocale(QStringLiteral("de_DE")));
    EXPECT_EQ(Format::shortTime(local(2024, 3, 5, 13, 5)), QStringLiteral("13:05"));
}

} // namespace
