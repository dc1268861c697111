// The visibility chart draws its line from 0 at the bottom to the number of tracked keywords
// at the top.
#include "Kit/Theme.h"
#include "Overview/OverviewView.h"
#include "Support/Gui/GuiTestSupport.h"

#include <gtest/gtest.h>

using namespace Orvane;
using namespace Orvane::Testing;

namespace {

// Renders three days at 0 and three at 1, out of one tracked keyword, and looks for the accent
// colour where the line has to run: near the top on the right and near the bottom on the left.
TEST(VisibilityChart, AKeywordAtTheTopEveryDaySitsOnTheTopLine)
{
    QList<OverviewFigures::VisibilityDay> days;
    for (int i = 0; i < 6; ++i)
        days.append({QDate(2026, 3, 1).addDays(i), i < 3 ? 0 : 1});
    VisibilityChart chart;
    chart.resize(600, 180);
    chart.setSeries(days, 1);
    const QImage image = renderToPNG(chart, "overview-visibility-chart", QSize(600, 180));
    const QColor accent = Theme::shared().color(Theme::accent);
    auto near = [&](QPoint point) {
        // Allows two logical pixels up or down, scaled to device pixels, because smoothing and
        // line width can shift the exact row. Red and blue may each differ by less than 40.
        for (int dy = -2; dy <= 2; ++dy) {
            const QColor seen = image.pixelColor(point + QPoint(0, dy) * int(image.devicePixelRatio()));
            if (qAbs(seen.red() - accent.red()) < 40 && qAbs(seen.blue() - accent.blue()) < 40)
                return true;
        }
        return false;
    };
    const qreal scale = image.devicePixelRatio();
    EXPECT_TRUE(near(QPoint(int(560 * scale), int(6 * scale)))) << "the last days count 1 of 1";
    EXPECT_TRUE(near(QPoint(int(40 * scale), int(160 * scale)))) << "the first days count 0";
}

} // namespace
