// The agent as its callers start it: the command table, the scheduled run, the MCP entry and
// the credential hand-over check, each a run of the built program in a layout of its own.
#include "AgentLayout.h"

#include "AI/AISelection.h"
#include "Agent/IntegrationVerification.h"
#include "Secrets/IntegrationCredentialStore.h"
#include "Secrets/SecretStore.h"
#include "Support/FakeEngine.h"
#include "Support/LockHolder.h"
#include "Support/PrivateBus.h"
#include "Support/TestSupport.h"

#include <QDBusConnection>
#include <QDateTime>
#include <QThread>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QUuid>

#include <gtest/gtest.h>

using namespace Orvane;
using namespace Orvane::Testing;

namespace {

// The desktop's power profiles service on a test bus, answering from a thread of its own so
// that a caller blocking on it in this process is still answered.
class FakePowerProfiles final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "net.hadess.PowerProfiles")
    Q_PROPERTY(QString ActiveProfile READ activeProfile)

public:
    // The object moves to its own thread before it is registered, so no call can reach it while it
    // still belongs to the thread that builds it. That thread later blocks in the test while the
    // agent asks for the profile.
    FakePowerProfiles(QDBusConnection connection, QString profile)
        : m_connection(connection), m_profile(std::move(profile))
    {
        m_thread.start();
        moveToThread(&m_thread);
        EXPECT_TRUE(m_connection.registerObject(QStringLiteral("/net/hadess/PowerProfiles"), this,
                                                QDBusConnection::ExportAllProperties));
        EXPECT_TRUE(m_connection.registerService(QStringLiteral("net.hadess.PowerProfiles")));
    }
    // Both registrations end before the thread does, so a late caller finds no service instead of
    // one that no longer answers. The wait is needed because destroying a QThread that is still
    // running aborts the program.
    ~FakePowerProfiles() override
    {
        m_connection.unregisterService(QStringLiteral("net.hadess.PowerProfiles"));
        m_connection.unregisterObject(QStringLiteral("/net/hadess/PowerProfiles"));
        m_thread.quit();
        m_thread.wait();
    }

    // Read on the service's thread without a lock, which holds because the profile is set once in
    // the constructor and not changed afterwards.
    QString activeProfile() const { return m_profile; }

private:
    QDBusConnection m_connection;
    QString m_profile;
    QThread m_thread;
};


// One log line: a UTC stamp in whole seconds, a blank and at least one character of text. A stamp
// with fractions or an offset in place of the Z does not match, nor does a stamp alone.
const QRegularExpression stampedLine(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ .+$"));

// A file that is missing and one that is empty both give an empty array, so tests that care about
// the difference ask QFile::exists.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A layout's first run also logs its data upgrade; tests about something else drop that line here.
// The list is taken by value, so the caller's own copy keeps it.
QStringList withoutUpgrade(QStringList texts)
{
    texts.removeIf([](const QString &text) { return text.startsWith("upgrade to "); });
    return texts;
}

// --- The command table ----------------------------------------------------------------------

struct Row {
    // Becomes the last part of the test's name, so it must be unique in the table and made of
    // letters, digits or underscores, as GoogleTest demands.
    const char *name;
    QStringList arguments;
    int status;
    QByteArray out;  // exact standard output; "*" when not checked
    bool runs;       // whether the scheduled run happened (the log holds its lines)
};

class CommandTable : public testing::TestWithParam<Row> {};

// Each row gets a fresh layout with app 7 saved, so the log and the list of engine runs show what
// this one command did. A row either leaves a complete scheduled run behind or no log at all.
TEST_P(CommandTable, AnswersWithItsOutputStatusAndLog)
{
    const Row &row = GetParam();
    AgentLayout layout;
    layout.saveApps({7});
    const AgentLayout::Result result = layout.run(row.arguments);
    EXPECT_EQ(result.status, row.status);
    if (row.out != "*") {
        EXPECT_EQ(result.out, row.out);
    }
    EXPECT_EQ(result.err, "") << "the agent writes nothing to standard error";
    if (row.runs) {
        // The list is searched for an equal entry, not a part of one, so the trailing blank
        // counts: the engine printed nothing after its exit status.
        EXPECT_TRUE(withoutUpgrade(layout.logTexts()).contains("app=7 workflows exit=0 "))
            << layout.logTexts().join('\n').toStdString();
        for (const QString &line : layout.logLines())
            EXPECT_TRUE(stampedLine.match(line).hasMatch()) << line.toStdString();
    } else {
        // A missing log alone could also mean a run that failed to write it, so the engine's own
        // record is searched for an app's tick as well.
        EXPECT_FALSE(QFile::exists(layout.log()));
        EXPECT_TRUE(layout.runs().filter(" workflows tick").isEmpty());
    }
}

// Arguments the agent does not know, and the verify flag with no token or two, fall through to the
// scheduled run and end with 0. A malformed mcp line is refused with 2 instead, and a verify token
// that is no UUID gives 1 and the skipped line. New rows must state which of these sides they are
// on through the last field.
INSTANTIATE_TEST_SUITE_P(
    Agent, CommandTable,
    testing::Values(
        Row{"NoArgument", {}, 0, "", true},
        Row{"UnknownWord", {"hello"}, 0, "", true},
        Row{"Workflows", {"workflows"}, 0, "", true},
        Row{"VerifyWithoutToken", {"--verify-integration-storage"}, 0, "", true},
        Row{"VerifyWithTwoTokens", {"--verify-integration-storage", "a", "b"}, 0, "", true},
        Row{"VerifyBadToken", {"--verify-integration-storage", "not-a-uuid"}, 1,
            "agent-keychain-handover: skipped (access unavailable; no prompt)\n", false},
        Row{"McpOneWord", {"mcp", "7"}, 2, "", false},
        Row{"McpZero", {"mcp", "--app-id", "0"}, 2, "", false},
        Row{"McpNegative", {"mcp", "--app-id", "-5"}, 2, "", false},
        Row{"McpNotANumber", {"mcp", "--app-id", "12a"}, 2, "", false},
        Row{"McpNoValue", {"mcp", "--app-id"}, 2, "", false},
        Row{"McpOtherFlag", {"mcp", "--app", "7"}, 2, "", false},
        Row{"McpTooMany", {"mcp", "--app-id", "7", "8"}, 2, "", false},
        Row{"AISelection", {"ai-selection"}, 0, "*", false},
        Row{"AIComplete", {"ai-complete"}, 2,
            "{\"error\":{\"message\":\"Invalid AI completion request.\"}}", false},
        Row{"WorkflowAI", {"workflow-ai"}, 2,
            "{\"error\":{\"code\":\"BAD_INPUT\",\"message\":\"Expected workflow research JSON.\"}}", false},
        Row{"AnalyzeReviews", {"analyze-reviews"}, 2,
            "{\"error\":{\"code\":\"BAD_INPUT\",\"message\":\"Expected {app_id, country, reviews} on stdin.\"}}", false},
        Row{"Version", {"--version"}, 0, "OrvaneAgent 0.1.0 (1)\n", false},
        Row{"Help", {"--help"}, 0, "*", false}),
    [](const testing::TestParamInfo<Row> &info) { return std::string(info.param.name); });

// --- The scheduled run ----------------------------------------------------------------------

TEST(AgentScheduledRun, TicksAndSyncsEverySavedAppOnceAndSyncsAgainOnlyWhenDue)
{
    AgentLayout layout;
    layout.saveApps({7, 42});
    // The line feeds in a workflows answer turn into blanks in the log: "1 due,\n1 run\n" is
    // expected below as "1 due, 1 run " with a blank at its end. The sync answer on the next line
    // is there to show the different treatment of its output.
    layout.answer("7", "workflows", "workflows tick: 1 due,\n1 run\n");
    layout.answer("42", "sync", "sync: 3 keywords\nchecked\n");

    const AgentLayout::Result first = layout.run({});
    EXPECT_EQ(first.status, 0);
    EXPECT_EQ(first.out, "");
    // The shared migration comes before any app's work, and each app finishes its tick and its
    // sync before the next app starts, in the order they were saved.
    EXPECT_EQ(layout.runs(), QStringList({"shared migrate", "7 workflows tick", "7 sync",
                                          "42 workflows tick", "42 sync"}));
    // Five entries: the upgrade, then two for each app. The sync's second line, "checked", carries
    // no stamp and is not among them, which is why the raw file is searched next.
    EXPECT_EQ(layout.logTexts(), QStringList({"upgrade to 0.1.0 (1): backup=none migrated",
                                              "app=7 workflows exit=0 workflows tick: 1 due, 1 run ",
                                              "app=7 sync exit=0 ", "app=42 workflows exit=0 ",
                                              "app=42 sync exit=0 sync: 3 keywords"}));
    // The sync's line feeds are kept (readLines splits them, so "checked" is a line of its own).
    EXPECT_TRUE(contents(layout.log()).contains("app=42 sync exit=0 sync: 3 keywords\nchecked\n\n"));

    // A successful sync leaves the time in seconds since the epoch as plain decimal text. A
    // missing file reads as empty, which fails the conversion and so the check on ok. The ten
    // minutes of tolerance allow for a slow machine.
    for (const char *id : {"7", "42"}) {
        bool ok = false;
        const double stamp =
            QString::fromUtf8(contents(layout.data() + "/apps/" + id + "/agent-last-sync")).toDouble(&ok);
        EXPECT_TRUE(ok);
        EXPECT_NEAR(stamp, QDateTime::currentMSecsSinceEpoch() / 1000.0, 600);
    }
    // The per-app engines see their workspace, quietly, in the background, with no approval.
    const QStringList env = layout.engineEnvironment("42", "sync");
    EXPECT_TRUE(env.contains("ASO_WORKSPACE_APP_ID=42"));
    EXPECT_TRUE(env.contains("ASO_LOG=silent"));
    EXPECT_TRUE(env.contains("ASO_BACKGROUND=1"));
    EXPECT_TRUE(env.contains("ASO_HOME=" + layout.data()));
    // Searched as part of an entry, so the variable must be absent altogether; an empty value
    // would fail too.
    EXPECT_TRUE(env.filter("ASO_APPROVAL_CAPABILITY").isEmpty());

    const AgentLayout::Result second = layout.run({});
    EXPECT_EQ(second.status, 0);
    // The record of engine runs grows across both agent runs. The first five entries belong to the
    // first run, so what follows them is the second: two ticks, no migration and no sync.
    EXPECT_EQ(layout.runs().mid(5), QStringList({"7 workflows tick", "42 workflows tick"}))
        << "synced less than six hours ago, and the data is already upgraded";
}

TEST(AgentScheduledRun, AFailingTickFailsTheRunButNotTheOtherAppsAndItsOutputIsRedacted)
{
    AgentLayout layout;
    layout.saveApps({7, 42});
    {
        // Points this process at the layout's data folder just while the credentials are saved, so
        // they land where the agent will look for them. The old value is back once the block ends.
        ScopedEnv data("ORVANE_DATA_DIR", layout.data().toUtf8());
        // The project id looks like an ordinary word, so its redaction below has to come from
        // knowing the saved value and not from the shape of a key.
        IntegrationCredentialStore::shared().save(
            {{"secret_key", "sk_live_abcdefghijklmnop"}, {"project_id", "projplain77"}},
            IntegrationProvider::revenuecat);
    }
    // This answer has no line feed at its end, so its log line ends in "second line" without the
    // extra blank.
    layout.answer("7", "workflows", "database locked for projplain77\nsecond line", 3);
    layout.answer("7", "sync", "sync failed: projplain77 refused\n", 1);

    const AgentLayout::Result result = layout.run({"workflows"});
    // The engine's own status, 3, appears in the log line; the agent itself reports any such
    // failure as 1.
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(withoutUpgrade(layout.logTexts()),
              QStringList({"app=7 workflows exit=3 database locked for [REDACTED] second line",
                           "app=42 workflows exit=0 "}));
    EXPECT_TRUE(layout.runs().filter("sync").isEmpty()) << "the word workflows leaves out the sync";
    // The credentials reach the engine itself.
    EXPECT_TRUE(layout.engineEnvironment("7", "workflows").contains("ASO_REVENUECAT_PROJECT_ID=projplain77"));

    // The same failing answers are still in place. Without the word workflows this run reaches the
    // sync, so the redaction of sync output can be checked too.
    layout.run({});
    const QStringList texts = withoutUpgrade(layout.logTexts());
    EXPECT_TRUE(texts.contains("app=7 sync exit=1 sync failed: [REDACTED] refused"))
        << texts.join('\n').toStdString();
    // A failed sync writes no stamp, so app 7 stays due for the next run, while app 42 starts its
    // waiting time.
    EXPECT_FALSE(QFile::exists(layout.data() + "/apps/7/agent-last-sync"));
    EXPECT_TRUE(QFile::exists(layout.data() + "/apps/42/agent-last-sync"));
}

TEST(AgentScheduledRun, SkipsWhileAnotherProcessHoldsTheLock)
{
    AgentLayout layout;
    layout.saveApps({7});
    // No agent has run in this layout yet, so the folder has to be made before the holder can
    // create the lock file in it.
    QDir().mkpath(layout.data());
    LockHolder holder(layout.data() + "/agent.lock");
    const AgentLayout::Result result = layout.run({});
    // Finding the lock taken counts as success, since the other process is doing the work.
    EXPECT_EQ(result.status, 0);
    // The whole log is this one line, with no upgrade entry, so the lock is asked for before the
    // data is migrated.
    EXPECT_EQ(layout.logTexts(), QStringList({"skipped: another sync is running"}));
    EXPECT_TRUE(layout.runs().isEmpty());
}

TEST(AgentScheduledRun, SkipsInTheDesktopsPowerSaverProfile)
{
    PrivateBus bus;
    AgentLayout layout;
    layout.saveApps({7});
    // The agent looks for the profiles service on the system bus; this sends it to the private
    // one, so the real desktop's setting has no part in the result.
    layout.setEnvironment("DBUS_SYSTEM_BUS_ADDRESS", bus.address());
    {
        // The inner block matters: this object gives up the service name at its end, and the
        // second one below could not register the same name while it was still owned.
        FakePowerProfiles profiles(bus.connect("power"), "power-saver");
        EXPECT_EQ(layout.run({}).status, 0);
        // As with the lock, the skip leaves no upgrade line and starts no engine.
        EXPECT_EQ(layout.logTexts(), QStringList({"skipped: Low Power Mode is on"}));
        EXPECT_TRUE(layout.runs().isEmpty());
    }
    // The service is present again but names another profile, which shows that the value decides
    // and not the mere presence of the service.
    FakePowerProfiles profiles(bus.connect("balanced"), "balanced");
    EXPECT_EQ(layout.run({}).status, 0);
    EXPECT_TRUE(layout.runs().contains("7 workflows tick"));
}

TEST(AgentScheduledRun, WithoutAnEngineFailsAndFromABuildFolderReadsTheDevelopmentSuite)
{
    // An installed layout that lacks its engine. The failure is logged and gives 1, unlike the two
    // skips above, which give 0.
    AgentLayout layout(AgentLayout::Engine::None);
    layout.saveApps({7});
    EXPECT_EQ(layout.run({}).status, 1);
    EXPECT_EQ(layout.logTexts(), QStringList({"failed: engine not found"}));

    // Outside an installed layout: the suite "Orvane", the development engine, no upgrade.
    AgentLayout development(AgentLayout::Engine::None);
    FakeEngine fake; // a complete engine/dist for ORVANE_REPO
    // Empty scripts are enough here, because the test is about which engine and which settings are
    // chosen, not about what the engine does.
    writeFile(development.file("repo/engine/dist/index.js"), "");
    writeFile(development.file("repo/engine/dist/cli.js"), "");
    development.setEnvironment("ORVANE_REPO", development.file("repo"));
    development.setEnvironment("ORVANE_NODE", fake.locator().node);
    // Different apps go into the two suites, so the app number in the log tells which suite was
    // read: 9 can come from "Orvane" and not from the layout's usual one.
    development.saveApps({7});
    development.saveApps({9}, "Orvane");
    EXPECT_EQ(development.run({"workflows"}).status, 0);
    // An exact list, so it also proves that no upgrade line was written.
    EXPECT_EQ(development.logTexts(), QStringList({"app=9 workflows exit=0 "}));
}

TEST(AgentScheduledRun, RunsTheProjectsEngineOverTwoAppsWithRecordedStoreData)
{
    AgentLayout layout(AgentLayout::Engine::Real);
    layout.setEnvironment("ASO_STORE_FIXTURES", sourceRoot() + "/engine/test/fixtures/store");
    layout.saveApps({100000001, 200000002});
    const AgentLayout::Result result = layout.run({});
    EXPECT_EQ(result.status, 0) << layout.logTexts().join('\n').toStdString();
    const QStringList texts = layout.logTexts();
    // Stops the test on a short log, since the checks below index up to entry 4. Five is one
    // upgrade line plus a tick and a sync for each of the two apps.
    ASSERT_EQ(texts.size(), 5) << texts.join('\n').toStdString();
    EXPECT_TRUE(texts[0].startsWith("upgrade to 0.1.0 (1): backup="));
    EXPECT_TRUE(texts[1].startsWith("app=100000001 workflows exit=0 workflows tick"));
    EXPECT_TRUE(texts[2].startsWith("app=100000001 sync exit=0 sync: ")) << texts[2].toStdString();
    EXPECT_TRUE(texts[4].startsWith("app=200000002 sync exit=0 sync: "));
    EXPECT_TRUE(QFile::exists(layout.data() + "/apps/200000002/agent-last-sync"));
}

namespace {

// Runs Tests/Agent/workflow-client.mjs over `OrvaneAgent mcp --app-id <app>`; its JSON answer.
JSONValue workflowClient(const AgentLayout &layout, const QString &app, const QString &mode)
{
    // The driver and the agent it starts inherit the layout's environment, so separate calls for
    // the same layout work on the same data. That is how the "check" call sees what "setup"
    // created.
    QProcess driver;
    driver.setProcessEnvironment(layout.environment());
    driver.start(nodeRuntime(),
                 {sourceRoot() + "/Tests/Agent/workflow-client.mjs", layout.agent(), app, mode});
    // These are EXPECT checks because GoogleTest's ASSERT forms return without a value and cannot
    // be used in a function that gives one back. A failed driver is therefore reported here, and
    // the caller still goes on with whatever was printed.
    EXPECT_TRUE(driver.waitForStarted(10000));
    EXPECT_TRUE(waitUntil([&] { return driver.state() == QProcess::NotRunning; }, 120000));
    const QByteArray out = driver.readAllStandardOutput();
    EXPECT_EQ(driver.exitCode(), 0)
        << out.toStdString() << driver.readAllStandardError().toStdString();
    return json(out);
}

} // namespace

// As a user would: a task created and run now through the engine, then its schedule switched on
// and run by the agent's scheduled run, its AI step asking this agent (no AI connected here).
TEST(AgentScheduledRun, RunsATaskItsScheduleMadeDueWithTheProjectsEngine)
{
    AgentLayout layout(AgentLayout::Engine::Real);
    layout.setEnvironment("ASO_STORE_FIXTURES", sourceRoot() + "/engine/test/fixtures/store");
    layout.saveApps({100000001});

    const JSONValue setup = workflowClient(layout, "100000001", "setup");
    // A step that is skipped for want of an AI provider does not fail the task: the steps around
    // it succeed and so does the run.
    EXPECT_EQ(setup["manual"]["status"], JSONValue("succeeded"));
    EXPECT_EQ(
        setup["manual"]["steps"],
        json(R"(["research:succeeded","result:succeeded","suggest:skipped","notify:succeeded"])"));
    EXPECT_EQ(setup["manual"]["suggest"],
              JSONValue("Connect your selected provider in Settings → AI."))
        << "the agent's own workflow-ai answered";
    // The first scheduled run falls on the anchor itself. The tick below can find the task due
    // because that moment is not in the future.
    EXPECT_EQ(setup["nextRunAt"], setup["anchor"]);

    // The word workflows leaves out the sync, so the status depends on the tick alone.
    const AgentLayout::Result result = layout.run({"workflows"});
    EXPECT_EQ(result.status, 0) << layout.logTexts().join('\n').toStdString();
    EXPECT_FALSE(
        layout.logTexts()
            .filter("app=100000001 workflows exit=0 workflows tick: 1 due, 1 run, 1 succeeded")
            .isEmpty())
        << layout.logTexts().join('\n').toStdString();

    const JSONValue check = workflowClient(layout, "100000001", "check");
    EXPECT_EQ(check["lastRun"]["status"], JSONValue("succeeded"));
    EXPECT_EQ(check["lastRun"]["trigger"], JSONValue("schedule"));
    // The manual run from the setup and the scheduled one.
    EXPECT_EQ(check["runs"].intOr(0), 2);
    EXPECT_EQ(check["steps"], setup["manual"]["steps"]);
    EXPECT_EQ(check["builtins"], json(R"(["weekly_report:false", "competitor_watch:false",
                                           "keyword_refresh:false", "listing_improvement:false"])"))
        << "the built-in tasks stay paused";
    // A missing or unreadable time gives an invalid QDateTime, for which secsTo answers 0, so the
    // comparison with a week fails instead of passing by chance.
    const QDateTime anchor =
        QDateTime::fromString(setup["anchor"].stringOr(QString()), Qt::ISODateWithMs);
    const QDateTime next =
        QDateTime::fromString(check["nextRunAt"].stringOr(QString()), Qt::ISODateWithMs);
    // 7 * 86,400 is 604,800 seconds, counted from the anchor and not from the moment the agent
    // ran, so a late tick does not shift the schedule.
    EXPECT_EQ(anchor.secsTo(next), 7 * 86'400) << "the next run is a week after the first";
}

TEST(AgentLogFile, SeveralAgentsAtOnceLoseNoLineWhileTheLogIsCut)
{
    AgentLayout layout;
    QDir().mkpath(layout.data() + "/logs");
    // Just under the cap: the first appends cut it while the others write.
    writeFile(layout.log(), QByteArray(199'990, 'x') + "\n");
    // Held for the whole test, so each agent appends its one skip line and leaves. That makes the
    // writes to the log nearly the only thing the processes do, and they collide as often as
    // possible.
    LockHolder holder(layout.data() + "/agent.lock");

    constexpr int waves = 3;
    constexpr int perWave = 8;
    for (int wave = 0; wave < waves; ++wave) {
        // The processes of a wave are started together and waited for afterwards, so that they
        // overlap. The waits come before the vector goes away, since destroying a QProcess kills a
        // program that is still running.
        std::vector<std::unique_ptr<QProcess>> agents;
        for (int i = 0; i < perWave; ++i) {
            auto process = std::make_unique<QProcess>();
            process->setProcessEnvironment(layout.environment());
            process->start(layout.agent(), {});
            agents.push_back(std::move(process));
        }
        for (auto &process : agents)
            ASSERT_TRUE(waitUntil([&] { return process->state() == QProcess::NotRunning; }, 60000));
    }
    const QStringList lines = layout.logLines();
    // 3 waves of 8 agents must leave 24 lines. Cutting the file may drop the old filler, but not a
    // line another agent has just added.
    EXPECT_EQ(lines.filter("skipped: another sync is running").size(), waves * perWave);
    // A stamped skip line takes 54 bytes: 20 for the stamp, a blank, 32 of text and a line feed.
    // The 199,991 bytes written at the start thus pass 200,000 with the first append, and the
    // slack of 100 leaves room for one line beyond the cap.
    EXPECT_LE(QFileInfo(layout.log()).size(), 200'000 + 100);
}

// --- The MCP entry ----------------------------------------------------------------------------

TEST(AgentMcp, BecomesTheEngineWithTheAgentsOwnStreamsAndExitStatus)
{
    AgentLayout layout;
    // An unusual status, so that the 3 seen below can only have come from the engine.
    layout.answer("shared", "server", "{\"jsonrpc\":\"2.0\"}\n", 3);
    const AgentLayout::Result shared = layout.run({"mcp"}, "hello engine\n");
    EXPECT_EQ(shared.status, 3);
    EXPECT_EQ(shared.out, "{\"jsonrpc\":\"2.0\"}\n");
    // What the test wrote to the agent's standard input arrived at the engine unchanged.
    EXPECT_EQ(contents(layout.file("share/orvane/stdin-shared")), "hello engine\n");
    const QStringList env = layout.engineEnvironment("shared", "server");
    EXPECT_TRUE(env.filter("ASO_WORKSPACE_APP_ID").isEmpty());
    EXPECT_TRUE(env.filter("ASO_APPROVAL_CAPABILITY").isEmpty());
    EXPECT_TRUE(env.filter("ASO_APP_CHANNEL").isEmpty());
    // Tells the engine where this agent is, so that it can start it again as a helper.
    EXPECT_TRUE(env.contains("ORVANE_AGENT=" + layout.agent()));
    EXPECT_FALSE(QFile::exists(layout.log())) << "no log, lock or settings";
    EXPECT_FALSE(QFile::exists(layout.data() + "/agent.lock"));

    // A leading plus sign is accepted and dropped: "+7" reaches the engine as app 7. The answer
    // with status 3 was set for the shared server, so this run ends with 0.
    const AgentLayout::Result app = layout.run({"mcp", "--app-id", "+7"});
    EXPECT_EQ(app.status, 0);
    EXPECT_TRUE(layout.engineEnvironment("7", "server").contains("ASO_WORKSPACE_APP_ID=7"));
    // Neither start was preceded by "shared migrate": the MCP entry leaves the data upgrade to the
    // scheduled run.
    EXPECT_EQ(layout.runs(), QStringList({"shared server", "7 server"}));
}

// The helper the engine starts for AI work reads the settings the app wrote: the base folders
// this program uses reach the engine, and from it the helper (through the engine's own filter).
TEST(AgentMcp, TheEnginesHelperReadsTheAppsChoiceWhereverTheFoldersAre)
{
    const AISelection chosen{AIChoice::api(AIProviderID::Compatible), "house-model",
                             QStringLiteral("http://127.0.0.1:9/v1")};
    for (const bool everyFolderSet : {false, true}) {
        SCOPED_TRACE(everyFolderSet ? "every base folder set" : "config and cache set");
        AgentLayout layout;
        layout.setEnvironment("ASO_COMPATIBLE_API_KEY", "compatible-test-key-4242");
        // With XDG_DATA_HOME unset, the engine must still be given the folder it defaults to under
        // the home directory, not be left without the variable.
        std::map<QString, QString> expected{{"XDG_CONFIG_HOME", layout.file("config")},
                                            {"XDG_CACHE_HOME", layout.file("cache")},
                                            {"XDG_DATA_HOME", layout.file("home/.local/share")}};
        if (everyFolderSet) {
            expected["XDG_DATA_HOME"] = layout.file("xdg-data");
            expected["XDG_RUNTIME_DIR"] = layout.file("runtime");
            layout.setEnvironment("XDG_DATA_HOME", expected["XDG_DATA_HOME"]);
            layout.setEnvironment("XDG_RUNTIME_DIR", expected["XDG_RUNTIME_DIR"]);
        }
        // The choice has to be on disk before the agent starts, as another process reads it; hence
        // the flush.
        ASSERT_TRUE(layout.settings()->set("ai.activeSelection", chosen.encode()));
        layout.settings()->flush();

        ASSERT_EQ(layout.run({"mcp"}).status, 0);
        const QStringList engine = layout.engineEnvironment("shared", "server");
        for (const auto &[name, value] : expected)
            EXPECT_TRUE(engine.contains(name + "=" + value)) << name.toStdString();
        // The runtime folder has no default to fall back on, so when it is not set the variable
        // must be absent. The pattern is tied to the start of the entry to match the name and not
        // some value.
        if (!everyFolderSet) {
            EXPECT_TRUE(engine.filter(QRegularExpression("^XDG_RUNTIME_DIR=")).isEmpty());
        }

        // The helper's environment as the engine makes it, then the helper's answer.
        QProcess node;
        QProcessEnvironment engineEnvironment;
        // Splits at the first equals sign, so a value may contain more of them: "A=b=c" gives the
        // name A and the value "b=c".
        for (const QString &line : engine)
            engineEnvironment.insert(line.section('=', 0, 0), line.section('=', 1));
        node.setProcessEnvironment(engineEnvironment);
        // Calls the engine's own filter function on the environment recorded above, so the test
        // follows that function when its list of variables changes.
        node.start(QFileInfo(stageDir() + "/share/orvane/node").symLinkTarget(),
                   {"--input-type=module", "-e",
                    "const { helperEnvironment } = await import(process.argv[1]);"
                    "process.stdout.write(JSON.stringify(helperEnvironment(process.env)));",
                    sourceRoot() + "/engine/src/agent.js"});
        ASSERT_TRUE(node.waitForFinished(60000));
        const JSONValue helperVariables = JSONValue::parse(node.readAllStandardOutput());
        QProcess helper;
        QProcessEnvironment helperEnvironment;
        for (const auto &[name, value] : helperVariables.objectValue())
            helperEnvironment.insert(name, *value.string());
        // The helper gets the filtered variables and nothing else. If the filter dropped a base
        // folder, the helper would look elsewhere and not find the saved choice.
        helper.setProcessEnvironment(helperEnvironment);
        helper.start(layout.agent(), {"ai-selection"});
        // Ends the helper's standard input, so it cannot sit waiting for a request.
        helper.closeWriteChannel();
        ASSERT_TRUE(helper.waitForFinished(60000));
        EXPECT_EQ(helper.exitCode(), 0);
        EXPECT_EQ(JSONValue::parse(helper.readAllStandardOutput())["selection"], chosen.encode());
    }
}

// The engine is looked for before the arguments are judged: "--app-id 0" gives 2 in the command
// table but 1 here.
TEST(AgentMcp, WithoutAnEngineExitsOneWhateverItsArguments)
{
    AgentLayout layout(AgentLayout::Engine::None);
    for (const QStringList &arguments : {QStringList{"mcp"}, QStringList{"mcp", "--app-id", "0"},
                                         QStringList{"mcp", "x"}}) {
        const AgentLayout::Result result = layout.run(arguments);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, "");
    }
}

TEST(AgentMcp, AnswersTheMCPClientOfTheSDKThroughAFullHandshake)
{
    AgentLayout layout(AgentLayout::Engine::Real);
    QProcess driver;
    QProcessEnvironment env = layout.environment();
    env.insert("ASO_STORE_FIXTURES", sourceRoot() + "/engine/test/fixtures/store");
    driver.setProcessEnvironment(env);
    driver.start(nodeRuntime(), {sourceRoot() + "/Tests/Agent/mcp-client.mjs", layout.agent(), "42"});
    ASSERT_TRUE(driver.waitForStarted(10000));
    ASSERT_TRUE(waitUntil([&] { return driver.state() == QProcess::NotRunning; }, 120000));
    const QByteArray out = driver.readAllStandardOutput();
    // Stops here on failure, with both output streams in the message, because the answer can't be
    // judged when the driver did not finish properly.
    ASSERT_EQ(driver.exitCode(), 0) << out.toStdString() << driver.readAllStandardError().toStdString();
    const JSONValue answer = json(out);
    EXPECT_EQ(answer["server"], JSONValue("orvane-engine"));
    EXPECT_GT(answer["tools"].intOr(0), 10);
    EXPECT_TRUE(answer["hasCapabilities"].boolOr(false));
    EXPECT_EQ(answer["callIsError"], JSONValue(false));
    EXPECT_TRUE(answer["connections"].intOr(0) > 0) << out.toStdString();
    // The app's own approval tools are refused without the application's token.
    EXPECT_EQ(answer["approvalIsError"], JSONValue(true));
    EXPECT_EQ(answer["approvalCode"], JSONValue("USER_APPROVAL_REQUIRED")) << out.toStdString();
    EXPECT_FALSE(QFile::exists(layout.log()));
}

// --- The credential hand-over ----------------------------------------------------------------

TEST(AgentHandover, ReadsWhatTheApplicationSeededAndNothingAfterTheCleanUp)
{
    AgentLayout layout;
    // Stays set for the whole test, because this process seeds, reads and cleans the same store
    // that the agent opens.
    ScopedEnv data("ORVANE_DATA_DIR", layout.data().toUtf8());
    IntegrationCredentialStore::shared().save({{"secret_key", "sk_real_user_key_123456"}},
                                              IntegrationProvider::revenuecat);
    // The stored bytes of the user's own entry, kept to prove at the end that neither the checks
    // nor the clean-up touched it.
    const QByteArray before = *SecretStore().get("integration.revenuecat");
    const QString token = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();

    // The same line and status as for a malformed token, so a caller can't tell the two cases
    // apart from the answer.
    const QByteArray skipped = "agent-keychain-handover: skipped (access unavailable; no prompt)\n";
    AgentLayout::Result result = layout.run({"--verify-integration-storage", token});
    EXPECT_EQ(result.status, 1) << "nothing seeded yet";
    EXPECT_EQ(result.out, skipped);

    // The seeded entry lies under an account made from the token, apart from the user's own
    // credentials for the same provider.
    IntegrationVerification::store(token).save({{"secret_key", IntegrationVerification::marker()}},
                                               IntegrationProvider::revenuecat);
    result = layout.run({"--verify-integration-storage", token});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "agent-keychain-handover: OK\n");
    EXPECT_FALSE(QFile::exists(layout.log()));

    ASSERT_TRUE(IntegrationVerification::cleanUp(token));
    result = layout.run({"--verify-integration-storage", token});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, skipped);
    EXPECT_EQ(*SecretStore().get("integration.revenuecat"), before) << "the user's own entry";
    // The clean-up must remove the entry itself; the agent's skipped line alone would not prove
    // that.
    EXPECT_FALSE(SecretStore().get(IntegrationVerification::account(token)).has_value());
}

} // namespace

#include "AgentProcessTests.moc"
