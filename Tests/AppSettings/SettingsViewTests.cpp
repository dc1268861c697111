// The settings page as a new user opens it, its general cards, the anchor that opens it at a
// card, and the way to the AI clients set-up.
#include "AI/AIPreferences.h"
#include "Competitors/CompetitorAlertsSection.h"
#include "Kit/AsyncButton.h"
#include "Kit/HSegmented.h"
#include "Kit/PageScroll.h"
#include "Kit/SettingRow.h"
#include "Kit/SettingSwitch.h"
#include "Kit/StorefrontPicker.h"
#include "Kit/HField.h"
#include "Secrets/SecretStore.h"
#include "Settings/AIProvidersSection.h"
#include "Support/LocalHttpServer.h"
#include "Settings/SettingsView.h"
#include "Shell/AppFeatureContent.h"
#include "SettingsTestSupport.h"

#include <QFileInfo>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>

using namespace Orvane;
using namespace Orvane::Testing;

namespace {

// Each test gets its own root state and toast recorder, since GoogleTest builds a new fixture per
// test. Pages opened in a test body are locals, so they are destroyed before the root state they
// refer to.
class SettingsPage : public StateTest {
protected:
    std::unique_ptr<AppState> root = makeRoot();
    ShownToasts toasts;

    // Options are taken by value and moved into the page, so the caller's copy stays as it was.
    // The page is shown, not just built, because isVisible() is false for any widget whose window
    // is hidden, and several tests ask it.
    std::unique_ptr<SettingsView> open(SettingsView::Options options = {})
    {
        // Overwrites whatever the caller passed for this one option.
        options.alertsPreview = 60;
        auto view = std::make_unique<SettingsView>(*root, std::move(options));
        // A fixed size keeps the scroll range and the card positions independent of the screen.
        // The anchor test needs the content to be taller than this.
        view->resize(1000, 800);
        view->show();
        spinEventLoop(20);
        return view;
    }
};

} // namespace

TEST_F(SettingsPage, FirstLaunchWithNothingStored)
{
    auto view = open();
    // Nothing is stored under "appearance" yet, so this is the fallback and not a saved choice.
    EXPECT_EQ(view->appearance()->themeControl()->selection().toString(), "system");
    EXPECT_TRUE(view->appearance()->relativeDatesSwitch()->isChecked());
    EXPECT_EQ(view->appearance()->storefrontPicker()->selection(), "US");
    EXPECT_EQ(view->sync()->lastSyncRow()->hint(), QString("Never"));
    EXPECT_EQ(view->sync()->autoSyncRow()->hint(), QString("Only in the installed app."));
    // The page is given no installed layout here. The AutoSync fixture below hands a SyncSection
    // its own BackgroundSync to reach the state where this switch can be used.
    EXPECT_FALSE(view->sync()->autoSyncSwitch()->isEnabled());
    // The row stays hidden until "appTourVisited" is stored; TheToursCard covers the other half.
    EXPECT_FALSE(view->tours()->appTourRow()->isVisible());
    // The data folder is the one this run uses (set through ORVANE_DATA_DIR here).
    EXPECT_EQ(view->data()->row()->hint(), m_data.path());
    EXPECT_EQ(view->updates()->versionRow()->hint(), QString("Updates are off in this build (no update feed)."));

    // The cards in their order, one column no wider than the page allows.
    const QList<QWidget *> cards{view->appearance(), view->sync(),    view->alerts(), view->ai(),
                                 view->aiClients(),  view->updates(), view->tours(),  view->data()};
    // y() alone is relative to each card's parent, so both positions are mapped to the page before
    // they are compared. The loop starts at 1 because each card is measured against the one before
    // it.
    for (qsizetype i = 1; i < cards.size(); ++i)
        EXPECT_GT(cards[i]->mapTo(view.get(), QPoint()).y(), cards[i - 1]->mapTo(view.get(), QPoint()).y());
    EXPECT_LE(view->ai()->width(), SettingsView::columnWidth);

    inLightAndDark([&](const QString &suffix) {
        renderToPNG(*view, "settings-first-launch" + suffix, QSize(1000, 800));
        // The second picture is taken from the bottom of the page. The bar goes back to 0
        // afterwards because the same page is used again for the dark round, which has to start
        // from the top.
        view->scroll()->verticalScrollBar()->setValue(view->scroll()->verticalScrollBar()->maximum());
        renderToPNG(*view, "settings-first-launch-end" + suffix, QSize(1000, 800));
        view->scroll()->verticalScrollBar()->setValue(0);
    });
}

TEST_F(SettingsPage, AppearanceChoicesAreStoredAtOnce)
{
    auto view = open();
    HSegmented *theme = view->appearance()->themeControl();
    // Clicks the centre of the third segment, which is the dark one. Without a position QTest
    // would click the middle of the whole control and hit another segment.
    QTest::mouseClick(theme, Qt::LeftButton, {}, theme->segmentRects()[2].center().toPoint());
    EXPECT_EQ(standard()->value("appearance"), JSONValue("dark"));
    QTest::mouseClick(view->appearance()->relativeDatesSwitch(), Qt::LeftButton);
    // The switch starts checked, as the first-launch test shows, so one click stores an explicit
    // false.
    EXPECT_EQ(standard()->value("relativeAppUpdates"), JSONValue(false));
    // The picker's signal is emitted by hand, so no list has to be opened. This checks the path
    // from the signal to the navigation state, not the picker's own mouse handling.
    emit view->appearance()->storefrontPicker()->activated("DE");
    EXPECT_EQ(root->navigation().storefront(), "DE");

    // A change from elsewhere shows here too.
    standard()->set("appearance", JSONValue("light"));
    root->navigation().setStorefront("FR");
    spinEventLoop(20);
    EXPECT_EQ(theme->selection().toString(), "light");
    EXPECT_EQ(view->appearance()->storefrontPicker()->selection(), "FR");
}

TEST_F(SettingsPage, TheLastSyncRow)
{
    // The same instant dates the summary and is passed to lastHint, which makes the age exactly 20
    // seconds in the direct calls. The page is not handed it, so its row must still read "just
    // now" slightly later.
    const QDateTime now = QDateTime::currentDateTime();
    SyncSummary summary;
    summary.date = now.addSecs(-20);
    summary.keywordsChecked = 12;
    summary.appsChecked = 3;
    // No summary at all means that no sync has ever finished.
    EXPECT_EQ(SyncSection::lastHint(std::nullopt, now), "Never");
    EXPECT_EQ(SyncSection::lastHint(summary, now), "just now · 12 keywords, 3 apps");

    auto view = open();
    root->sync().setLastSync(summary);
    spinEventLoop(20);
    EXPECT_EQ(view->sync()->lastSyncRow()->hint(), QString("just now · 12 keywords, 3 apps"));
    root->sync().setSyncing(true);
    spinEventLoop(20);
    EXPECT_EQ(view->sync()->syncButton()->text(), "Syncing…");
    EXPECT_FALSE(view->sync()->syncButton()->isEnabled());
    root->sync().setSyncing(false);
    // The summary set above is still there, so this also shows that an error takes precedence: the
    // hint is the failure and not "just now · 12 keywords, 3 apps".
    root->sync().setSyncError(QString("offline"));
    spinEventLoop(20);
    EXPECT_EQ(view->sync()->lastSyncRow()->hint(), QString("Last attempt failed"));
    EXPECT_EQ(view->sync()->syncButton()->text(), "Sync now");
}

TEST_F(SettingsPage, AnAnchorOpensTheCardOnceAndIsCleared)
{
    auto view = open();
    QScrollBar *bar = view->scroll()->verticalScrollBar();
    ASSERT_EQ(bar->value(), 0);
    root->navigation().setSettingsAnchor(QString("ai"));
    // The page clears the anchor once it has dealt with it, so an empty anchor is the sign that
    // the scroll position can be read.
    ASSERT_TRUE(waitUntil([&] { return !root->navigation().settingsAnchor(); }));
    // Mapped to the scrolled content and not to the viewport, so the result does not depend on the
    // current scroll value and can be compared with the bar directly.
    const int aiTop = view->ai()->mapTo(view->scroll()->widget(), QPoint()).y();
    // A card near the end cannot reach the top of the viewport. With a card at 1500 and a maximum
    // of 1200, for instance, the bar stops at 1200.
    EXPECT_EQ(bar->value(), std::min(aiTop, bar->maximum()));
    // Rules out an empty success: if the page did not scroll at all, the maximum and the expected
    // value above would both be 0.
    EXPECT_GT(bar->value(), 0);

    // An anchor that names no card scrolls nowhere and is cleared all the same.
    bar->setValue(0);
    root->navigation().setSettingsAnchor(QString("nowhere"));
    ASSERT_TRUE(waitUntil([&] { return !root->navigation().settingsAnchor(); }));
    EXPECT_EQ(bar->value(), 0);

    // An anchor set before the page exists is taken when it is shown.
    root->navigation().setSettingsAnchor(QString("updates"));
    // The first page is still alive and shares the same navigation state, so the check below reads
    // the new page's own scroll bar.
    auto again = open();
    ASSERT_TRUE(waitUntil([&] { return !root->navigation().settingsAnchor(); }));
    EXPECT_GT(again->scroll()->verticalScrollBar()->value(), 0);
}

TEST_F(SettingsPage, AIClientsSetUpLeadsToTheIntegrationsScreen)
{
    auto view = open();
    QTest::mouseClick(view->aiClients()->setUpButton(), Qt::LeftButton);
    EXPECT_EQ(root->navigation().route(), Route(Route::Integrations));
    // The route only names the screen; the request tells that screen which integration was meant.
    EXPECT_EQ(root->navigation().integrationRequest(), QString("ai-clients"));
}

TEST_F(SettingsPage, TheToursCard)
{
    auto view = open();
    QTest::mouseClick(view->tours()->replayButton(), Qt::LeftButton);
    EXPECT_EQ(root->navigation().route(), Route(Route::Overview));
    EXPECT_TRUE(root->navigation().tourRequested());

    // Written while the page is open, so the row has to appear without the page being built again.
    standard()->set("appTourVisited", JSONValue(true));
    spinEventLoop(20);
    ASSERT_TRUE(view->tours()->appTourRow()->isVisible());
    QTest::mouseClick(view->tours()->appTourButton(), Qt::LeftButton);
    EXPECT_TRUE(root->navigation().appTourActive());
}

// The Auto-sync switch against an installed layout and a systemctl that answers.
class AutoSync : public SettingsPage {
protected:
    // The order of these members matters: the layout folder and the fake systemctl are used to
    // initialise the background sync, and the section comes last so that it is destroyed before
    // the background sync it points to.
    TempDir layoutDir;
    FakeSystemctl systemctl;
    BackgroundSync background{layoutOf(makeLayout(layoutDir, 0)), m_config.file("systemd/user"),
                              UserDefaults::atPath(m_config.file("background.json")), systemctl.runner()};
    std::unique_ptr<SyncSection> section;

    // Builds the section on its own, outside the page, and waits for the registered state to be
    // read. Without that wait a test could look at the switch before it has settled.
    void make()
    {
        section = std::make_unique<SyncSection>(*root, &background, standard());
        section->show();
        await(section->refreshEnabled());
    }
};

TEST_F(AutoSync, FlippingRegistersAndRemembersTheWish)
{
    make();
    EXPECT_TRUE(section->autoSyncSwitch()->isEnabled());
    EXPECT_EQ(section->autoSyncRow()->hint(), QString("Keeps keywords and apps fresh, even when closed."));
    // Two different things: the switch can be used (isEnabled above), while the background sync is
    // not registered yet (enabled here).
    EXPECT_FALSE(section->enabled());

    await(section->flip(true));
    EXPECT_TRUE(systemctl.enabled);
    EXPECT_TRUE(section->autoSyncSwitch()->isChecked());
    EXPECT_EQ(standard()->value(BackgroundSync::wishKey()), JSONValue(true));

    // Asking for what is already registered changes nothing and writes nothing.
    standard()->remove(BackgroundSync::wishKey());
    // Marks where the commands of the second flip begin, so the loop judges only those. Queries of
    // the current state are allowed, anything else fails.
    const qsizetype before = systemctl.commands.size();
    await(section->flip(true));
    for (qsizetype i = before; i < systemctl.commands.size(); ++i)
        EXPECT_TRUE(systemctl.commands[i].startsWith("is-enabled")) << systemctl.commands[i].toStdString();
    // The key was removed before the second flip, so a write would bring it back. Had it stayed,
    // storing the same true again would go unnoticed.
    EXPECT_FALSE(standard()->contains(BackgroundSync::wishKey()));

    await(section->flip(false));
    EXPECT_FALSE(systemctl.enabled);
    EXPECT_FALSE(section->autoSyncSwitch()->isChecked());
    // Switching off stores false and does not remove the key, so a declined sync can be told from
    // one that was never chosen.
    EXPECT_EQ(standard()->value(BackgroundSync::wishKey()), JSONValue(false));
}

TEST_F(AutoSync, AFailedRegistrationShowsWhyAndTheRealState)
{
    make();
    // The fake fails the command named by the key and answers with this text.
    systemctl.failures["enable"] = "Failed to enable unit: Access denied";
    await(section->flip(true));
    EXPECT_FALSE(systemctl.enabled);
    EXPECT_FALSE(section->autoSyncSwitch()->isChecked()) << "back to what is registered";
    // A wish that could not be carried out is not remembered.
    EXPECT_FALSE(standard()->contains(BackgroundSync::wishKey()));
    // Stops here if nothing was shown, because back() on an empty vector is undefined.
    ASSERT_FALSE(toasts.all.empty());
    EXPECT_EQ(toasts.all.back().kind, ToastKind::Error);

    // Without a user manager the toast says what that means, then systemctl's words.
    systemctl.failures.clear();
    systemctl.failures["daemon-reload"] = "Failed to connect to bus: No medium found";
    await(section->flip(true));
    EXPECT_FALSE(section->autoSyncSwitch()->isChecked());
    // Read from the toast centre because the recorder keeps a toast's source, and this check is
    // about the final wording.
    const std::optional<ErrorToast> &toast = ErrorToastCenter::shared().toast();
    ASSERT_TRUE(toast);
    EXPECT_EQ(toast->message, "Background tasks need the per-user service manager (systemd --user), which isn't "
                              "running in this session. systemctl --user daemon-reload said: Failed to connect to "
                              "bus: No medium found");
}

TEST_F(SettingsPage, TheSettingsRouteShowsThePage)
{
    // Made without a parent, so the unique_ptr is the only owner.
    std::unique_ptr<QWidget> page(AppFeatureContent::make(Route::Settings, *root, nullptr));
    auto *view = qobject_cast<SettingsView *>(page.get());
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->updates()->versionRow()->title().startsWith("Orvane "));
}

// With an empty data folder and settings, as a new user: choose OpenAI, paste a key, see the
// connection tested and kept in the secret file, then remove it again.
TEST_F(SettingsPage, ANewUserConnectsAnAIProvider)
{
    // Declared before the override and the page, so it is destroyed after them: the endpoint is
    // put back while the server still exists.
    LocalHttpServer server;
    const EndpointOverride openAI(AIProviderID::OpenAI, server.url("/v1"));
    // A key in the environment of whoever runs the tests could otherwise make the row start out
    // connected.
    const ScopedEnv noKey = ScopedEnv::unset("OPENAI_API_KEY");
    auto view = open();
    AIConnectionRow &row = *view->ai()->row(AIChoice::api(AIProviderID::OpenAI));
    EXPECT_EQ(row.shown().status, "Not connected");

    QTest::mouseClick(row.radio(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return row.shown().selected; }));
    // Asked from the preferences instead of being written out, so a new default model does not
    // break the reply path or the toast text below.
    const QString model = AIPreferences(standard()).model(AIProviderID::OpenAI);
    // Both replies have to be queued before Return is pressed, since that starts the requests: one
    // for the chosen model, one for the list.
    server.enqueue("/v1/models/" + model, LocalHttpServer::Response::json(200, json(R"({"id":"x"})")));
    server.enqueue("/v1/models", LocalHttpServer::Response::json(200, json(R"({"data":[{"id":"gpt-9-live"}]})")));
    row.keyField()->setText("sk-new-user-0123456789");
    QTest::keyClick(row.keyField()->lineEdit(), Qt::Key_Return);

    // Looks through all recorded toasts, so it still succeeds if another toast has already
    // replaced this one.
    ASSERT_TRUE(waitUntil([&] { return toasts.contains("OpenAI: Key works. " + model + " is available.",
                                                       ToastKind::Success); }));
    ASSERT_TRUE(waitUntil([&] { return row.shown().status == "Connected · key saved on this computer"; }));
    // The key is written in the background: the file holds it once the writer is done.
    SecretStore().flush();
    EXPECT_TRUE(QFileInfo::exists(m_data.file("secrets.json")));
    EXPECT_TRUE(m_data.read("secrets.json").contains("openaiAPIKey"));
    // The list is fetched apart from the key test. Its one entry is the single model in the queued
    // reply.
    ASSERT_TRUE(waitUntil([&] { return view->ai()->modelList()->fetched().size() == 1; }));
    inLightAndDark([&](const QString &suffix) {
        view->scroll()->verticalScrollBar()->setValue(view->ai()->mapTo(view->scroll()->widget(), QPoint()).y());
        renderToPNG(*view, "settings-new-user-connected" + suffix, QSize(1000, 800));
    });

    QTest::mouseClick(row.removeButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return row.shown().status == "Not connected"; }));
    // Removal reaches the file in the background too; read too early, the file could still hold
    // the key.
    SecretStore().flush();
    EXPECT_FALSE(m_data.read("secrets.json").contains("openaiAPIKey"));
}
