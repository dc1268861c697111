// The AI clients' set-up service over a stand-in set-up script (its answers and exit status
// per case) and over the engine's own script with a temporary home.
#include "ClientSetup/MCPSetupService.h"

#include "Engine/EngineError.h"
#include "Support/ChildProcess.h"
#include "Support/Printers.h"
#include "Support/TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <gtest/gtest.h>

using namespace Orvane;
using namespace Orvane::Testing;

namespace {

// An engine error's own message (its description adds the kind), or another error's text.
QString errorOf(const std::function<void()> &operation)
{
    // Handlers are tried in order, so EngineError has to come first for its bare message to be
    // returned. Exceptions of other types pass through and fail the test.
    try {
        operation();
    } catch (const EngineError &error) {
        return error.message();
    } catch (const OrvaneError &error) {
        return error.description();
    }
    // A marker text instead of an empty string, so that a test expecting a failure shows clearly
    // that the operation succeeded.
    return "no error";
}

class MCPSetupServiceTest : public testing::Test {
protected:
    // A set-up script that records its request and environment, prints `out` and exits.
    MCPSetupService script(const QByteArray &out, int status = 0, bool hang = false)
    {
        // The service derives the script's path from that of the server, so both have to lie in
        // the same folder under these names.
        m_dir.write("engine/server.mjs", "");
        // The answer is inserted as a serialised JSON string, which is also a valid JavaScript
        // literal, so quotes and line breaks in it cannot break the script. Standard input is read
        // to its end before anything else happens. Setting exitCode instead of calling exit lets
        // Node finish writing the output, and the interval keeps the process alive for the cases
        // that must hang.
        m_dir.write("engine/mcp-setup.mjs", QByteArray(R"js(
import fs from 'node:fs';
const input = fs.readFileSync(0, 'utf8');
fs.writeFileSync(process.argv[1] + '.request', input);
fs.writeFileSync(process.argv[1] + '.env', JSON.stringify({ env: process.env, cwd: process.cwd() }));
process.stdout.write()js") + JSONValue(QString::fromUtf8(out)).serialize() + R"js();
if ()js" + (hang ? "true" : "false") + R"js() setInterval(() => {}, 1000);
else process.exitCode = )js" + QByteArray::number(status) + ";\n");
        MCPSetupService::Tools tools;
        tools.engine = EngineLocator{nodeRuntime(), m_dir.file("engine/server.mjs"), m_dir.file("engine/cli.mjs")};
        tools.agent = "/opt/orvane/bin/OrvaneAgent";
        tools.claude = "/home/me/.local/bin/claude";
        tools.home = m_dir.path();
        // Half a second keeps the hanging cases quick, while the normal limit leaves a slow
        // machine enough time to start Node.
        tools.timeLimitMs = hang ? 500 : 55'000;
        return MCPSetupService(tools);
    }
    // Every run overwrites the record, so this is the request of the latest run only and has to be
    // read before the next one.
    JSONValue request() const { return json(m_dir.read("engine/mcp-setup.mjs.request")); }

    TempDir m_dir;
};

// Leaves out the optional members, which therefore have to arrive as absent values in the decoded
// status.
const char *status = R"({"id":"cursor","name":"Cursor","path":"/h/.cursor/mcp.json","installed":true,"connected":false,"stale":false})";
const char *plan = R"({"client":"codex","operation":"connect","digest":"d1","diff":"+x","changed":true,"path":"/h/.codex/config.toml"})";

TEST_F(MCPSetupServiceTest, SendsOneRequestWithTheToolsAndReadsTheResult)
{
    const MCPSetupService service = script(QByteArray(R"({"result":[)") + status + "]}");
    const std::vector<MCPClientStatus> clients = await(service.inspect());
    ASSERT_EQ(clients.size(), 1u);
    EXPECT_EQ(clients[0], (MCPClientStatus{"cursor", "Cursor", "/h/.cursor/mcp.json", true, false,
                                           false, std::nullopt, std::nullopt}));
    EXPECT_EQ(request(), json(R"({"action":"inspect","helper":"/opt/orvane/bin/OrvaneAgent",
                                 "claude":"/home/me/.local/bin/claude"})"))
        << "no codex member without a Codex tool";
    const JSONValue started = json(m_dir.read("engine/mcp-setup.mjs.env"));
    EXPECT_EQ(started["cwd"], JSONValue(m_dir.path()));
    // The whole environment is compared, so a variable passed on from the test's own process would
    // fail here. The home's .local/bin comes first in the PATH.
    EXPECT_EQ(started["env"], JSONValue::object({{"HOME", m_dir.path()},
                                                  {"PATH", m_dir.path() + "/.local/bin:/usr/local/bin:/usr/bin:/bin"}}));
}

TEST_F(MCPSetupServiceTest, PlansAndAppliesThePlanBackWithoutAbsentMembers)
{
    MCPSetupService service = script(QByteArray(R"({"result":)") + plan + "}");
    const MCPSetupPlan planned = await(service.plan("codex", "connect"));
    // The id is the client and the operation put together without a separator.
    EXPECT_EQ(planned.id(), "codexconnect");
    EXPECT_EQ(planned.backup, std::nullopt);
    EXPECT_EQ(request()["operation"], JSONValue("connect"));

    // Each call to script replaces the file of the one before, so the earlier service would now
    // run the new script too.
    service = script(R"({"result":{"backup":"/h/.local/share/Orvane/client-setup-backups/codex-1.bak"}})");
    EXPECT_EQ(await(service.apply(planned)), "Backup: /h/.local/share/Orvane/client-setup-backups/codex-1.bak");
    // The plan is sent back just as it was received. An absent backup is left out of the request
    // and not written as null, which the next check makes explicit.
    EXPECT_EQ(request()["plan"], json(plan));
    EXPECT_FALSE(request()["plan"].contains("backup"));

    service = script(R"({"result":null})");
    // For apply, a null result is a success that had nothing to change; the same answer to inspect
    // is a failure.
    EXPECT_EQ(await(service.apply(planned)), "Already up to date.");
    EXPECT_NE(errorOf([&] { await(service.inspect()); }), "no error") << "null is no client list";

    // "tools" is read as any integer is: numeric text counts and a fraction is truncated.
    for (const auto &[answer, said] : {std::pair{R"({"result":{"tools":37}})", "MCP handshake passed · 37 tools"},
                                       std::pair{R"({"result":{"tools":"37"}})", "MCP handshake passed · 37 tools"},
                                       std::pair{R"({"result":{"tools":37.9}})", "MCP handshake passed · 37 tools"},
                                       std::pair{R"({"result":{"tools":0}})", "MCP handshake passed · 0 tools"}}) {
        service = script(answer);
        EXPECT_EQ(await(service.test("cursor")), QString(said)) << answer;
    }
    // Text that is no number, a missing member and null are refused instead of being reported as 0
    // tools.
    for (const char *answer : {R"({"result":{"tools":"many"}})", R"({"result":{}})", R"({"result":{"tools":null}})"}) {
        service = script(answer);
        EXPECT_EQ(errorOf([&] { await(service.test("cursor")); }), "Setup test returned an invalid result") << answer;
    }
}

TEST_F(MCPSetupServiceTest, FailuresGiveTheirOwnTexts)
{
    struct Case {
        const char *out;
        int status;
        QString error;
    };
    // An "error" member fails the call even with exit status 0, and its value is turned into text,
    // so 42 reads "42". A result does not count if the status is 1. Output that is empty or breaks
    // off before the JSON is complete is treated as no response.
    const Case cases[] = {
        {R"({"error":"Cursor's configuration changed since this plan was made."})", 1,
         "Cursor's configuration changed since this plan was made."},
        {R"({"error":42})", 0, "42"},
        {R"({"result":[]})", 1, "Client setup failed"},
        {R"({"nothing":true})", 0, "Client setup failed"},
        {"", 0, "Client setup did not respond. Try again."},
        {"{\"result\":", 0, "Client setup did not respond. Try again."},
    };
    for (const Case &c : cases) {
        const MCPSetupService service = script(c.out, c.status);
        const QString error = errorOf([&] { await(service.inspect()); });
        EXPECT_TRUE(error.contains(c.error)) << c.out << " gave " << error.toStdString();
    }
    // The counterpart to the third case: with status 0 the same empty list is a valid answer and
    // not a failure.
    EXPECT_TRUE(await(script(R"({"result":[]})").inspect()).empty());
}

TEST_F(MCPSetupServiceTest, AScriptThatDoesNotFinishIsStoppedAtTheTimeLimit)
{
    // Prints nothing and never exits, so at the limit there is no output to judge and the text is
    // the one for no response.
    const MCPSetupService silent = script("", 0, true);
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(errorOf([&] { await(silent.inspect()); }), "Client setup did not respond. Try again.");
    // The bound lies well above the half second set for this script but below the usual 55
    // seconds, so it fails if the service ignores the limit it was given.
    EXPECT_LT(timer.elapsed(), 20'000);
    // It had answered in full before it was stopped: the status decides.
    const MCPSetupService answered = script(R"({"result":[]})", 0, true);
    EXPECT_EQ(errorOf([&] { await(answered.inspect()); }), "Client setup failed");
}

TEST_F(MCPSetupServiceTest, WithoutTheAgentNothingRuns)
{
    MCPSetupService::Tools tools;
    // The agent is the one tool left unset. No engine files are written here either, so the
    // message also shows that the agent is reported ahead of a missing script.
    tools.engine = EngineLocator{nodeRuntime(), m_dir.file("engine/server.mjs"), m_dir.file("engine/cli.mjs")};
    tools.home = m_dir.path();
    EXPECT_EQ(errorOf([&] { await(MCPSetupService(tools).inspect()); }), "Engine not found: OrvaneAgent");
    EXPECT_FALSE(QFile::exists(m_dir.file("engine/mcp-setup.mjs.request")));
}

TEST(MCPSetupServiceLookup, FindsTheScriptBesideTheServerAndCodexInItsUsualPlaces)
{
    // The script is taken from the server's folder and follows its extension: server.mjs leads to
    // mcp-setup.mjs, and index.js to mcp-setup.js.
    EXPECT_EQ(MCPSetupService::scriptPath({"/n", "/share/orvane/engine/server.mjs", "/c"}),
              "/share/orvane/engine/mcp-setup.mjs");
    EXPECT_EQ(MCPSetupService::scriptPath({"/n", "/repo/engine/dist/index.js", "/c"}),
              "/repo/engine/dist/mcp-setup.js");
    // A Codex installed for the whole machine could be found whatever the temporary home holds,
    // and the expectations below would then say nothing.
    if (ChildProcess::isExecutableFile("/opt/homebrew/bin/codex") || ChildProcess::isExecutableFile("/usr/local/bin/codex"))
        GTEST_SKIP() << "this machine has a shared Codex";
    TempDir home;
    EXPECT_EQ(MCPSetupService::codexBinary(home.path()), std::nullopt);
    writeExecutable(home.file(".volta/bin/codex"), "#!/bin/sh\n");
    writeExecutable(home.file(".bun/bin/codex"), "#!/bin/sh\n");
    // The lookup has a fixed order in which .bun comes before .volta, although the .volta file was
    // created first.
    EXPECT_EQ(MCPSetupService::codexBinary(home.path()), home.file(".bun/bin/codex"));
    // A file with the right name that cannot be run is passed over, so the lookup goes on to the
    // .bun one.
    writeFile(home.file(".local/bin/codex"), "not executable");
    EXPECT_EQ(MCPSetupService::codexBinary(home.path()), home.file(".bun/bin/codex"));
}

TEST(MCPSetupServiceEngine, InspectsAndConnectsWithTheEnginesOwnScript)
{
    const std::optional<EngineLocator> engine = projectEngine();
    ASSERT_TRUE(engine);
    TempDir home;
    QDir().mkpath(home.file(".cursor"));
    // Cursor starts with a configuration that lists no servers, so connecting has a change to make
    // and there is a file to back up.
    writeFile(home.file(".cursor/mcp.json"), "{\n  \"mcpServers\": {}\n}\n");
    MCPSetupService::Tools tools;
    tools.engine = engine;
    tools.agent = "/opt/orvane/bin/OrvaneAgent";
    tools.home = home.path();
    const MCPSetupService service(tools);

    const std::vector<MCPClientStatus> clients = await(service.inspect());
    // The tests below pick clients by position, so they depend on the script's order as well as on
    // the count.
    ASSERT_EQ(clients.size(), 4u);
    EXPECT_EQ(clients[2].id, "cursor");
    EXPECT_TRUE(clients[2].installed);
    EXPECT_FALSE(clients[0].installed) << "no Claude Code given";

    const MCPSetupPlan planned = await(service.plan("cursor", "connect"));
    EXPECT_TRUE(planned.changed);
    EXPECT_TRUE(planned.diff.contains("+    \"orvane\": {"));
    // The backup has to lie under the temporary home, which shows that the script keeps to the
    // home it was given.
    EXPECT_TRUE(await(service.apply(planned)).startsWith("Backup: " + home.path()));
    // Asks the script again instead of trusting the answer of apply, so the change must really
    // have reached the configuration.
    EXPECT_TRUE(await(service.inspect())[2].connected);
    // The same plan again is stale now.
    EXPECT_TRUE(errorOf([&] { await(service.apply(planned)); }).contains("changed since this plan was made"));
}

} // namespace
