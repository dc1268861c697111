// The chat's controls sheet: the view each feature shows, the App Store Connect states of the
// release and connection views, Back to Chat, and picking up a blocked chat request after
// connecting; pictures of a few features light and dark.
#include "Analytics/ConversionView.h"
#include "Analytics/PaywallsView.h"
#include "AppResearch/ResearchPage.h"
#include "AppState/StateTestSupport.h"
#include "Changes/ReleasePanel.h"
#include "Chat/ChatStore.h"
#include "ChatScreen/ChatChangesView.h"
#include "Competitors/CompetitorsSection.h"
#include "Keywords/KeywordsPage.h"
#include "Kit/EmptyState.h"
#include "Kit/ErrorToastCenter.h"
#include "Kit/HButton.h"
#include "Kit/ThemedLabel.h"
#include "Kit/ToastHost.h"
#include "Opportunities/AppDetailSheet.h"
#include "Opportunities/OpportunitiesPage.h"
#include "Overview/GetStartedView.h"
#include "Overview/OverviewView.h"
#include "Reviews/ReviewsView.h"
#include "Settings/AIProvidersSection.h"
#include "Settings/IntegrationSetupView.h"
#include "Settings/IntegrationsView.h"
#include "Settings/MCPSettingsView.h"
#include "Settings/SettingsView.h"
#include "Shell/AppSwitcher.h"
#include "Shell/ChatControlsSheet.h"
#include "State/Connections.h"
#include "Support/FakeAIKeys.h"
#include "Support/Gui/GuiTestSupport.h"
#include "Tasks/ScheduledTasksView.h"

#include <QTest>

using namespace Orvane;
using namespace Orvane::Testing;

namespace {

// The one app the fixture stores, so that the root state has an app to make a context for.
constexpr std::int64_t appID = 500000001;

// Tests the content itself as well as its descendants, because findChild never returns the widget
// it is called on. Null content counts as not holding the view. The plain function form lets
// holds<View> stand directly in the table of checks below.
template <typename View> bool holds(QWidget *content)
{
    return content && (dynamic_cast<View *>(content) || content->findChild<View *>());
}

// Gives the title of the content if it is an empty state, or else of the first one found inside
// it. With none the result is an empty string, so a comparison fails instead of crashing. Unlike
// holds, it needs content that is not null.
QString emptyTitle(QWidget *content)
{
    auto *state = dynamic_cast<EmptyState *>(content) ? dynamic_cast<EmptyState *>(content)
                                                       : content->findChild<EmptyState *>();
    return state ? state->titleLabel()->text() : QString();
}

// The connection's status with only `configured` left to the caller. That flag decides whether the
// release and connection sheets show the set-up form or their connected state.
ProviderStatus asc(bool configured)
{
    ProviderStatus status;
    status.id = "asc";
    status.name = "App Store Connect";
    status.requiresCredentials = true;
    status.configured = configured;
    return status;
}

class ControlsSheet : public StateTest {
protected:
    // The app is stored before the root state is made, because the root state has to find it to
    // offer an app context. The assertion stops a test early when there is none.
    void SetUp() override
    {
        testApplication();
        installLightLook();
        storeApps({appID});
        root = makeRoot(false);
        app = root->appContext();
        ASSERT_NE(app, nullptr);
    }
    // The theme is shared by all tests in the program, so it is reset here even when a test stops
    // halfway through its pictures.
    void TearDown() override { Theme::shared().setPreference(AppearancePreference::Light); }

    ChatControlsSheet::Options options() const
    {
        ChatControlsSheet::Options chosen;
        chosen.findAgent = false;
        return chosen;
    }

    // The sheet keeps working with the state it is given, so that state has to outlive it. Pending
    // events are handled before it is returned, which lets queued updates reach the content. It is
    // built but not shown; tests that need it visible call open().
    std::unique_ptr<ChatControlsSheet> sheet(ChatControlFeature feature, AppState &state)
    {
        auto made = std::make_unique<ChatControlsSheet>(feature, state, options());
        QCoreApplication::processEvents();
        return made;
    }

    // Renders the same live widget twice, so both pictures show the same state. It ends in the
    // light appearance, which is where the next picture or test expects to start.
    void shots(QWidget &widget, const QString &name)
    {
        Theme::shared().setPreference(AppearancePreference::Light);
        renderToPNG(widget, name + "-light", {1080, 740});
        Theme::shared().setPreference(AppearancePreference::Dark);
        renderToPNG(widget, name + "-dark", {1080, 740});
        Theme::shared().setPreference(AppearancePreference::Light);
    }

    std::unique_ptr<AppState> root;
    // Not owned: it comes from `root` and has to be fetched again whenever `root` is replaced.
    AppState *app = nullptr;
};

} // namespace

TEST_F(ControlsSheet, EachFeatureShowsItsOwnViewUnderItsTitle)
{
    // Not connected, so Release is expected to show the set-up form in the table below; once
    // connected it would show the release panel.
    app->connections().setProviders({asc(false)});
    using Check = std::function<bool(QWidget *)>;
    // Pairs each feature with a test of its content. Features without a view yet are recognised by
    // the title of their empty state, since there is no type to look for.
    const std::vector<std::pair<ChatControlFeature, Check>> cases{
        {ChatControlFeature::Overview, holds<OverviewView>},
        {ChatControlFeature::ScheduledTasks, holds<ScheduledTasksView>},
        {ChatControlFeature::Research, holds<ResearchPage>},
        {ChatControlFeature::Keywords, holds<KeywordsPage>},
        {ChatControlFeature::Competitors, holds<CompetitorsSection>},
        {ChatControlFeature::Reviews, holds<ReviewsView>},
        {ChatControlFeature::Opportunities, holds<OpportunitiesPage>},
        {ChatControlFeature::Analytics, [](QWidget *w) { return emptyTitle(w) == "Analytics is coming soon"; }},
        {ChatControlFeature::Ads, [](QWidget *w) { return emptyTitle(w) == "Apple Ads is coming soon"; }},
        {ChatControlFeature::Integrations, holds<IntegrationsView>},
        {ChatControlFeature::Settings, holds<SettingsView>},
        {ChatControlFeature::Apps, holds<AddAppPanel>},
        {ChatControlFeature::Release, holds<IntegrationSetupView>},
        {ChatControlFeature::Conversion, holds<ConversionView>},
        {ChatControlFeature::Changes, holds<ChatChangesView>},
        {ChatControlFeature::AI, holds<AIProvidersSection>},
        {ChatControlFeature::AIClients, holds<MCPSettingsView>},
        {ChatControlFeature::ASC, holds<IntegrationSetupView>},
        {ChatControlFeature::AppleAds, [](QWidget *w) { return emptyTitle(w) == "Apple Ads is coming soon"; }},
        {ChatControlFeature::RevenueCat, [](QWidget *w) { return emptyTitle(w) == "RevenueCat is coming soon"; }},
        {ChatControlFeature::Superwall, [](QWidget *w) { return emptyTitle(w) == "Superwall is coming soon"; }},
        {ChatControlFeature::Paywalls, holds<PaywallsView>},
    };
    // Makes a newly added feature fail here until it gets a row in the table.
    ASSERT_EQ(cases.size(), ChatControlFeature::allCases().size());
    for (const auto &[feature, check] : cases) {
        // Names the feature in any failure of this round, as the expectations are the same lines
        // for all of them.
        SCOPED_TRACE(feature.rawValue().toStdString());
        const auto made = sheet(feature, *app);
        EXPECT_EQ(made->findChild<ThemedLabel *>("title")->text(), feature.title());
        EXPECT_TRUE(check(made->content()));
        // Window modality blocks the window the sheet belongs to, not the other windows of the
        // application.
        EXPECT_EQ(made->windowModality(), Qt::WindowModal);
        EXPECT_NE(made->findChild<ToastHost *>(), nullptr);
        EXPECT_NE(made->findChild<AppSwitcher *>(), nullptr);
        EXPECT_GE(made->minimumWidth(), 980);
    }
}

TEST_F(ControlsSheet, ReleaseAndConnectionFollowTheAppStoreConnectState)
{
    {
        // The inner scope destroys both sheets before the app is deselected further down, as they
        // were built on that app's state.
        app->connections().setProviders({asc(false)});
        // Both sheets are made before the connection changes, so the checks after it show that an
        // open sheet follows the change and need not be made again.
        const auto release = sheet(ChatControlFeature::Release, *app);
        const auto connect = sheet(ChatControlFeature::ASC, *app);
        ASSERT_TRUE(holds<IntegrationSetupView>(release->content()));
        EXPECT_EQ(connect->content()->findChild<ThemedLabel *>("connected"), nullptr);
        shots(*connect, "chat-controls-asc-form");

        app->connections().setProviders({asc(true)});
        QCoreApplication::processEvents();
        // The content is asked for again because the form has been replaced by the panel; a
        // pointer kept from before the change could be stale.
        EXPECT_TRUE(holds<ReleasePanel>(release->content())) << "the panel once connected";
        auto *line = connect->content()->findChild<ThemedLabel *>("connected");
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->text(), "App Store Connect is connected. Keys are saved on this computer.");
        auto *toggle = connect->content()->findChild<HButton *>("updateKeys");
        auto *form = connect->content()->findChild<IntegrationSetupView *>();
        ASSERT_TRUE(toggle && form);
        // The sheet itself is never shown in this test, so isVisible() would be false either way.
        // isVisibleTo asks whether the form would appear if the sheet did.
        EXPECT_FALSE(form->isVisibleTo(connect.get())) << "collapsed at first";
        toggle->click();
        EXPECT_TRUE(form->isVisibleTo(connect.get()));
        // Collapses the form again, so the picture shows the connected state as it first looks.
        toggle->click();
        shots(*connect, "chat-controls-asc-connected");
    }

    // Without an app: the add-app panel, whatever the connection.
    root->setSelectedAppID(std::nullopt);
    // The context belonged to the app that was just deselected, so the pointer is dropped and the
    // next sheet is built on the root state.
    app = nullptr;
    const auto noApp = sheet(ChatControlFeature::Release, *root);
    EXPECT_TRUE(holds<AddAppPanel>(noApp->content()));
}

TEST_F(ControlsSheet, BackToChatClosesTheSheetAndClearsTheFeature)
{
    app->openChatControls(ChatControlFeature::Paywalls);
    // Opened through the app's state but read from the root's, as both have to agree on which
    // controls are open.
    ASSERT_EQ(root->navigation().chatControls(), ChatControlFeature(ChatControlFeature::Paywalls));
    const auto made = sheet(ChatControlFeature::Paywalls, *app);
    made->open();
    ASSERT_TRUE(made->isVisible());
    made->backButton()->click();
    // Closing only hides the sheet; the test still owns it, which is why it can be opened a second
    // time below.
    EXPECT_FALSE(made->isVisible());
    EXPECT_EQ(root->navigation().chatControls(), std::nullopt);
    EXPECT_EQ(app->navigation().chatControls(), std::nullopt);

    // Fills the navigation state again for the second round. The sheet is still the one made for
    // Paywalls, which does not matter for how Escape closes it.
    app->openChatControls(ChatControlFeature::Changes);
    made->open();
    QTest::keyClick(made.get(), Qt::Key_Escape);
    EXPECT_FALSE(made->isVisible()) << "Escape acts as Back to Chat";
}

TEST_F(ControlsSheet, ConnectingResumesOnlyABlockedChatRequest)
{
    AIPreferences prefs{standard()};
    FakeKeys keys;
    // The fake store is keyed by the provider's account name, so the key must be filed under
    // exactly that name to be found.
    keys.accounts[AIProviderID(AIProviderID::Compatible).keychainAccount()] = "sk-local-test-key";
    // The endpoint, the model and the default choice together give the chat a usable connection.
    // The address is on this machine, so sending the request again does not reach an outside
    // service.
    prefs.setCompatibleEndpoint("http://127.0.0.1:9/v1");
    prefs.setModel("local-model", AIProviderID::Compatible);
    prefs.setDefaultChoice(AIChoice::api(AIProviderID::Compatible));
    ChatStore chat(app->workspace(), prefs, keys.store());
    // The state is given a plain pointer to a local object, so it has to be taken back before the
    // test ends.
    app->setChat(&chat);

    app->openChatControls(ChatControlFeature::ASC);
    const auto made = sheet(ChatControlFeature::ASC, *app);
    made->open();
    // Called directly, as if connecting had just succeeded, while the chat has no conversation
    // that is waiting.
    made->resumeAfterConnecting();
    EXPECT_TRUE(made->isVisible()) << "nothing to resume: the sheet stays on the form";
    EXPECT_EQ(root->navigation().chatControls(), ChatControlFeature(ChatControlFeature::ASC));

    // A request that stopped at the App Store Connect controls.
    Conversation conversation;
    conversation.title = "Subtitle";
    // Three turns make up the blocked request: the user's text, the assistant's call to show the
    // "asc" controls, and the result of that call. The result refers to the call by the same id,
    // "a1", and its content is JSON inside a string.
    conversation.messages = {
        JSONValue::object({{"role", "user"},
                           {"content", JSONValue::array({JSONValue::object({{"type", "text"}, {"text", "Fix my subtitle"}})})}}),
        JSONValue::object({{"role", "assistant"},
                           {"content", JSONValue::array({JSONValue::object({{"type", "tool_use"},
                                                                            {"id", "a1"},
                                                                            {"name", "show_app_controls"},
                                                                            {"input", JSONValue::object({{"feature", "asc"}})}})})}}),
        JSONValue::object({{"role", "user"},
                           {"content", JSONValue::array({JSONValue::object({{"type", "tool_result"},
                                                                            {"tool_use_id", "a1"},
                                                                            {"content", R"({"app_controls":{"feature":"asc"}})"},
                                                                            {"is_error", false}})})}}),
    };
    // Made with the chat's connection, so sending it again is allowed.
    conversation.aiSelection = prefs.resolveSelection(keys.store(), std::nullopt, std::nullopt);
    chat.setConversations({conversation});
    chat.setCurrentID(conversation.id);
    // Checks the hand-made history first, so that a mistake in it is not taken for a failure of
    // the sheet.
    ASSERT_TRUE(ChatStore::blockedRequest(chat.current()->messages));

    made->resumeAfterConnecting();
    EXPECT_FALSE(made->isVisible());
    EXPECT_EQ(root->navigation().chatControls(), std::nullopt);
    // A copy, because the request is under way again and the conversation may still grow while it
    // is being checked.
    const JSONValue::Array messages = chat.current()->messages;
    // The history had three messages, at 0 to 2, so the one sent again is at index 3. On failure
    // the chat's own error is printed, which usually tells why nothing was sent.
    ASSERT_GT(messages.size(), 3u) << chat.error().value_or("").toStdString();
    EXPECT_EQ(messages[3]["content"][0]["text"].string(), "Fix my subtitle") << "sent again";
    // The request sent again may still be running. It is stopped and waited for before the chat is
    // detached and destroyed.
    chat.stop();
    ASSERT_TRUE(waitUntil([&] { return !chat.busy(); }));
    app->setChat(nullptr);
}

TEST_F(ControlsSheet, Pictures)
{
    // With an engine, so the screens show what they read rather than a missing engine.
    root.reset();
    // The old root is reset first because a plain assignment would build the new one while the old
    // one still exists.
    root = makeRoot(true);
    // SetUp's pointer went with the old root, so it is fetched anew before any sheet is built.
    app = root->appContext();
    ASSERT_NE(app, nullptr);
    for (const ChatControlFeature feature : {ChatControlFeature(ChatControlFeature::Superwall),
                                             ChatControlFeature(ChatControlFeature::AI),
                                             ChatControlFeature(ChatControlFeature::Competitors)}) {
        const auto made = sheet(feature, *app);
        made->resize(1080, 740);
        // The providers are not there as soon as the sheet is made; without this wait a picture
        // could show the screen before it has its data.
        ASSERT_TRUE(waitUntil([&] { return !app->connections().providers().isEmpty(); }));
        // Toasts of earlier tests in this program are not this sheet's.
        ErrorToastCenter::shared().dismiss();
        shots(*made, "chat-controls-" + feature.rawValue());
    }
}
