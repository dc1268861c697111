// The home screen against the project's engine with the recorded store answers: the greeting
// without an app, the starter set-up of a new app, the filled overview, an app switch mid-load,
// and a new user adding an app by its id through the App Store Connect stand-in.
#include "AppCompetitors/CompetitorsFixture.h"
#include "AppTracking/TrackingEngineFixture.h"
#include "Kit/AsyncButton.h"
#include "Kit/ErrorToastCenter.h"
#include "Kit/HField.h"
#include "Kit/MetricCard.h"
#include "Kit/Theme.h"
#include "Kit/ThemedLabel.h"
#include "Kit/ToastHost.h"
#include "Overview/GetStartedView.h"
#include "Overview/OverviewStore.h"
#include "Overview/OverviewView.h"
#include "Kit/LoadFailed.h"
#include "Overview/StarterSetupPanel.h"
#include "BackgroundSync/BackgroundSync.h"
#include "Storage/UserDefaults.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QPointer>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <algorithm>

using namespace Orvane;
using namespace Orvane::Testing;

namespace {

// Runs the home screen's widgets and store against a test engine, from no app at all, through the
// setup card, to the filled overview, and reads the outcome back from widgets, navigation and
// store. Loading is asynchronous and the view redraws a turn after its store changes, so a test
// waits for the store's flags and for the widget it needs before reading either. The setup card
// loads its suggestions on its own, which takes a second wait. Toasts live in one centre shared by
// the process, so an old one has to be dismissed before a new one is checked.
class Overview : public CompetitorsTest {
protected:
    // The theme is shared by the whole process, so Light is put back after each test for whatever
    // runs next.
    ~Overview() override { Theme::shared().setPreference(AppearancePreference::Light); }

    // Saves two pictures, the second under the name with "-dark" added. The first is drawn in
    // whatever theme is set, so Light has to be in force on entry and is restored at the end for
    // the next call.
    void shots(QWidget &view, const QString &name, QSize size = QSize(1280, 1100))
    {
        renderToPNG(view, name, size);
        Theme::shared().setPreference(AppearancePreference::Dark);
        renderToPNG(view, name + "-dark", size);
        Theme::shared().setPreference(AppearancePreference::Light);
    }
};

TEST_F(Overview, WithoutAnAppOnlyTheGoalsShowAndTheAppGoalOpensTheAddPage)
{
    AppState *root = rootState({});
    OverviewView view(*root);
    ASSERT_TRUE(view.getStarted());
    EXPECT_EQ(view.getStarted()->mode(), GetStartedView::Mode::Picker);
    EXPECT_FALSE(view.store().loading()) << "nothing to load without an app";
    shots(view, "overview-get-started");
    // It fits the window's content at its least width (the window less its sidebar).
    EXPECT_LE(view.getStarted()->minimumSizeHint().width(), 720);
    renderToPNG(view, "overview-get-started-narrow", QSize(1000, 600));

    view.getStarted()->choose("idea");
    EXPECT_EQ(root->navigation().route(), Route::Opportunities);
    // The idea goal only navigates. The picker stays as it was, so another goal can be chosen from
    // the same view below.
    EXPECT_EQ(view.getStarted()->mode(), GetStartedView::Mode::Picker);

    view.getStarted()->choose("app");
    EXPECT_TRUE(root->navigation().addingApp());
    EXPECT_EQ(view.getStarted()->mode(), GetStartedView::Mode::AddApp);
    ASSERT_TRUE(view.getStarted()->addPanel());
    shots(view, "overview-add-app");

    view.getStarted()->exploreOtherOptions();
    // Going back has to undo both halves of the choice: the navigation's adding flag and the goal
    // held by the view. If one stayed set, the two would disagree about which page is open.
    EXPECT_FALSE(root->navigation().addingApp());
    EXPECT_EQ(view.getStarted()->goal(), "");
    EXPECT_EQ(view.getStarted()->mode(), GetStartedView::Mode::Picker);
}

TEST_F(Overview, TextThatIsNoAppIDSendsNothingAndAnUnconnectedAccountRefusesTheApp)
{
    AppState *root = rootState({});
    AddAppPanel panel(*root);
    // The whole text has to be the id. Blanks, zero, a negative number and a word are refused, and
    // so are a link and a prefixed number, although both contain digits.
    for (const char *text : {"   ", "0", "-5", "abc", "https://apps.apple.com/app/id1234", "ID123456789"}) {
        panel.field()->setText(text);
        // The button stays enabled for unusable text; the refusal comes as a toast when the app is
        // added.
        EXPECT_TRUE(panel.addButton()->isEnabled()) << text;
        await(panel.add());
        ASSERT_TRUE(ErrorToastCenter::shared().toast()) << text;
        EXPECT_EQ(ErrorToastCenter::shared().toast()->message, AddAppPanel::notALinkMessage()) << text;
        EXPECT_FALSE(panel.busy());
        // Unusable text is reported in the toast alone. The panel's own error is kept for an id
        // that was tried and refused, as with the unconnected account below.
        EXPECT_FALSE(panel.error()) << text;
        // Without this the next text would pass on the toast left by the one before.
        ErrorToastCenter::shared().dismiss();
    }
    // The space and the line break around the id are ignored when it is read, so this text gets as
    // far as the account check. The field itself keeps them.
    panel.field()->setText(QString(" %1\n").arg(ownApp.id));
    await(panel.add());
    ASSERT_TRUE(panel.error());
    EXPECT_TRUE(panel.error()->contains("App Store Connect isn't connected")) << panel.error()->toStdString();
    EXPECT_FALSE(panel.busy());
    EXPECT_EQ(panel.field()->text(), QString(" %1\n").arg(ownApp.id)) << "the text stays to be corrected";
    EXPECT_TRUE(root->myApps().isEmpty());

    panel.field()->setText("");
    panel.searchButton()->click();
    // With nothing typed the search button opens the research page without handing it a request.
    EXPECT_EQ(root->navigation().discoverRequest(), std::nullopt);
    EXPECT_EQ(root->navigation().route(), Route::Research);
}

// Offline, the setup card says the similar apps could not be read, with a way to try again,
// rather than that there are none.
TEST_F(Overview, OfflineTheSetupCardSaysWhyItHasNoSimilarApps)
{
    storeApps({ownApp.id});
    AppState::Host offline = host();
    // These entries have to be in the host before makeRoot receives it. The store's address
    // becomes a port on this machine's own loopback, so the read fails without depending on a real
    // network.
    offline.engineExtras["ASO_STORE_FIXTURES"] = QString();
    offline.engineExtras["ASO_STORE_BASE_URL"] = QStringLiteral("http://127.0.0.1:9");
    m_root = makeRoot(true, offline);
    AppState *app = m_root->appContext();
    OverviewView view(*app);
    ASSERT_TRUE(waitUntil([&] { return view.store().loaded() && !view.store().loading() && view.starter(); }));
    StarterSetupPanel *starter = view.starter();
    // The store being loaded says nothing about the card, which fetches its similar apps
    // separately.
    ASSERT_TRUE(waitUntil([&] { return !starter->loading(); }));
    ASSERT_TRUE(starter->competitorsProblem().has_value());
    auto *note = starter->findChild<LoadFailed *>();
    ASSERT_NE(note, nullptr);
    EXPECT_NE(note->retryButton(), nullptr);
    // An unread answer must not be shown as an empty one, so every label on the card is searched
    // for the "none found" text.
    for (const QLabel *label : starter->findChildren<QLabel *>())
        EXPECT_FALSE(label->text().startsWith("No similar apps found")) << "offline is not \"none found\"";
    shots(view, "overview-starter-offline");
}

TEST_F(Overview, ANewAppIsSetUpWithTheTickedSuggestionsAndThenFillsIn)
{
    AppState *app = ownAppState({});
    OverviewView view(*app);
    // The view draws the loaded state on its next turn.
    ASSERT_TRUE(waitUntil([&] { return view.store().loaded() && !view.store().loading() && view.starter(); }))
        << "no keywords and no competitors";
    StarterSetupPanel *starter = view.starter();
    ASSERT_TRUE(waitUntil([&] { return !starter->loading(); }));
    for (const AppRow &row : starter->competitors())
        EXPECT_NE(row.id, ownApp.id) << "the app itself is no competitor";
    ASSERT_FALSE(starter->competitors().isEmpty());
    // At most four apps and three keywords start out ticked. With six apps and two keywords
    // suggested that is 4 + 2, and the button's title would be the one for 6.
    EXPECT_EQ(starter->pickedApps().size(), std::min<qsizetype>(4, starter->competitors().size()));
    EXPECT_EQ(starter->pickedKeywords().size(), std::min<qsizetype>(3, starter->keywords().size()));
    const qsizetype picked = starter->pickedApps().size() + starter->pickedKeywords().size();
    EXPECT_EQ(starter->startButton()->text(), StarterSetupPanel::buttonTitle(picked));
    shots(view, "overview-starter-setup");

    // Unticking everything disables the button; one tick still counts in "Items".
    for (QCheckBox *box : starter->appBoxes())
        box->setChecked(false);
    for (QCheckBox *box : starter->keywordBoxes())
        box->setChecked(false);
    EXPECT_EQ(starter->startButton()->text(), "Start Tracking 0 Items");
    EXPECT_FALSE(starter->startButton()->isEnabled());
    // Exactly one app is ticked when the card is saved, which is why the competitor count is
    // awaited as 1 further down.
    starter->appBoxes().first()->setChecked(true);
    EXPECT_EQ(starter->startButton()->text(), "Start Tracking 1 Items");
    // The suggestions may hold no keyword at all, and first() on an empty list is not allowed.
    if (!starter->keywordBoxes().isEmpty())
        starter->keywordBoxes().first()->setChecked(true);

    await(starter->save());
    EXPECT_FALSE(starter->error());
    // Saving ends before the screen has caught up. The count, the end of loading and the removal
    // of the card are awaited together, because the checks below read the redrawn sections.
    ASSERT_TRUE(waitUntil([&] {
        return view.store().competitorCount() == 1 && !view.store().loading() && !view.starter();
    }));
    EXPECT_EQ(view.metricCards()[3]->content().value, "1");
    EXPECT_TRUE(view.stepTitles().contains("Check title and subtitle ideas"));
    EXPECT_EQ(view.alertTitles(), QStringList{"No alerts yet"});
    // At most one keyword was ticked, so the list of best rows has no reason to cut any off.
    if (!view.store().keywords().isEmpty()) {
        EXPECT_EQ(view.rankingRows().size(), view.store().keywords().size());
    }
    shots(view, "overview-filled");

    // Drawing the same state again keeps the sections' widgets.
    QList<QPointer<QWidget>> before;
    for (QWidget *child : view.findChildren<QWidget *>())
        before.append(child);
    emit view.store().changed();
    // A widget given up with deleteLater lives until its DeferredDelete event is delivered.
    // Delivering those events here makes such a widget show up as null in the check below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(view.findChildren<QWidget *>().size(), before.size());
    EXPECT_TRUE(std::all_of(before.begin(), before.end(), [](const QPointer<QWidget> &one) { return !one.isNull(); }));
}

// Switching app while the first app's keywords are being read: its answer is dropped, the
// second app's is shown, and the cancellation is no error.
TEST_F(Overview, AnAppSwitchMidLoadWritesNothingOfTheFirstApp)
{
    const std::int64_t other = 500000011;
    storeApps({ownApp.id, other});
    m_root = makeRoot(true, competitorHost());
    AppState *root = m_root.get();
    root->setSelectedAppID(ownApp.id);
    // The first app needs a keyword of its own; otherwise an empty list after the switch would
    // prove nothing.
    await(root->requests().track({"sleep sounds"}, ownApp.id, EngineRequests::RankCheck::AtNextSync));

    OverviewStore store(*root);
    store.start();
    // The switch has to fall inside the first load. If that load were already over, there would be
    // no late answer to drop.
    ASSERT_TRUE(store.loading());
    root->setSelectedAppID(other);
    // The key is part of the condition because the loading flags alone don't say which app they
    // belong to.
    ASSERT_TRUE(waitUntil([&] { return store.key().appID == other && store.loaded() && !store.loading(); }));
    EXPECT_TRUE(store.keywords().isEmpty()) << "the first app's keyword was written";
    // The streamed text is evaluated only when the check fails, so the error is not dereferenced
    // while it is unset.
    EXPECT_FALSE(store.error()) << store.error()->text.toStdString();

    root->setSelectedAppID(ownApp.id);
    // Back on the first app its keyword appears, which shows that the empty list above came from
    // the switch and not from a failed tracking request.
    ASSERT_TRUE(waitUntil([&] { return store.key().appID == ownApp.id && !store.keywords().isEmpty(); }));
    EXPECT_EQ(store.keywords().first().keyword, "sleep sounds");
    EXPECT_FALSE(store.error());
}

// Before the trend has two days, the chart's note promises daily background syncs only while
// the background agent is registered.
TEST_F(Overview, TheTrendNotePromisesBackgroundSyncsOnlyWhileTheyAreOn)
{
    TempDir layoutDir;
    // The agent gets a temporary units folder, its own defaults file and a fake systemctl, so
    // turning it on doesn't register anything with the user's real service manager.
    FakeSystemctl systemctl;
    BackgroundSync agent(layoutOf(makeLayout(layoutDir, 0)), layoutDir.file("units"),
                         UserDefaults::atPath(layoutDir.file("bg.json")), systemctl.runner());
    storeApps({ownApp.id});
    AppState::Host chosen = competitorHost();
    chosen.backgroundSync = &agent;
    m_root = makeRoot(true, chosen);
    AppState *app = m_root->appContext();
    // A tracked keyword keeps the setup card away, which is for an app with neither keywords nor
    // competitors, and lets the chart's note be shown.
    await(app->requests().track({"sleep sounds"}, ownApp.id, EngineRequests::RankCheck::AtNextSync));

    const struct {
        bool on;
        const char *message;
    } cases[] = {
        {false, "Background sync is off: press Ctrl+R to check now, or turn on Auto-sync in Settings → Sync to "
                "check daily."},
        {true, "Sync runs daily in the background, or press Ctrl+R to check now."},
    };
    // The order of the cases matters: the agent starts out off, is turned on for the second case
    // and is not turned off again. Each case builds a new view, so no text is left over from the
    // one before.
    for (const auto &c : cases) {
        if (c.on)
            await(agent.setEnabled(true));
        OverviewView view(*app);
        view.store().start();
        // The agent's state and the drawn text are awaited along with the load, since the text
        // changes only after the store has read the state. On a timeout the message prints the
        // text that was there instead.
        ASSERT_TRUE(waitUntil([&] {
            return view.store().loaded() && !view.store().loading() && view.store().backgroundOn() == c.on &&
                   view.visibilityMessage() == QString::fromUtf8(c.message);
        })) << c.on << " " << view.visibilityMessage().toStdString();
        EXPECT_EQ(view.visibilityNote(), "Trend starts after the next check");
        if (!c.on) {
            shots(view, "overview-trend-background-off");
            renderToPNG(view, "overview-trend-background-off-small", QSize(980, 641));
        }
    }
}

class NewUserOverview : public TrackingEngineTest {};

// Tried as a new user would: no apps, the app goal, the id typed, the overview of that app.
TEST_F(NewUserOverview, AddsAnAppByIDFromGetStartedAndSeesItsOverview)
{
    // The saved apps are removed before makeApp, so the state it builds starts with none.
    standard()->remove("myApps");
    connectAppStoreConnect();
    AppState *root = makeApp();
    ASSERT_TRUE(root->myApps().isEmpty());
    OverviewView start(*root);
    start.getStarted()->choose("app");
    AddAppPanel *panel = start.getStarted()->addPanel();
    ASSERT_TRUE(panel);
    panel->field()->setText(QString::number(ownApp));
    panel->addButton()->click();
    // The click returns at once and the work goes on behind it. Waiting for the selection and for
    // the panel to be idle covers both the app being chosen and the request being over.
    ASSERT_TRUE(waitUntil([&] { return root->selectedAppID() == ownApp && !panel->busy(); }, 60000))
        << panel->error().value_or("").toStdString();
    EXPECT_FALSE(panel->error());
    ASSERT_TRUE(root->appContext());

    // The window shows the overview of the selected app's state.
    OverviewView overview(*root->appContext());
    EXPECT_FALSE(overview.getStarted());
    ASSERT_TRUE(waitUntil([&] { return overview.store().loaded() && !overview.store().loading(); }, 60000));
    EXPECT_FALSE(overview.store().error());
    // The view draws the store's state on the turn after it changes.
    EXPECT_TRUE(waitUntil([&] { return overview.starter() != nullptr; }));
    // Adding the app tracks no keywords, so the first card reads 0 rather than a dash.
    EXPECT_EQ(overview.metricCards()[0]->content().value, "0");
    renderToPNG(overview, "overview-new-user-added", QSize(1280, 1100));
}

// Without App Store Connect, adding an app says where to connect it: Integrations, which holds
// the form, in the panel and in its toast alike.
TEST_F(NewUserOverview, WithoutAppStoreConnectAddingAnAppPointsToIntegrations)
{
    standard()->remove("myApps");
    AppState *root = makeApp();
    // A toast left by an earlier test would otherwise be taken for this one's.
    ErrorToastCenter::shared().dismiss();
    QWidget window;
    ToastHost *host = toastHost(&window);
    auto *layout = new QVBoxLayout(&window);
    // The layout hands the view to the window, which deletes it; the window is on the stack and
    // needs no clean-up.
    auto *start = new OverviewView(*root);
    layout->addWidget(start);
    start->getStarted()->choose("app");
    AddAppPanel *panel = start->getStarted()->addPanel();
    ASSERT_TRUE(panel);
    window.resize(1100, 700);
    window.show();
    panel->field()->setText(QString::number(ownApp));
    panel->addButton()->click();
    ASSERT_TRUE(waitUntil([&] { return panel->error() && !panel->busy(); }, 60000));
    EXPECT_EQ(*panel->error(), QString("App Store Connect isn't connected, so Orvane can't confirm that app %1 is "
                                       "yours. Connect App Store Connect in Integrations.")
                                   .arg(ownApp));
    // The card slides in, so the picture waits until it is at rest.
    ASSERT_TRUE(waitUntil([&] { return host->card() && !host->isAnimating(); }));
    // A missing toast becomes an empty one, so the check below fails instead of dereferencing
    // nothing.
    const ErrorToast toast = ErrorToastCenter::shared().toast().value_or(ErrorToast{});
    EXPECT_TRUE(toast.message.contains("Integrations")) << toast.message.toStdString();
    EXPECT_FALSE(toast.message.contains("Settings")) << toast.message.toStdString();
    EXPECT_TRUE(root->myApps().isEmpty());
    renderToPNG(window, "overview-add-app-without-asc", QSize(1100, 700));
    ErrorToastCenter::shared().dismiss();
}

} // namespace

namespace {

// The candidates come from the first list the answer has, even an empty one.
TEST(StarterSetup, TheFirstListTheAnswerHasDecides)
{
    const auto ids = [](const char *answer) {
        QList<std::int64_t> out;
        for (const AppRow &row : StarterSetupPanel::recommendedRows(StoreDataAPI::decodeSimilarApps(json(answer))))
            out.append(row.id);
        return out;
    };
    // An earlier name decides by being there, whatever it holds: with "inferred_competitors" set
    // to the text "none" the result is empty and the 7 is not used. Direct recommendations count
    // only when no earlier name is present, which gives 7 and 8.
    const struct {
        const char *answer;
        QList<std::int64_t> expected;
    } cases[] = {
        {R"({"competitor_recommendations": [], "direct_recommendations": [{"app_id": 7}]})", {}},
        {R"({"inferred_competitors": [], "direct_recommendations": [{"app_id": 7}]})", {}},
        {R"({"inferred_competitors": "none", "direct_recommendations": [{"app_id": 7}]})", {}},
        {R"({"inferred_competitors": [{"app_id": 5}], "direct_recommendations": [{"app_id": 7}]})", {5}},
        {R"({"direct_recommendations": [{"app_id": 7}, {"app_id": 8}]})", {7, 8}},
        {R"({})", {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ids(c.answer), c.expected) << c.answer;
}

} // namespace
