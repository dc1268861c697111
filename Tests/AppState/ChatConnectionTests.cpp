// The chat store's AI connection: which providers have keys, whether the selection can answer,
// choosing a connection, testing a key against a provider on 127.0.0.1 and the live model list.
#include "AI/AIEndpoints.h"
#include "AI/AIError.h"
#include "AI/NetworkTransport.h"
#include "Chat/ChatStore.h"
#include "Support/FakeAIKeys.h"
#include "Support/LocalHttpServer.h"
#include "StateTestSupport.h"

#include <QSignalSpy>

using namespace Orvane;
using namespace Orvane::Testing;

namespace {

// Points one provider at the local server for the life of the object.
struct EndpointOverride {
    AIProviderID provider;
    EndpointOverride(AIProviderID provider, const QUrl &base) : provider(provider)
    {
        AIEndpoints::setOverride(provider, base);
    }
    ~EndpointOverride() { AIEndpoints::setOverride(provider, std::nullopt); }
};

class Connection : public StateTest {
protected:
    AIPreferences prefs{standard()};
    FakeKeys keys;
    LocalHttpServer server;
    std::vector<ChatToast> toasts;
    QMetaObject::Connection following = QObject::connect(
        &ChatToasts::shared(), &ChatToasts::posted, [this](const ChatToast &toast) { toasts.push_back(toast); });

    ~Connection() override { QObject::disconnect(following); }

    std::unique_ptr<ChatStore> store(std::optional<QString> claude = std::nullopt,
                                     std::optional<QString> codex = std::nullopt)
    {
        auto chat = std::make_unique<ChatStore>(std::nullopt, prefs, keys.store());
        chat->setTools({[claude] { return claude; }, [codex] { return codex; }});
        return chat;
    }
};

} // namespace

TEST_F(Connection, KeySourcesChoicesAndReadiness)
{
    keys.variables["OPENAI_API_KEY"] = "sk-env-openai";
    keys.accounts[AIProviderID(AIProviderID::Gemini).keychainAccount()] = "gm-stored";
    auto chat = store();
    EXPECT_EQ(chat->keySources(), (std::map<AIProviderID, AIKeySource>{
                                      {AIProviderID::OpenAI, AIKeySource::Environment},
                                      {AIProviderID::Gemini, AIKeySource::Keychain}}));
    EXPECT_TRUE(chat->connected(AIProviderID::OpenAI));
    EXPECT_FALSE(chat->connected(AIProviderID::Anthropic));
    EXPECT_EQ(ChatStore::choices(),
              (QList<AIChoice>{AIChoice::codex(), AIChoice::claudeCode(), AIChoice::api(AIProviderID::Anthropic),
                               AIChoice::api(AIProviderID::OpenAI), AIChoice::api(AIProviderID::Gemini),
                               AIChoice::api(AIProviderID::OpenRouter), AIChoice::api(AIProviderID::Compatible)}));

    // Whether the chosen connection can answer, worked out on each read and asking nobody.
    const struct {
        const char *name;
        AIChoice choice;
        std::optional<QString> claude;
        std::optional<QString> endpoint;
        bool ready;
    } cases[] = {
        {"Claude Code without the tool", AIChoice::claudeCode(), std::nullopt, std::nullopt, false},
        {"Claude Code found", AIChoice::claudeCode(), QString("/opt/claude"), std::nullopt, true},
        {"Anthropic without a key", AIChoice::api(AIProviderID::Anthropic), std::nullopt, std::nullopt, false},
        {"Gemini with its stored key", AIChoice::api(AIProviderID::Gemini), std::nullopt, std::nullopt, true},
        {"compatible without an endpoint", AIChoice::api(AIProviderID::Compatible), std::nullopt, std::nullopt, false},
        {"compatible with one", AIChoice::api(AIProviderID::Compatible), std::nullopt,
         QString("http://127.0.0.1:9/v1"), true},
    };
    keys.variables["ASO_COMPATIBLE_API_KEY"] = "compat-key";
    for (const auto &c : cases) {
        if (c.endpoint)
            prefs.setCompatibleEndpoint(*c.endpoint);
        auto tried = store(c.claude);
        tried->setChoice(c.choice);
        EXPECT_EQ(tried->ready(), c.ready) << c.name;
    }
    EXPECT_TRUE(server.requests().empty());

    // An Anthropic key saved later makes that choice ready at once.
    chat->setChoice(AIChoice::api(AIProviderID::Anthropic));
    EXPECT_FALSE(chat->ready());
    chat->keys().save(QString("sk-ant-new"), AIProviderID::Anthropic);
    EXPECT_TRUE(chat->ready());
}

TEST_F(Connection, ChoosingAConnectionStoresItAndAnnounces)
{
    auto chat = store();
    QSignalSpy changes(chat.get(), &ChatStore::changed);
    chat->setChoice(AIChoice::codex());
    EXPECT_EQ(chat->choice(), AIChoice::codex());
    EXPECT_EQ(prefs.defaultChoice(), AIChoice::codex());
    EXPECT_EQ(standard()->value("ai.defaultProvider"), JSONValue("codex"));
    ASSERT_TRUE(standard()->value("ai.activeSelection"));
    EXPECT_EQ(AISelection::decode(*standard()->value("ai.activeSelection")).choice, AIChoice::codex());
    ASSERT_TRUE(waitUntil([&] { return changes.count() >= 1; }));
    // The preference observer settles on the same choice.
    spinEventLoop(50);
    EXPECT_EQ(chat->choice(), AIChoice::codex());
}

TEST_F(Connection, KeyTestsThatCannotStartReportAtOnce)
{
    auto chat = store();
    chat->test(AIProviderID::OpenAI);
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0].kind, ChatToast::Kind::Error);
    EXPECT_EQ(toasts[0].text, AIError::noKey(AIProviderID::OpenAI).description());
    EXPECT_TRUE(chat->testing().empty());

    // The compatible provider has a key but nowhere to send it.
    keys.variables["ASO_COMPATIBLE_API_KEY"] = "compat-key";
    chat->test(AIProviderID::Compatible);
    ASSERT_EQ(toasts.size(), 2u);
    EXPECT_EQ(toasts[1].kind, ChatToast::Kind::Error);
    EXPECT_FALSE(toasts[1].text.isEmpty());
    EXPECT_TRUE(toasts[1].presentation.has_value());
    EXPECT_TRUE(chat->testing().empty());
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(Connection, AKeyTestRunsAgainstTheProviderAndReportsItsOutcome)
{
    const EndpointOverride openAI(AIProviderID::OpenAI, server.url("/v1"));
    const QString key = "sk-test-0123456789abcdef";
    keys.accounts[AIProviderID(AIProviderID::OpenAI).keychainAccount()] = key.toUtf8();
    prefs.setModel("gpt-test", AIProviderID::OpenAI);
    auto chat = store();

    server.enqueue("/v1/models/gpt-test", LocalHttpServer::Response::json(200, json(R"({"id":"gpt-test"})")));
    chat->test(AIProviderID::OpenAI);
    EXPECT_EQ(chat->testing(), (std::set<AIProviderID>{AIProviderID::OpenAI})) << "marked while it runs";
    ASSERT_TRUE(waitUntil([&] { return !toasts.empty(); }));
    EXPECT_EQ(toasts[0].kind, ChatToast::Kind::Success);
    EXPECT_EQ(toasts[0].text, "OpenAI: Key works. gpt-test is available.");
    EXPECT_TRUE(chat->testing().empty());
    ASSERT_EQ(server.requests("/v1/models/gpt-test").size(), 1u);
    EXPECT_EQ(server.requests("/v1/models/gpt-test")[0].header("authorization"), "Bearer " + key.toUtf8());

    // A rejection that echoes the key shows it masked.
    server.enqueue("/v1/models/gpt-test",
                   LocalHttpServer::Response::json(
                       400, JSONValue::object({{"error", JSONValue::object({{"message", "bad key " + key}})}})));
    chat->test(AIProviderID::OpenAI);
    ASSERT_TRUE(waitUntil([&] { return toasts.size() == 2; }));
    EXPECT_EQ(toasts[1].kind, ChatToast::Kind::Error);
    EXPECT_FALSE(toasts[1].text.contains(key)) << toasts[1].text;
    EXPECT_TRUE(toasts[1].text.contains("[key]")) << toasts[1].text;
    EXPECT_TRUE(chat->testing().empty());

    // A store that goes while its test runs still reports, and nothing touches it afterwards.
    server.enqueue("/v1/models/gpt-test",
                   LocalHttpServer::Response::json(200, json(R"({"id":"gpt-test"})")));
    chat->test(AIProviderID::OpenAI);
    chat.reset();
    ASSERT_TRUE(waitUntil([&] { return toasts.size() == 3; }));
    EXPECT_EQ(toasts[2].kind, ChatToast::Kind::Success);
}

TEST_F(Connection, TheModelListOfTheActiveConnection)
{
    keys.variables["ASO_COMPATIBLE_API_KEY"] = "compat-key";
    prefs.setCompatibleEndpoint(server.url("/v1").toString());
    auto chat = store();
    chat->setChoice(AIChoice::api(AIProviderID::Compatible));
    server.enqueue("/v1/models", LocalHttpServer::Response::json(200, json(R"({"data":[{"id":"local-a"}]})")));
    const std::vector<AIModelCatalog::Model> models = await(chat->fetchModels());
    EXPECT_EQ(models, (std::vector<AIModelCatalog::Model>{AIModelCatalog::Model("local-a")}));
    EXPECT_EQ(server.requests("/v1/models")[0].header("authorization"), "Bearer compat-key");

    server.enqueue("/v1/models", LocalHttpServer::Response::text(200, "<html>"));
    EXPECT_THROW(await(chat->fetchModels()), JSONParseError);
}

TEST_F(Connection, ChoosingAConnectionClearsTheErrorLine)
{
    // A failed move of the chats leaves an error line to clear.
    m_data.write("chats.json", R"([{"appID": 7, "id": "6F1C2B0A-3D4E-4F50-8A6B-7C8D9E0F1A2B", "messages": [1]}])");
    m_data.write("apps/7", "a file where the folder belongs");
    ChatStore chat(AppWorkspace(7, m_data.path(), "test.chat"), prefs, keys.store());
    ASSERT_TRUE(chat.error());
    chat.setChoice(AIChoice::api(AIProviderID::Gemini));
    EXPECT_EQ(chat.error(), std::nullopt);
    EXPECT_FALSE(chat.errorOpensSettings());
}
