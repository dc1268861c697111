// The overview of an app in the room the main window gives a screen at its least size: its
// four figures and both columns can be seen, wrapped or scrolled to, never cut at the right.
#include "AppCompetitors/CompetitorsFixture.h"
#include "Kit/MetricCard.h"
#include "Kit/TourTargets.h"
#include "Overview/OverviewStore.h"
#include "Overview/OverviewView.h"
#include "Overview/StarterSetupPanel.h"
#include "Support/Gui/ScreenFit.h"

#include <QScrollArea>

using namespace Orvane;
using namespace Orvane::Testing;

namespace {

class OverviewWindowSize : public CompetitorsTest {};

TEST_F(OverviewWindowSize, AtTheWindowsLeastSizeEveryCardCanBeSeen)
{
    AppState *app = ownAppState({});
    const QSize room = shellContentSize(*m_root, QSize(980, 641));
    ASSERT_FALSE(room.isEmpty());
    OverviewView view(*app);
    ASSERT_TRUE(waitUntil([&] { return view.store().loaded() && !view.store().loading() && view.starter(); }));
    ASSERT_TRUE(waitUntil([&] { return !view.starter()->loading(); }));
    renderToPNG(view, "overview-2560x1440", shellContentSize(*m_root, QSize(2560, 1440)));
    renderToPNG(view, "overview-980x641", room);
    const QList<MetricCard *> cards = view.metricCards();
    std::vector<QWidget *> named(cards.begin(), cards.end());
    for (const char *target : {"overview.health", "overview.next", "overview.ranks"})
        named.push_back(TourTargets::shared().view(target, view.window()));
    for (QWidget *widget : named) {
        ASSERT_NE(widget, nullptr);
        const std::optional<QString> why = whyNotReachable(*widget, view);
        EXPECT_FALSE(why) << why.value_or("").toStdString();
    }
    // The whole page at that width, as one scrolls through it.
    view.findChild<QScrollArea *>()->widget()->grab().save(shotsFolder() + "/overview-980x641-whole.png");
}

} // namespace
