// The chat store's conversations in the workspace's chats.json: what is written, what is read
// back, the move out of the older shared file, and its AI connection.
#include "Chat/ChatStore.h"
#include "Secrets/IntegrationSecrets.h"
#include "Storage/BackgroundWriter.h"
#include "Support/FakeAIKeys.h"
#include "StateTestSupport.h"

#include <QCoreApplication>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>

using namespace Orvane;
using namespace Orvane::Testing;

namespace {

// Seeds or edits apps/<id>/chats.json in the test's data folder and compares it with what a
// ChatStore holds. A store's state is examined right after construction, so a seed has to be on
// disk before the store is built. Changes go the other way: setters queue a write with the shared
// BackgroundWriter, and the file is read after a flush. The later tests cover a draft typed just
// before the process ends, the AI choice and key sources, and what newChat() resets.
const char *const firstID = "6F1C2B0A-3D4E-4F50-8A6B-7C8D9E0F1A2B";
const char *const secondID = "0A1B2C3D-4E5F-4061-8273-849506172839";

JSONValue message(const QString &text)
{
    return JSONValue::object({{"role", "user"}, {"content", text}});
}

// Stores made in one test share the data folder and the standard() preferences, so building a
// second store is how a test reloads what the first one saved.
class Chats : public StateTest {
protected:
    // The default id matches the "appID": 7 of most seeded files. Another id leads to another
    // folder under apps/.
    AppWorkspace workspace(std::int64_t id = 7) { return AppWorkspace(id, m_data.path(), "test.chat"); }

    // Passing std::nullopt gives a store that has no file. Tests that need known API keys
    // construct ChatStore themselves with a FakeKeys store instead.
    std::unique_ptr<ChatStore> store(std::optional<AppWorkspace> chosen)
    {
        return std::make_unique<ChatStore>(std::move(chosen), AIPreferences(standard()),
                                           AIKeyStore::shared());
    }

    // The file once what waits for it is written.
    JSONValue file(std::int64_t id = 7)
    {
        // Without this flush the read could see the file as it was before the last setter. It also
        // writes a draft whose typing pause is still running.
        BackgroundWriter::shared().flush();
        return JSONValue::parse(m_data.read(QString("apps/%1/chats.json").arg(id)));
    }
};

TEST_F(Chats, WritesConversationsWithMessagesAndThePendingState)
{
    auto chat = store(workspace());
    // This conversation has no messages, so it is missing from the file expected below even though
    // it is in the list given to the store.
    Conversation empty;
    Conversation talked;
    talked.id = QUuid::fromString(QString(firstID));
    talked.title = "Keywords";
    // The half second checks the unit: 1'700'000'000'500 milliseconds are written as 1700000000.5
    // seconds, with the fraction kept.
    talked.updated = QDateTime::fromMSecsSinceEpoch(1'700'000'000'500, Qt::UTC);
    talked.messages = {message("hello")};
    talked.backend = ChatBackend::Codex;
    talked.cliSession = "s-1";
    // The empty third member leaves no key behind: the expected "aiSelection" has just "choice"
    // and "model".
    talked.aiSelection = AISelection{AIChoice::codex(), "gpt-x", std::nullopt};
    chat->setConversations({empty, talked});
    chat->setCurrentID(talked.id);
    chat->setComposerPrefill("Draft a subtitle");
    chat->setPendingContext(ChatStore::PendingContext{"finding", "Listing check"});
    chat->setDraft("typing");

    // The whole document is compared, so an unexpected extra key fails as surely as a missing one.
    EXPECT_EQ(file(), JSONValue::parse(QByteArray(R"({
        "appID": 7,
        "conversations": [{
            "id": "6F1C2B0A-3D4E-4F50-8A6B-7C8D9E0F1A2B", "title": "Keywords",
            "updated": 1700000000.5, "messages": [{"role": "user", "content": "hello"}],
            "backend": "codex", "cliSession": "s-1",
            "aiSelection": {"choice": {"codex": {}}, "model": "gpt-x"}}],
        "draft": "typing",
        "selectedChat": "6F1C2B0A-3D4E-4F50-8A6B-7C8D9E0F1A2B",
        "prefill": "Draft a subtitle",
        "context": {"text": "finding", "label": "Listing check"}})")));

    // Clearing an optional value must remove its key altogether; contains() below asks for the
    // key, not for its value.
    chat->setComposerPrefill(std::nullopt);
    chat->setPendingContext(std::nullopt);
    chat->setCurrentID(std::nullopt);
    EXPECT_FALSE(file().contains("prefill"));
    EXPECT_FALSE(file().contains("context"));
    EXPECT_FALSE(file().contains("selectedChat"));
}

TEST_F(Chats, ReadsBackNewestFirstWithLenientMembers)
{
    // One file mixes usable and unusable members. The entry whose id is no UUID is dropped
    // although its time, 99, would have put it first, while the others are kept with defaults in
    // place of what cannot be read.
    m_data.write("apps/7/chats.json", QString(R"({"appID": 7, "draft": "half", "prefill": "p",
        "selectedChat": "%2", "context": {"text": "t", "label": 3},
        "conversations": [
          {"id": "%1", "updated": 10, "messages": [1], "backend": "CLI"},
          {"id": "not a uuid", "updated": 99},
          {"id": "%2", "title": "Later", "updated": "30", "backend": "cli", "aiSelection": {"model": 1}},
          {"id": "%3", "title": "Same time", "updated": 10, "backend": "codex"}]})")
                                              .arg(firstID, QString(secondID).toLower(),
                                                   "11111111-2222-4333-8444-555555555555")
                                              .toUtf8());
    auto chat = store(workspace());
    // Four entries are listed and one is dropped. The rest order as 30, 10, 10, because the text
    // "30" is read as a number.
    ASSERT_EQ(chat->conversations().size(), 3);
    EXPECT_EQ(chat->conversations()[0].title, "Later");
    EXPECT_EQ(chat->conversations()[0].backend, ChatBackend::CLI);
    // An aiSelection without a choice is dropped as a whole, and its conversation stays.
    EXPECT_EQ(chat->conversations()[0].aiSelection, std::nullopt);
    // Equal times keep the file's order.
    EXPECT_EQ(chat->conversations()[1].id, QUuid::fromString(QString(firstID)));
    // This entry has no title, so it gets "Chat". Its backend "CLI" is not the lower-case "cli",
    // so it falls back to the API.
    EXPECT_EQ(chat->conversations()[1].title, "Chat");
    EXPECT_EQ(chat->conversations()[1].backend, ChatBackend::API);
    EXPECT_EQ(chat->conversations()[2].title, "Same time");
    // The file writes this id in lower case. It still matches because ids are compared as UUIDs,
    // not as text.
    EXPECT_EQ(chat->currentID(), QUuid::fromString(QString(secondID)));
    EXPECT_EQ(chat->current()->title, "Later");
    EXPECT_EQ(chat->draft(), "half");
    EXPECT_EQ(chat->composerPrefill(), "p");
    // The label is a number, and that discards the whole context, its valid text included.
    EXPECT_EQ(chat->pendingContext(), std::nullopt);
}

TEST_F(Chats, AFileOfAnotherAppOrAnUnknownSelectionLoadsNothingOfIt)
{
    // The folder belongs to app 7 but the content says 8, so neither the conversation nor the
    // draft is taken.
    m_data.write("apps/7/chats.json", QString(R"({"appID": 8, "draft": "other app",
        "conversations": [{"id": "%1", "messages": [1]}]})").arg(firstID).toUtf8());
    auto chat = store(workspace());
    EXPECT_TRUE(chat->conversations().isEmpty());
    EXPECT_EQ(chat->draft(), "");
    // The next save claims the file for this app.
    chat->setDraft("mine");
    EXPECT_EQ(file()["appID"], JSONValue(7));

    // The selection names secondID while the list holds just firstID. The file() call above has
    // already written the first store's draft, so that save cannot land on top of this seed.
    m_data.write("apps/7/chats.json", QString(R"({"appID": 7, "selectedChat": "%2",
        "conversations": [{"id": "%1", "messages": [1]}]})").arg(firstID, secondID).toUtf8());
    EXPECT_EQ(store(workspace())->currentID(), std::nullopt);
}

TEST_F(Chats, SecretsNeverReachTheFileNorTheScreen)
{
    // The value must be registered before the store is built, since the title is already redacted
    // when it has been loaded.
    IntegrationSecrets::registerValue("sk_live_chatsecret");
    m_data.write("apps/7/chats.json",
                 QString(R"({"appID": 7, "conversations": [{"id": "%1", "title": "key sk_live_chatsecret",
                     "messages": [{"role": "user", "content": "sk_live_chatsecret"}]}]})")
                     .arg(firstID)
                     .toUtf8());
    auto chat = store(workspace());
    // Just the secret is replaced; the words around it stay.
    EXPECT_EQ(chat->conversations()[0].title, "key [REDACTED]");
    Conversation leaked = chat->conversations()[0];
    leaked.messages = {message("again sk_live_chatsecret")};
    chat->setConversations({leaked});
    // The file is read directly on the next line, so the store's own flush has to bring it to disk
    // first.
    chat->flush();
    EXPECT_FALSE(m_data.read("apps/7/chats.json").contains("sk_live_chatsecret"));
    // Only the stored copy is redacted.
    EXPECT_EQ(chat->conversations()[0].messages[0]["content"], JSONValue("again sk_live_chatsecret"));
}

TEST_F(Chats, MovesThisAppsConversationsOutOfTheSharedFileOnce)
{
    // The older file is one array for all apps, each entry carrying its appID. For app 7 one entry
    // is usable: the second belongs to app 8 and the third has no valid id.
    const QByteArray legacy = QString(R"([
        {"appID": 7, "id": "%1", "title": "Mine", "messages": [1]},
        {"appID": 8, "id": "%2", "title": "Theirs", "messages": [1]},
        {"appID": 7, "id": "broken"}])")
                                  .arg(firstID, secondID)
                                  .toUtf8();
    m_data.write("chats.json", legacy);
    auto chat = store(workspace());
    ASSERT_EQ(chat->conversations().size(), 1);
    EXPECT_EQ(chat->conversations()[0].title, "Mine");
    // No setter has been called yet, so this file comes from the move itself.
    EXPECT_EQ(file()["conversations"].count(), 1u);
    // The shared file stays byte for byte the same, so app 8's conversation is still there for its
    // own store.
    EXPECT_EQ(m_data.read("chats.json"), legacy);

    // Once the workspace has its own file, the shared one is not read again.
    chat->setConversations({});
    // An empty list of its own still counts. If the store fell back to the shared file here,
    // "Mine" would return after being deleted.
    EXPECT_TRUE(store(workspace())->conversations().isEmpty());
    // Nor for a removed app.
    m_data.write("removed-apps/8", "");
    // The shared file still holds "Theirs" for app 8. The marker under removed-apps keeps it from
    // being brought back, and no folder is made for it.
    EXPECT_TRUE(store(workspace(8))->conversations().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(m_data.file("apps/8/chats.json")));
}

TEST_F(Chats, AFailedMoveIsTheChatsError)
{
    m_data.write("chats.json", QString(R"([{"appID": 7, "id": "%1", "messages": [1]}])")
                                   .arg(firstID)
                                   .toUtf8());
    // With a plain file at apps/7, no chats.json can be created beneath it, so the move fails when
    // it writes.
    m_data.write("apps/7", "a file where the folder belongs");
    auto chat = store(workspace());
    ASSERT_TRUE(chat->error());
    // Only the start of the message is fixed here; what follows the colon is not compared.
    EXPECT_TRUE(chat->error()->startsWith("Could not migrate this app's chats: ")) << *chat->error();
    EXPECT_FALSE(chat->errorOpensSettings());
}

TEST_F(Chats, WithoutAWorkspaceOrOnceDiscardedNothingIsWritten)
{
    // A store without a workspace accepts the draft but has nowhere to write it, so the data
    // folder must stay completely empty.
    auto unassigned = store(std::nullopt);
    unassigned->setDraft("nowhere");
    EXPECT_EQ(unassigned->file(), std::nullopt);
    EXPECT_EQ(QDir(m_data.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
              QStringList());

    auto chat = store(workspace());
    // The flag is set before the draft changes, so this shows that a change made after discarding
    // does not create the file.
    chat->setDiscarded(true);
    chat->setDraft("after removal");
    EXPECT_FALSE(QFileInfo::exists(m_data.file("apps/7/chats.json")));
}

// A keystroke costs the GUI thread no write: an unchanged draft writes nothing, a changed one is
// written once typing pauses.
TEST_F(Chats, TheDraftIsWrittenOnceTypingPausesAndOnlyWhenItChanged)
{
    // The pause is a static setting that applies beyond this one store. The guard restores it even
    // when an ASSERT leaves the test early.
    const auto pause = ChatStore::draftPause();
    const auto restore = qScopeGuard([pause] { ChatStore::setDraftPause(pause); });
    // An hour is longer than the test runs, so every write seen until the pause is shortened comes
    // from a flush and not from the timer.
    ChatStore::setDraftPause(std::chrono::hours(1));
    auto chat = store(workspace());
    const QString path = *chat->file();
    chat->setDraft("typed");
    chat->flush();
    ASSERT_EQ(file()["draft"].string(), QString("typed"));

    // The same text again, as a keystroke that changes nothing sends it: no write at all.
    ASSERT_TRUE(QFile::remove(path));
    // The file was just deleted, so any write at all would bring it back and be noticed.
    chat->setDraft("typed");
    EXPECT_FALSE(BackgroundWriter::shared().pending(path));
    chat->flush();
    EXPECT_FALSE(QFileInfo::exists(path));

    // Still typing: nothing is written until the pause (here: the flush); then the last text.
    for (const char *typed : {"W", "Wh", "Whi", "Whic", "Which"})
        chat->setDraft(typed);
    // A draft still waiting out its pause already counts as pending for its path. That is what
    // lets the writer's flush find it.
    EXPECT_TRUE(BackgroundWriter::shared().pending(path));
    EXPECT_FALSE(QFileInfo::exists(path));
    // file() flushes without waiting for the hour to pass, and of the five texts only the last
    // arrives.
    EXPECT_EQ(file()["draft"].string(), QString("Which"));

    // With a short pause the draft gets there by itself.
    ChatStore::setDraftPause(std::chrono::milliseconds(0));
    chat->setDraft("Which keyword");
    // The pending check comes first, so the file is not parsed while its write is still waiting.
    ASSERT_TRUE(waitUntil([&] {
        return !BackgroundWriter::shared().pending(path)
               && JSONValue::parse(m_data.read("apps/7/chats.json"))["draft"].string()
                      == QString("Which keyword");
    }));
}

// The program ends right after a keystroke, with the draft's pause still running and the store
// never destroyed: the end of main writes it.
TEST(ChatDraftAtQuit, ADraftTypedRightBeforeTheEndReachesTheFile)
{
    // This test runs in two processes. Without the variable it is the parent, which starts the
    // same program with the variable set; the child then takes the branch below.
    const QByteArray folder = qgetenv("ORVANE_DRAFT_FOLDER");
    if (!folder.isEmpty()) {
        // The timer cannot fire within the child's life, so the draft can reach the file only
        // through the work done at the end of main.
        ChatStore::setDraftPause(std::chrono::hours(1));
        // Static, so that the keys outlive the test body just as the store does.
        static FakeKeys keys;
        // Held by a static, as the application's state holds its store until the end.
        static auto *const chat = new ChatStore(AppWorkspace(7, QString::fromUtf8(folder), "test.quit"),
                                   AIPreferences(UserDefaults::atPath(QString::fromUtf8(folder) + "/defaults.json")),
                                   keys.store());
        // Returning without a flush is the point: one here would hide a missing write at exit.
        chat->setDraft("last words");
        return;
    }
    TempDir dir;
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // This is what puts the child in the typing branch. Without it the child would act as a parent
    // and start yet another process.
    environment.insert("ORVANE_DRAFT_FOLDER", dir.path());
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=ChatDraftAtQuit.ADraftTypedRightBeforeTheEndReachesTheFile"});
    // Waits up to 120 seconds. The result is false on a timeout or when the child never started.
    ASSERT_TRUE(child.waitForFinished(120000));
    EXPECT_EQ(child.exitCode(), 0);
    // The child has exited, so its file is final and the parent has nothing to flush.
    EXPECT_EQ(JSONValue::parse(dir.read("apps/7/chats.json"))["draft"].string(),
              QString("last words"));
}

TEST_F(Chats, KeySourcesAndTheConnectionFollowThePreferences)
{
    FakeKeys keys;
    keys.accounts[AIProviderID(AIProviderID::Gemini).keychainAccount()] = "gm-stored";
    keys.variables["OPENAI_API_KEY"] = "sk-env";
    ChatStore chat(workspace(), AIPreferences(standard()), keys.store());
    // The whole map is compared: a provider with no key must be absent from it, not listed with an
    // empty source.
    const std::map<AIProviderID, AIKeySource> expected{
        {AIProviderID::OpenAI, AIKeySource::Environment},
        {AIProviderID::Gemini, AIKeySource::Keychain}};
    EXPECT_EQ(chat.keySources(), expected);

    // Another part of the program changes the choice; the store follows.
    QSignalSpy spy(&chat, &ChatStore::changed);
    // The change goes through a separate AIPreferences object over the same defaults. The store
    // hears of it later, hence the waits.
    AIPreferences(standard()).setDefaultChoice(AIChoice::api(AIProviderID::OpenRouter));
    ASSERT_TRUE(waitUntil([&] { return chat.choice() == AIChoice::api(AIProviderID::OpenRouter); }));
    ASSERT_TRUE(waitUntil([&] { return spy.count() >= 1; }));
}

TEST_F(Chats, ANewChatForgetsTheSelectionAndContextButKeepsTheRest)
{
    auto chat = store(workspace());
    Conversation talked;
    talked.id = QUuid::fromString(QString(firstID));
    talked.title = "Keywords";
    talked.updated = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, Qt::UTC);
    talked.messages = {message("hello")};
    chat->setConversations({talked});
    chat->setCurrentID(talked.id);
    chat->setDraft("typing");
    chat->setComposerPrefill("Draft a subtitle");
    chat->setPendingContext(ChatStore::PendingContext{"finding", "Listing check"});
    // Nothing between here and newChat() waits for events, so the new choice can be seen below
    // only if newChat() reads the preferences itself.
    AIPreferences(standard()).setDefaultChoice(AIChoice::api(AIProviderID::OpenRouter));

    chat->newChat();
    EXPECT_EQ(chat->currentID(), std::nullopt);
    EXPECT_EQ(chat->pendingContext(), std::nullopt);
    EXPECT_EQ(chat->choice(), AIChoice::api(AIProviderID::OpenRouter)) << "taken at once, not later";
    EXPECT_EQ(chat->draft(), "typing");
    EXPECT_EQ(chat->composerPrefill(), QString("Draft a subtitle"));
    EXPECT_EQ(chat->conversations().size(), 1);
    const JSONValue saved = file();
    EXPECT_FALSE(saved.contains("selectedChat"));
    EXPECT_FALSE(saved.contains("context"));
    EXPECT_EQ(saved["prefill"].string(), QString("Draft a subtitle"));
    EXPECT_EQ(saved["conversations"].count(), 1u);

    // The error of a failed move goes with it.
    m_data.write("chats.json", QString(R"([{"appID": 8, "id": "%1", "messages": [1]}])")
                                   .arg(secondID)
                                   .toUtf8());
    // App 8 is used because app 7 has its own file by now and would not attempt a move. The plain
    // file at apps/8 makes this one fail.
    m_data.write("apps/8", "a file where the folder belongs");
    auto failed = store(workspace(8));
    ASSERT_TRUE(failed->error());
    failed->newChat();
    // Only the message is cleared; the file that blocked the move is still in place.
    EXPECT_EQ(failed->error(), std::nullopt);
    EXPECT_FALSE(failed->errorOpensSettings());
}

} // namespace
