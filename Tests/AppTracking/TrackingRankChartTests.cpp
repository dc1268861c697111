// The rank chart comes from its own module, loaded the first time a card has something to draw:
// the module drawn through the card, and the card's message when the module can't be loaded.
#include "Kit/ThemedLabel.h"
#include "Support/Gui/GuiTestSupport.h"
#include "TrackingFixtures.h"
#include "Tracking/RankChartModule.h"
#include "Tracking/TrackingChartCard.h"
#include "Tracking/TrackingRankPlot.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Orvane;
using namespace Orvane::Testing;

namespace {

QList<TrackedKeyword> twoKeywords()
{
    return {keyword("photo editor", {{-6, 12}, {-3, 9}, {0, 7}}), keyword("collage", {{-6, 40}, {0, 31}})};
}

TEST(TrackingRankChart, TheModuleDrawsWhatTheCardIsGiven)
{
    TrackingChartCard card;
    card.resize(900, TrackingChart::cardHeight);
    // Nothing to draw yet: the module isn't asked for a plot.
    card.setContent({}, {}, {}, reference(), 30, here());
    EXPECT_EQ(card.chart(), nullptr);
    EXPECT_FALSE(card.emptyLabel()->isHidden());

    const QList<ListingChange> changes{{daysFrom(-4), {"keywords"}}};
    card.setContent(twoKeywords(), {}, changes, reference(), 30, here());
    TrackingRankPlot *plot = card.chart();
    ASSERT_NE(plot, nullptr) << RankChartModule::shared().failure().toStdString();
    EXPECT_EQ(card.unavailableLabel(), nullptr);
    EXPECT_TRUE(card.emptyLabel()->isHidden());
    card.show();
    EXPECT_TRUE(plot->widget()->isVisible());
    // The plot stands left of the legend in the row.
    EXPECT_LT(plot->widget()->geometry().right(), card.legend()->geometry().left());

    ASSERT_EQ(plot->lines().size(), 2);
    EXPECT_EQ(plot->lines().front().keyword, "photo editor");
    ASSERT_EQ(plot->markers().size(), 1);
    const std::pair<double, double> extent = TrackingChart::niceExtent(TrackingChart::rankExtent(plot->lines()));
    EXPECT_EQ(plot->rankRange(), extent);
    EXPECT_EQ(plot->rankTicks(), TrackingChart::rankTicks(extent));
    // Six days of checks: one label per day shown, never the same day twice.
    const QList<TrackingChart::DayTick> days = plot->dayTicks();
    ASSERT_GE(days.size(), 3);
    for (qsizetype i = 1; i < days.size(); ++i)
        EXPECT_LT(days[i - 1].at.date(), days[i].at.date());
    const qreal x = plot->markerX(plot->markers().front());
    EXPECT_GT(x, 0);
    EXPECT_LT(x, plot->widget()->width());
    renderToPNG(card, "tracking-rank-chart-module", QSize(900, TrackingChart::cardHeight));

    // New content reuses the plot.
    card.setContent(twoKeywords().mid(0, 1), {}, {}, reference(), 7, here());
    EXPECT_EQ(card.chart(), plot);
    EXPECT_EQ(plot->lines().size(), 1);
    EXPECT_TRUE(plot->markers().isEmpty());
}

// The lines drawn for one time zone are not the ones of another: the user who travels, or
// changes the zone while the app runs, sees the checks of their days now.
TEST(TrackingRankChart, ALineOfAnotherZoneIsNotReused)
{
    TrackedKeyword night = aroundMidnight(QDateTime(QDate(2026, 6, 4), QTime(22, 30), Qt::UTC),
                                          QDateTime(QDate(2026, 6, 5), QTime(1, 30), Qt::UTC));
    // A check days before, so that the chart is drawn in both zones.
    night.points = {RankPoint{QDateTime(QDate(2026, 6, 1), QTime(12, 0), Qt::UTC), 20, std::nullopt, {}},
                    night.points[0], night.points[1]};
    const QList<TrackedKeyword> items{night};
    const QDateTime now = night.points.date(night.points.size() - 1);
    const auto ranks = [](TrackingRankPlot *plot) {
        QList<std::int64_t> drawn;
        for (const TrackingChart::Point &point : plot->lines().value(0).points)
            drawn.append(point.rank);
        return drawn;
    };
    const QTimeZone utc = QTimeZone::utc();
    const QTimeZone berlin("Europe/Berlin");

    TrackingChartCard card;
    card.resize(900, TrackingChart::cardHeight);
    card.setContent(items, {}, {}, now, 30, utc);
    ASSERT_NE(card.chart(), nullptr) << RankChartModule::shared().failure().toStdString();
    EXPECT_EQ(ranks(card.chart()), (QList<std::int64_t>{20, 5, 9}));
    // The same list at the same check: one day in Berlin holds both night checks.
    card.setContent(items, {}, {}, now, 30, berlin);
    EXPECT_EQ(ranks(card.chart()), (QList<std::int64_t>{20, 9}));
    EXPECT_EQ(card.chart()->dayTicks().back().at, QDateTime(QDate(2026, 6, 5), QTime(0, 0), berlin));
    card.setContent(items, {}, {}, now, 30, utc);
    EXPECT_EQ(ranks(card.chart()), (QList<std::int64_t>{20, 5, 9}));
    EXPECT_EQ(card.chart()->dayTicks().back().at, QDateTime(QDate(2026, 6, 5), QTime(0, 0), utc));

    // A card made anew over the same list in the other zone.
    TrackingChartCard next;
    next.resize(900, TrackingChart::cardHeight);
    next.setContent(items, {}, {}, now, 30, berlin);
    ASSERT_NE(next.chart(), nullptr);
    EXPECT_EQ(ranks(next.chart()), (QList<std::int64_t>{20, 9}));
}

// A card that goes leaves its plot to the next card, which must draw exactly what a new plot
// draws: for other content (rebuilt), for the same content (kept as drawn) and at another size.
TEST(TrackingRankChart, TheNextCardDrawsWithThePlotOfTheCardBefore)
{
    const QList<ListingChange> changes{{daysFrom(-4), {"keywords"}}};
    // As the event loop leaves it: the charts' own layout requests and deletions delivered.
    const auto picture = [](TrackingChartCard &card) {
        card.show();
        QApplication::processEvents();
        for (int round = 0; round < 12; ++round) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QApplication::processEvents();
        }
        return card.grab().toImage();
    };
    struct Case {
        const char *name;
        QList<TrackedKeyword> before;
        QList<TrackedKeyword> after;
        QList<ListingChange> changes;
        int width;
    } cases[] = {
        {"other content", twoKeywords(), twoKeywords().mid(1), changes, 900},
        {"the same content", twoKeywords(), twoKeywords(), changes, 900},
        {"another size", twoKeywords(), twoKeywords(), {}, 620},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RankChartModule module(RankChartModule::standardDirectories());
        TrackingRankPlot *plot = nullptr;
        {
            TrackingChartCard card(nullptr, &module);
            card.resize(900, TrackingChart::cardHeight);
            card.setContent(c.before, {}, changes, reference(), 30, here());
            plot = card.chart();
            ASSERT_NE(plot, nullptr) << module.failure().toStdString();
            picture(card);
        }
        TrackingChartCard next(nullptr, &module);
        next.resize(c.width, TrackingChart::cardHeight);
        next.setContent(c.after, {}, c.changes, reference(), 30, here());
        ASSERT_EQ(next.chart(), plot);
        const QImage reused = picture(next);
        EXPECT_TRUE(next.isAncestorOf(plot->widget()));
        EXPECT_TRUE(plot->widget()->isVisible());
        EXPECT_EQ(plot->lines().size(), c.after.size());
        EXPECT_EQ(plot->markers().size(), c.changes.size());
        EXPECT_EQ(plot->rankRange(), TrackingChart::niceExtent(TrackingChart::rankExtent(plot->lines())));
        if (!plot->markers().isEmpty()) {
            const qreal x = plot->markerX(plot->markers().front());
            EXPECT_GT(x, 0);
            EXPECT_LT(x, plot->widget()->width());
        }

        RankChartModule other(RankChartModule::standardDirectories());
        TrackingChartCard fresh(nullptr, &other);
        fresh.resize(c.width, TrackingChart::cardHeight);
        fresh.setContent(c.after, {}, c.changes, reference(), 30, here());
        ASSERT_NE(fresh.chart(), plot);
        EXPECT_EQ(picture(fresh), reused);
    }
}

// Read before it is drawn, the plot lays itself out at the size it has now.
TEST(TrackingRankChart, AMarkerIsPlacedForTheSizeOfTheMomentBeforeAnyDrawing)
{
    const QList<ListingChange> changes{{daysFrom(-4), {"keywords"}}};
    TrackingChartCard card;
    card.resize(900, TrackingChart::cardHeight);
    card.setContent(twoKeywords(), {}, changes, reference(), 30, here());
    card.show();
    TrackingRankPlot *plot = card.chart();
    ASSERT_NE(plot, nullptr);
    const qreal wide = plot->markerX(plot->markers().front());
    card.resize(500, TrackingChart::cardHeight);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const qreal narrow = plot->markerX(plot->markers().front());
    EXPECT_LT(narrow, wide);
    EXPECT_LT(narrow, plot->widget()->width());
}

TEST(TrackingRankChart, AModuleThatCantBeLoadedLeavesAMessageInItsPlace)
{
    struct Case {
        const char *name;
        QByteArray file; // written as the module's file; none when empty
        const char *says;
    } cases[] = {
        {"missing", {}, "is missing from this copy of Orvane. Reinstall Orvane."},
        {"not a library", "not an ELF file", RankChartModule::fileName},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        if (!c.file.isEmpty()) {
            QFile module(folder.filePath(QString::fromLatin1(RankChartModule::fileName)));
            ASSERT_TRUE(module.open(QIODevice::WriteOnly));
            module.write(c.file);
        }
        RankChartModule module({folder.path()});
        TrackingChartCard card(nullptr, &module);
        card.resize(900, TrackingChart::cardHeight);
        card.setContent(twoKeywords(), {}, {}, reference(), 30, here());
        card.show();
        EXPECT_EQ(card.chart(), nullptr);
        ASSERT_NE(card.unavailableLabel(), nullptr);
        EXPECT_TRUE(card.unavailableLabel()->isVisible());
        EXPECT_TRUE(card.unavailableLabel()->text().startsWith("The rank chart can't be shown: "));
        EXPECT_TRUE(module.failure().contains(QString::fromLatin1(c.says))) << module.failure().toStdString();
        // The legend still names the keywords.
        EXPECT_TRUE(card.legend()->isVisible());
        if (c.file.isEmpty())
            renderToPNG(card, "tracking-rank-chart-module-missing", QSize(900, TrackingChart::cardHeight));
        // Asked again, the card keeps its message and doesn't try the module again.
        card.setContent(twoKeywords(), {}, {}, reference(), 7, here());
        EXPECT_EQ(card.chart(), nullptr);
    }
}

} // namespace
