// The AI section over fake keys and a provider on 127.0.0.1: the rows as a new user sees them,
// choosing a connection, saving, removing and testing keys, the model list (also when it
// fails) and the compatible endpoint.
#include "AI/AIKeyStore.h"
#include "Chat/ChatStore.h"
#include "Kit/HButton.h"
#include "Kit/HDropdown.h"
#include "Kit/HField.h"
#include "Kit/SettingRow.h"
#include "Settings/AIProvidersSection.h"
#include "SettingsTestSupport.h"
#include "Support/FakeAIKeys.h"
#include "Support/LocalHttpServer.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>

using namespace Orvane;
using namespace Orvane::Testing;

namespace {

using Model = AIModelCatalog::Model;
// These two stand for the API connections the tests use most: one with a built-in model list, and
// one whose address and model the user supplies.
const AIChoice openAI = AIChoice::api(AIProviderID::OpenAI);
const AIChoice compatible = AIChoice::api(AIProviderID::Compatible);

// Holds a section over a real ChatStore, with keys kept in memory and a local server in place of
// the provider. Member order matters: the server must exist before the override takes its address,
// and the section, declared last, is destroyed before the chat store it refers to.
class AISection : public StateTest {
protected:
    AIPreferences prefs{standard()};
    FakeKeys keys;
    LocalHttpServer server;
    EndpointOverride pointed{AIProviderID::OpenAI, server.url("/v1")};
    ShownToasts toasts;
    std::unique_ptr<ChatStore> chat;
    std::unique_ptr<AIProvidersSection> section;

    // Opening the section also starts its first model fetch. Keys, preferences and server answers
    // that should shape the first drawing have to be in place before this call. Without an
    // argument no command line tool is found.
    void open(std::optional<QString> claude = std::nullopt)
    {
        chat = std::make_unique<ChatStore>(std::nullopt, prefs, keys.store());
        // The tools are set before the section is built, so its rows start from these answers and
        // not from what the machine has installed. The second tool is never found.
        chat->setTools({[claude] { return claude; }, [] { return std::optional<QString>(); }});
        section = std::make_unique<AIProvidersSection>(*chat);
        section->resize(680, 1400);
        // The widget has to be shown, because isVisible is false for every child of a hidden
        // window and the visibility checks would fail.
        section->show();
        settle();
    }
    // Lets queued change announcements and the fetch they start run.
    void settle() { spinEventLoop(20); }

    // The lookup is dereferenced unchecked, so the choice must be one that has a row.
    AIConnectionRow &row(const AIChoice &choice) { return *section->row(choice); }
    // A row without a hint reads as an empty text, so comparisons fail normally instead of
    // throwing.
    QString modelHint() { return section->modelRow()->hint().value_or(QString()); }
    QStringList menuIDs()
    {
        QStringList ids;
        for (const HOption &option : section->modelMenu()->options())
            ids.append(option.value.toString());
        return ids;
    }
    // Queues one answer for the list path. It has to be queued before the action that starts the
    // fetch.
    void openAIList(const char *body)
    {
        server.enqueue("/v1/models", LocalHttpServer::Response::json(200, json(body)));
    }
    // Puts the key straight into the fake store, past the section's save button. Called before
    // open(), it makes the row start out connected, with no test request sent.
    void storeKey(AIProviderID provider, const QByteArray &key)
    {
        keys.accounts[provider.keychainAccount()] = key;
    }
};

} // namespace

TEST_F(AISection, ANewUserSeesEveryConnectionUnconnected)
{
    open();
    // This stops the test if the count is off, since a row is later taken by its position.
    ASSERT_EQ(section->rows().size(), 7);
    for (AIConnectionRow *shown : section->rows()) {
        const AIConnectionRow::Content &content = shown->shown();
        EXPECT_FALSE(content.available) << content.name.toStdString();
        // Command line connections sign in through their own tool, so they have no key field at
        // all, where the others have a visible one.
        if (shown->choice().isCommandLine()) {
            EXPECT_EQ(content.status, "Not installed · install the CLI and sign in in a terminal");
            EXPECT_EQ(shown->keyField(), nullptr);
        } else {
            EXPECT_EQ(content.status, "Not connected");
            EXPECT_TRUE(shown->keyField()->isVisible()) << content.name.toStdString();
            EXPECT_FALSE(shown->testButton()->isVisible());
            EXPECT_FALSE(shown->removeButton()->isVisible());
        }
    }
    // The compatible endpoint can be anyone's, so there is no page to link to for getting a key.
    EXPECT_EQ(row(AIChoice::api(AIProviderID::Compatible)).keyLink(), nullptr);
    EXPECT_EQ(row(AIChoice::api(AIProviderID::Anthropic)).keyField()->lineEdit()->placeholderText(),
              AIProviderID(AIProviderID::Anthropic).keyPlaceholder());
    EXPECT_TRUE(section->rows()[2]->shown().selected) << "Anthropic until the user chooses";

    inLightAndDark([&](const QString &suffix) {
        shoot(*section, "settings-ai-new-user" + suffix, 680);
    });
}

TEST_F(AISection, RowsFollowWhereEachKeyComesFrom)
{
    // No section is opened here. The row's content is computed from a choice and this snapshot
    // alone, so each case is set by filling in fields.
    AIConnectionSnapshot connection;
    connection.choice = AIChoice::claudeCode();
    connection.claudeFound = true;
    // Two providers have a key, each from a different source; the source decides whether the key
    // can be removed and whether the key line stays.
    connection.keySources = {{AIProviderID::Gemini, AIKeySource::Environment},
                             {AIProviderID::OpenAI, AIKeySource::Keychain}};
    // Only OpenAI is listed as under test, which is what sets the testing flag on its content
    // below.
    connection.testing = {AIProviderID::OpenAI};

    const AIConnectionRow::Content gemini = AIConnectionRow::content(AIChoice::api(AIProviderID::Gemini), connection);
    EXPECT_EQ(gemini.status, "Connected · from " + AIProviderID(AIProviderID::Gemini).environmentVariables().join(" / "));
    // With two variable names the status above really uses its separator; with one name the join
    // would go untested.
    EXPECT_EQ(AIProviderID(AIProviderID::Gemini).environmentVariables().size(), 2);
    EXPECT_TRUE(gemini.showsTest);
    EXPECT_FALSE(gemini.showsRemove) << "an environment key cannot be removed here";
    EXPECT_TRUE(gemini.showsKeyLine);
    EXPECT_EQ(gemini.keyPlaceholder, "Paste a key to override the environment variable");

    const AIConnectionRow::Content stored = AIConnectionRow::content(openAI, connection);
    EXPECT_EQ(stored.status, "Connected · key saved on this computer");
    EXPECT_TRUE(stored.showsRemove);
    // A stored key hides the key line, because it must be removed before another is typed. A key
    // from the environment keeps the line, since a pasted key overrides it.
    EXPECT_FALSE(stored.showsKeyLine);
    EXPECT_TRUE(stored.testing);
    EXPECT_EQ(stored.note, "Usage is billed to your OpenAI account.");

    const AIConnectionRow::Content claude = AIConnectionRow::content(AIChoice::claudeCode(), connection);
    EXPECT_TRUE(claude.selected);
    EXPECT_TRUE(claude.available);
    EXPECT_EQ(claude.status, "Connected · uses your signed-in CLI account");
    // The snapshot marks only Claude Code as found, so Codex must still read as not installed.
    EXPECT_EQ(AIConnectionRow::content(AIChoice::codex(), connection).status,
              "Not installed · install the CLI and sign in in a terminal");
    EXPECT_EQ(AIConnectionRow::content(compatible, connection).note,
              "Usage and capabilities depend on your configured endpoint.");
}

TEST_F(AISection, ChoosingAConnectionMakesItActiveEverywhere)
{
    open(QString("/opt/claude"));
    // The click must reach both the chat store and the saved default at once. The row's own look
    // is checked only after settle, because it is redrawn from a queued change.
    QTest::mouseClick(row(AIChoice::claudeCode()).radio(), Qt::LeftButton);
    EXPECT_EQ(chat->choice(), AIChoice::claudeCode());
    EXPECT_EQ(prefs.defaultChoice(), AIChoice::claudeCode());
    settle();
    EXPECT_TRUE(row(AIChoice::claudeCode()).shown().selected);
    // The active state is also part of the accessible name, so a screen reader user can tell which
    // connection is in use.
    EXPECT_EQ(row(AIChoice::claudeCode()).radio()->accessibleName(), "Claude Code, active");
    EXPECT_EQ(row(AIChoice::codex()).radio()->accessibleName(), "Codex, not active");
    // The list follows the new choice on its own turn: wait for it, not just for a list at rest.
    const QString claudeHint = "“Latest” always uses Claude Code's newest model.";
    ASSERT_TRUE(waitUntil([&] { return !section->modelList()->loading() && modelHint() == claudeHint; }))
        << modelHint().toStdString();
    // Only the first four entries and their order are fixed here; the list may go on after them.
    EXPECT_EQ(menuIDs().mid(0, 4), (QStringList{"opus", "sonnet", "haiku", "fable"}));
}

TEST_F(AISection, SavingAKeyStoresItTestsItAndFetchesTheModels)
{
    open();
    // The choice is changed on the chat store and not by a click, so the section has to follow a
    // change made elsewhere.
    chat->setChoice(openAI);
    // The built-in list stays while the live one cannot be had.
    ASSERT_TRUE(waitUntil([&] {
        return menuIDs().first() == AIProviderID(AIProviderID::OpenAI).defaultModel()
            && !section->modelList()->loading();
    }));
    EXPECT_EQ(modelHint(), "Add a key above to see your models.");

    openAIList(R"({"data":[{"id":"gpt-9-live","created":2},{"id":"gpt-9-mini","created":1}]})");
    // The model is read before the save, because testing a key asks for this very model and the
    // queued path must contain its id.
    const QString model = prefs.model(AIProviderID::OpenAI);
    // Saving sets off two separate requests: the model list, and this one for a single model that
    // proves the key works.
    server.enqueue("/v1/models/" + model, LocalHttpServer::Response::json(200, json(R"({"id":"x"})")));
    AIConnectionRow &openAIRow = row(openAI);
    EXPECT_FALSE(openAIRow.saveButton()->isEnabled());
    // The spaces around the key must not be stored: the text is 23 characters long and the key
    // kept is the 19 between them.
    openAIRow.keyField()->setText("  sk-typed-0123456789  ");
    EXPECT_TRUE(openAIRow.saveButton()->isEnabled());
    QTest::mouseClick(openAIRow.saveButton(), Qt::LeftButton);

    EXPECT_EQ(keys.accounts[AIProviderID(AIProviderID::OpenAI).keychainAccount()], "sk-typed-0123456789");
    EXPECT_EQ(openAIRow.keyField()->text(), "");
    ASSERT_TRUE(waitUntil([&] { return toasts.contains("OpenAI: Key works. " + model + " is available.",
                                                       ToastKind::Success); }));
    // The toast comes from the key test and the list from another request, so each is waited for
    // on its own.
    ASSERT_TRUE(waitUntil([&] { return section->modelList()->fetched().size() == 2; }));
    settle();
    EXPECT_EQ(modelHint(), "2 models from this connection.");
    // The hint says two models but the menu has three entries: the stored model isn't among the
    // two fetched, so it is put in front of them. Once "gpt-9-live" is chosen below, the menu is
    // back to two.
    EXPECT_EQ(menuIDs(), (QStringList{model, "gpt-9-live", "gpt-9-mini"})) << "the stored model stays first";
    EXPECT_FALSE(openAIRow.keyField()->isVisible());
    EXPECT_TRUE(openAIRow.removeButton()->isVisible());
    EXPECT_TRUE(openAIRow.testButton()->isVisible());
    // The last list request must carry the trimmed key, which shows that the fetch uses what was
    // just saved.
    EXPECT_EQ(server.requests("/v1/models").back().header("authorization"), "Bearer sk-typed-0123456789");

    // Picking a listed model stores it for this connection.
    section->chooseModel("gpt-9-live");
    EXPECT_EQ(prefs.model(AIProviderID::OpenAI), "gpt-9-live");
    settle();
    EXPECT_EQ(menuIDs(), (QStringList{"gpt-9-live", "gpt-9-mini"}));
    EXPECT_EQ(section->modelMenu()->selection().toString(), "gpt-9-live");
}

// The save returns at once; the secret file refuses it later, and the sheet's toast says why.
TEST_F(AISection, AKeyTheSecretFileRefusesIsReportedAndShowsAsNotConnected)
{
    // The file is damaged before any key is saved, and the chat store is built by hand on the real
    // key store, since open() would use the fake keys and never touch the file.
    m_data.write("secrets.json", "not json");
    chat = std::make_unique<ChatStore>(std::nullopt, prefs, AIKeyStore::shared());
    chat->setTools({[] { return std::optional<QString>(); }, [] { return std::optional<QString>(); }});
    section = std::make_unique<AIProvidersSection>(*chat);
    section->show();
    settle();
    AIConnectionRow &openAIRow = row(openAI);
    openAIRow.keyField()->setText("sk-refused-0123456789");
    QTest::mouseClick(openAIRow.saveButton(), Qt::LeftButton);

    ASSERT_TRUE(waitUntil([&] {
        return toasts.contains("The key wasn't saved. The secret file secrets.json is damaged (not "
                               "JSON). It was left as it is; move it aside to start again.",
                               ToastKind::Error);
    }));
    // The connection counts as present until the refusal arrives, so its end is waited for before
    // the row is read.
    ASSERT_TRUE(waitUntil([&] { return !chat->connected(AIProviderID::OpenAI); }));
    settle();
    EXPECT_EQ(openAIRow.shown().status, "Not connected");
    // The main guarantee: a file that can't be parsed is never overwritten, so whatever can be
    // rescued from it stays.
    EXPECT_EQ(m_data.read("secrets.json"), "not json");
}

TEST_F(AISection, TestingAndRemovingAStoredKey)
{
    storeKey(AIProviderID::OpenAI, "sk-stored-0123456789");
    // The stored model decides which path the key test asks for, and so which queued answer it
    // gets.
    prefs.setModel("gpt-9-live", AIProviderID::OpenAI);
    open();
    AIConnectionRow &openAIRow = row(openAI);
    server.enqueue("/v1/models/gpt-9-live",
                   LocalHttpServer::Response::json(401, json(R"({"error":{"message":"no"}})")));
    QTest::mouseClick(openAIRow.testButton(), Qt::LeftButton);
    // The provider is marked as under test within the click itself, while the button's text
    // changes only when the posted events are delivered.
    EXPECT_EQ(chat->testing(), (std::set<AIProviderID>{AIProviderID::OpenAI}));
    // The change is drawn on the next turn, before the provider can have answered.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(openAIRow.testButton()->text(), "Testing…");
    EXPECT_FALSE(openAIRow.testButton()->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return chat->testing().empty(); }));
    settle();
    // Without a toast the next line would read the end of an empty list, so the test stops here
    // instead.
    ASSERT_FALSE(toasts.all.empty());
    EXPECT_EQ(toasts.all.back().kind, ToastKind::Error);
    EXPECT_EQ(openAIRow.testButton()->text(), "Test");

    QTest::mouseClick(openAIRow.removeButton(), Qt::LeftButton);
    // Removing must erase the entry itself; an empty key left under the account would still be
    // counted here.
    EXPECT_EQ(keys.accounts.count(AIProviderID(AIProviderID::OpenAI).keychainAccount()), 0u);
    settle();
    EXPECT_EQ(openAIRow.shown().status, "Not connected");
    EXPECT_TRUE(openAIRow.keyField()->isVisible());
    EXPECT_FALSE(openAIRow.removeButton()->isVisible());
}

TEST_F(AISection, AFailingModelListSaysWhyAndKeepsTheBuiltInList)
{
    storeKey(AIProviderID::OpenAI, "sk-stored-0123456789");
    // Both the default choice and the failing answer are set before open(), because opening the
    // section already fetches the list for the chosen connection.
    prefs.setDefaultChoice(openAI);
    server.enqueue("/v1/models", LocalHttpServer::Response::json(500, json(R"({"error":{"message":"down"}})")));
    open();
    ASSERT_TRUE(waitUntil([&] { return section->modelList()->problem().has_value(); }));
    settle();
    EXPECT_TRUE(modelHint().startsWith("Couldn't get the list. ")) << modelHint().toStdString();
    // The hint must be longer than its fixed opening, so that some reason follows it, whatever its
    // words.
    EXPECT_GT(modelHint().size(), QString("Couldn't get the list. ").size());
    EXPECT_EQ(menuIDs().first(), AIProviderID(AIProviderID::OpenAI).defaultModel());
    EXPECT_TRUE(section->refreshButton()->isEnabled());

    // The refresh button asks again; this time the list arrives.
    openAIList(R"({"data":[{"id":"gpt-9-live"}]})");
    // The count is taken just before the click, so the check for one more proves that a refresh
    // sends exactly one request.
    const std::size_t asked = server.requests("/v1/models").size();
    QTest::mouseClick(section->refreshButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return section->modelList()->fetched().size() == 1; }));
    EXPECT_EQ(server.requests("/v1/models").size(), asked + 1);
    // A list that arrives must clear the earlier problem, or the hint would go on showing it.
    EXPECT_FALSE(section->modelList()->problem());
    inLightAndDark([&](const QString &suffix) {
        shoot(*section, "settings-ai-openai-connected" + suffix, 680);
    });
}

TEST_F(AISection, TheModelOffered)
{
    // The cases need no section: modelContent works from its inputs alone. Those are, in order,
    // the choice, the stored model, the fetched list, whether a fetch runs and the last problem.
    const std::vector<Model> fetched{Model("a"), Model("b")};
    const struct {
        const char *name;
        AIProvidersSection::ModelInputs inputs;
        QStringList ids;
        QString hint;
        // A model is typed by hand only for the compatible endpoint, and only when no list is
        // there and none is being fetched. While loading, the menu stays, so the field doesn't
        // flash up and vanish.
        bool typed;
    } cases[] = {
        {"a stored model the list lacks comes first", {openAI, "mine", fetched, false, std::nullopt},
         {"mine", "a", "b"}, "2 models from this connection.", false},
        {"a known one is not repeated", {openAI, "b", fetched, false, std::nullopt}, {"a", "b"},
         "2 models from this connection.", false},
        {"loading", {openAI, "b", {}, true, std::nullopt}, {}, "Getting the latest models…", false},
        {"a problem", {openAI, "b", {}, false, QString("Couldn't get the list. Offline.")}, {},
         "Couldn't get the list. Offline.", false},
        {"the compatible placeholder is never offered", {compatible, "your-model-id", {}, false, std::nullopt}, {},
         "0 models from this connection.", true},
        {"the compatible endpoint while loading keeps the menu", {compatible, "your-model-id", {}, true, std::nullopt},
         {}, "Getting the latest models…", false},
    };
    for (const auto &c : cases) {
        const AIProvidersSection::ModelContent content = AIProvidersSection::modelContent(c.inputs);
        QStringList ids;
        for (const Model &model : content.models)
            ids.append(model.id);
        // A case that names no ids leaves the menu uncompared; its hint and its two flags are
        // still checked.
        if (!c.ids.isEmpty()) {
            EXPECT_EQ(ids, c.ids) << c.name;
        }
        EXPECT_EQ(content.hint, c.hint) << c.name;
        EXPECT_EQ(content.needsTypedModel, c.typed) << c.name;
        // The endpoint row depends on the choice alone, not on loading or on a problem.
        EXPECT_EQ(content.showsEndpoint, c.inputs.choice == compatible) << c.name;
    }
}

TEST_F(AISection, TheCompatibleEndpointAndItsTypedModel)
{
    // The key comes from the environment here, so the connection is usable without saving one and
    // the test can deal with the address and model alone.
    keys.variables["ASO_COMPATIBLE_API_KEY"] = "compat-key-123";
    prefs.setDefaultChoice(compatible);
    open();
    ASSERT_TRUE(waitUntil([&] { return !section->modelList()->loading(); }));
    settle();
    EXPECT_TRUE(section->endpointRow()->isVisible());
    EXPECT_EQ(section->endpointField()->lineEdit()->placeholderText(), "https://your-endpoint/v1");
    EXPECT_TRUE(section->typedModelField()->isVisible()) << "no list, no fetch running";
    EXPECT_FALSE(section->modelMenu()->isVisible());

    // Refused in turn are plain http to a remote host, a user name and password, a query, a
    // fragment, an address without a host, and empty text. Plain http itself isn't the obstacle,
    // as the localhost address further down is accepted.
    for (const QString &rejected :
         {QString("http://example.com/v1"), QString("https://user:pw@example.com/v1"),
          QString("https://example.com/v1?x=1"), QString("https://example.com/v1#top"), QString("https:///v1"),
          QString("")}) {
        section->endpointField()->setText(rejected);
        section->saveEndpoint();
        EXPECT_EQ(toasts.all.back().message, AIProvidersSection::endpointRejected()) << rejected.toStdString();
        // Nothing was saved before the loop, so the preference must still be unset after each
        // refused text.
        EXPECT_EQ(prefs.compatibleEndpoint(), std::nullopt) << rejected.toStdString();
        EXPECT_EQ(section->endpointField()->text(), rejected) << "the typed text stays";
    }

    server.enqueue("/v1/models", LocalHttpServer::Response::json(200, json(R"({"data":[{"id":"local-a"}]})")));
    // The address is built from the server's port at run time, and ends in /v1 so that the list
    // request meets the queued path.
    const QString endpoint = QString("http://localhost:%1/v1").arg(server.port());
    section->endpointField()->setText(endpoint);
    QTest::mouseClick(section->saveEndpointButton(), Qt::LeftButton);
    EXPECT_EQ(prefs.compatibleEndpoint(), endpoint);
    EXPECT_TRUE(toasts.contains("API base URL saved.", ToastKind::Success));
    // After a save the field is emptied and the address moves to its placeholder, the reverse of a
    // refusal, which leaves the text to be corrected.
    EXPECT_EQ(section->endpointField()->text(), "");
    ASSERT_TRUE(waitUntil([&] { return section->modelList()->fetched().size() == 1; }));
    settle();
    EXPECT_TRUE(section->modelMenu()->isVisible());
    EXPECT_EQ(menuIDs(), QStringList{"local-a"});
    EXPECT_EQ(section->endpointField()->lineEdit()->placeholderText(), endpoint);

    // With the list gone, the typed field stores a model; an empty one removes it again.
    server.enqueue("/v1/models", LocalHttpServer::Response::text(500, "down"));
    // The second answer is a failure, so the one fetched model goes away and the typed field takes
    // the menu's place again.
    QTest::mouseClick(section->refreshButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return section->modelList()->problem().has_value(); }));
    settle();
    ASSERT_TRUE(section->typedModelField()->isVisible());
    EXPECT_FALSE(section->applyModelButton()->isEnabled());
    // The trailing space must be cut before the model is stored, as the provider would take
    // "my-model " for another name.
    section->typedModelField()->setText("my-model ");
    EXPECT_TRUE(section->applyModelButton()->isEnabled());
    QTest::mouseClick(section->applyModelButton(), Qt::LeftButton);
    EXPECT_EQ(prefs.model(compatible), "my-model");
    EXPECT_EQ(section->typedModelField()->text(), "");
    settle();
    EXPECT_EQ(section->typedModelField()->lineEdit()->placeholderText(), "my-model");
    // The field is empty at this point and Return applies it all the same. That clears "my-model",
    // and the preference falls back to the placeholder id.
    QTest::keyClick(section->typedModelField()->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(prefs.model(compatible), "your-model-id");
    inLightAndDark([&](const QString &suffix) {
        shoot(*section, "settings-ai-compatible" + suffix, 680);
    });
}
