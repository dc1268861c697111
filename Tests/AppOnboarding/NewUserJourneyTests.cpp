// A new user's first launch end to end, on the project's engine with the recorded store answers:
// an empty data folder and settings, the first-run flow driven as a person would, and the first
// rank chart of a tracked keyword. The time it took is printed.
#include "AppState/StateTestSupport.h"
#include "EngineAPI/TrackedKeyword.h"
#include "Keywords/KeywordsTab.h"
#include "Kit/AsyncButton.h"
#include "Kit/HButton.h"
#include "Onboarding/FinaleView.h"
#include "Onboarding/FirstRunAppPicker.h"
#include "Onboarding/OnboardingFlow.h"
#include "Onboarding/OptionalSetupView.h"
#include "Onboarding/RevealView.h"
#include "Onboarding/StoryDeck.h"
#include "Shell/AppWindowContent.h"
#include "Shell/MainWindow.h"
#include "Support/Gui/GuiTestSupport.h"
#include "Tracking/TrackingChartCard.h"
#include "Tracking/TrackingRankPlot.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QTest>

#include <iostream>

namespace Orvane::Testing {
namespace {

const std::int64_t pulse = 100000001;

class NewUserJourney : public StateTest {};

template <typename Screen>
Screen *shown(MainWindow &window)
{
    auto *flow = qobject_cast<OnboardingFlow *>(window.content()->currentWidget());
    return flow ? qobject_cast<Screen *>(flow->screen()) : nullptr;
}

TEST_F(NewUserJourney, FromFirstLaunchToTheFirstRankChart)
{
    standard()->remove(AppWindowContent::tourCompleteKey);
    QElapsedTimer clock;
    clock.start();
    const auto root = makeRoot(true);
    MainWindow window(*root, standard(), QProcessEnvironment());
    window.resize(MainWindow::defaultSize);
    window.show();
    ASSERT_EQ(window.content()->current(), WindowScreen::FirstRun);

    // Pastes the app's id and takes the match with Return.
    ASSERT_TRUE(waitUntil([&] { return shown<FirstRunAppPicker>(window) != nullptr; }));
    FirstRunAppPicker *picker = shown<FirstRunAppPicker>(window);
    QTest::keyClicks(picker->searchField(), QString::number(pulse));
    ASSERT_TRUE(waitUntil([&] { return !picker->resultRows().isEmpty(); }));
    QTest::keyClick(picker->searchField(), Qt::Key_Return);

    // The reveal moves on by itself; the deck is skipped through to the plan.
    ASSERT_TRUE(waitUntil([&] { return shown<StoryDeck>(window) != nullptr; }, 60000));
    QTest::keyClick(shown<StoryDeck>(window), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return shown<FinaleView>(window) != nullptr; }));
    auto *flow = qobject_cast<OnboardingFlow *>(window.content()->currentWidget());
    // Waits for the story to finish so the plan is whole, as a reader of the deck would.
    ASSERT_TRUE(waitUntil([&] { return flow->model().snapshot().isComplete(); }, 120000));
    ASSERT_FALSE(flow->model().plan().keywords.empty()) << "the story offers keywords to track";
    // The recorded store lists only a few apps, not the rivals the story names: keywords only.
    for (const OnboardingPlan::Item &item : flow->model().plan().competitors)
        flow->model().setCompetitorPicked(item.id, false);
    shown<FinaleView>(window)->startButton()->click();
    ASSERT_TRUE(waitUntil([&] { return shown<OptionalSetupView>(window) != nullptr; }, 60000))
        << flow->model().saveProblem().value_or("").toStdString();
    shown<OptionalSetupView>(window)->doneButton()->click();
    ASSERT_TRUE(waitUntil([&] { return window.content()->current() == WindowScreen::Main; }));
    ASSERT_EQ(root->selectedAppID(), std::optional<std::int64_t>(pulse));

    // Keywords, Tracking tab: the chart of the keywords just tracked.
    ASSERT_NE(root->appContext(), nullptr);
    root->appContext()->defaults()->set(KeywordsTab::settingKey, JSONValue(QString("Tracking")));
    root->navigation().setRoute(Route::Keywords);
    // The chart's panel on screen, and the keyword's first rank check in (the line itself starts
    // with checks on two days).
    const bool charted = waitUntil(
        [&] {
            auto *card = window.findChild<TrackingChartCard *>();
            if (!card || !card->isVisible())
                return false;
            const QList<TrackedKeyword> tracked = await(root->appContext()->requests().trackedKeywords(pulse));
            return std::any_of(tracked.begin(), tracked.end(), [](const TrackedKeyword &keyword) {
                return !keyword.points.isEmpty() && keyword.points.back().position.has_value();
            });
        },
        60000);
    const double seconds = clock.elapsed() / 1000.0;
    renderToPNG(window, "firstrun-journey-rank-chart", MainWindow::defaultSize);
    if (!charted) {
        auto *card = window.findChild<TrackingChartCard *>();
        TrackingRankPlot *plot = card ? card->chart() : nullptr;
        QWidget *chart = plot ? plot->widget() : nullptr;
        const QList<TrackedKeyword> tracked = await(root->appContext()->requests().trackedKeywords(pulse));
        std::cout << "chart " << bool(chart) << " visible " << (chart && chart->isVisible()) << " tracked "
                  << tracked.size() << " points " << (tracked.isEmpty() ? -1 : tracked.front().points.size())
                  << "\n";
    }
    ASSERT_TRUE(charted);
    std::cout << "first launch to the first rank chart: " << seconds << " s\n";
    EXPECT_TRUE(root->myApps().front().unverified.value_or(false)) << "pending its ownership check";
}

} // namespace
} // namespace Orvane::Testing
