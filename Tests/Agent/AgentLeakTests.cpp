// Distinctive values planted wherever the agent finds a secret (AI keys in its environment and
// in the secret file, integration credentials), then each command run on its failure paths: an
// endpoint that echoes the key it was sent, the fake tools printing their environment and the
// keys they know, a failing workflow tick and sync. No planted value may surface in the
// agent's output, its log, a file of its data or home folder, or a tool's environment.
#include "AI/AIProviderID.h"
#include "AI/AISelection.h"
#include "AgentLayout.h"
#include "Secrets/IntegrationCredentialStore.h"
#include "Secrets/SecretStore.h"
#include "Support/FakeTools.h"
#include "Support/LocalHttpServer.h"
#include "Support/TestSupport.h"

#include <QDirIterator>

#include <gtest/gtest.h>

using namespace Orvane;
using namespace Orvane::Testing;
using Response = LocalHttpServer::Response;

namespace {

// Shaped like no known key, so only the allow-list and the registered values can hide them.
const std::vector<std::pair<QString, QString>> plantedVariables = {
    {"ASO_COMPATIBLE_API_KEY", "plantedCompatible7Q2w"},
    {"OPENAI_API_KEY", "plantedOpenAI5xKq9"},
    {"CODEX_API_KEY", "plantedCodex3mVt8"},
    {"GEMINI_API_KEY", "plantedGemini8pLr2"},
    {"GOOGLE_API_KEY", "plantedGoogle1nHs6"},
    {"OPENROUTER_API_KEY", "plantedOpenRouter4bWz"},
    {"ANTHROPIC_AUTH_TOKEN", "plantedAnthropicToken9c"},
};
const QString storedKey = "plantedStoredAnthropic6fYd";
const QString credential = "plantedProjectCredential2e";

QStringList plantedValues()
{
    QStringList values{storedKey, credential};
    for (const auto &[name, value] : plantedVariables)
        values.append(value);
    return values;
}

// Every planted value on one line, as an engine or a tool that prints what it knows would.
QByteArray everyValue()
{
    return ("known: " + plantedValues().join(' ') + "\n").toUtf8();
}

Response streamed(const QString &text)
{
    const JSONValue chunk = JSONValue::object(
        {{"choices",
          JSONValue::array({JSONValue::object(
              {{"delta", JSONValue::object({{"content", text}})}, {"finish_reason", "stop"}})})}});
    return Response::sse({"data: " + chunk.serialize(), "data: [DONE]"});
}

enum class Connection { Compatible, ClaudeCode, Codex, None };
// How the compatible endpoint answers, always with the key it was sent.
enum class Echo { Error, Prose, Empty, JSONAnswer, Unused };

struct Row {
    const char *name;
    QStringList arguments;
    Connection connection;
    Echo echo;
    int status;
};

const QByteArray completion = R"({"system":"Be brief.","prompt":"Name a colour."})";
const QByteArray reviews =
    R"({"app_id":7,"country":"us","reviews":[{"id":"r1","rating":1,"text":"It crashes."}]})";

void PrintTo(const Row &row, std::ostream *out)
{
    *out << row.name;
}

class AgentLeak : public testing::TestWithParam<Row> {};

TEST_P(AgentLeak, NoPlantedValueSurfacesAnywhere)
{
    const Row &row = GetParam();
    FakeTools tools;
    LocalHttpServer server;
    AgentLayout layout;
    layout.setEnvironment("HOME", tools.home());
    layout.setEnvironment("SHELL", "/bin/true");
    for (const auto &[name, value] : plantedVariables)
        layout.setEnvironment(name, value);
    {
        ScopedEnv data("ORVANE_DATA_DIR", layout.data().toUtf8());
        SecretStore().writeIntegration(storedKey.toUtf8(),
                                       AIProviderID(AIProviderID::Anthropic).keychainAccount());
        IntegrationCredentialStore::shared().save(
            {{"secret_key", "sk_live_abcdefghijklmnop"}, {"project_id", credential}},
            IntegrationProvider::revenuecat);
    }

    server.setHandler([echo = row.echo](const LocalHttpServer::Request &request) {
        const QString key = QString::fromUtf8(request.header("authorization")).section(' ', 1);
        switch (echo) {
        case Echo::Error:
            return Response::json(
                401, JSONValue::object(
                         {{"error", JSONValue::object({{"message", "rejected key " + key}})}}));
        case Echo::Prose:
            return streamed("Sure! You sent " + key);
        case Echo::Empty:
            return streamed("");
        default:
            return streamed(R"({"suggestions":[],"echo":")" + key + R"("})");
        }
    });

    std::optional<AISelection> selection;
    switch (row.connection) {
    case Connection::Compatible:
        selection = AISelection{AIChoice::api(AIProviderID::Compatible), "house-model",
                                server.url("/v1").toString()};
        break;
    case Connection::ClaudeCode:
        selection = AISelection{AIChoice::claudeCode(), "sonnet", std::nullopt};
        break;
    case Connection::Codex:
        selection = AISelection{AIChoice::codex(), "gpt-6.1-sol", std::nullopt};
        break;
    case Connection::None:
        break;
    }
    if (selection) {
        ASSERT_TRUE(layout.settings()->set("ai.activeSelection", selection->encode()));
    }
    // The tools print their whole environment and every key they could have found, and fail.
    tools.setSteps(JSONValue::array({JSONValue::object({{"env", true}}),
                                     JSONValue::object({{"err", QString::fromUtf8(everyValue())}}),
                                     JSONValue::object({{"exit", 1}})}));
    // The engine prints the keys it holds and fails its tick and its sync.
    layout.saveApps({7});
    layout.answer("7", "workflows", everyValue(), 3);
    layout.answer("7", "sync", everyValue(), 1);

    QByteArray input;
    if (row.arguments.value(0) == "ai-complete") {
        JSONValue::Object request = json(completion).objectValue();
        request.emplace("selection", selection->encode());
        input = JSONValue(std::move(request)).serialize();
    } else if (row.arguments.value(0) == "workflow-ai") {
        input = R"({"task":"weekly"})";
    } else if (row.arguments.value(0) == "analyze-reviews") {
        input = reviews;
    }
    const AgentLayout::Result result = layout.run(row.arguments, input);
    EXPECT_EQ(result.status, row.status) << result.out.toStdString();
    if (row.echo != Echo::Unused) {
        EXPECT_FALSE(server.requests().empty()) << "the endpoint was asked";
    }
    if (row.connection == Connection::ClaudeCode || row.connection == Connection::Codex) {
        EXPECT_FALSE(tools.starts().empty()) << "the tool was started";
    }
    if (row.arguments.isEmpty()) {
        EXPECT_FALSE(layout.logTexts().filter("app=7 workflows exit=3").isEmpty());
    }

    const QStringList values = plantedValues();
    const auto expectClean = [&](const QByteArray &text, const QString &where) {
        for (const QString &value : values)
            EXPECT_FALSE(text.contains(value.toUtf8()))
                << value.toStdString() << " in " << where.toStdString() << ":\n"
                << text.toStdString();
    };
    expectClean(result.out, "standard output");
    expectClean(result.err, "standard error");
    // The agent's log is under the data folder; the scenario and the starts' record are the
    // test's own (a start's environment is checked below).
    for (const QString &folder : {layout.data(), tools.home(), layout.file("config")}) {
        QDirIterator files(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            if (path == tools.file("scenario.json") || path == tools.file("log.jsonl"))
                continue;
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
            expectClean(file.readAll(), path);
        }
    }
    for (const JSONValue &start : tools.starts())
        expectClean(start["env"].serialize(), "the environment of " + start["tool"].stringOr(""));
}

INSTANTIATE_TEST_SUITE_P(
    Agent, AgentLeak,
    testing::Values(
        Row{"CompleteEndpointError", {"ai-complete"}, Connection::Compatible, Echo::Error, 2},
        Row{"CompleteProseAnswer", {"ai-complete"}, Connection::Compatible, Echo::Prose, 2},
        Row{"CompleteEmptyAnswer", {"ai-complete"}, Connection::Compatible, Echo::Empty, 2},
        Row{"CompleteJSONAnswer", {"ai-complete"}, Connection::Compatible, Echo::JSONAnswer, 0},
        Row{"CompleteClaudeCode", {"ai-complete"}, Connection::ClaudeCode, Echo::Unused, 2},
        Row{"CompleteCodex", {"ai-complete"}, Connection::Codex, Echo::Unused, 2},
        Row{"WorkflowEndpointError", {"workflow-ai"}, Connection::Compatible, Echo::Error, 2},
        Row{"WorkflowJSONAnswer", {"workflow-ai"}, Connection::Compatible, Echo::JSONAnswer, 0},
        Row{"WorkflowClaudeCode", {"workflow-ai"}, Connection::ClaudeCode, Echo::Unused, 2},
        Row{"WorkflowCodex", {"workflow-ai"}, Connection::Codex, Echo::Unused, 2},
        Row{"ReviewsEndpointError", {"analyze-reviews"}, Connection::Compatible, Echo::Error, 2},
        Row{"ReviewsClaudeCode", {"analyze-reviews"}, Connection::ClaudeCode, Echo::Unused, 2},
        Row{"ReviewsCodex", {"analyze-reviews"}, Connection::Codex, Echo::Unused, 2},
        Row{"ScheduledRunFailingTickAndSync", {}, Connection::None, Echo::Unused, 1}),
    [](const testing::TestParamInfo<Row> &info) { return std::string(info.param.name); });

// The two answers that are no completion: the command table's error object and its status.
TEST(AgentAIComplete, AnAnswerThatIsEmptyOrNoJSONIsAnError)
{
    LocalHttpServer server;
    AgentLayout layout;
    layout.setEnvironment("SHELL", "/bin/true");
    layout.setEnvironment("ASO_COMPATIBLE_API_KEY", "compatible-test-key-8841");
    const AISelection selection{AIChoice::api(AIProviderID::Compatible), "house-model",
                                server.url("/v1").toString()};
    ASSERT_TRUE(layout.settings()->set("ai.activeSelection", selection.encode()));
    JSONValue::Object request = json(completion).objectValue();
    request.emplace("selection", selection.encode());
    const QByteArray input = JSONValue(std::move(request)).serialize();

    const struct {
        const char *answer;
        QByteArray out;
    } cases[] = {
        {"", R"({"error":{"message":"Selected AI connection gave an empty answer."}})"},
        {"```json\n```", R"({"error":{"message":"Selected AI connection gave an empty answer."}})"},
        {"Here are some colours: red.",
         R"({"error":{"message":"Selected AI connection answered with text that is not JSON."}})"},
        {"{\"colours\": [\"red\"",
         R"({"error":{"message":"Selected AI connection answered with text that is not JSON."}})"},
    };
    for (const auto &row : cases) {
        server.enqueue("/v1/chat/completions", streamed(row.answer));
        const AgentLayout::Result result = layout.run({"ai-complete"}, input);
        EXPECT_EQ(result.status, 2) << row.answer;
        EXPECT_EQ(QString::fromUtf8(result.out), QString::fromUtf8(row.out)) << row.answer;
    }
}

} // namespace
