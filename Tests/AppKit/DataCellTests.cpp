/*
 * Compares the text, colours and spoken labels that small table cells and cards give for a value
 * with tables of expected results, then builds live widgets to see that they show the same. Most
 * tests first call a static content function, which needs no widget, and after that a widget whose
 * value, setting or clock is changed while it exists. Band edges, missing values and numbers too
 * large to convert get cases of their own. The last test draws the cells together in both
 * appearances and probes one pixel of the picture.
 */
#include "KitTestSupport.h"

#include "Kit/ConfidenceDot.h"
#include "Kit/MetricCard.h"
#include "Kit/Painting.h"
#include "Kit/Skeleton.h"
#include "Kit/RankChange.h"
#include "Kit/RankPill.h"
#include "Kit/ScoreIndicator.h"
#include "Kit/SourceTag.h"
#include "Kit/SymbolTile.h"
#include "Kit/ThemedLabel.h"
#include "Kit/UpdatedDateText.h"
#include "AppWidgets/VolumeCell.h"
#include "Storage/UserDefaults.h"

#include <QLocale>
#include <QTimeZone>

#include <cmath>
#include <limits>

using namespace Orvane;
using namespace Orvane::Testing;

namespace {

// Pins the default locale to US English for each test, because expected texts such as "Mar 5,
// 2024" depend on it. The default locale is global to the process, so it has to be put back or
// later tests would inherit it.
class DataCellTest : public KitTest {
protected:
    void SetUp() override
    {
        KitTest::SetUp();
        // A default-constructed QLocale copies the current default, so it must be read before the
        // next line replaces that default.
        m_locale = QLocale();
        QLocale::setDefault(QLocale(QStringLiteral("en_US")));
    }
    void TearDown() override
    {
        // Restored before the base class tears down, the reverse of the order in SetUp.
        QLocale::setDefault(m_locale);
        KitTest::TearDown();
    }
    QLocale m_locale;
};

// The cases sit on both sides of each band edge: up to 10 is success, 11 to 50 accent, 51 and up
// secondary. The top band has no lower bound, so 0 and -4 fall into it and keep their sign in the
// text. A missing rank has a fainter fill as well, 0.08 instead of 0.14.
TEST_F(DataCellTest, RankPillBands)
{
    struct Case {
        std::optional<std::int64_t> position;
        const char *text;
        ColorPair color;
        qreal opacity;
        const char *label;
    };
    const Case cases[] = {
        {std::nullopt, "Not found", Theme::muted, 0.08, "not found in current results"},
        {-4, "~#-4", Theme::success, 0.14, "estimated rank -4"},
        {0, "~#0", Theme::success, 0.14, "estimated rank 0"},
        {1, "~#1", Theme::success, 0.14, "estimated rank 1"},
        {10, "~#10", Theme::success, 0.14, "estimated rank 10"},
        {11, "~#11", Theme::accent, 0.14, "estimated rank 11"},
        {50, "~#50", Theme::accent, 0.14, "estimated rank 50"},
        {51, "~#51", Theme::secondary, 0.14, "estimated rank 51"},
        {200, "~#200", Theme::secondary, 0.14, "estimated rank 200"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(RankPill::content(c.position),
                  (RankPill::Content{QString::fromUtf8(c.text), c.color, c.opacity, QString::fromUtf8(c.label)}))
            << c.text;
    }
    // The live pill must take its accessible name from the same content; the tooltip is a fixed
    // sentence without the rank.
    RankPill pill(3);
    EXPECT_EQ(pill.toolTip(), QStringLiteral("Estimated search position. Actual shopper results may vary."));
    EXPECT_EQ(pill.accessibleName(), QStringLiteral("estimated rank 3"));
}

// The text is the bare magnitude, and the direction is carried by arrow, colour and label: -3
// reads "3" with a down arrow and "down 3". The smallest 64-bit value is included because its
// magnitude, 9223372036854775808, is one more than the largest signed value, so plain negation
// would overflow.
TEST_F(DataCellTest, RankChangeArrowsAndWords)
{
    struct Case {
        std::optional<std::int64_t> change;
        const char *text;
        ColorPair color;
        std::optional<Icon> arrow;
        const char *label;
    };
    const Case cases[] = {
        {std::nullopt, "—", Theme::muted, std::nullopt, "—"},
        {0, "0", Theme::muted, std::nullopt, "0"},
        {5, "5", Theme::success, Icon::ArrowUp, "up 5"},
        {-3, "3", Theme::danger, Icon::ArrowDown, "down 3"},
        {std::numeric_limits<std::int64_t>::min(), "9223372036854775808", Theme::danger, Icon::ArrowDown,
         "down 9223372036854775808"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(RankChange::content(c.change), (RankChange::Content{QString::fromUtf8(c.text), c.color, c.arrow,
                                                                      QString::fromUtf8(c.label)}))
            << c.text;
    }
}

// No estimate at all and an estimate of unknown size both show a dash, but the first is muted and
// the second keeps the foreground colour and its confidence. "Unknown" with a capital and a value
// passes through as ordinary text. An empty reason still leaves its line break, so that tooltip
// starts with a newline. The numeric value does not appear in any of the expected strings.
TEST_F(DataCellTest, VolumeBandsTooltipsAndLabels)
{
    const KeywordVolume unknown{std::nullopt, "unknown", "low", "Too few signals."};
    const KeywordVolume veryHigh{80, "very_high", "high", "Top suggestion for 3 prefixes."};
    struct Case {
        std::optional<KeywordVolume> volume;
        VolumeCell::Content content;
    };
    const Case cases[] = {
        {std::nullopt,
         {"—", Theme::muted, "No volume estimate yet", "Volume not available"}},
        {unknown,
         {"—", Theme::foreground, "Too few signals.\nConfidence: low. Relative estimate, not searches per month.",
          "Volume —, low confidence"}},
        {veryHigh,
         {"Very high", Theme::foreground,
          "Top suggestion for 3 prefixes.\nConfidence: high. Relative estimate, not searches per month.",
          "Volume Very high, high confidence"}},
        {KeywordVolume{1, "Unknown", "medium", ""},
         {"Unknown", Theme::foreground, "\nConfidence: medium. Relative estimate, not searches per month.",
          "Volume Unknown, medium confidence"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(VolumeCell::content(c.volume), c.content) << c.content.label.toStdString();

    VolumeCell cell(veryHigh);
    EXPECT_EQ(cell.dot()->level(), ConfidenceDot::Level::High);
    EXPECT_EQ(cell.label()->text(), QStringLiteral("Very high"));
    // Going from an estimate to none must replace dot, label colour and tooltip together; any one
    // left behind would describe the old volume.
    cell.setVolume(std::nullopt);
    EXPECT_EQ(cell.dot()->level(), ConfidenceDot::Level::Unrecognised);
    EXPECT_EQ(cell.label()->color(), Theme::muted);
    EXPECT_EQ(cell.toolTip(), QStringLiteral("No volume estimate yet"));
}

// Neither case nor surrounding spaces are forgiven: "High" and " low" are as unrecognised as a
// null string or no value. Unrecognised has the border colour, which keeps it apart from a genuine
// "low" in muted.
TEST_F(DataCellTest, ConfidenceIsComparedExactly)
{
    const std::pair<std::optional<QString>, ConfidenceDot::Level> cases[] = {
        {QStringLiteral("high"), ConfidenceDot::Level::High},
        {QStringLiteral("medium"), ConfidenceDot::Level::Medium},
        {QStringLiteral("low"), ConfidenceDot::Level::Low},
        {QStringLiteral("High"), ConfidenceDot::Level::Unrecognised},
        {QStringLiteral(" low"), ConfidenceDot::Level::Unrecognised},
        {QString(), ConfidenceDot::Level::Unrecognised},
        {std::nullopt, ConfidenceDot::Level::Unrecognised},
    };
    for (const auto &[confidence, level] : cases)
        EXPECT_EQ(ConfidenceDot::level(confidence), level) << confidence.value_or("none").toStdString();
    EXPECT_EQ(ConfidenceDot::color(ConfidenceDot::Level::High), Theme::success);
    EXPECT_EQ(ConfidenceDot::color(ConfidenceDot::Level::Medium), Theme::yellow);
    EXPECT_EQ(ConfidenceDot::color(ConfidenceDot::Level::Low), Theme::muted);
    EXPECT_EQ(ConfidenceDot::color(ConfidenceDot::Level::Unrecognised), Theme::border);
}

TEST_F(DataCellTest, ConfidenceDotFillsAllHalfOrNothing)
{
    // Inside the ring, left and right of the middle: full for "high", the left half for
    // "medium", the background for the rest.
    const QRgb background = 0xFFFFFF;
    // Draws one dot on a white 8 by 8 stage and returns two pixels at mid-height. The stage's
    // middle lies between columns 3 and 4, so columns 2 and 5 are on either side of it. The known
    // background is what makes an unfilled half recognisable. The stage owns the dot and deletes
    // it on return.
    auto inside = [background](const char *confidence) {
        QWidget stage;
        stage.setAutoFillBackground(true);
        QPalette palette = stage.palette();
        palette.setColor(QPalette::Window, QColor::fromRgb(background));
        stage.setPalette(palette);
        stage.resize(8, 8);
        auto *dot = new ConfidenceDot(QString::fromUtf8(confidence), &stage);
        dot->move(0, 0);
        const QImage image = picture(stage);
        return std::pair{rgbAt(image, {2, 4}), rgbAt(image, {5, 4})};
    };
    // QColor::rgb() sets the alpha byte to 0xFF; the mask drops it so that the value compares with
    // the 24-bit pixels.
    const QRgb green = Theme::shared().color(Theme::success).rgb() & 0xFFFFFF;
    const QRgb yellow = Theme::shared().color(Theme::yellow).rgb() & 0xFFFFFF;
    EXPECT_EQ(inside("high"), (std::pair{green, green}));
    EXPECT_EQ(inside("medium"), (std::pair{yellow, background}));
    EXPECT_EQ(inside("low"), (std::pair{background, background}));
    EXPECT_EQ(inside("High"), (std::pair{background, background}));
}

// Below 40 is success, from 40 to below 70 warning, from 70 danger. The colour is chosen from the
// unrounded score while the text is cut to a whole number, so 69.99 reads "69" and is still a
// warning. Inverting affects the colour alone: 30.5 is judged as 100 - 30.5 = 69.5, yet reads
// "30". NaN, infinity and 1e300 count as not available, since converting them to an integer is
// undefined in C++.
TEST_F(DataCellTest, ScoreBands)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        std::optional<double> score;
        bool invert;
        ColorPair color;
        const char *text;
    };
    const Case cases[] = {
        {std::nullopt, false, Theme::border, "—"},
        {0, false, Theme::success, "0"},
        {39.9, false, Theme::success, "39"},
        {40, false, Theme::warning, "40"},
        {69.99, false, Theme::warning, "69"},
        {70, false, Theme::danger, "70"},
        {100, false, Theme::danger, "100"},
        {65, true, Theme::success, "65"},  // 100 - 65 = 35
        {60, true, Theme::warning, "60"},  // 40
        {30.5, true, Theme::warning, "30"}, // 69.5
        {30, true, Theme::danger, "30"},   // 70
        {-0.5, false, Theme::success, "0"},
        {nan, false, Theme::border, "—"},
        {inf, true, Theme::border, "—"},
        {1e300, false, Theme::border, "—"},
    };
    for (const Case &c : cases) {
        const ScoreIndicator::Content content = ScoreIndicator::content(c.score, c.invert);
        EXPECT_EQ(content.color, c.color) << c.text << " invert " << c.invert;
        EXPECT_EQ(content.text, QString::fromUtf8(c.text));
        // Expected from the text just checked, so the dash is spoken as words and the label cannot
        // disagree with the number shown.
        EXPECT_EQ(content.accessibleLabel, content.text == QStringLiteral("—")
                                               ? QStringLiteral("not available")
                                               : content.text + QStringLiteral(" out of 100"));
    }
}

// Builds times in the machine's own zone, so the expected calendar days hold wherever the tests
// run. Noon is the default because it keeps clear of the usual hours for clock changes.
QDateTime local(int y, int mo, int d, int h = 12)
{
    return QDateTime(QDate(y, mo, d), QTime(h, 0), Qt::LocalTime);
}

// A date takes precedence over a day count: March 5 with 40 days still gives "5 days ago" on March
// 10. Fractions of a day are cut off, so 1.9 becomes 1 day and 0.2 becomes today. In absolute mode
// a count without a date shows a dash, but the tooltip still tells the age. Infinite and huge
// counts are treated as missing.
TEST_F(DataCellTest, UpdatedDateTextInBothModes)
{
    const QDateTime now = local(2024, 3, 10);
    struct Case {
        std::optional<QDateTime> date;
        std::optional<double> days;
        bool relative;
        const char *text;
        const char *tooltip;
    };
    const Case cases[] = {
        {std::nullopt, 1.9, true, "1 day ago", "1 day ago"},
        {std::nullopt, 0.2, true, "today", "today"},
        {std::nullopt, 12, true, "12 days ago", "12 days ago"},
        {std::nullopt, 12, false, "—", "12 days ago"},
        {std::nullopt, std::nullopt, true, "—", "—"},
        {std::nullopt, std::nullopt, false, "—", "—"},
        {std::nullopt, std::numeric_limits<double>::infinity(), true, "—", "—"},
        {std::nullopt, 1e300, true, "—", "—"},
        {local(2024, 3, 5), 40, true, "5 days ago", "Mar 5, 2024 · 5 days ago"},
        {local(2024, 3, 5), std::nullopt, false, "Mar 5, 2024", "Mar 5, 2024 · 5 days ago"},
        {local(2024, 3, 10, 1), std::nullopt, true, "today", "Mar 10, 2024 · today"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(UpdatedDateText::content(c.date, c.days, c.relative, now),
                  (UpdatedDateText::Content{QString::fromUtf8(c.text), QString::fromUtf8(c.tooltip)}))
            << c.text << " / " << c.tooltip;
    }
}

TEST_F(DataCellTest, UpdatedDateTextFollowsTheSettingAtOnce)
{
    // A fresh directory means the settings file starts without the key, which is what the first
    // check relies on. Declared first, it outlives the defaults and both labels.
    TempDir dir;
    std::shared_ptr<UserDefaults> defaults = UserDefaults::atPath(dir.file("standard.json"));
    EXPECT_TRUE(UpdatedDateText::isRelative(*defaults)) << "on while the key is absent";
    const QDateTime now = local(2024, 3, 10);
    // Both labels share one defaults object, and the clock holds a copy of the time, so a change
    // of text can come only from the setting.
    UpdatedDateText first(local(2024, 3, 7), std::nullopt, nullptr, defaults, [now] { return now; });
    UpdatedDateText second(std::nullopt, 2, nullptr, defaults, [now] { return now; });
    EXPECT_EQ(first.text(), QStringLiteral("3 days ago"));
    EXPECT_EQ(second.text(), QStringLiteral("2 days ago"));
    EXPECT_EQ(first.color(), Theme::secondary);

    defaults->set(UpdatedDateText::relativeKey(), JSONValue(false));
    // The change may reach the labels through the event loop, so the test waits for the first one.
    // The second is then read without a wait, which requires both to have followed by that point.
    ASSERT_TRUE(waitUntil([&] { return first.text() == QStringLiteral("Mar 7, 2024"); }));
    EXPECT_EQ(second.text(), QStringLiteral("—"));
    EXPECT_EQ(first.toolTip(), QStringLiteral("Mar 7, 2024 · 3 days ago"));

    // A string under the key must fall back to relative text, not keep the absolute text set
    // before.
    defaults->set(UpdatedDateText::relativeKey(), JSONValue(QStringLiteral("not a flag")));
    ASSERT_TRUE(waitUntil([&] { return first.text() == QStringLiteral("3 days ago"); }))
        << "a value that is no flag counts as absent";
}

TEST_F(DataCellTest, UpdatedDateTextIsWorkedOutAgainstTheTimeItIsShownAt)
{
    TempDir dir;
    QDateTime now = local(2024, 3, 10);
    // The clock captures the time by reference, so assigning to it below moves the label's idea of
    // now without telling the label.
    UpdatedDateText text(local(2024, 3, 9), std::nullopt, nullptr, UserDefaults::atPath(dir.file("d.json")),
                         [&now] { return now; });
    EXPECT_EQ(text.text(), QStringLiteral("1 day ago"));
    now = local(2024, 3, 12);
    // Nothing else prompts a recalculation here, and the text is read straight after, so showing
    // the label must itself bring it up to date: March 9 seen on March 12 is 3 days ago.
    text.show();
    EXPECT_EQ(text.text(), QStringLiteral("3 days ago"));
}

// The card holds its value and detail while loading and merely hides them, so clearing the flag is
// enough to reveal them. The tints differ on purpose: violet must reach the badge and success the
// value, which would show if the two were swapped.
TEST_F(DataCellTest, MetricCardWhileLoadingKeepsItsHeadingAndBadge)
{
    MetricCard card({.title = "Visibility", .value = "1,204", .detail = "Top 10 for 12 keywords",
                     .tint = Theme::success, .loading = true, .symbol = Icon::Magnifyingglass,
                     .symbolTint = Theme::violet});
    card.resize(240, 130);
    // isVisible() is false for children of a hidden window, so the card has to be on screen before
    // the checks mean anything.
    card.show();
    QApplication::processEvents();
    EXPECT_TRUE(card.placeholder()->isVisible());
    EXPECT_FALSE(card.valueLabel()->isVisible());
    EXPECT_FALSE(card.detailLabel()->isVisible());
    EXPECT_TRUE(card.badge()->isVisible());
    EXPECT_EQ(card.badge()->tint(), Theme::violet);
    EXPECT_EQ(card.placeholder()->findChildren<SkeletonBlock *>().size(), 2);

    // Starts from the card's own content, so the loading flag is the single difference and the
    // texts must have survived.
    MetricCard::Content loaded = card.content();
    loaded.loading = false;
    card.setContent(loaded);
    QApplication::processEvents();
    EXPECT_FALSE(card.placeholder()->isVisible());
    EXPECT_EQ(card.valueLabel()->text(), QStringLiteral("1,204"));
    EXPECT_EQ(card.valueLabel()->color(), Theme::success);
    EXPECT_TRUE(card.detailLabel()->isVisible());
    EXPECT_EQ(card.accessibleName(), QStringLiteral("Visibility, 1,204, Top 10 for 12 keywords"));

    // Optional parts must disappear again on an update. The symbol tint stays set, so it is the
    // missing symbol that hides the badge, and without a tint the value returns to the foreground
    // colour.
    loaded.detail.reset();
    loaded.tint.reset();
    loaded.symbol.reset();
    card.setContent(loaded);
    QApplication::processEvents();
    EXPECT_FALSE(card.detailLabel()->isVisible());
    EXPECT_FALSE(card.badge()->isVisible());
    EXPECT_EQ(card.valueLabel()->color(), Theme::foreground);
}

TEST_F(DataCellTest, EveryCellInBothAppearances)
{
    inBothAppearances([](Appearance, const QString &suffix) {
        TempDir dir;
        auto defaults = UserDefaults::atPath(dir.file("d.json"));
        // The real time is used because the date labels below are given no clock of their own;
        // three days before now reads the same on whatever day the test runs.
        const QDateTime now = QDateTime::currentDateTime();
        Stage stage;
        auto *cards = stage.addRow(12);
        cards->addWidget(new MetricCard({.title = "Visibility", .value = "1,204", .detail = "Top 10 for 12 keywords",
                                         .symbol = Icon::Magnifyingglass, .symbolTint = Theme::accent}));
        cards->addWidget(new MetricCard({.title = "Rating", .value = "4.7", .detail = "2,310 ratings",
                                         .tint = Theme::success}));
        cards->addWidget(new MetricCard({.title = "Drops", .value = "", .loading = true,
                                         .symbol = Icon::ArrowDown, .symbolTint = Theme::danger}));
        for (MetricCard *card : stage.findChildren<MetricCard *>())
            card->setFixedSize(220, 120);
        auto *ranks = stage.addRow(12);
        for (std::optional<std::int64_t> position : {std::optional<std::int64_t>(3), std::optional<std::int64_t>(27),
                                                     std::optional<std::int64_t>(140), std::optional<std::int64_t>()})
            ranks->addWidget(new RankPill(position));
        for (std::optional<std::int64_t> change : {std::optional<std::int64_t>(5), std::optional<std::int64_t>(-3),
                                                   std::optional<std::int64_t>(0), std::optional<std::int64_t>()})
            ranks->addWidget(new RankChange(change));
        auto *volumes = stage.addRow(16);
        volumes->addWidget(new VolumeCell(KeywordVolume{80, "very_high", "high", "Strong"}));
        volumes->addWidget(new VolumeCell(KeywordVolume{40, "medium", "medium", "Some"}));
        volumes->addWidget(new VolumeCell(KeywordVolume{10, "low", "low", "Few"}));
        // A confidence outside the three known words, to get the unrecognised dot into the
        // picture.
        volumes->addWidget(new VolumeCell(KeywordVolume{std::nullopt, "unknown", "odd", ""}));
        volumes->addWidget(new VolumeCell(std::nullopt));
        auto *scores = stage.addRow(16);
        scores->addWidget(new ScoreIndicator(22, false));
        scores->addWidget(new ScoreIndicator(55, false));
        scores->addWidget(new ScoreIndicator(88, false));
        // The same score as the line above, inverted: 100 - 88 = 12 falls in the success band, so
        // the pair shows both ends.
        scores->addWidget(new ScoreIndicator(88, true));
        scores->addWidget(new ScoreIndicator(std::nullopt, false));
        scores->addWidget(new SourceTag(QStringLiteral("App Store")));
        scores->addWidget(new SourceTag(QStringLiteral("Estimated")));
        scores->addWidget(new UpdatedDateText(now.addDays(-3), std::nullopt, nullptr, defaults));
        scores->addWidget(new UpdatedDateText(std::nullopt, 40, nullptr, defaults));
        const QImage image = renderToPNG(stage, QStringLiteral("data-cells") + suffix, QSize(760, 330));

        // The first pill added is the one for rank 3, which has the success fill expected below.
        auto *pill = stage.findChild<RankPill *>();
        // Three pixels in from the left edge at mid-height, to hit the fill and stay clear of the
        // rounded corners and the text.
        const QPoint middle = pill->mapTo(&stage, QPoint(3, pill->height() / 2));
        // The fill is translucent, so the expected pixel is the background mixed with 14 percent
        // of the success colour, the opacity listed for the top band. The tolerance of 6 leaves
        // room for rounding when blending.
        const QColor fill = Painting::mix(Theme::shared().color(Theme::background),
                                          Theme::shared().color(Theme::success), 0.14);
        EXPECT_TRUE(near(rgbAt(image, middle), fill.rgb() & 0xFFFFFF, 6)) << "a top-ten pill's faint green fill";
    });
}

} // namespace
