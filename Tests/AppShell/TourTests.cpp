// The guided tour: its stops over the real screens of a demo state, the highlight targets, the
// overlay's placement and buttons, and the window's menus while a tour runs.
#include "AppState/StateTestSupport.h"
#include "AppWidgets/SectionPage.h"
#include "Kit/HButton.h"
#include "Kit/Theme.h"
#include "Kit/TourTargets.h"
#include "Settings/IntegrationsView.h"
#include "Shell/AppTourScreen.h"
#include "Shell/AppWindowContent.h"
#include "Shell/MainWindow.h"
#include "Shell/MenuCommands.h"
#include "Shell/RootView.h"
#include "Shell/Sidebar.h"
#include "Shell/TourOverlay.h"
#include "State/TourStop.h"
#include "Support/Gui/GuiTestSupport.h"
#include "Support/Gui/ManualTime.h"
#include "TourDemo/TourDemo.h"

#include <QLabel>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>

using namespace Orvane;
using namespace Orvane::Testing;

namespace {

// The tests compare this number with the app a stop asks reviews for. The developer request in the
// same test holds the same digits, as text.
constexpr std::int64_t sampleApp = 1000000001;

// The fixture keeps the demo state, the screens and the defaults on one test host. A test declares
// its screen after the fixture exists, so the screen is destroyed first, and the destructor then
// lets queued work finish before the base class takes the host down.
class Tour : public StateTest {
protected:
    // Marks the tour as already complete in the test's own defaults, before a test builds a window
    // on them. The settings comparison in the menu test therefore has this key on both sides.
    Tour() { standard()->set(AppWindowContent::tourCompleteKey, JSONValue(true)); }
    ~Tour() override { settle(); }

    // The tour's own sample world, on the test's engine-free host.
    std::unique_ptr<AppState> makeDemo() { return TourDemo::makeState(host()); }

    // The lambda captures the fixture by pointer, so the factory must not be called after the
    // fixture is gone. Each call builds a new demo state, owned by the caller.
    AppTourScreen::DemoFactory factory()
    {
        return [this] { return makeDemo(); };
    }

    // Gives a shown, settled tour at its first stop. The size is set before showing, so the first
    // layout and measurement already use 1200 by 800. The finish callback may be left empty; a
    // test that counts endings passes its own.
    std::unique_ptr<AppTourScreen> openTour(std::function<void()> finish = {})
    {
        // The application's palette follows the theme, as in the app, so tables darken too.
        installLightLook();
        auto tour = std::make_unique<AppTourScreen>(factory(), std::move(finish));
        tour->resize(1200, 800);
        tour->show();
        settle();
        return tour;
    }
};

// The shown tabbed page's selected tab, or the overview's segmented choice.
QString shownTab(AppTourScreen &tour)
{
    // Looks for the first SectionPage anywhere below the detail widget and reads its selection as
    // text. Without such a page the result is an empty string, which is why the caller leaves out
    // the stops keyed "overviewTab".
    QWidget *detail = tour.rootView()->detailWidget();
    if (auto *page = detail->findChild<SectionPage *>())
        return page->selection().toString();
    return {};
}

// Until the cut-out has slid to the measured target.
void settleOverlay(AppTourScreen &tour)
{
    // The expected cut-out comes from the same static function that the placement test checks with
    // fixed numbers. Both sides are optionals, so a tour without a highlight settles when the
    // overlay shows no hole either. Without this wait a picture could catch the cut-out halfway
    // between two stops.
    const std::optional<QRectF> hole = TourOverlay::hole(tour.highlight(), tour.overlay()->size());
    EXPECT_TRUE(waitUntil([&] { return !tour.overlay()->moving() && tour.overlay()->shownHole() == hole; }));
}

TEST_F(Tour, EveryStopPreparesItsScreenAndFindsItsTarget)
{
    const auto tour = openTour();
    AppState *demo = tour->demo();
    ASSERT_NE(demo->appContext(), nullptr);
    AppState &app = *demo->appContext();
    const QList<TourStop> &stops = TourStop::all();
    // The count is pinned because the counter text and the fixed indexes in the other tests rely
    // on it. Adding or removing a stop means going through those indexes as well.
    ASSERT_EQ(stops.size(), 32);
    for (int i = 0; i < stops.size(); ++i) {
        const TourStop &stop = stops[i];
        SCOPED_TRACE(QString("stop %1: %2").arg(i + 1).arg(stop.title).toStdString());
        tour->go(i);
        settle();
        EXPECT_EQ(tour->index(), i);
        // The first check reads the route that was asked for, the second the route the root view
        // built its detail from. A screen that did not follow the navigation fails only the
        // second.
        EXPECT_EQ(demo->navigation().route(), stop.route);
        EXPECT_EQ(tour->rootView()->detail().route, stop.route);
        EXPECT_EQ(app.navigation().tourSection(), stop.section);
        if (stop.tab) {
            // Read after settling, so the page has had its chance to react to the stored tab. A
            // value that is still the stop's own means the page accepted it.
            EXPECT_EQ(app.defaults()->value(stop.tab->key), JSONValue(stop.tab->value))
                << "the screen rewrote its tab, so it does not know this title";
            // The page's own tab bar shows the stop's tab; the listing tab stands for "Bulk Edit".
            const QString expected = stop.tab->value == "Bulk Edit" ? QString("Listing") : stop.tab->value;
            // Pages keyed "overviewTab" are left out because shownTab reads a SectionPage's
            // selection and nothing else.
            if (stop.tab->key != "overviewTab") {
                EXPECT_EQ(shownTab(*tour), expected);
            }
        }
        if (stop.section == "ai") {
            // This page's selection is compared as an integer made from the enum, not as a title,
            // so shownTab's text would not serve here.
            EXPECT_EQ(tour->rootView()->detailWidget()->findChild<SectionPage *>()->selection(),
                      QVariant(int(IntegrationsView::Tab::AI)))
                << "the AI clients tab is not shown";
        }
        // Measured again after settling, so the highlight matches the final layout. The assertion
        // that follows must stop the test, because the next lines dereference the optional.
        tour->measure();
        ASSERT_TRUE(tour->highlight().has_value()) << stop.target.toStdString() << " not found";
        EXPECT_FALSE(tour->highlight()->isEmpty());
        EXPECT_EQ(tour->overlay()->highlight(), tour->highlight());
        EXPECT_EQ(tour->overlay()->counterLabel()->text(), QString("%1 of 32").arg(i + 1));
        settleOverlay(*tour);
        // The number is padded to two digits, so index 4 gives "tour-05" and the pictures sort in
        // tour order.
        renderToPNG(*tour, QString("tour-%1").arg(i + 1, 2, 10, QChar('0')), tour->size());
    }
}

// The share of a rectangle's pixels drawn in exactly `color`.
double shareOf(const QImage &image, const QRect &area, const QColor &color)
{
    // Counts exact matches, so a letter's blended edge pixels count for neither the dark nor the
    // light surface. QRect's bottom and right are the last rows and columns inside it, hence the
    // inclusive loops. The area must lie within the image; the caller asserts that first.
    qsizetype same = 0;
    qsizetype all = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            ++all;
            same += image.pixelColor(x, y).rgb() == color.rgb();
        }
    }
    // An empty area gives 0 instead of dividing by zero.
    return all ? double(same) / double(all) : 0;
}

TEST_F(Tour, SomeStopsInTheDark)
{
    Theme::shared().setPreference(AppearancePreference::Dark);
    const auto tour = openTour();
    const QColor darkSurface = QColor::fromRgb(Theme::surface.dark);
    const QColor lightSurface = QColor::fromRgb(Theme::surface.light);
    // These are indexes from zero, while the trace and the picture names count from one: 0 is stop
    // 1 and 31 is the last, stop 32.
    for (int i : {0, 5, 13, 20, 29, 31}) {
        SCOPED_TRACE(i + 1);
        tour->go(i);
        settle();
        tour->measure();
        settleOverlay(*tour);
        const QImage shown = renderToPNG(*tour, QString("tour-%1-dark").arg(i + 1, 2, 10, QChar('0')), tour->size());
        // The bubble is the dark surface behind its words; only the letters are light.
        QWidget *bubble = tour->overlay()->bubble();
        // The bubble's position is relative to its parent, so it is mapped to the tour, whose
        // picture is being sampled.
        const QRect area(bubble->mapTo(tour.get(), QPoint(0, 0)), bubble->size());
        ASSERT_TRUE(QRect(QPoint(0, 0), shown.size()).contains(area));
        // Drawn in by the corner radius on each side, so that what shows behind the rounded
        // corners does not count against the surface's share.
        const QRect inside = area.adjusted(int(TourOverlay::corner), int(TourOverlay::corner), -int(TourOverlay::corner),
                                           -int(TourOverlay::corner));
        // More than half must be the exact dark surface, which leaves room for words and buttons.
        // The 2 percent allowed for the light surface covers letters that happen to share its
        // colour.
        EXPECT_GT(shareOf(shown, inside, darkSurface), 0.5);
        EXPECT_LT(shareOf(shown, inside, lightSurface), 0.02);
        // Outside the cut-out and the bubble the window is dimmed: darker than the bubble.
        const std::optional<QRectF> hole = tour->overlay()->shownHole();
        // Samples the two lower corners a few pixels in from the edges; in a 1200 by 800 picture
        // these are (2, 797) and (1197, 797). A corner under the cut-out or the bubble is not
        // dimmed, so it is skipped.
        for (const QPoint corner : {QPoint(2, shown.height() - 3), QPoint(shown.width() - 3, shown.height() - 3)}) {
            if ((hole && hole->contains(corner)) || area.contains(corner))
                continue;
            EXPECT_LT(shown.pixelColor(corner).lightness(), darkSurface.lightness()) << corner.x() << "," << corner.y();
        }
    }
    // The theme is shared by the whole process, so the preference is put back for the tests that
    // run after this one.
    Theme::shared().setPreference(AppearancePreference::Light);
}

TEST_F(Tour, PreparingLeavesNoInputBehindAndTouchesOnlyADemoState)
{
    // No screen is built here: prepare is called on the bare state, so the requests stay where a
    // stop left them, with no page to consume them.
    const auto demo = makeDemo();
    AppState &app = *demo->appContext();
    const QList<TourStop> &stops = TourStop::all();

    stops[13].prepare(*demo);
    EXPECT_EQ(app.navigation().keywordRequest(), QString("habit tracker"));
    EXPECT_EQ(app.defaults()->value("request.keywordRequest"), JSONValue(QString("habit tracker")));
    // Each group moves on to a stop that does not want the earlier input and checks that it is
    // gone. For the keyword request both the navigation value and its stored default must be
    // cleared, or a later screen could pick it up again.
    stops[14].prepare(*demo);
    EXPECT_EQ(app.navigation().keywordRequest(), std::nullopt);
    EXPECT_FALSE(app.defaults()->contains("request.keywordRequest"));

    stops[10].prepare(*demo);
    EXPECT_EQ(app.navigation().developerRequest(), QString("1000000001"));
    EXPECT_EQ(app.defaults()->value("lastDiscoverQuery"), JSONValue(QString("habit")));
    stops[23].prepare(*demo);
    EXPECT_EQ(app.navigation().developerRequest(), std::nullopt);
    EXPECT_EQ(app.navigation().reviewsAppRequest(), sampleApp);
    stops[26].prepare(*demo);
    EXPECT_EQ(app.navigation().validateRequest(), QString("water reminder"));
    EXPECT_EQ(app.navigation().reviewsAppRequest(), std::nullopt);

    // Taken backwards, from 29 to 28, because the user can also go back: the request for the AI
    // clients must not survive on the connections stop.
    stops[29].prepare(*demo);
    EXPECT_EQ(app.navigation().tourSection(), QString("ai"));
    EXPECT_EQ(app.navigation().integrationRequest(), QString("ai-clients"));
    stops[28].prepare(*demo);
    EXPECT_EQ(app.navigation().tourSection(), QString("connections"));
    EXPECT_EQ(app.navigation().integrationRequest(), std::nullopt);

    // Four stops in a row share one tab of the keywords page.
    for (int i : {16, 17, 18, 19})
        EXPECT_EQ(stops[i].tab, (TourStop::Tab{"keywordsTab", "Localize"}));

    // An ordinary state, and a demo without an opened app, are left as they are.
    const auto own = makeRoot();
    // Settings serves as a marker: stop 13 leads elsewhere, so a changed route or a stored
    // "keywordsTab" would show that prepare had touched an ordinary state.
    own->navigation().setRoute(Route::Settings);
    stops[13].prepare(*own);
    EXPECT_EQ(own->navigation().route(), Route(Route::Settings));
    EXPECT_FALSE(own->defaults()->contains("keywordsTab"));
    // The same state that was prepared above now has no selected app, so this checks that prepare
    // looks at the selection and not just at whether the state is a demo.
    demo->setSelectedAppID(std::nullopt);
    demo->navigation().setRoute(Route::Settings);
    stops[0].prepare(*demo);
    EXPECT_EQ(demo->navigation().route(), Route(Route::Settings));
}

// Every bubble's words as the tour shows them, machine names as this computer has them: the
// table catches a changed stop and a text that names another platform's machine.
TEST_F(Tour, EveryStopSaysWhatItShows)
{
    // The rows stand in tour order and are matched by position, so a moved stop fails as well as a
    // reworded one.
    const std::pair<const char *, const char *> said[] = {
        {"Welcome", "Every screen is here. This tour uses a made-up app, Habitly, so your apps and data stay untouched. Analytics and Apple Ads are coming soon."},
        {"Your app at a glance", "Tracked keywords, how many are in the top 10, what moved and how many rivals you follow. Ranks are estimates."},
        {"Listing health", "A score for your title, subtitle and keywords, with the fixes worth making."},
        {"What to do next", "Suggestions change with your data: dropped keywords, missing rivals or a stale sync."},
        {"Rank changes", "Where each keyword stands now. It stays empty until you track some."},
        {"Listing history", "Saved versions of your listing. Compare any two, or restore one after review."},
        {"Chat", "Ask in plain words. Needs an AI connection. Any change it proposes waits for your approval."},
        {"Scheduled tasks", "Research that repeats in the background. Results appear here, and edits wait for your review."},
        {"App search", "Look up any app. Right-click a result to track it."},
        {"Top charts", "Top free, paid and grossing apps in the chosen country."},
        {"Developers", "Everything one developer publishes, and how they price it."},
        {"Countries", "One app\u2019s price and rating by country. Converted prices are estimates."},
        {"Rankings", "Chart position by country, beside your competitors. Unmeasured countries say so."},
        {"Find keywords", "Search a phrase to see difficulty, demand and who ranks today. All scores are estimates."},
        {"Track ranks", "Each sync adds a point to the history. A dash means the app wasn\u2019t in the results checked."},
        {"Edit your listing", "Change your App Store text per language, with length limits. Needs App Store Connect, and you review before anything is sent."},
        {"Localize", "Pick languages and see what is ready, missing or waiting to be sent."},
        {"Choose markets", "Compare languages and competitor coverage, then choose which markets to translate for."},
        {"Review translations", "AI drafts with local keywords. Edit them first; nothing changes on the App Store until you apply."},
        {"Review before sending", "Check each language and its changes before sending to App Store Connect. This tour only shows sample drafts."},
        {"Competitors", "Apps you follow, plus suggestions. Changes show up after a sync."},
        {"Compare", "Where you lead and lag. Needs at least one competitor."},
        {"Keyword overlap", "Words rivals use that you don\u2019t, ranked by estimated demand and competition."},
        {"Review explorer", "Filter and export reviews, or write a reply draft."},
        {"Review insights", "What users praise and complain about. AI analysis needs an AI connection."},
        {"Explore niches", "Enter a topic to find niches with weak or few strong apps."},
        {"Validate an idea", "A score with the evidence behind it. A research lead, not a revenue forecast."},
        {"Saved ideas", "Ideas you keep, with notes, stored on this computer."},
        {"Connections", "Optional accounts such as App Store Connect. Keys stay on this computer."},
        {"AI clients", "Use Orvane from Claude Code, Codex or Cursor. You review each settings change."},
        {"Settings", "Theme, sync, alerts, AI provider and updates."},
        {"Now check it all out", "That\u2019s the app. Your own data is back when you finish. To see this tour again, open Settings \u2192 Tours."},
    };
    const QList<TourStop> &stops = TourStop::all();
    // Must stop the test on a mismatch, since the loop indexes the table by the stops' count.
    ASSERT_EQ(stops.size(), qsizetype(std::size(said)));
    // The word boundaries match "Mac" only as a whole word, so "machine" or "Machines" does not
    // trip it. The escaped character is the Command key's sign.
    static const QRegularExpression otherMachine(QStringLiteral("\\bMac\\b|Finder|\u2318|System Settings"));
    for (qsizetype i = 0; i < stops.size(); ++i) {
        EXPECT_EQ(stops[i].title, QString::fromUtf8(said[i].first)) << i + 1;
        EXPECT_EQ(stops[i].text, QString::fromUtf8(said[i].second)) << i + 1;
        // The space between title and text keeps their words apart; joined directly, a title
        // ending in "Mac" would lose its word boundary and slip through.
        EXPECT_FALSE(otherMachine.match(stops[i].title + u' ' + stops[i].text).hasMatch()) << i + 1;
    }
    EXPECT_EQ(stops[31].target, "sidebar.settings");
}

TEST_F(Tour, TargetsPreferAShownViewAndNeverOneOutsideTheWindow)
{
    TourTargets &targets = TourTargets::shared();
    EXPECT_EQ(targets.view("never.marked"), nullptr);

    QWidget window;
    window.resize(300, 200);
    auto *layout = new QVBoxLayout(&window);
    // The scroll area is 60 high and a 400 high spacer comes first, so the widget named hidden
    // lies below the visible part. Qt still reports it as visible, which is the case under test:
    // shown, but out of sight.
    auto *scroll = new QScrollArea;
    scroll->setFixedHeight(60);
    auto *column = new QWidget;
    auto *rows = new QVBoxLayout(column);
    auto *hidden = new QWidget;
    hidden->setFixedHeight(40);
    auto *spacer = new QWidget;
    spacer->setFixedHeight(400);
    rows->addWidget(spacer);
    rows->addWidget(hidden);
    scroll->setWidget(column);
    layout->addWidget(scroll);
    auto *shown = new QWidget;
    shown->setFixedHeight(40);
    layout->addWidget(shown);
    window.show();
    settle();

    // The scrolled-out one first: the one in sight wins anyway.
    targets.add(hidden, "test.pair");
    targets.add(shown, "test.pair");
    // Marking the same widget twice is deliberate; the lookups below must give the same answers as
    // with one entry.
    targets.add(shown, "test.pair");
    EXPECT_EQ(targets.view("test.pair", &window), shown);
    // With the one in sight hidden, the scrolled-out widget is the remaining candidate, and it is
    // returned rather than nothing.
    shown->hide();
    EXPECT_EQ(targets.view("test.pair", &window), hidden);

    // Both marked widgets belong to the first window, so a lookup limited to another window must
    // find none.
    QWidget other;
    other.show();
    EXPECT_EQ(targets.view("test.pair", &other), nullptr);

    auto *gone = new QWidget(&window);
    targets.add(gone, "test.gone");
    // The name stays registered while its widget is deleted, so the lookup must give null and not
    // a dangling pointer.
    delete gone;
    EXPECT_EQ(targets.view("test.gone"), nullptr);
    // Hiding the window hides its children too, so even a lookup without a window finds nothing.
    window.hide();
    EXPECT_EQ(targets.view("test.pair"), nullptr);
}

TEST(TourPlacement, TheBubbleGoesWhereThereIsRoom)
{
    // The expected points follow from a gap of 12. Without a hole, x is (1200 - 320) / 2 = 440 and
    // y is 800 - 160 - 12 = 628. Below the row, y is 130 + 12 = 142 and x rises from 10 to 12. In
    // the 300 wide window the upper limit is 300 - 320 - 12 = -32, and it beats the lower limit of
    // 12.
    const QSizeF bubble(320, 160);
    const QRectF window(0, 0, 1200, 800);
    struct Case {
        const char *name;
        std::optional<QRectF> hole;
        QRectF bounds;
        QPointF expected;
    };
    const Case cases[] = {
        {"no hole: centred above the bottom edge", std::nullopt, window, {440, 628}},
        {"below a row", QRectF(10, 100, 200, 30), window, {12, 142}},
        {"below, clamped to the right edge", QRectF(1000, 100, 190, 30), window, {868, 142}},
        {"right of the whole sidebar", QRectF(4, 4, 220, 792), window, {236, 12}},
        {"above a bottom strip", QRectF(300, 700, 880, 96), window, {300, 528}},
        {"left of a right-hand column", QRectF(700, 4, 496, 792), window, {368, 12}},
        {"inside a whole feature area", QRectF(230, 4, 966, 792), window, {864, 624}},
        {"narrow window: the upper clamp limit wins", std::nullopt, QRectF(0, 0, 300, 400),
         {-32, 228}},
    };
    for (const Case &each : cases)
        EXPECT_EQ(TourOverlay::origin(each.hole, each.bounds, bubble), each.expected) << each.name;

    // Grown by 6 and kept 2 inside the edges; nothing left gives no hole.
    EXPECT_EQ(TourOverlay::hole(QRectF(0, 100, 50, 20), QSizeF(1200, 800)), QRectF(2, 94, 54, 32));
    // In the case above, growing gives x from -6 to 56, and the cut at 2 leaves a width of 54.
    // Here the grown target ends at -394, left of the window, so no area remains.
    EXPECT_EQ(TourOverlay::hole(QRectF(-500, 100, 100, 20), QSizeF(1200, 800)), std::nullopt);
    EXPECT_EQ(TourOverlay::hole(std::nullopt, QSizeF(1200, 800)), std::nullopt);
}

TEST_F(Tour, TheBubbleButtonsAndKeysMoveAndEndTheTour)
{
    int finished = 0;
    const auto tour = openTour([&] { ++finished; });
    TourOverlay &overlay = *tour->overlay();
    EXPECT_EQ(tour->index(), 0);
    EXPECT_FALSE(overlay.backButton()->isVisible());
    EXPECT_TRUE(overlay.endButton()->isVisible());
    // At the first stop Left has nowhere to go and must neither wrap round to the last stop nor
    // end the tour.
    QTest::keyClick(tour.get(), Qt::Key_Left);
    EXPECT_EQ(tour->index(), 0);
    QTest::keyClick(tour.get(), Qt::Key_Right);
    EXPECT_EQ(tour->index(), 1);
    QTest::mouseClick(overlay.backButton(), Qt::LeftButton);
    EXPECT_EQ(tour->index(), 0);

    // Indexes outside 0 to 31 are ignored, not clamped: going to 32 would otherwise land on the
    // last stop.
    tour->go(-1);
    tour->go(32);
    EXPECT_EQ(tour->index(), 0);

    // Focus moved into the screens below comes back to the bubble.
    tour->activateWindow();
    // Focus is only reported for an active window, so the check below would mean nothing before
    // activation.
    ASSERT_TRUE(QTest::qWaitForWindowActive(tour.get()));
    tour->rootView()->syncButton()->setFocus();
    EXPECT_EQ(QApplication::focusWidget(), overlay.nextButton());

    // A click on the dimmed window reaches no screen below.
    const Route before = *tour->demo()->navigation().route();
    // The click is sent straight to the overlay, so this checks that the overlay keeps it and does
    // not act on it by changing the screen or ending the tour.
    QTest::mouseClick(&overlay, Qt::LeftButton, {}, QPoint(40, 200));
    settle();
    EXPECT_EQ(*tour->demo()->navigation().route(), before);
    EXPECT_EQ(finished, 0);

    tour->go(31);
    settle();
    EXPECT_FALSE(overlay.endButton()->isVisible());
    EXPECT_TRUE(overlay.backButton()->isVisible());
    EXPECT_EQ(overlay.nextButton()->text(), "Done");
    // At the last stop Right does the same as the Done button. The callback here only counts and
    // closes nothing, so one screen can try each way of ending: key, button and, from a middle
    // stop, Escape.
    QTest::keyClick(tour.get(), Qt::Key_Right);
    EXPECT_EQ(finished, 1);
    QTest::mouseClick(overlay.nextButton(), Qt::LeftButton);
    EXPECT_EQ(finished, 2);
    tour->go(3);
    QTest::keyClick(tour.get(), Qt::Key_Escape);
    EXPECT_EQ(finished, 3);
}

TEST_F(Tour, TheMenusAreOffWhileATourRunsAndTheUsersSettingsStayAsTheyWere)
{
    storeApps({100000001});
    const auto root = makeRoot();
    root->setSelectedAppID(100000001);
    settle();
    // Flushed before both snapshots, so that they compare settings in the same condition.
    UserDefaults::flushAll();
    const JSONValue::Object before = standard()->dictionary();

    MainWindow window(*root, standard(), {});
    // Set before the tour starts, so the window builds its demo from the test's host.
    window.content()->setTourDemo(factory());
    window.resize(MainWindow::defaultSize);
    window.show();
    settle();
    MenuCommands &commands = *window.findChild<MenuCommands *>();
    // Establishes that syncing was possible beforehand; without a stored, selected app the
    // disabled checks below could pass for the wrong reason.
    EXPECT_TRUE(commands.syncNow()->isEnabled());

    root->startAppTour();
    settle();
    ASSERT_EQ(window.content()->current(), WindowScreen::GuidedTour);
    for (QAction *action : {commands.syncNow(), commands.palette(), commands.release(),
                            commands.listingHistory(), commands.settings()})
        EXPECT_FALSE(action->isEnabled()) << action->text().toStdString();
    for (QAction *action : commands.goActions())
        EXPECT_FALSE(action->isEnabled());
    // Triggering a disabled action does nothing, and the key press tries the same command by
    // keyboard. Neither may start a sync on the user's own state.
    commands.syncNow()->trigger();
    QTest::keyClick(&window, Qt::Key_R, Qt::ControlModifier);
    settle();
    EXPECT_FALSE(root->appContext()->sync().syncing());

    auto *tour = qobject_cast<AppTourScreen *>(window.content()->currentWidget());
    ASSERT_NE(tour, nullptr);
    // Prepares all the stops in turn, so a write that strayed from the demo into the user's
    // defaults would show up in the comparison at the end.
    for (int i = 0; i < int(TourStop::all().size()); ++i)
        tour->go(i);
    settle();
    QTest::keyClick(tour, Qt::Key_Escape);
    settle();
    EXPECT_EQ(window.content()->current(), WindowScreen::Main);
    EXPECT_TRUE(commands.syncNow()->isEnabled());
    EXPECT_TRUE(commands.goActions().first()->isEnabled());

    UserDefaults::flushAll();
    JSONValue::Object after = standard()->dictionary();
    // The visited flag is the one permitted change. It is checked, then removed, so the rest must
    // equal the earlier snapshot exactly, with no key added, lost or altered.
    EXPECT_EQ(after["appTourVisited"], JSONValue(true));
    after.erase("appTourVisited");
    EXPECT_EQ(after, before);
}

} // namespace
