// The main window opened offscreen on real states (the project's engine with the recorded store
// answers), navigated by menu, shortcut, sidebar and palette, and grabbed to PNG.
#include "Overview/GetStartedView.h"
#include "AppState/StateTestSupport.h"
#include "Kit/BotView.h"
#include "Kit/FloatingMenuAnchor.h"
#include "Kit/HButton.h"
#include "Kit/HDropdown.h"
#include "Kit/StorefrontPicker.h"
#include "AppWidgets/ToolbarStorefrontPicker.h"
#include "Kit/ToastHost.h"
#include "Changes/MetadataBudgetCard.h"
#include "Changes/MetadataBudgetStore.h"
#include "Changes/ReleasePanel.h"
#include "Changes/ReleasePanelStore.h"
#include "Changes/ReleaseSheet.h"
#include "Shell/AppSwitcher.h"
#include "Shell/AppWindowContent.h"
#include "Shell/ChatControlsSheet.h"
#include "Shell/CommandPalette.h"
#include "Shell/MainWindow.h"
#include "Shell/MenuCommands.h"

#include <QAction>
#include <QMenu>
#include <QDialog>
#include "Shell/RootView.h"
#include "Shell/Sidebar.h"
#include "Kit/Theme.h"
#include "Shell/SyncStatusFooter.h"
#include "Support/Gui/FocusMarks.h"
#include "Support/Gui/GuiTestSupport.h"
#include "Support/Gui/ManualTime.h"

#include <QLabel>
#include <QMenuBar>
#include <QLineEdit>
#include <QMessageBox>
#include <QEnterEvent>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

using namespace Orvane;
using namespace Orvane::Testing;

namespace {

// The app most tests store. When only the id is stored the app is named after it, so the texts
// "App 100000001" further down depend on this number.
const std::int64_t ownApp = 100000001;

// Opens real windows over a real state. MainWindow takes the state by reference, so a test
// declares the state before the window: locals go in reverse order, and the window is gone before
// the state it points to.
class Window : public StateTest {
protected:
    // Set before a window is made, because the content picks its screen from this key. With it a
    // window opens on the main screen; the first-run test removes it again.
    Window() { standard()->set(AppWindowContent::tourCompleteKey, JSONValue(true)); }
    // The test's own windows and states have already gone by now. This settles once more while the
    // StateTest base is still whole.
    ~Window() override { settle(); }

    // Hands the caller a shown, active and settled window. The default environment is an empty
    // one, not the process's own, so variables set on the machine cannot change which screen comes
    // up.
    std::unique_ptr<MainWindow> open(AppState &root, QProcessEnvironment environment = {})
    {
        auto window = std::make_unique<MainWindow>(root, standard(), std::move(environment));
        window->resize(MainWindow::defaultSize);
        window->show();
        window->activateWindow();
        // Shortcuts and keyboard focus need the active window. EXPECT rather than ASSERT, since
        // ASSERT returns without a value and this function has one to return.
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        settle();
        return window;
    }

    // Looked up through the content at each call. Tests that go on to use the view check it for
    // null first.
    static RootView *rootOf(MainWindow &window) { return window.content()->rootView(); }

    // The heading of the screen the detail column shows.
    static QString shownTitle(MainWindow &window)
    {
        // No root view, no detail widget and no label named "title" all give an empty string, so a
        // comparison with a heading fails with a readable message instead of crashing.
        RootView *view = rootOf(window);
        if (!view || !view->detailWidget())
            return {};
        const auto *title = view->detailWidget()->findChild<QLabel *>(QStringLiteral("title"));
        return title ? title->text() : QString();
    }

    // Settles first, so the picture shows what the last step changed. It draws at the default
    // size; tests that resize the window call renderToPNG themselves with the window's own size.
    QImage shot(MainWindow &window, const QString &name)
    {
        settle();
        return renderToPNG(window, QStringLiteral("shell-") + name, MainWindow::defaultSize);
    }
};

TEST_F(Window, ListingHistoryOpensAsASheetOfTheSelectedApp)
{
    // One stored app is enough to enable the command; the test without apps checks that it is
    // disabled there.
    storeApps({7});
    const auto root = makeRoot();
    const auto window = open(*root);
    QAction *history = window->commands()->listingHistory();
    ASSERT_TRUE(history->isEnabled());
    history->trigger();
    settle();
    // The sheet is found by its title among the window's child dialogs, so the test does not
    // depend on its class. Still null after the loop means nothing opened.
    QDialog *sheet = nullptr;
    for (QDialog *dialog : window->findChildren<QDialog *>())
        if (dialog->windowTitle() == "Listing History")
            sheet = dialog;
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_TRUE(sheet->isVisible());
    sheet->reject();
}

TEST_F(Window, NoAppsOpensTheOverviewAndAsksForAnAppElsewhere)
{
    // Passing true gives a state with an engine. With false there is none: the detail column then
    // asks for a reinstall and a sync fails, which other tests use.
    const auto root = makeRoot(true);
    const auto window = open(*root);
    EXPECT_EQ(window->windowTitle(), "Orvane");
    ASSERT_NE(rootOf(*window), nullptr);
    // The overview without an app greets with the goals.
    ASSERT_NE(rootOf(*window)->detailWidget(), nullptr);
    EXPECT_NE(rootOf(*window)->detailWidget()->findChild<GetStartedView *>(), nullptr);
    Sidebar *sidebar = rootOf(*window)->sidebar();
    EXPECT_TRUE(sidebar->row(Route::Overview)->isSelected());
    EXPECT_EQ(sidebar->footer()->status().text, "Not synced yet");
    EXPECT_FALSE(rootOf(*window)->syncButton()->isEnabled()) << "no app opened";
    EXPECT_FALSE(window->commands()->listingHistory()->isEnabled()) << "no app, no listing history";
    const QImage image = shot(*window, "no-apps");
    EXPECT_EQ(image.size(), MainWindow::defaultSize);

    // Through the "Go" menu: keywords need an app.
    window->commands()->goActions()[4]->trigger();
    // Index 4 of the Go actions is Keywords; elsewhere index 1 is used for Chat and 3 for
    // Research. The route does change without an app: only the content shown for it is replaced,
    // as the detail kind below tells.
    EXPECT_EQ(root->navigation().route(), Route(Route::Keywords));
    settle();
    EXPECT_EQ(rootOf(*window)->detail().kind, DetailContent::Kind::AddApp);
    EXPECT_EQ(shownTitle(*window), "Add your app to get started");
    shot(*window, "no-apps-keywords");
    // Takes the first HButton found at any depth, so the text is checked before the click.
    auto *add = rootOf(*window)->detailWidget()->findChild<HButton *>();
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add->text(), "Add an app");
    add->click();
    // Both follow directly from the click, with no settle between: the state is in adding mode and
    // the route has moved from Keywords to Overview, where an app is added.
    EXPECT_TRUE(root->navigation().addingApp());
    EXPECT_EQ(root->navigation().route(), Route(Route::Overview));
}

// The same fixture with one app stored. The base constructor has already run, and the app is
// stored before the test body makes its state, which therefore starts with the app selected. Tests
// that need two apps store a new list first.
class WindowWithApp : public Window {
protected:
    WindowWithApp() { storeApps({ownApp}); }
};

TEST_F(WindowWithApp, NavigatesByMenuShortcutSidebarAndPalette)
{
    // Replaces the list the fixture stored, again before the state is made, with a full record
    // that carries a proper app name.
    standard()->set("myApps", JSONValue(JSONValue::Array{
                                  SavedApp{ownApp, "Pulse: Step Counter", "Northwind Labs",
                                           std::nullopt, std::nullopt}
                                      .encode()}));
    const auto root = makeRoot(true);
    // The selected app has an AppState of its own beside the root one. The root drives the window;
    // the app's state holds its requests and sync, and the two navigations are kept in step.
    AppState *app = root->appContext();
    ASSERT_NE(app, nullptr);
    await(app->requests().track({"fitness tracker", "step counter", "pulse"}, ownApp));
    // Dated 300 seconds back, so the footer has a finished sync to report at once. Only the start
    // of its text is compared, not the part after "Synced ".
    app->sync().setLastSync(
        SyncSummary{QDateTime::currentDateTimeUtc().addSecs(-300), 3, 1, 0, {}});
    const auto window = open(*root);
    RootView *view = rootOf(*window);
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->syncButton()->isEnabled());
    // The footer reads the selected app's state, not the root's, which is where the sync above was
    // recorded.
    EXPECT_EQ(view->sidebar()->footer()->state(), app);
    EXPECT_TRUE(view->sidebar()->footer()->status().text.startsWith("Synced "));
    shot(*window, "one-app");

    // The support menu: its two entries, each with its own symbol.
    const QList<QAction *> support = view->supportMenu()->actions();
    ASSERT_EQ(support.size(), 2);
    EXPECT_EQ(support[0]->text(), "Message on X");
    EXPECT_EQ(support[1]->text(), "Email support");
    EXPECT_FALSE(support[0]->icon().isNull());
    EXPECT_FALSE(support[1]->icon().isNull());
    // Compares the drawn pixels. Two icons that both fell back to the same symbol would pass the
    // null checks and fail here.
    EXPECT_NE(support[0]->icon().pixmap(16).toImage(), support[1]->icon().pixmap(16).toImage());

    // Menu.
    window->commands()->goActions()[1]->trigger();
    settle();
    // The window navigates on the root. The app's own navigation must follow, and the route is
    // also stored by its raw value, "chat".
    EXPECT_EQ(root->navigation().route(), Route(Route::Chat));
    EXPECT_EQ(app->navigation().route(), Route(Route::Chat));
    EXPECT_EQ(shownTitle(*window), "Chat");
    EXPECT_TRUE(view->sidebar()->row(Route::Chat)->isSelected());
    EXPECT_EQ(standard()->value("route"), JSONValue("chat"));

    // Shortcuts: Ctrl+6 goes, Ctrl+9 (a coming-soon route) does not.
    QTest::keyClick(window.get(), Qt::Key_6, Qt::ControlModifier);
    settle();
    EXPECT_EQ(root->navigation().route(), Route(Route::Competitors));
    EXPECT_EQ(shownTitle(*window), "Competitors");
    QTest::keyClick(window.get(), Qt::Key_9, Qt::ControlModifier);
    settle();
    // Still Competitors from Ctrl+6, so Ctrl+9 had no effect.
    EXPECT_EQ(root->navigation().route(), Route(Route::Competitors));
    QTest::keyClick(window.get(), Qt::Key_Comma, Qt::ControlModifier);
    settle();
    EXPECT_EQ(root->navigation().route(), Route(Route::Settings));
    EXPECT_EQ(shownTitle(*window), "Settings");

    // Sidebar: a click goes; a coming-soon entry takes none.
    QTest::mouseClick(view->sidebar()->row(Route::Reviews), Qt::LeftButton);
    settle();
    EXPECT_EQ(root->navigation().route(), Route(Route::Reviews));
    EXPECT_TRUE(view->sidebar()->row(Route::Reviews)->isSelected());
    // Settings was the route until this click, so this shows that the former row gives up its
    // selection.
    EXPECT_FALSE(view->sidebar()->row(Route::Settings)->isSelected());
    QTest::mouseClick(view->sidebar()->row(Route::Ads), Qt::LeftButton);
    settle();
    // The click on Ads left the route at Reviews, just as the shortcut of a coming-soon route did.
    EXPECT_EQ(root->navigation().route(), Route(Route::Reviews));
    shot(*window, "one-app-reviews");

    // Set by other means, a coming-soon route shows its state and highlights no entry.
    root->navigation().setRoute(Route::Analytics);
    settle();
    EXPECT_EQ(shownTitle(*window), "Analytics is coming soon");
    // Goes through the groups the sidebar itself is described by, so an entry added there is
    // checked too. The id in the message names the row that failed.
    for (const SidebarGroup &group : Sidebar::groups())
        for (const SidebarEntry &entry : group.entries)
            EXPECT_FALSE(view->sidebar()->row(entry.route)->isSelected()) << entry.id.toStdString();
    shot(*window, "one-app-analytics");

    // Palette: Ctrl+K opens it on the app's state; the arrow keys move the selection and
    // Return runs the selected command.
    QTest::keyClick(window.get(), Qt::Key_K, Qt::ControlModifier);
    // The palette may not exist yet when the key is handled, so the pointer is tested before its
    // visibility, and both are polled.
    ASSERT_TRUE(waitUntil([&] { return view->palette() && view->palette()->isVisible(); }));
    // Held for this opening only. The later openings ask the view for its palette again.
    CommandPalette *palette = view->palette();
    EXPECT_TRUE(root->navigation().paletteVisible());
    EXPECT_TRUE(palette->searchField()->hasFocus());
    // With nothing typed all commands are listed: 15 is ten screens, one sync, two analytics
    // sheets, and the two commands that need an app.
    EXPECT_EQ(palette->rows().size(), 15)
        << "the screens, \"Sync now\", the two analytics sheets and, with an app, \"Release…\" and \"Listing History…\"";
    // Drawn at the palette's own size, so the point sampled below, 3 pixels in from the right
    // edge, is where a vertical scroll bar would lie.
    const QImage drawn = renderToPNG(*palette, "shell-palette", palette->size());
    // The results sit on the sheet's surface, with no scroll bar at the edge.
    EXPECT_EQ(drawn.pixelColor(drawn.width() - 3, drawn.height() / 2 + 40).rgb(),
              Theme::shared().color(Theme::surface).rgb());
    // Typing keeps the rows: each shows the action now at its place.
    const QList<QWidget *> firstRows = palette->rows();
    QTest::keyClicks(palette->searchField(), "sett");
    ASSERT_EQ(palette->rows().size(), 4);
    // Compares widget pointers, not texts: the four rows left of 15 are the very widgets that
    // stood at the top before typing. Rebuilding the list on each key would fail here.
    EXPECT_EQ(palette->rows(), firstRows.mid(0, 4));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(palette->rows()[i]->accessibleName(), palette->shownCommands()[i].title);
    // Tells whether a row carries the mark for Return, which is expected on the selected row
    // alone. The row must be one of those now shown.
    const auto marked = [&](int row) {
        return palette->rows()[row]->findChild<QLabel *>("returnMark")->isVisible();
    };
    EXPECT_TRUE(marked(0));
    EXPECT_FALSE(marked(1));
    QTest::keyClick(palette->searchField(), Qt::Key_Down);
    EXPECT_EQ(palette->selectedIndex(), 1);
    EXPECT_FALSE(marked(0));
    EXPECT_TRUE(marked(1));
    renderToPNG(*palette, "shell-palette-typed", palette->size());
    // Runs the second row, chosen with the Down key, not the first. For "sett" that row is a
    // search in App Research.
    QTest::keyClick(palette->searchField(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !root->navigation().paletteVisible(); }));
    EXPECT_EQ(root->navigation().route(), Route(Route::Research));
    // The typed text travels with the command as a request on the app's navigation, where the
    // Research screen can pick it up.
    EXPECT_EQ(app->navigation().discoverRequest(), "sett");

    // A click runs any row; Escape closes without running anything.
    root->navigation().setPaletteVisible(true);
    ASSERT_TRUE(waitUntil([&] { return view->palette() && view->palette()->isVisible(); }));
    QTest::keyClicks(view->palette()->searchField(), "key");
    ASSERT_EQ(view->palette()->rows().size(), 4);
    // Row 0 for "key" is the Keywords screen. A click runs the row under it without a selection
    // being made first.
    QTest::mouseClick(view->palette()->rows()[0], Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !root->navigation().paletteVisible(); }));
    EXPECT_EQ(root->navigation().route(), Route(Route::Keywords));
    settle();
    EXPECT_EQ(shownTitle(*window), "Keywords & ASO");
    // The palette had the keyboard until it closed. The window is made active again, or Ctrl+K
    // would not reach its shortcut.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QTest::keyClick(window.get(), Qt::Key_K, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return view->palette() && view->palette()->isVisible(); }));
    QTest::keyClick(view->palette()->searchField(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !root->navigation().paletteVisible(); }));
    // Unchanged since the click on the Keywords row, which shows that Escape closed the palette
    // without running its selected command.
    EXPECT_EQ(root->navigation().route(), Route(Route::Keywords));

    // The palette's "Open app" opens the detail sheet; closing it clears the field.
    root->navigation().setPaletteVisible(true);
    ASSERT_TRUE(waitUntil([&] { return view->palette() && view->palette()->isVisible(); }));
    QTest::keyClicks(view->palette()->searchField(), "284882215");
    // Digits are offered as an app id, and opening that app is the first row, so Return runs it
    // without any arrow key.
    QTest::keyClick(view->palette()->searchField(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return view->appDetailSheet() && view->appDetailSheet()->isVisible(); }));
    EXPECT_EQ(root->navigation().detailAppID(), 284882215);
    EXPECT_EQ(view->appDetailSheet()->windowModality(), Qt::WindowModal);
    view->appDetailSheet()->reject();
    // The sheet and the field follow each other both ways: setting the field opened it, and
    // rejecting it clears the field. The wait is on the root; the app's copy must be empty by then
    // as well.
    ASSERT_TRUE(waitUntil([&] { return !root->navigation().detailAppID(); }));
    EXPECT_EQ(app->navigation().detailAppID(), std::nullopt);

    // The same app asked for again opens a fresh sheet. The closed one is gone by then (its
    // memory may hold the new one), or at least is not the one shown.
    QPointer<QDialog> first;
    // Run on the app's state instead of the root, as a command given inside an app's screen would
    // be. The sheet still opens on the window, because the request is passed up to the root.
    CommandPalette::run(CommandPalette::commands("284882215")[0], *app);
    ASSERT_TRUE(waitUntil([&] { return view->appDetailSheet() && view->appDetailSheet()->isVisible(); }));
    // A QPointer turns null by itself when the dialog is deleted. The comparison below is thus
    // made only with a dialog that still exists, not with an old address that may be in use again.
    first = view->appDetailSheet();
    view->appDetailSheet()->reject();
    ASSERT_TRUE(waitUntil([&] { return !root->navigation().detailAppID(); }));
    CommandPalette::run(CommandPalette::commands("284882215")[0], *app);
    ASSERT_TRUE(waitUntil([&] { return view->appDetailSheet() && view->appDetailSheet()->isVisible(); }));
    EXPECT_TRUE(first.isNull() || first.data() != view->appDetailSheet());
    view->appDetailSheet()->reject();

    // The chat's app controls: a sheet of their own, closed with the field cleared.
    app->openChatControls(ChatControlFeature::Competitors);
    ASSERT_TRUE(waitUntil([&] { return view->chatControlsSheet() && view->chatControlsSheet()->isVisible(); }));
    EXPECT_EQ(view->chatControlsSheet()->windowModality(), Qt::WindowModal);
    EXPECT_NE(view->chatControlsSheet()->findChild<ToastHost *>(), nullptr) << "its own toast host";
    // Another screen asked for while the sheet is open shows in it; the window stays on chat.
    root->navigation().setRoute(Route::Overview);
    ASSERT_TRUE(waitUntil([&] {
        // The sheet is fetched again at each poll, since a change of feature may put another one
        // in its place. The cast gives null while no such sheet is there.
        auto *sheet = qobject_cast<ChatControlsSheet *>(view->chatControlsSheet());
        return sheet && sheet->feature() == ChatControlFeature::Overview && sheet->isVisible();
    }));
    EXPECT_EQ(root->navigation().route(), Route(Route::Chat));
    view->chatControlsSheet()->reject();
    // The field must be clear before the next route is set. While it holds a value, a route asked
    // for is shown in the sheet instead of the window.
    ASSERT_TRUE(waitUntil([&] { return !root->navigation().chatControls(); }));
    EXPECT_EQ(app->navigation().chatControls(), std::nullopt);
    root->navigation().setRoute(Route::Keywords);
    settle();
    EXPECT_EQ(root->navigation().route(), Route(Route::Keywords))
        << "no sheet redirects the route any more";
    EXPECT_EQ(view->chatControlsSheet(), nullptr);
}

TEST_F(WindowWithApp, SyncingShowsProgressAndCancels)
{
    AppState::Host slow = host();
    // Slows the store's recorded answers, so that a sync over twelve terms lasts long enough for
    // its progress to be seen and cancelled. It has to be in the host before the state is made
    // from it.
    slow.engineExtras["ASO_STORE_FIXTURE_DELAY_MS"] = "80";
    const auto root = makeRoot(true, slow);
    AppState *app = root->appContext();
    QStringList keywords;
    for (int i = 0; i < 12; ++i)
        keywords.append(QString("term %1").arg(i));
    await(app->requests().startTracking(keywords, {}, ownApp));
    // Tracking twelve new terms queues rank checks of its own. They are waited out first, so what
    // the footer shows later comes from the sync under test. The limit is a minute because the
    // answers are slowed.
    ASSERT_TRUE(waitUntil([&] { return app->sync().pendingRankChecks() == 0; }, 60000));
    const auto window = open(*root);
    RootView *view = rootOf(*window);
    SyncStatusFooter *footer = view->sidebar()->footer();

    window->commands()->syncNow()->trigger();
    // True as soon as the action returns. The footer catches up later, which is why its status is
    // polled with a settle in each round.
    EXPECT_TRUE(app->sync().syncing());
    ASSERT_TRUE(waitUntil([&] {
        settle();
        return footer->status().kind == SyncFooterStatus::Kind::Progress;
    }));
    // While a sync runs the toolbar button is disabled and shows loading, and the footer swaps its
    // sync button for Cancel. After the cancel both go back.
    EXPECT_FALSE(view->syncButton()->isEnabled());
    EXPECT_TRUE(view->syncButton()->showsLoading());
    EXPECT_FALSE(footer->syncButton()->isVisible());
    EXPECT_TRUE(footer->cancelButton()->isVisible());
    EXPECT_TRUE(footer->status().text.contains(" · ")) << footer->status().text.toStdString();
    shot(*window, "syncing");

    // A second Sync Now during the sync does nothing; Cancel ends it with what it checked.
    window->commands()->syncNow()->trigger();
    footer->cancelButton()->click();
    // Rank checks the sync queued before the cancel may still be finishing ("Checking ranks…").
    ASSERT_TRUE(waitUntil([&] { return !app->sync().syncing() && app->sync().pendingRankChecks() == 0; }, 60000));
    settle();
    // A cancelled sync ends as Synced, not as Failed: what it had checked by then is kept as its
    // result.
    EXPECT_EQ(footer->status().kind, SyncFooterStatus::Kind::Synced) << footer->status().text.toStdString();
    EXPECT_TRUE(footer->syncButton()->isVisible());
    EXPECT_TRUE(view->syncButton()->isEnabled());
}

TEST_F(WindowWithApp, EngineMissingAndAFailedUpgradeCoverEveryRoute)
{
    {
        // This state and its window live in a block of their own, so they are gone before the
        // second case makes its state from another host.
        const auto root = makeRoot(false);
        const auto window = open(*root);
        EXPECT_EQ(shownTitle(*window), "Orvane needs to be reinstalled");
        // The route is accepted but the screen stays the same: without an engine no route has
        // content of its own to show.
        root->navigation().setRoute(Route::Keywords);
        settle();
        EXPECT_EQ(shownTitle(*window), "Orvane needs to be reinstalled");
        EXPECT_FALSE(rootOf(*window)->syncButton()->isEnabled());
        EXPECT_FALSE(rootOf(*window)->sidebar()->footer()->status().buttonEnabled);
        shot(*window, "engine-missing");
    }
    AppState::Host installed = host();
    // The resources and the version both go into the host before makeRoot, because the upgrade is
    // tried while the state is made: the problem is already set when makeRoot returns.
    installed.bundleResources = makeLayout(m_data, 1) + "/share/orvane";
    installed.version = AppVersion{"2.0", "20"};
    const auto root = makeRoot(true, installed);
    ASSERT_TRUE(root->upgradeProblem());
    const auto window = open(*root);
    // An overview, an app's page and the settings stand for the routes. Settings is among them
    // because it too must be covered by the problem.
    for (Route route : {Route::Overview, Route::Keywords, Route::Settings}) {
        root->navigation().setRoute(route);
        settle();
        EXPECT_EQ(shownTitle(*window), "Update needs attention") << route.rawValue().toStdString();
    }
    // The same problem as a banner over the window: the toast centre shows it.
    ASSERT_TRUE(ErrorToastCenter::shared().toast());
    EXPECT_FALSE(ErrorToastCenter::shared().toast()->message.isEmpty());
    EXPECT_NE(window->toastHost()->card(), nullptr);
    shot(*window, "upgrade-failed");
    // Dismissed at the end, since a toast left in the shared centre would still be there for the
    // next test.
    ErrorToastCenter::shared().dismiss();
}

TEST_F(WindowWithApp, AStateToastIsShownOnTheWindow)
{
    // Without an engine the sync below has to fail, and no store answer is involved.
    const auto root = makeRoot(false);
    const auto window = open(*root);
    // Clears what opening the window, or an earlier test, may have put in the shared centre, so
    // the toast found below can only come from the sync.
    ErrorToastCenter::shared().dismiss();
    settle();
    // A failed sync asks for a toast with a retry.
    await(root->sync().syncNow());
    ASSERT_TRUE(ErrorToastCenter::shared().toast());
    EXPECT_TRUE(ErrorToastCenter::shared().toast()->message.startsWith("Sync failed"));
    // Asks only whether a retry is set; it is not run.
    EXPECT_TRUE(bool(ErrorToastCenter::shared().toast()->retry));
    // The centre has the toast first and the window draws its card afterwards, hence the wait.
    ASSERT_TRUE(waitUntil([&] { return window->toastHost()->card() != nullptr; }));
    settle();
    EXPECT_EQ(rootOf(*window)->sidebar()->footer()->status().kind, SyncFooterStatus::Kind::Failed);
    shot(*window, "sync-failed");
    ErrorToastCenter::shared().dismiss();
}

// An app state made and failing in one turn still reaches the window's toasts, and so does a
// state whose window came before it.
TEST_F(WindowWithApp, AToastOfAnAppStateMadeInTheSameTurnIsShown)
{
    storeApps({ownApp, 200000002});
    const auto root = makeRoot(false);
    const auto window = open(*root);
    ErrorToastCenter::shared().dismiss();
    settle();
    // The second app has no state yet. One is made when the app is first selected, which is the
    // case this test is about.
    ASSERT_EQ(root->contexts().count(200000002), 0u);
    // No settle between the selection and the sync. One here would let the window attach to the
    // new state in a later turn, and the case in the test's name would no longer be covered.
    root->setSelectedAppID(200000002);
    await(root->sync().syncNow());
    ASSERT_TRUE(ErrorToastCenter::shared().toast());
    EXPECT_TRUE(ErrorToastCenter::shared().toast()->message.startsWith("Sync failed"));
    ErrorToastCenter::shared().dismiss();
}

TEST_F(WindowWithApp, TheSwitcherRemovesTheNamedAppAfterConfirmation)
{
    // Two apps, so that one is left to take over the selection after the removal.
    storeApps({ownApp, 200000002});
    const auto root = makeRoot(false);
    const auto window = open(*root);
    AppSwitcher *switcher = rootOf(*window)->sidebar()->appSwitcher();

    // Calls the switcher directly, past its dropdown; the next test goes through the menu. The
    // choice only opens the question, and the app it concerns is kept in removing() until an
    // answer comes.
    switcher->choose(AppSwitcher::Choice::remove());
    ASSERT_TRUE(switcher->confirmation());
    EXPECT_EQ(switcher->confirmation()->text(), "Remove App 100000001?");
    EXPECT_EQ(switcher->removing()->id, ownApp);
    EXPECT_EQ(root->selectedAppID(), ownApp) << "nothing changes before the answer";
    switcher->confirmation()->button(QMessageBox::Cancel)->click();
    // Cancel clears the pending app, possibly a moment after the click. Only then is the list
    // compared, so a late removal would be noticed.
    ASSERT_TRUE(waitUntil([&] { return !switcher->removing(); }));
    EXPECT_EQ(root->myApps().size(), 2);

    switcher->choose(AppSwitcher::Choice::remove());
    ASSERT_TRUE(switcher->confirmation());
    // This button has a text of its own and no standard button code, so it is found by its text.
    // Cancel can be asked for by code.
    for (QAbstractButton *button : switcher->confirmation()->buttons()) {
        if (button->text() == "Remove and Delete Data")
            button->click();
    }
    ASSERT_TRUE(waitUntil([&] { return root->myApps().size() == 1; }));
    EXPECT_EQ(root->myApps()[0].id, 200000002);
    // The selected app was the one removed, so the selection moves to the one that remains.
    EXPECT_EQ(root->selectedAppID(), 200000002);

    switcher->choose(AppSwitcher::Choice::add());
    // Adding an app clears the selection although one app is still stored: the window then shows
    // the overview in its adding mode.
    EXPECT_EQ(root->selectedAppID(), std::nullopt);
    EXPECT_TRUE(root->navigation().addingApp());
}

TEST_F(WindowWithApp, PicksInTheStorefrontPickerAndTheSwitcherWriteTheState)
{
    storeApps({ownApp, 200000002});
    const auto root = makeRoot(false);
    const auto window = open(*root);
    RootView *view = rootOf(*window);
    HDropdown *storefront = view->storefrontPicker()->picker()->dropdown();
    EXPECT_EQ(view->storefrontPicker()->size(), QSize(190, 26));
    EXPECT_EQ(storefront->shownTitle(), "United States");
    EXPECT_TRUE(storefront->isSearchable()) << "all storefronts";
    // Picks by the option's value, the country code, while the face shows the country's name.
    storefront->menu()->pick(QStringLiteral("GB"));
    EXPECT_EQ(root->navigation().storefront(), "GB");
    EXPECT_EQ(root->appContext()->navigation().storefront(), "GB");
    settle();
    // The state changes at once with the pick. The face is drawn from the state, so it is read
    // after a settle.
    EXPECT_EQ(storefront->shownTitle(), "United Kingdom");

    AppSwitcher *switcher = view->sidebar()->appSwitcher();
    HDropdown *apps = switcher->dropdown();
    EXPECT_EQ(apps->shownTitle(), "App 100000001");
    // Two apps followed by the two actions. The actions come last, so their places move with the
    // number of apps: here they are 2 and 3.
    ASSERT_EQ(apps->options().size(), 4);
    EXPECT_EQ(apps->options()[2].title, "Add an App…");
    EXPECT_EQ(apps->options()[3].title, "Remove App 100000001");
    apps->menu()->pick(AppSwitcher::Choice::app(200000002).toVariant());
    EXPECT_EQ(root->selectedAppID(), 200000002);
    settle();
    EXPECT_EQ(apps->shownTitle(), "App 200000002");
    // The footer has moved to the state of the app just selected.
    EXPECT_EQ(view->sidebar()->footer()->state(), root->appContext());
    // "GB" was picked while the other app was selected. The storefront belongs to the root and is
    // handed to the app that becomes selected.
    EXPECT_EQ(root->appContext()->navigation().storefront(), "GB");

    // "Remove" asks first and leaves the face on the selected app.
    apps->menu()->pick(AppSwitcher::Choice::remove().toVariant());
    ASSERT_TRUE(switcher->confirmation());
    EXPECT_EQ(switcher->confirmation()->text(), "Remove App 200000002?");
    EXPECT_EQ(apps->shownTitle(), "App 200000002");
    shot(*window, "switcher-remove");
    switcher->confirmation()->button(QMessageBox::Cancel)->click();
    ASSERT_TRUE(waitUntil([&] { return !switcher->removing(); }));
    EXPECT_EQ(root->myApps().size(), 2);

    // No apps left to show: "Add an App…" is the face and the only option.
    root->setMyApps({});
    root->setSelectedAppID(std::nullopt);
    settle();
    ASSERT_EQ(apps->options().size(), 1);
    EXPECT_EQ(apps->shownTitle(), "Add an App…");
}

// MARK: Window content and frame

TEST_F(Window, AFreshInstallShowsTheFirstRunFlowUntilItIsFinished)
{
    // Undoes what the fixture's constructor stored, and does so before a window reads it.
    standard()->remove(AppWindowContent::tourCompleteKey);
    const auto root = makeRoot(true);
    {
        const auto window = open(*root, QProcessEnvironment());
        EXPECT_EQ(window->content()->current(), WindowScreen::FirstRun);
        shot(*window, "first-run");
        // Go changes the route underneath.
        window->commands()->goActions()[3]->trigger();
        // The menu works during the first-run flow. The route chosen now is the screen that shows
        // once the flow is left.
        EXPECT_EQ(root->navigation().route(), Route(Route::Research));
        // "Skip, take me to the app" on the flow's first screen.
        auto *leave = window->content()->currentWidget()->findChild<HButton *>("skip");
        ASSERT_NE(leave, nullptr);
        leave->click();
        settle();
        EXPECT_EQ(window->content()->current(), WindowScreen::Main);
        EXPECT_EQ(shownTitle(*window), "App Research");
        // Skipping stores both keys, so the second window on the same store, opened below, starts
        // on the main screen.
        EXPECT_EQ(standard()->value(AppWindowContent::tourCompleteKey), JSONValue(true));
        EXPECT_EQ(standard()->value(AppWindowContent::integrationOnboardingCompleteKey), JSONValue(true));
    }
    {
        const auto window = open(*root, QProcessEnvironment());
        EXPECT_EQ(window->content()->current(), WindowScreen::Main);
    }
    QProcessEnvironment forced;
    // The variable brings the flow back although the finished key was stored just above.
    forced.insert("ORVANE_FORCE_TOUR", "1");
    forced.insert("ORVANE_BOT_SHOWCASE", "");
    const auto window = open(*root, forced);
    EXPECT_EQ(window->content()->current(), WindowScreen::FirstRun) << "the flow comes before the showcase";
    window->content()->finishTour();
    // Finishing does not go straight to the main screen here: the showcase was asked for in the
    // same environment and comes next in the order.
    EXPECT_EQ(window->content()->current(), WindowScreen::BotShowcase);
    shot(*window, "bot-showcase");
    {
        // A second window on the same state, with the first still open. The environment is held
        // per window, so the first one keeps its showcase.
        QProcessEnvironment gallery;
        gallery.insert("ORVANE_CONTROLS_GALLERY", "1");
        const auto galleryWindow = open(*root, gallery);
        EXPECT_EQ(galleryWindow->content()->current(), WindowScreen::ControlsGallery);
        shot(*galleryWindow, "controls-gallery");
    }
    // Asked for through the state this time. The open window leaves the showcase for the flow,
    // which comes before it in the order.
    root->replayTour();
    settle();
    EXPECT_EQ(window->content()->current(), WindowScreen::FirstRun);
    window->content()->finishTour();
    // Finishing withdraws the request, or the flow would be due again the next time the screen is
    // worked out.
    EXPECT_FALSE(root->navigation().tourRequested());
}

TEST_F(Window, TheTourEntryStartsTheGuidedTourAndGoesOnceVisited)
{
    const auto root = makeRoot(true);
    const auto window = open(*root);
    SidebarRow *tour = rootOf(*window)->sidebar()->tourRow();
    ASSERT_NE(tour, nullptr);
    QTest::mouseClick(tour, Qt::LeftButton);
    // The state is already changed when the click returns; the window swaps its content during the
    // settle that follows.
    EXPECT_TRUE(root->navigation().appTourActive());
    EXPECT_EQ(root->navigation().route(), Route(Route::Overview));
    settle();
    EXPECT_EQ(window->content()->current(), WindowScreen::GuidedTour);
    window->content()->finishAppTour();
    settle();
    EXPECT_EQ(window->content()->current(), WindowScreen::Main);
    EXPECT_FALSE(root->navigation().appTourActive());
    // The row goes once the tour has been visited, and its accessor then gives null. The pointer
    // taken above must not be used from here on.
    ASSERT_TRUE(waitUntil([&] { return rootOf(*window)->sidebar()->tourRow() == nullptr; }));
}

TEST_F(WindowWithApp, AtItsMinimumSizeTheSyncFooterLeavesTheSidebarRowsReachable)
{
    const auto root = makeRoot(true);
    const auto window = open(*root);
    window->resize(window->minimumSizeHint());
    settle();
    // Drawn at the window's present size, since shot() would draw it at the default one.
    const QImage image = renderToPNG(*window, "shell-minimum-size", window->size());
    Sidebar *sidebar = rootOf(*window)->sidebar();
    SyncStatusFooter *footer = sidebar->footer();
    ASSERT_TRUE(footer->isVisible());
    const int footerTop = footer->mapTo(sidebar, QPoint(0, 0)).y();
    // Every row is above the footer, or the list scrolls to it.
    auto *scroll = qobject_cast<QScrollArea *>(sidebar->row(Route::Settings)->parentWidget()->parentWidget()->parentWidget());
    // The climb of three parents goes from the row to the list's content, the viewport and the
    // scroll area. A change in that nesting makes the cast null and stops the test here.
    ASSERT_NE(scroll, nullptr);
    // Put into the sidebar's coordinates, like the footer's top, so the two can be compared.
    // QRect's bottom is the last row of pixels inside: a list from 100 that is 400 high ends at
    // 499, above a footer at 500.
    const QRect viewport(scroll->viewport()->mapTo(sidebar, QPoint(0, 0)), scroll->viewport()->size());
    EXPECT_LE(viewport.bottom(), footerTop) << "the list ends above the footer";
    SidebarRow *last = sidebar->row(Route::Settings);
    // Zero margins: the list scrolls just far enough to show the row, with nothing to spare below
    // it.
    scroll->ensureWidgetVisible(last, 0, 0);
    settle();
    const QRect lastRow(last->mapTo(sidebar, QPoint(0, 0)), last->size());
    EXPECT_LE(lastRow.bottom(), footerTop) << "the last row can be brought above the footer";
    // The row must not have been scrolled past the top edge either, so it is in view as a whole.
    EXPECT_GE(lastRow.top(), viewport.top());
    renderToPNG(*window, "shell-minimum-size-scrolled", window->size());
}

// At 980×641 the sidebar's last rows (Tour under Settings) lie below its list: the list shows a
// scroll bar that says so, and goes without one once every row fits.
TEST_F(WindowWithApp, ASidebarLongerThanTheWindowShowsItScrolls)
{
    const auto root = makeRoot(true);
    const auto window = open(*root);
    window->resize(980, 641);
    settle();
    Sidebar *sidebar = rootOf(*window)->sidebar();
    SidebarRow *tour = sidebar->tourRow();
    ASSERT_NE(tour, nullptr);
    // The same climb of three parents as from any row of the list: content, viewport, scroll area.
    auto *scroll = qobject_cast<QScrollArea *>(tour->parentWidget()->parentWidget()->parentWidget());
    ASSERT_NE(scroll, nullptr);
    // SidebarRow has a static height of its own that hides QWidget's function, hence the qualified
    // call. The bottom is measured from the top of the viewport: 430 in a viewport 400 high is 30
    // pixels out of sight.
    const int tourBottom = tour->mapTo(scroll->viewport(), QPoint(0, tour->QWidget::height())).y();
    // The starting condition of the test. Were the row in view already, a scroll bar would have
    // nothing to announce.
    ASSERT_GT(tourBottom, scroll->viewport()->height()) << "the Tour row starts out of sight";
    EXPECT_TRUE(scroll->verticalScrollBar()->isVisible());
    renderToPNG(*window, "shell-980x641", window->size());
    // Tall enough for all rows at once, so the bar has to go.
    window->resize(1280, 1400);
    settle();
    EXPECT_FALSE(scroll->verticalScrollBar()->isVisible());
}

// On Keywords & ASO in the whole window, each of the first Tab stops (the switcher, the
// sidebar's rows, the toolbar, the page's tabs) shows that it has the keyboard.
TEST_F(WindowWithApp, OnKeywordsEachOfTheFirstTabStopsShowsItsFocus)
{
    installLightLook();
    // The theme is shared by the whole process, so this is switched back at the end. Without
    // motion a focus mark is not caught halfway through an animation.
    Theme::shared().setReduceMotion(true);
    const auto root = makeRoot(true);
    // Set before the window opens, so the page's own tabs are there when the tab order is walked.
    root->navigation().setRoute(Route::Keywords);
    const auto window = open(*root);
    const std::vector<FocusStop> stops = tabThrough(*window, 12);
    ASSERT_EQ(stops.size(), 12u);
    // Holds the stops without a visible mark, by name, so a failure says which ones they are.
    EXPECT_TRUE(unmarked(stops).isEmpty()) << unmarked(stops).toStdString();
    // One more Tab: the storefront picker, ringed.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    // The key went to the widget the twelfth Tab had left focused, not to the window, so the walk
    // continues from there.
    settle();
    renderToPNG(*window, "shell-keywords-focus", window->size());
    Theme::shared().setReduceMotion(false);
}

TEST_F(Window, KeepsItsFrameBetweenRunsAndItsMinimumSize)
{
    const auto root = makeRoot(true);
    {
        const auto window = open(*root);
        EXPECT_EQ(window->centralWidget()->minimumSize(), MainWindow::minimumContentSize);
        // The hint has to cover the content's minimum and the menu bar on top of it. With the
        // content's height alone the bar would squeeze the content below its minimum.
        EXPECT_GE(window->minimumSizeHint().height(),
                  MainWindow::minimumContentSize.height() + window->menuBar()->sizeHint().height())
            << "the menu bar is not taken from the content's room";
        // A size unlike the default, so that finding it again proves it was restored.
        window->resize(1100, 700);
        settle();
        window->close();
    }
    ASSERT_TRUE(standard()->value(MainWindow::geometryKey));
    // Not shown: the size is read back in the constructor.
    const auto window = std::make_unique<MainWindow>(*root, standard(), QProcessEnvironment());
    EXPECT_EQ(window->size(), QSize(1100, 700));

    // A stored value that is no frame is passed over, and the window falls back to its default
    // size.
    standard()->set(MainWindow::geometryKey, JSONValue("not a frame"));
    const auto fresh = std::make_unique<MainWindow>(*root, standard(), QProcessEnvironment());
    EXPECT_EQ(fresh->size(), MainWindow::defaultSize);
}

} // namespace

namespace {

TEST(SidebarRowLook, HoverFillsOnlyAvailableUnselectedRows)
{
    const Theme &theme = Theme::shared();
    // The second argument marks an entry as coming soon. It disables the row and replaces the
    // title in the tooltip.
    SidebarRow plain("Chat", false, new QWidget);
    SidebarRow soon("Analytics", true, new QWidget);
    EXPECT_EQ(plain.toolTip(), "Chat");
    EXPECT_EQ(soon.toolTip(), "Coming soon");
    EXPECT_FALSE(soon.isEnabled());
    EXPECT_EQ(plain.fill(), QColor(Qt::transparent));

    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    // Sent directly, so both rows get the event at once, wherever the real pointer is. The
    // disabled row must leave it without effect.
    QApplication::sendEvent(&plain, &enter);
    QApplication::sendEvent(&soon, &enter);
    EXPECT_TRUE(plain.isHovered());
    EXPECT_FALSE(soon.isHovered());
    EXPECT_EQ(plain.fill(), theme.color(Theme::surfaceSecondary));
    EXPECT_EQ(soon.fill(), QColor(Qt::transparent));
    plain.setSelected(true);
    EXPECT_EQ(plain.fill(), theme.color(Theme::accentSubtle)) << "the selection wins over the hover";
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&plain, &leave);
    // The hover is tracked apart from the selection: it ends here although the row stays selected.
    EXPECT_FALSE(plain.isHovered());
    EXPECT_EQ(plain.sizeHint().height(), SidebarRow::height);
}

} // namespace

namespace {

TEST_F(Window, ReleaseOpensAsASheetForTheSelectedAppOnly)
{
    const auto root = makeRoot(false);
    const auto window = open(*root);
    EXPECT_FALSE(window->commands()->release()->isEnabled()) << "no app yet";
    // Added while the window is open, so the command has to notice the app and enable itself.
    root->addMyApp(SavedApp{ownApp, "Pulse: Step Counter", "Northwind Labs", std::nullopt, std::nullopt});
    settle();
    ASSERT_TRUE(window->commands()->release()->isEnabled());
    window->commands()->release()->trigger();
    settle();
    auto *sheet = window->findChild<ReleaseSheet *>();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_EQ(sheet->windowTitle(), "Release · Pulse: Step Counter");
    ASSERT_NE(sheet->releasePanel(), nullptr);
    // The panel works on the selected app's id; the title alone would not show that.
    EXPECT_EQ(sheet->releasePanel()->store()->model().appID, ownApp);
    sheet->close();
    settle();

    // The palette's entry opens the same sheet.
    for (const CommandPalette::Command &command : CommandPalette::commands("release", *root))
        if (command.action == CommandPalette::Command::Action::Release)
            CommandPalette::run(command, *root);
    // The loop above picks the entry by its action, not by its place, so the ranking of the
    // matches does not matter.
    settle();
    EXPECT_NE(window->findChild<ReleaseSheet *>(), nullptr);
}

} // namespace
