// The shell's rules as tables: the launch mode, the window's screen, the "Go" menu, the sidebar
// entries, the switcher's choices, the footer's status cases and the palette's commands.
#include "AppState/StateTestSupport.h"
#include "Shell/AppSwitcher.h"
#include "Shell/AppWindowContent.h"
#include "Shell/CommandPalette.h"
#include "Shell/LaunchMode.h"
#include "Shell/MenuCommands.h"
#include "Shell/RootView.h"
#include "Shell/ScreenCaptures.h"
#include "Shell/Sidebar.h"
#include "Shell/SyncStatusFooter.h"
#include "Kit/ErrorToastCenter.h"

#include <QLineEdit>
#include <QTest>

using namespace Orvane;
using namespace Orvane::Testing;

namespace {

// Starts from an empty environment, not the system's, so variables set on the machine that runs
// the tests cannot change a case. A pair with an empty value is still inserted, which makes the
// variable present; several cases below depend on that difference between empty and absent.
QProcessEnvironment environmentOf(std::initializer_list<std::pair<const char *, const char *>> vars)
{
    QProcessEnvironment environment;
    for (const auto &[name, value] : vars)
        environment.insert(QString::fromUtf8(name), QString::fromUtf8(value));
    return environment;
}

// MARK: Launch modes

struct LaunchCase {
    const char *name;
    QStringList arguments;
    std::vector<std::pair<const char *, const char *>> environment;
    // Kind and value together: the value is the token for the two verification modes, the
    // variable's name for a capture, and empty otherwise.
    LaunchMode expected;
};

// Modes are tried in a fixed order: self-check, clean-up, capture, onboarding walk, then the
// ordinary window. Rows that ask for two modes at once pin which one wins, so a change of order
// shows up here as a named row.
TEST(LaunchMode, DecidesTheFirstModeThatApplies)
{
    using Kind = LaunchMode::Kind;
    // The program's path takes the first place in the arguments, as it does in a real launch, so a
    // flag is looked for among realistic positions.
    const QString app = QStringLiteral("/opt/bin/Orvane");
    // A flag counts only with an argument after it. With the arguments
    // "--cleanup-integration-verification t --verify-integration-storage", the self-check flag is
    // last and has no token, so the decision moves on to the clean-up with "t". Captures and the
    // walk go by presence: an empty ORVANE_CAPTURE_PAYWALLS still beats ORVANE_CAPTURE_ONBOARDING
    // set to "1", because it stands earlier in the list.
    const std::vector<LaunchCase> cases = {
        {"no arguments", {app}, {}, {Kind::Ordinary, {}}},
        {"self-check", {app, "--verify-integration-storage", "abc"}, {}, {Kind::VerifyIntegrationStorage, "abc"}},
        {"self-check beats captures",
         {app, "--verify-integration-storage", "abc"},
         {{"ORVANE_CAPTURE_PAYWALLS", "1"}},
         {Kind::VerifyIntegrationStorage, "abc"}},
        {"self-check beats the clean-up",
         {app, "--cleanup-integration-verification", "x", "--verify-integration-storage", "y"},
         {},
         {Kind::VerifyIntegrationStorage, "y"}},
        {"clean-up", {app, "--cleanup-integration-verification", "t1"}, {}, {Kind::CleanupIntegrationVerification, "t1"}},
        {"flag without value is ignored", {app, "--cleanup-integration-verification"}, {}, {Kind::Ordinary, {}}},
        {"self-check flag last falls to the clean-up",
         {app, "--cleanup-integration-verification", "t", "--verify-integration-storage"},
         {},
         {Kind::CleanupIntegrationVerification, "t"}},
        {"only exact flags", {app, "--verify-integration-storage=abc"}, {}, {Kind::Ordinary, {}}},
        {"first capture in the fixed order",
         {app},
         {{"ORVANE_CAPTURE_ONBOARDING", "1"}, {"ORVANE_CAPTURE_PAYWALLS", ""}},
         {Kind::Capture, "ORVANE_CAPTURE_PAYWALLS"}},
        {"a capture beats the walk",
         {app},
         {{"ORVANE_ONBOARDING_WALK", "1"}, {"ORVANE_CAPTURE_LISTING_LINT", "1"}},
         {Kind::Capture, "ORVANE_CAPTURE_LISTING_LINT"}},
        {"walk", {app}, {{"ORVANE_ONBOARDING_WALK", ""}}, {Kind::OnboardingWalk, {}}},
        {"window screens are no launch mode",
         {app},
         {{"ORVANE_BOT_SHOWCASE", "1"}, {"ORVANE_CONTROLS_GALLERY", "1"}},
         {Kind::Ordinary, {}}},
    };
    for (const LaunchCase &c : cases) {
        // Made anew for each row, so that a variable from one case cannot decide the next.
        QProcessEnvironment environment;
        for (const auto &[name, value] : c.environment)
            environment.insert(name, value);
        // The decision depends on the arguments and the environment handed in, so the precedence
        // can be checked without starting a process.
        const LaunchMode mode = LaunchMode::decide(c.arguments, environment);
        EXPECT_EQ(mode, c.expected) << c.name;
        // Of the modes in the table, only the ordinary one may open the window; the others have to
        // report false here or they would run beside it.
        EXPECT_EQ(mode.opensWindow(), c.expected.kind == Kind::Ordinary) << c.name;
    }
    // The count and the last name are fixed on purpose: a new capture has to be added here
    // knowingly, and the onboarding capture must stay behind the others, since the order of this
    // list is the order of precedence.
    EXPECT_EQ(LaunchMode::captureVariables().size(), 10);
    EXPECT_EQ(LaunchMode::captureVariables().constLast(), "ORVANE_CAPTURE_ONBOARDING");
    // Every capture the launch can choose is one this build runs, and none is left out.
    const QStringList chosen = LaunchMode::captureVariables();
    const QStringList run = ScreenCaptures::variables();
    // The sets compare the names without regard to order, but they also swallow duplicates. The
    // size check that follows notices a name listed twice on one side: ten names with one repeated
    // make a set of nine, equal to a list of nine, yet the sizes differ.
    EXPECT_EQ(QSet<QString>(chosen.begin(), chosen.end()), QSet<QString>(run.begin(), run.end()));
    EXPECT_EQ(run.size(), chosen.size());
}

// MARK: Window content

TEST(WindowContent, ShowsTheFirstMatchingScreen)
{
    const QProcessEnvironment none;
    // Without the variable the answer is the opposite of the second argument. ORVANE_FORCE_TOUR
    // turns a refusal around with the value "1" but not with "true", so here the value matters and
    // not just the presence.
    EXPECT_TRUE(AppWindowContent::shouldAutoShowTour(none, false));
    EXPECT_FALSE(AppWindowContent::shouldAutoShowTour(none, true));
    EXPECT_TRUE(AppWindowContent::shouldAutoShowTour(environmentOf({{"ORVANE_FORCE_TOUR", "1"}}), true));
    EXPECT_FALSE(AppWindowContent::shouldAutoShowTour(environmentOf({{"ORVANE_FORCE_TOUR", "true"}}), true));

    // Both screen variables stay set through the next three calls while the flags are dropped one
    // at a time. Each result therefore has to win over everything still asked for: first run, then
    // the tour, then the showcase before the gallery.
    const QProcessEnvironment both = environmentOf({{"ORVANE_BOT_SHOWCASE", ""}, {"ORVANE_CONTROLS_GALLERY", "1"}});
    EXPECT_EQ(AppWindowContent::screen(true, true, both), WindowScreen::FirstRun);
    EXPECT_EQ(AppWindowContent::screen(false, true, both), WindowScreen::GuidedTour);
    EXPECT_EQ(AppWindowContent::screen(false, false, both), WindowScreen::BotShowcase);
    // An empty value is enough to ask for the gallery, unlike the tour's variable above.
    EXPECT_EQ(AppWindowContent::screen(false, false, environmentOf({{"ORVANE_CONTROLS_GALLERY", ""}})),
              WindowScreen::ControlsGallery);
    EXPECT_EQ(AppWindowContent::screen(false, false, none), WindowScreen::Main);
}

// MARK: Go menu

TEST(GoMenu, EveryRouteButSettingsNumberedWithDigitsForTheFirstNine)
{
    // The number follows the position in the list, so moving or removing a route renumbers those
    // after it. Analytics is false in the last field, like Apple Ads, yet still uses up digit 9;
    // from the tenth row on there is no digit.
    const QList<GoMenuItem> expected = {
        {Route::Overview, "Overview", 1, true},
        {Route::Chat, "Chat", 2, true},
        {Route::ScheduledTasks, "Scheduled Tasks", 3, true},
        {Route::Research, "App Research", 4, true},
        {Route::Keywords, "Keywords & ASO", 5, true},
        {Route::Competitors, "Competitors", 6, true},
        {Route::Reviews, "Reviews", 7, true},
        {Route::Opportunities, "Opportunities", 8, true},
        {Route::Analytics, "Analytics", 9, false},
        {Route::Ads, "Apple Ads", std::nullopt, false},
        {Route::Integrations, "Integrations", std::nullopt, true},
    };
    EXPECT_EQ(MenuCommands::goMenuItems(), expected);
}

// MARK: Sidebar

TEST(SidebarModel, GroupsEntriesIconsAndSelection)
{
    const QList<SidebarGroup> groups = Sidebar::groups();
    // Stops the test on a wrong count, because the loop below reads four groups by index.
    ASSERT_EQ(groups.size(), 4);
    const std::vector<std::pair<QString, int>> headings = {
        {"Workspace", 0}, {"Intelligence", 16}, {"Business", 16}, {"Setup", 16}};
    // Collected across the groups in their order, so one list pins both the order of the groups
    // and the order inside them.
    QStringList ids;
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(groups[i].heading, headings[i].first);
        EXPECT_EQ(groups[i].topPadding, headings[i].second);
        for (const SidebarEntry &entry : groups[i].entries)
            ids.append(entry.id);
    }
    EXPECT_EQ(ids, QStringList({"overview", "chat", "scheduledTasks", "research", "keywords",
                                "competitors", "reviews", "opportunities", "analytics", "ads",
                                "integrations", "settings"}));

    struct IconCase {
        Route route;
        // Each row sets exactly one of symbol and bot; the other must be empty in the entry as
        // well, so an entry that carries both fails.
        std::optional<Icon> symbol;
        std::optional<Bot> bot;
        bool comingSoon;
    };
    const std::vector<IconCase> icons = {
        {Route::Overview, Icon::SquareGrid2x2, std::nullopt, false},
        {Route::Chat, Icon::BubbleLeftAndTextBubbleRight, std::nullopt, false},
        {Route::ScheduledTasks, Icon::Clock, std::nullopt, false},
        {Route::Research, std::nullopt, Bot::Scope, false},
        {Route::Keywords, std::nullopt, Bot::Tune, false},
        {Route::Competitors, std::nullopt, Bot::Watch, false},
        {Route::Reviews, std::nullopt, Bot::Echo, false},
        {Route::Opportunities, std::nullopt, Bot::Scout, false},
        {Route::Analytics, Icon::ChartLineUptrendXyaxis, std::nullopt, true},
        {Route::Ads, Icon::Megaphone, std::nullopt, true},
        {Route::Integrations, Icon::PuzzlepieceExtension, std::nullopt, false},
        {Route::Settings, Icon::Gearshape, std::nullopt, false},
    };
    // Flattened in sidebar order, so that row i of the icon table belongs to entry i. A new
    // sidebar entry needs its row at the same place in the table.
    QList<SidebarEntry> all;
    for (const SidebarGroup &group : groups)
        all.append(group.entries);
    for (size_t i = 0; i < icons.size(); ++i) {
        EXPECT_EQ(all[int(i)].route, icons[i].route);
        EXPECT_EQ(all[int(i)].title, icons[i].route.title());
        EXPECT_EQ(all[int(i)].symbol, icons[i].symbol) << all[int(i)].id.toStdString();
        EXPECT_EQ(all[int(i)].bot, icons[i].bot) << all[int(i)].id.toStdString();
        EXPECT_EQ(all[int(i)].comingSoon, icons[i].comingSoon) << all[int(i)].id.toStdString();
    }

    // An absent route highlights the overview; a coming-soon route highlights nothing.
    EXPECT_TRUE(Sidebar::isSelected(Route::Overview, std::nullopt));
    EXPECT_FALSE(Sidebar::isSelected(Route::Chat, std::nullopt));
    EXPECT_TRUE(Sidebar::isSelected(Route::Keywords, Route::Keywords));
    EXPECT_FALSE(Sidebar::isSelected(Route::Overview, Route::Keywords));
    EXPECT_FALSE(Sidebar::isSelected(Route::Analytics, Route::Analytics));
    EXPECT_FALSE(Sidebar::isSelected(Route::Overview, Route::Ads));
}

// MARK: Command palette

struct PaletteCase {
    const char *query;
    QStringList titles;
    // Empty unless a row gives it, so the rows that leave it out run as for a user with no saved
    // apps.
    QList<SavedApp> apps = {};
};

// Results come in a fixed order: an app to open or a command with a word that starts with the
// query, then the three query actions, then screens that merely contain the text. A blank query
// lists the screens and the sync command instead.
TEST(CommandPaletteModel, CommandsForEachKindOfQuery)
{
    // Both names contain "fit" and only one contains "pulse", so the rows can tell one match from
    // several. The id 8 is used for the search by number, and 9 is left free for an id that is not
    // saved.
    const QList<SavedApp> savedApps = {SavedApp{7, "Pulse Fitness Tracker", "Orvane Test Labs", {}, {}},
                                       SavedApp{8, "FitDaily", "Daily Apps", {}, {}}};
    // Analytics and Apple Ads are absent, which is why the queries "analytics" and "ads" below
    // give only the query actions. Settings is present, although the Go menu leaves it out.
    const QStringList routes = {"Go to Overview", "Go to Chat", "Go to Scheduled Tasks",
                                "Go to App Research", "Go to Keywords & ASO", "Go to Competitors",
                                "Go to Reviews", "Go to Opportunities", "Go to Integrations",
                                "Go to Settings"};
    // The actions repeat the query with its outer white space removed and its case kept: "  set\t"
    // appears as “set”, and "COMP" stays “COMP” although matching ignores case.
    const auto queryCommands = [](const QString &q) {
        return QStringList{"Search App Store for “" + q + "”", "Analyze keyword “" + q + "”",
                           "Validate app idea “" + q + "”"};
    };
    // Titles are matched without their "Go to" part, so "go" finds no screen. "search" sits inside
    // "Research" but starts no word, so App Research comes after the query actions, while "app r"
    // matches from a word's start across the space and comes first. A plain number or a store link
    // leads to "Open app", with the id taken from the link's end; "0" and "id123" do not.
    const std::vector<PaletteCase> cases = {
        {"", routes + QStringList{"Sync now"}},
        {" \t ", routes + QStringList{"Sync now"}},
        // A screen whose title has a word starting with the query comes first; one that merely
        // contains it comes after the query actions.
        {"set", QStringList{"Go to Settings"} + queryCommands("set")},
        {"  set\t", QStringList{"Go to Settings"} + queryCommands("set")},
        {"comp", QStringList{"Go to Competitors"} + queryCommands("comp")},
        {"COMP", QStringList{"Go to Competitors"} + queryCommands("COMP")},
        {"aso", QStringList{"Go to Keywords & ASO"} + queryCommands("aso")},
        {"research", QStringList{"Go to App Research"} + queryCommands("research")},
        {"app r", QStringList{"Go to App Research"} + queryCommands("app r")},
        {"search", queryCommands("search") + QStringList{"Go to App Research"}},
        {"view", queryCommands("view") + QStringList{"Go to Overview", "Go to Reviews"}},
        {"sync", QStringList{"Sync now"} + queryCommands("sync")},
        {"SY", QStringList{"Sync now"} + queryCommands("SY")},
        {"sync now", QStringList{"Sync now"} + queryCommands("sync now")},
        {"key", QStringList{"Go to Keywords & ASO"} + queryCommands("key")},
        {"go", queryCommands("go")},
        {"analytics", queryCommands("analytics")},
        {"ads", queryCommands("ads")},
        {"12345", QStringList{"Open app 12345"} + queryCommands("12345")},
        {"https://apps.apple.com/us/app/pulse/id1234567",
         QStringList{"Open app 1234567"} + queryCommands("https://apps.apple.com/us/app/pulse/id1234567")},
        {"0", queryCommands("0")},
        {"id123", queryCommands("id123")},
        // The saved apps by name, without case, and by id; another id opens the store's app.
        {"pulse", QStringList{"Open Pulse Fitness Tracker"} + queryCommands("pulse"), savedApps},
        {"FIT", QStringList{"Open Pulse Fitness Tracker", "Open FitDaily"} + queryCommands("FIT"), savedApps},
        {"8", QStringList{"Open FitDaily"} + queryCommands("8"), savedApps},
        {"9", QStringList{"Open app 9"} + queryCommands("9"), savedApps},
        {"comp", QStringList{"Go to Competitors"} + queryCommands("comp"), savedApps},
        {"", routes + QStringList{"Sync now"}, savedApps},
    };
    for (const PaletteCase &c : cases) {
        QStringList titles;
        for (const CommandPalette::Command &command : CommandPalette::commands(c.query, c.apps))
            titles.append(command.title);
        EXPECT_EQ(titles, c.titles) << "query \"" << c.query << "\"";
    }

    // The blank query gives the screens in route order with the sync command at the end, so the
    // symbols below can be compared by position.
    const QList<CommandPalette::Command> empty = CommandPalette::commands({});
    const std::vector<std::pair<Route, Icon>> symbols = {
        {Route::Overview, Icon::SquareGrid2x2}, {Route::Chat, Icon::BubbleLeftAndTextBubbleRight},
        {Route::ScheduledTasks, Icon::Clock}, {Route::Research, Icon::Safari},
        {Route::Keywords, Icon::Magnifyingglass}, {Route::Competitors, Icon::Person2},
        {Route::Reviews, Icon::TextBubble}, {Route::Opportunities, Icon::Lightbulb},
        {Route::Integrations, Icon::PuzzlepieceExtension}, {Route::Settings, Icon::Gearshape}};
    for (size_t i = 0; i < symbols.size(); ++i) {
        EXPECT_EQ(empty[int(i)].route, symbols[i].first);
        EXPECT_EQ(empty[int(i)].symbol, symbols[i].second) << empty[int(i)].title.toStdString();
    }
    EXPECT_EQ(empty.constLast().symbol, Icon::ArrowClockwise);
    // The number puts "Open app 12345" at index 0 and moves the search, analyze and validate
    // actions to 1, 2 and 3.
    const QList<CommandPalette::Command> typed = CommandPalette::commands("12345");
    EXPECT_EQ(typed[0].symbol, Icon::App);
    EXPECT_EQ(typed[1].symbol, Icon::Magnifyingglass);
    EXPECT_EQ(typed[2].symbol, Icon::TextformatAbc);
    EXPECT_EQ(typed[3].symbol, Icon::Lightbulb);
}

// MARK: Rules that read a state

class ShellStateRules : public StateTest {};

// Commands are run on the app's own state, not on the root. Each check then looks at where the
// effect has to arrive: the request in the app's navigation and its stored settings, the route in
// the root as well.
TEST_F(ShellStateRules, RunningPaletteCommandsWritesTheRequestsAndTheRoute)
{
    // Stored before makeRoot, so that the new root has an app and therefore an app context; the
    // assertion below guards the pointer used from here on.
    storeApps({7});
    const auto root = makeRoot();
    AppState *app = root->appContext();
    ASSERT_NE(app, nullptr);

    // No screen or app matches "fitness", so indexes 0, 1 and 2 are search, analyze and validate.
    // The two runs that follow use 1 and 2 in the same way.
    CommandPalette::run(CommandPalette::commands("fitness")[0], *app);
    EXPECT_EQ(app->navigation().discoverRequest(), "fitness");
    // The request is also kept in the settings that belong to app 7, under the prefix "request.",
    // and not just in memory.
    EXPECT_EQ(suite(7)->value("request.discoverRequest"), JSONValue("fitness"));
    EXPECT_EQ(root->navigation().route(), Route(Route::Research))
        << "the child's route reaches the root";
    // The request is written without the spaces around the typed word, matching the title the
    // palette shows.
    CommandPalette::run(CommandPalette::commands(" pulse ")[1], *app);
    EXPECT_EQ(app->navigation().keywordRequest(), "pulse");
    EXPECT_EQ(suite(7)->value("request.keywordRequest"), JSONValue("pulse"));
    EXPECT_EQ(app->navigation().route(), Route(Route::Keywords));
    CommandPalette::run(CommandPalette::commands("dog walker")[2], *app);
    EXPECT_EQ(app->navigation().validateRequest(), "dog walker");
    EXPECT_EQ(app->navigation().route(), Route(Route::Opportunities));
    // The detail page is read from the root although the command ran on the child, so this also
    // checks that the request travels upward.
    CommandPalette::run(CommandPalette::commands("id1234567")[0], *app);
    EXPECT_EQ(root->navigation().detailAppID(), 1234567);
    CommandPalette::run(CommandPalette::commands("int")[0], *app);
    EXPECT_EQ(root->navigation().route(), Route(Route::Integrations));

    // A saved app found by name is selected; analysing a keyword needs an app.
    storeApps({7, 8});
    // A second root is needed because the first was made when only app 7 was stored.
    const auto two = makeRoot();
    // The query matches the saved name "App 8", so the result selects the app in the switcher's
    // sense rather than opening its store page.
    const QList<CommandPalette::Command> found = CommandPalette::commands("app 8", two->myApps());
    ASSERT_EQ(found[0].action, CommandPalette::Command::Action::SelectApp);
    CommandPalette::run(found[0], *two);
    EXPECT_EQ(two->selectedAppID(), 8);
    // No value means the command may run. Analyzing is allowed here because an app is selected;
    // the next test covers the opposite case.
    EXPECT_EQ(CommandPalette::refusal(CommandPalette::commands("pulse")[1], *two), std::nullopt);
    EXPECT_EQ(CommandPalette::refusal(CommandPalette::commands("pulse")[0], *two), std::nullopt);
}

TEST_F(ShellStateRules, AnalyzingAKeywordWithoutAnAppSaysWhyAndStaysInThePalette)
{
    const auto root = makeRoot();
    ASSERT_FALSE(root->selectedAppID());
    // Index 1 is the analyze action when nothing else matches. The assertion on its action keeps a
    // changed order from testing some other command.
    const CommandPalette::Command analyze = CommandPalette::commands("fitness")[1];
    ASSERT_EQ(analyze.action, CommandPalette::Command::Action::AnalyzeKeyword);
    const std::optional<QString> why = CommandPalette::refusal(analyze, *root);
    ASSERT_TRUE(why);
    EXPECT_TRUE(why->contains("choose an app")) << why->toStdString();
    // Only analyzing is held back: searching the store with the same query needs no app.
    EXPECT_EQ(CommandPalette::refusal(CommandPalette::commands("fitness")[0], *root), std::nullopt);

    CommandPalette palette(*root);
    // Goes through the palette instead of calling run directly, since it is the palette that asks
    // for a refusal first and shows it. The message in the toast must be the very text that
    // refusal returned.
    palette.trigger(analyze);
    EXPECT_EQ(root->navigation().route(), Route(Route::Overview)) << "nothing ran";
    EXPECT_EQ(root->navigation().keywordRequest(), std::nullopt);
    EXPECT_EQ(palette.result(), 0) << "the sheet stays open";
    ASSERT_TRUE(ErrorToastCenter::shared().toast());
    EXPECT_EQ(ErrorToastCenter::shared().toast()->message, *why);
    // The toast center is shared by the whole process, so a toast left here would still be showing
    // when a later test looks.
    ErrorToastCenter::shared().dismiss();
}

TEST_F(ShellStateRules, PaletteArrowKeysMoveTheSelectionAndReturnRunsIt)
{
    storeApps({7});
    const auto root = makeRoot();
    AppState *app = root->appContext();
    ASSERT_NE(app, nullptr);
    struct Step {
        Qt::Key key;
        int selected;
    };
    // "comp": Go to Competitors, then the three query actions; the selection wraps.
    const Step steps[] = {{Qt::Key_Down, 1}, {Qt::Key_Down, 2}, {Qt::Key_Up, 1}, {Qt::Key_Up, 0},
                          {Qt::Key_Up, 3},   {Qt::Key_Down, 0}, {Qt::Key_Down, 1}};
    CommandPalette palette(*app);
    // Typed into the field as key events, so the list is filtered the way it is for a user and not
    // by a direct call.
    QTest::keyClicks(palette.searchField(), "comp");
    ASSERT_EQ(palette.shownCommands().size(), 4);
    EXPECT_EQ(palette.selectedIndex(), 0);
    // From row 0 the steps reach 2, come back to 0, wrap up to 3 and wrap down to 0 again. They
    // end on row 1 on purpose: the reset checked next would prove nothing from row 0.
    for (const Step &step : steps) {
        QTest::keyClick(palette.searchField(), step.key);
        EXPECT_EQ(palette.selectedIndex(), step.selected);
    }
    // Typing starts again from the first row.
    QTest::keyClick(palette.searchField(), Qt::Key_Backspace);
    EXPECT_EQ(palette.selectedIndex(), 0);
    // Completes "comp" again, with the selection at row 0. Two steps down reach row 2, which is
    // analyze after Competitors and search, so Return must write the keyword request. App 7 has to
    // be selected for this, or the command would be refused.
    QTest::keyClick(palette.searchField(), Qt::Key_P);
    QTest::keyClick(palette.searchField(), Qt::Key_Down);
    QTest::keyClick(palette.searchField(), Qt::Key_Down);
    QTest::keyClick(palette.searchField(), Qt::Key_Return);
    EXPECT_EQ(app->navigation().keywordRequest(), "comp") << "the selected row ran, not the first";
    EXPECT_EQ(root->navigation().route(), Route(Route::Keywords));
}

TEST_F(ShellStateRules, TheListingHistoryIsOfferedOnlyWithAnApp)
{
    const auto titles = [](const QList<CommandPalette::Command> &commands) {
        QStringList list;
        for (const CommandPalette::Command &command : commands)
            list.append(command.title);
        return list;
    };
    {
        // Made before any app is stored and gone at the end of the block, so the root with app 7
        // below starts separately.
        const auto bare = makeRoot();
        EXPECT_FALSE(titles(CommandPalette::commands({}, *bare)).contains("Listing History…")) << "no app, no history";
        EXPECT_FALSE(titles(CommandPalette::commands({}, *bare)).contains("Release…")) << "no app, no release";
    }
    storeApps({7});
    const auto root = makeRoot();
    ASSERT_NE(root->appContext(), nullptr);
    // The root and the app's own state must offer the same commands, both carrying id 7, because
    // the palette can be opened on either.
    for (AppState *state : {root.get(), root->appContext()}) {
        const QList<CommandPalette::Command> all = CommandPalette::commands({}, *state);
        ASSERT_EQ(all.last().title, "Listing History…");
        EXPECT_EQ(all.last().appID, 7);
        EXPECT_EQ(all.last().action, CommandPalette::Command::Action::ListingHistory);
    }
    // The match ignores case. The command stays last even though the query starts a word of its
    // title, where a screen would move to the front.
    EXPECT_EQ(titles(CommandPalette::commands("HISTORY", *root)).last(), "Listing History…");
    // The release sheet is offered beside it, for the same app.
    const QList<CommandPalette::Command> release = CommandPalette::commands("REL", *root);
    ASSERT_EQ(release.last().title, "Release…");
    EXPECT_EQ(release.last().action, CommandPalette::Command::Action::Release);
    EXPECT_EQ(release.last().appID, 7);
    EXPECT_FALSE(titles(CommandPalette::commands("sync", *root)).contains("Listing History…"));
    // For a query that matches neither app command, passing the state must change nothing compared
    // with the call that takes only the query.
    EXPECT_EQ(CommandPalette::commands("sync", *root), CommandPalette::commands("sync"))
        << "the other commands stay as they were";
}

TEST_F(ShellStateRules, SwitcherChoicesFollowTheAppsAndTheSelection)
{
    using Choice = AppSwitcher::Choice;
    {
        const auto root = makeRoot();
        EXPECT_EQ(AppSwitcher::choices(*root), QList<Choice>{Choice::add()});
        EXPECT_EQ(AppSwitcher::selection(*root), Choice::add());
        EXPECT_EQ(AppSwitcher::title(Choice::add(), *root), "Add an App…");
    }
    storeApps({7, 8});
    const auto root = makeRoot();
    // The saved apps come first in their stored order, then add, then remove. Remove is there only
    // while the selection names a saved app.
    EXPECT_EQ(AppSwitcher::choices(*root),
              (QList<Choice>{Choice::app(7), Choice::app(8), Choice::add(), Choice::remove()}));
    // Nothing was selected by hand: the new root starts on the first stored app.
    EXPECT_EQ(AppSwitcher::selection(*root), Choice::app(7));
    EXPECT_EQ(AppSwitcher::title(Choice::app(8), *root), "App 8");
    EXPECT_EQ(AppSwitcher::title(Choice::remove(), *root), "Remove App 7");
    // The label of remove is worked out from the current selection when asked, so the same choice
    // now names app 8.
    root->setSelectedAppID(8);
    EXPECT_EQ(AppSwitcher::title(Choice::remove(), *root), "Remove App 8");

    // A selection that names no saved app: no Remove, and no choice matches it.
    root->setMyApps({SavedApp{9, "Nine", "Dev", std::nullopt, std::nullopt}});
    // 42 is in no saved app, while the list holds only 9. The selection still reports 42 instead
    // of quietly moving to another app.
    root->setSelectedAppID(42);
    EXPECT_EQ(AppSwitcher::selection(*root), Choice::app(42));
    EXPECT_EQ(AppSwitcher::choices(*root), (QList<Choice>{Choice::app(9), Choice::add()}));
}

// The states are added from the weakest to the strongest without clearing the earlier ones, so
// each new status has to win over those still set. The order from the top is syncing, failed,
// checking ranks, synced, not synced.
TEST_F(ShellStateRules, FooterStatusCasesInTheirOrder)
{
    using Kind = SyncFooterStatus::Kind;
    storeApps({7});
    // Made without an engine, which the disabled button below depends on; the states themselves
    // are set by hand.
    const auto withoutEngine = makeRoot(false);
    AppState &app = *withoutEngine->appContext();
    // Taken once and passed to each call, so the ages are exactly 59 and 3600 seconds however
    // slowly the test runs.
    const QDateTime now = QDateTime::currentDateTime();

    SyncFooterStatus status = SyncFooterStatus::of(app, now);
    EXPECT_EQ(status.kind, Kind::NotSynced);
    EXPECT_EQ(status.text, "Not synced yet");
    EXPECT_TRUE(status.showsButton);
    EXPECT_FALSE(status.buttonEnabled) << "no engine";
    EXPECT_EQ(status.buttonTooltip, "Sync now");

    // 59 seconds still counts as just now and an hour does not. The time is stored in UTC while
    // now is local; the age is right because both name moments, not clock readings.
    app.sync().setLastSync(SyncSummary{now.addSecs(-59).toUTC(), 1, 1, 0, {}});
    EXPECT_EQ(SyncFooterStatus::of(app, now).text, "Synced just now");
    app.sync().setLastSync(SyncSummary{now.addSecs(-3600).toUTC(), 1, 1, 0, {}});
    status = SyncFooterStatus::of(app, now);
    EXPECT_EQ(status.kind, Kind::Synced);
    EXPECT_NE(status.text, "Synced just now");
    EXPECT_TRUE(status.text.startsWith("Synced "));

    app.sync().setPendingRankChecks(2);
    EXPECT_EQ(SyncFooterStatus::of(app, now).kind, Kind::CheckingRanks);
    EXPECT_EQ(SyncFooterStatus::of(app, now).text, "Checking ranks…");

    app.sync().setSyncError(QString("The store did not answer"));
    status = SyncFooterStatus::of(app, now);
    EXPECT_EQ(status.kind, Kind::Failed) << "a failure wins over pending checks and the last sync";
    EXPECT_EQ(status.text, "Sync failed");
    EXPECT_EQ(status.tooltip, "The store did not answer");
    EXPECT_EQ(status.buttonTooltip, "Retry sync");

    // The error and the two pending checks are still set, so this shows that a running sync hides
    // both. The button goes away altogether here, where a missing engine only disables it.
    app.sync().setSyncing(true);
    status = SyncFooterStatus::of(app, now);
    EXPECT_EQ(status.kind, Kind::Syncing);
    EXPECT_EQ(status.text, "Syncing…");
    EXPECT_FALSE(status.showsButton);

    // Any of these three would win over the last sync, so all of them have to be cleared. The sync
    // time from an hour ago was never touched and comes back into view.
    app.sync().setSyncing(false);
    app.sync().setSyncError(std::nullopt);
    app.sync().setPendingRankChecks(0);
    EXPECT_EQ(SyncFooterStatus::of(app, now).kind, Kind::Synced) << "the last sync returns";
}

// The cases are checked in order: a missing engine, no saved app, no selected app, then the
// feature itself.
TEST_F(ShellStateRules, DetailColumnFirstMatchWins)
{
    using Kind = DetailContent::Kind;
    {
        const auto root = makeRoot(true);
        // An engine problem would win over the cases below, so the test must start without one.
        ASSERT_FALSE(root->engineProblem());
        struct Case {
            std::optional<Route> route;
            Kind kind;
        };
        // Without an app, the overview, research, opportunities, integrations, settings and an
        // absent route still open; keywords, chat and analytics ask for an app first.
        for (const Case &c : std::vector<Case>{{std::nullopt, Kind::Feature},
                                                {Route::Overview, Kind::Feature},
                                                {Route::Research, Kind::Feature},
                                                {Route::Opportunities, Kind::Feature},
                                                {Route::Integrations, Kind::Feature},
                                                {Route::Settings, Kind::Feature},
                                                {Route::Keywords, Kind::AddApp},
                                                {Route::Chat, Kind::AddApp},
                                                {Route::Analytics, Kind::AddApp}}) {
            root->navigation().setRoute(c.route);
            const DetailContent detail = DetailContent::of(*root);
            EXPECT_EQ(detail.kind, c.kind) << (c.route ? c.route->rawValue().toStdString() : "none");
            EXPECT_EQ(detail.state, root.get());
        }
        // Relies on the loop's last row: the route is still Analytics, which needs an app, so the
        // text is the one for adding one.
        EXPECT_EQ(DetailContent::of(*root).title(), "Add your app to get started");
        EXPECT_EQ(DetailContent::of(*root).message(*root), "Add an app to open this workspace.");
    }
    storeApps({7});
    const auto root = makeRoot(true);
    root->navigation().setRoute(Route::Analytics);
    DetailContent detail = DetailContent::of(*root);
    EXPECT_EQ(detail.kind, Kind::Feature);
    EXPECT_EQ(detail.route, Route(Route::Analytics));
    // With an app the feature gets that app's own state, where the rows above without an app got
    // the root.
    EXPECT_EQ(detail.state, root->appContext());
    EXPECT_EQ(detail.appID, 7);
    // The app stays saved and only the selection goes, so the user is asked to choose an app and
    // not to add one.
    root->setSelectedAppID(std::nullopt);
    EXPECT_EQ(DetailContent::of(*root).kind, Kind::SelectApp);
    EXPECT_EQ(DetailContent::of(*root).message(*root), "Choose an app in the sidebar, or add another app.");

    // App 7 is still stored, so this shows that the missing engine wins even when an app is there.
    const auto withoutEngine = makeRoot(false);
    EXPECT_EQ(DetailContent::of(*withoutEngine).kind, Kind::EngineMissing);
    EXPECT_EQ(DetailContent::of(*withoutEngine).title(), "Orvane needs to be reinstalled");
}

} // namespace

namespace {

// Only refusals are run, because a link that is accepted would be handed to the desktop to open.
// The three texts are empty, without a scheme, and with a scheme but a space in the host and a
// broken percent escape. The two real links are therefore only parsed, the profile one in strict
// mode, which does not repair mistakes.
TEST(SupportLinks, TextsThatAreNoLinkOpenNothing)
{
    EXPECT_FALSE(RootView::openSupportLink(""));
    EXPECT_FALSE(RootView::openSupportLink("not a link"));
    EXPECT_FALSE(RootView::openSupportLink("https://exa mple.com/%zz"));
    EXPECT_TRUE(QUrl(RootView::supportProfileLink, QUrl::StrictMode).isValid());
    EXPECT_EQ(QUrl(RootView::supportMailLink).scheme(), "mailto");
}

} // namespace
