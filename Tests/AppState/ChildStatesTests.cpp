// One child per opened app: made on first selection, kept for the run, dropped when the app is
// removed, each with its own suite, engine process and chat store.
#include "Chat/ChatStore.h"
#include "StateTestSupport.h"
#include "Support/ToolCalls.h"

#include <QSignalSpy>

using namespace Orvane;
using namespace Orvane::Testing;

namespace {

// Selects, adds and removes apps on a root AppState and checks which child, settings suite, engine
// process and chats file belong to each app id. Selecting an app makes appContext() return its
// child, which contexts() holds by id until the app is removed. The engine here is a fake whose
// "env" tool reports the environment its process was given, so processes can be told apart.
// Removal erases files before it returns, while the child and its engine are deleted later from
// the event loop. The last two tests cover mood counts and the fixed names and values of bots and
// moods.
class ChildStates : public StateTest {
protected:
    AppState::Host fakeEngineHost()
    {
        AppState::Host chosen = host();
        // Only the resources folder is swapped; everything else comes from the fixture's usual
        // host.
        chosen.bundleResources = makeFakeEngineResources(m_data);
        return chosen;
    }
};

TEST_F(ChildStates, EachOpenedAppHasItsOwnSuiteEngineAndChat)
{
    // The list is stored before the root is made, and app 7 is already the selected one when the
    // root comes up.
    storeApps({7, 8});
    const auto root = makeRoot(true, fakeEngineHost());
    AppState *seven = root->appContext();
    root->setSelectedAppID(8);
    AppState *eight = root->appContext();
    ASSERT_NE(seven, eight);
    // Only the children are counted; the root is not among its own contexts.
    EXPECT_EQ(root->contexts().size(), 2u);
    EXPECT_EQ(seven->owner(), root.get());
    EXPECT_FALSE(seven->isRoot());

    // Reselecting an app reuses its child.
    root->setSelectedAppID(7);
    EXPECT_EQ(root->appContext(), seven);

    EXPECT_EQ(root->defaults(), standard());
    EXPECT_EQ(seven->defaults(), suite(7));
    EXPECT_EQ(eight->defaults(), suite(8));
    // A child answers with the root's list, and the list is found in the child's own suite as
    // well.
    EXPECT_EQ(seven->myApps(), root->myApps());
    EXPECT_TRUE(suite(7)->contains("myApps"));

    // One process per state; each child's names its app and is the application's.
    const JSONValue rootEnv = await(toolCall(*root, "env", {}));
    const JSONValue sevenEnv = await(toolCall(*seven, "env", {}));
    const JSONValue eightEnv = await(toolCall(*eight, "env", {}));
    // The root works for no single app, so the variable is unset for it. The children get the id
    // as text, since environment values are strings.
    EXPECT_TRUE(rootEnv["ASO_WORKSPACE_APP_ID"].isNull());
    EXPECT_EQ(sevenEnv["ASO_WORKSPACE_APP_ID"], JSONValue("7"));
    EXPECT_EQ(eightEnv["ASO_WORKSPACE_APP_ID"], JSONValue("8"));
    for (const JSONValue &env : {rootEnv, sevenEnv, eightEnv}) {
        EXPECT_EQ(env["ASO_APP_CHANNEL"], JSONValue("1"));
        // A missing value becomes an empty string of size 0 and fails here.
        EXPECT_EQ(env["ASO_APPROVAL_CAPABILITY"].stringOr("").size(), 72);
    }
    // existingEngine() is dereferenced for each state, so the tool calls above must have run
    // first.
    const qint64 pids[] = {root->gateway().existingEngine()->processID(),
                           seven->gateway().existingEngine()->processID(),
                           eight->gateway().existingEngine()->processID()};
    EXPECT_NE(pids[0], pids[1]);
    EXPECT_NE(pids[1], pids[2]);
    EXPECT_NE(pids[0], pids[2]);

    EXPECT_EQ(ChatStore::of(*seven)->file(), m_data.file("apps/7/chats.json"));
    EXPECT_EQ(ChatStore::of(*root)->file(), std::nullopt);
    EXPECT_NE(ChatStore::of(*seven), ChatStore::of(*eight));
}

TEST_F(ChildStates, RemovingAnAppDropsItsChildAndErasesItsData)
{
    storeApps({7, 8});
    const auto root = makeRoot(true, fakeEngineHost());
    root->setSelectedAppID(8);
    // A QPointer turns null when its object is deleted, which is how the wait further down notices
    // that the child is gone.
    QPointer<AppState> eight = root->appContext();
    // Makes sure the child has a running engine, so that its deletion can be observed too.
    await(toolCall(*eight, "env", {}));
    QPointer<EngineClient> engine = eight->gateway().existingEngine();
    ChatStore *chat = ChatStore::of(*eight);
    chat->setDraft("half a thought");
    chat->flush(); // written once typing pauses otherwise
    ASSERT_TRUE(QFileInfo::exists(m_data.file("apps/8/chats.json")));
    suite(8)->flush(); // saved in the background otherwise
    ASSERT_TRUE(QFileInfo::exists(suite(8)->filePath()));
    // App 7 is selected first, so removing app 8 must leave the selection alone.
    root->setSelectedAppID(7);

    root->removeMyApp(8);
    EXPECT_EQ(root->contexts().count(8), 0u);
    // This plain pointer is still valid because the child that owns the chat is deleted later, and
    // nothing has run the event loop since the removal. It must not be used after the wait below.
    EXPECT_TRUE(chat->discarded());
    EXPECT_EQ(root->myApps().size(), 1);
    EXPECT_EQ(root->selectedAppID(), 7);
    EXPECT_FALSE(QFileInfo::exists(m_data.file("apps/8")));
    // The marker outlives the erased folder and records that app 8 was removed.
    EXPECT_TRUE(QFileInfo::exists(m_data.file("removed-apps/8")));
    EXPECT_FALSE(QFileInfo::exists(suite(8)->filePath()));
    // The discarded chat never makes the erased folder again.
    chat->setDraft("typed after removal");
    EXPECT_FALSE(QFileInfo::exists(m_data.file("apps/8")));

    // The child and its engine go in a task of their own.
    ASSERT_TRUE(waitUntil([&] { return eight.isNull() && engine.isNull(); }));

    // Removing the selected and last app leaves nothing selected.
    root->removeMyApp(7);
    EXPECT_EQ(root->selectedAppID(), std::nullopt);
    EXPECT_EQ(root->appContext(), nullptr);
    // Removing the last app stores an empty array; the key itself is kept.
    EXPECT_EQ(standard()->value("myApps"), JSONValue(JSONValue::Array{}));
}

TEST_F(ChildStates, AddingAnAppSelectsItAndStartsFromNothingAfterARemoval)
{
    storeApps({7});
    const auto root = makeRoot();
    root->addMyApp(SavedApp{9, "Nine", "Dev", std::nullopt, true});
    EXPECT_EQ(root->myApps().size(), 2);
    EXPECT_EQ(root->selectedAppID(), 9);
    ASSERT_NE(root->appContext(), nullptr);
    EXPECT_EQ(root->appContext()->workspace()->appID(), 9);

    // An app already listed is replaced in place.
    root->addMyApp(SavedApp{7, "Seven again", "Dev", std::nullopt, std::nullopt});
    // App 7 keeps its place at index 0 with the new name, the list stays at two, and adding it
    // again also selects it.
    EXPECT_EQ(root->myApps().at(0).name, "Seven again");
    EXPECT_EQ(root->myApps().size(), 2);
    EXPECT_EQ(root->selectedAppID(), 7);

    root->removeMyApp(9);
    // Planted after the removal has done its erasing, so only the second addMyApp can be what
    // clears it.
    m_data.write("apps/9/aso.db", "left over");
    root->addMyApp(SavedApp{9, "Nine", "Dev", std::nullopt, std::nullopt});
    EXPECT_FALSE(QFileInfo::exists(m_data.file("apps/9/aso.db")));
    // After a removal the app counts as new and goes to the end of the list.
    EXPECT_EQ(root->myApps().last().id, 9);

    // Through a child, everything reaches the root.
    root->appContext()->removeMyApp(9);
    // The call was made on the child of app 9, the very app being removed, and it shortened the
    // root's list.
    EXPECT_EQ(root->myApps().size(), 1);
}

TEST_F(ChildStates, AFailedErasureIsReportedAndTheRemovalStands)
{
    storeApps({7, 8});
    const auto root = makeRoot();
    QSignalSpy toasts(root.get(), &AppState::toastRequested);
    // The marker's folder cannot be made where a file stands.
    m_data.write("removed-apps", "a file");
    // The marker cannot be written, yet the list still drops from two apps to one; the failure
    // shows up only as a toast.
    root->removeMyApp(8);
    EXPECT_EQ(root->myApps().size(), 1);
    // Stops the test here when there is no toast, because the next line reads the first one.
    ASSERT_EQ(toasts.count(), 1);
    EXPECT_TRUE(toasts.at(0).at(0).toString().startsWith("Could not delete this app's local data: "))
        << toasts.at(0).at(0).toString();
}

TEST_F(ChildStates, MoodsCountTheirEventsPerBot)
{
    const auto root = makeRoot();
    root->moods().setMood(Bot::Watch, BotMood::Working);
    root->moods().setMood(Bot::Watch, BotMood::Working);
    root->moods().setMood(Bot::Tune, BotMood::Done);
    // Setting the same mood twice counts as two events, so a repeat can be told from no change at
    // all.
    EXPECT_EQ(root->moods().moods().at(Bot::Watch), (AppState::MoodEvent{BotMood::Working, 2}));
    EXPECT_EQ(root->moods().moods().at(Bot::Tune), (AppState::MoodEvent{BotMood::Done, 1}));
    // A bot whose mood was never set has no entry, so at() would throw for it.
    EXPECT_EQ(root->moods().moods().count(Bot::Scout), 0u);
}

TEST(Mascots, NamesRawValuesAndMoodKinds)
{
    EXPECT_EQ(Bot::allCases().size(), 5u);
    EXPECT_EQ(Bot::fromRawValue("scout"), Bot(Bot::Scout));
    EXPECT_EQ(Bot::fromRawValue("Scope"), std::nullopt);
    // The name shown and the raw value can differ: "scout" is the raw value of the bot named
    // "Zip".
    EXPECT_EQ(Bot(Bot::Scout).name(), "Zip");
    EXPECT_EQ(Bot(Bot::Echo).name(), "Echo");
    EXPECT_EQ(BotMood::fromRawValue("surprised"), BotMood(BotMood::Surprised));
    // Raw values are matched with their case, so a capital letter is enough to get nothing back.
    EXPECT_EQ(BotMood::fromRawValue("Idle"), std::nullopt);
    EXPECT_FALSE(BotMood(BotMood::Happy).isTransient());
    EXPECT_EQ(BotMood(BotMood::Done).playSeconds(), 2.4);
    EXPECT_EQ(BotMood(BotMood::Excited).playSeconds(), 3.6);
    EXPECT_EQ(BotMood(BotMood::Sad).playSeconds(), 2.5);
    // Every mood has to survive the trip to its raw value and back, including any added later to
    // allCases().
    for (BotMood mood : BotMood::allCases())
        EXPECT_EQ(BotMood::fromRawValue(mood.rawValue()), mood);
}

} // namespace
