// The in-app tool loop's own cost per step. A fake model (a transport that answers at once)
// asks for one engine tool per answer; the real engine answers it. The same tool called alone
// through the same engine is the floor: the difference per step is what the loop adds
// (streaming the answer, recording it and its result in the chat file, building the next
// request).
#include "AI/AITransport.h"
#include "BackgroundSync/BackgroundSync.h"
#include "Chat/ChatStore.h"
#include "Engine/EngineClient.h"
#include "State/AppState.h"
#include "Storage/UserDefaults.h"

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace Orvane;

constexpr int stepsPerTurn = 10;
constexpr std::int64_t appID = 500000003;
const QString tool = QStringLiteral("get_data_capabilities");


QString sse(const JSONValue &chunk)
{
    return QStringLiteral("data: ") + QString::fromUtf8(chunk.serialize());
}

// A chat-completions stream: a tool call for the first answers of a turn, then a text answer.
class FakeModel final : public AITransport {
public:
    QCoro::Task<AIHTTPResponse> open(AIHTTPRequest, CancellationToken) const override
    {
        std::vector<QString> lines;
        if ((*m_count)++ % (stepsPerTurn + 1) < stepsPerTurn) {
            const JSONValue call = JSONValue::object(
                {{"index", 0}, {"id", QStringLiteral("c%1").arg(*m_count)}, {"type", "function"},
                 {"function", JSONValue::object({{"name", tool}, {"arguments", "{}"}})}});
            lines.push_back(sse(JSONValue::object({{"choices", JSONValue::array({JSONValue::object(
                {{"delta", JSONValue::object({{"tool_calls", JSONValue::array({call})}})}})})}})));
            lines.push_back(sse(JSONValue::object({{"choices", JSONValue::array({JSONValue::object(
                {{"delta", JSONValue::Object{}}, {"finish_reason", "tool_calls"}})})}})));
        } else {
            lines.push_back(sse(JSONValue::object({{"choices", JSONValue::array({JSONValue::object(
                {{"delta", JSONValue::object({{"content", "Done."}})}, {"finish_reason", "stop"}})})}})));
        }
        lines.push_back(QStringLiteral("data: [DONE]"));
        AIHTTPResponse response;
        response.status = 200;
        response.lines = AILineStream::fromLines(std::move(lines));
        co_return response;
    }

private:
    std::shared_ptr<int> m_count = std::make_shared<int>(0);
};

struct Fixture {
    QTemporaryDir data;
    std::unique_ptr<AppState> root;
    AppState *app = nullptr;
    std::unique_ptr<ChatStore> chat;

    Fixture()
    {
        qputenv("ORVANE_DATA_DIR", data.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", (data.path() + "/config").toUtf8());
        UserDefaults::standard()->set(
            "myApps", JSONValue::array({SavedApp{appID, "Bench", "Dev", std::nullopt, std::nullopt}.encode()}));
        AppState::Host host;
        // The staged engine beside this program's build folder.
        host.bundleResources = QDir::cleanPath(QCoreApplication::applicationDirPath() + "/../stage/share/orvane");
        root = std::make_unique<AppState>(nullptr, std::nullopt, UserDefaults::standard(), data.path(),
                                          "bench.orvane.workspace", true, AppState::Demo{}, host);
        app = root->appContext();
        AIPreferences prefs(UserDefaults::standard());
        prefs.setCompatibleEndpoint("http://127.0.0.1:9/v1");
        prefs.setModel("bench-model", AIProviderID::Compatible);
        prefs.setDefaultChoice(AIChoice::api(AIProviderID::Compatible));
        AIKeyStore keys;
        keys.read = [](const QString &) -> std::optional<QByteArray> { return QByteArray("sk-bench"); };
        keys.write = [](const QByteArray &, const QString &) {};
        keys.remove = [](const QString &) {};
        keys.environment = [] { return std::map<QString, QString>(); };
        chat = std::make_unique<ChatStore>(app->workspace(), prefs, keys);
        chat->setTools({[] { return std::optional<QString>(); }, [] { return std::optional<QString>(); }});
        chat->setTransport(std::make_shared<FakeModel>());
        // The engine started and the tool list fetched before anything is timed.
        turn();
    }

    void turn()
    {
        chat->send(QStringLiteral("Check my data"), *app);
        while (chat->busy())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        // A fresh conversation each time: the chat file does not grow from turn to turn.
        const QUuid id = *chat->currentID();
        chat->remove(id);
    }
};

Fixture &fixture()
{
    static Fixture *shared = new Fixture;
    return *shared;
}

void ToolLoopStep(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state)
        f.turn();
    state.SetItemsProcessed(state.iterations() * stepsPerTurn);
    state.SetLabel("items = steps: one model answer, its tool call and result recorded");
}
BENCHMARK(ToolLoopStep)->Unit(benchmark::kMillisecond)->UseRealTime();

void EngineCallAlone(benchmark::State &state)
{
    Fixture &f = fixture();
    EngineRequests &requests = f.app->requests();
    for (auto _ : state) {
        for (int i = 0; i < stepsPerTurn; ++i) {
            const EngineClient::TextResult result = QCoro::waitFor(requests.callToolText(tool, {}));
            benchmark::DoNotOptimize(result.text.size());
        }
    }
    state.SetItemsProcessed(state.iterations() * stepsPerTurn);
    state.SetLabel("items = calls of the same tool");
}
BENCHMARK(EngineCallAlone)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
