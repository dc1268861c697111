// The scheduled run's rules in this process, with a fake engine and an injected clock, and the
// building blocks of the agent: its log, the power check, the MCP words and the hand-over check.
#include "Agent/AgentLog.h"
#include "Agent/IntegrationVerification.h"
#include "Agent/LowPowerMode.h"
#include "Agent/McpEntry.h"
#include "Agent/ScheduledRun.h"

#include "Secrets/IntegrationError.h"
#include "Secrets/IntegrationSecrets.h"
#include "Secrets/SecretStore.h"
#include "Support/FakeEngine.h"
#include "Support/PrivateBus.h"
#include "Support/UnicodeText.h"
#include "Support/Printers.h"
#include "Support/TestSupport.h"

#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <QUuid>

#include <gtest/gtest.h>

#include <thread>

using namespace Orvane;
using namespace Orvane::Testing;

namespace {

// A missing or unreadable file reads as empty, so comparing with an empty array can't tell an
// absent file from an empty one; a test that needs the difference asks QFile separately.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The one instant used for stamps, ages and log lines, so that results compare exactly: as a stamp
// it is the text "1800000000", as a log time 2027-01-15T08:00:00Z.
const QDateTime now = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);

// Saves a list of apps, runs ScheduledRun::run on it in this process, then looks at three traces:
// the runs the fake engine saw, the stamp files and the log.
class ScheduledRunTest : public testing::Test {
protected:
    // Each call builds a fresh set, so a test can replace the clock or the engine's paths in its
    // copy before the run. The log gets the same fixed clock as the run.
    ScheduledRun::Options options(bool workflowsOnly = false) const
    {
        ScheduledRun::Options options;
        options.workflowsOnly = workflowsOnly;
        options.engine = m_engine.locator();
        options.settings = m_settings;
        options.extraEnvironment = m_engine.environment();
        options.now = [] { return now; };
        options.log = AgentLog(m_dir.file("agent.log"), [] { return now; });
        return options;
    }
    QStringList log() const
    {
        QStringList texts;
        // Drops what precedes the first space, which is the time, and keeps the rest as it is,
        // trailing spaces included.
        for (const QString &line : readLines(m_dir.file("agent.log")))
            texts.append(line.section(u' ', 1));
        return texts;
    }
    void saveApps(const char *json) { ASSERT_TRUE(m_settings->set("myApps", Testing::json(json))); }
    // The file that holds the time of the app's last successful sync, in seconds since the epoch.
    // It lies under the folder that ORVANE_DATA_DIR names for the length of the test.
    QString stamp(int id) const { return m_dir.file(QStringLiteral("data/apps/%1/agent-last-sync").arg(id)); }

    // Has to stay the first member: the initialisers of m_data and m_settings take paths from it,
    // and members are built in the order of their declaration and destroyed in reverse.
    TempDir m_dir;
    ScopedEnv m_data{"ORVANE_DATA_DIR", m_dir.file("data").toUtf8()};
    FakeEngine m_engine;
    std::shared_ptr<UserDefaults> m_settings = UserDefaults::atPath(m_dir.file("settings.json"));
};

// Four ages around the limit of 21,600 seconds: app 1 is one second short of it and not due, app 2
// is exactly at it and due, app 3 has a stamp that is no number, and app 4 has none at all.
TEST_F(ScheduledRunTest, SyncsWhenTheStampIsSixHoursOldOrUnreadable)
{
    saveApps(R"([{"id": 1}, {"id": 2}, {"id": 3}, {"id": 4}])");
    writeFile(stamp(1), QByteArray::number(now.toSecsSinceEpoch() - 21'599));
    writeFile(stamp(2), QByteArray::number(now.toSecsSinceEpoch() - 21'600));
    writeFile(stamp(3), "yesterday");
    EXPECT_EQ(await(ScheduledRun::run(options())), 0);
    // The tick runs for an app whether or not its sync is due, and comes before the sync. The apps
    // are taken one after the other in their saved order.
    EXPECT_EQ(m_engine.runs(), QStringList({"1 workflows tick", "2 workflows tick", "2 sync ",
                                            "3 workflows tick", "3 sync ", "4 workflows tick",
                                            "4 sync "}));
    // A sync that succeeds writes the run's own time, over an old stamp (2) or where there was
    // none (4).
    EXPECT_EQ(contents(stamp(2)), "1800000000");
    EXPECT_EQ(contents(stamp(4)), "1800000000");
    EXPECT_EQ(ScheduledRun::readStamp(stamp(3)), 1'800'000'000);
    EXPECT_EQ(contents(stamp(1)), QByteArray::number(now.toSecsSinceEpoch() - 21'599)) << "not due";
}

TEST_F(ScheduledRunTest, TheStampKeepsFractionsOfASecond)
{
    saveApps(R"([{"id": 5}])");
    ScheduledRun::Options run = options();
    // 250 milliseconds become .25, which a double holds exactly, so the value read back can be
    // compared for equality.
    run.now = [] { return QDateTime::fromMSecsSinceEpoch(1'800'000'000'250, Qt::UTC); };
    EXPECT_EQ(await(ScheduledRun::run(run)), 0);
    EXPECT_EQ(contents(stamp(5)), "1800000000.25");
    EXPECT_EQ(ScheduledRun::readStamp(stamp(5)), 1'800'000'000.25);
}

TEST_F(ScheduledRunTest, AFailedSyncIsOnlyLoggedAndTriedAgainNextTime)
{
    saveApps(R"([{"id": 6}])");
    // The answer is set per app and not per command, so it serves both the tick and the sync: each
    // prints the text and ends with status 3.
    m_engine.answer("6", "keyword quota exceeded\n", 3);
    EXPECT_EQ(await(ScheduledRun::run(options())), 1) << "the tick failed too (same answer)";
    // The two texts differ at the end: the tick's newline has become a space, while the sync's has
    // been trimmed away.
    EXPECT_EQ(log(), QStringList({"app=6 workflows exit=3 keyword quota exceeded ",
                                  "app=6 sync exit=3 keyword quota exceeded"}));
    // A stamp here would make the app look freshly synced for six hours. Without one it is due
    // again at the next run.
    EXPECT_FALSE(QFile::exists(stamp(6)));
}

TEST_F(ScheduledRunTest, AnEngineThatCannotStartIsLoggedPerApp)
{
    saveApps(R"([{"id": 8}, {"id": 9}])");
    ScheduledRun::Options run = options();
    // Only the path of node is changed, so the start of the process itself fails, not a command of
    // the engine.
    run.engine->node = m_dir.file("missing-node");
    EXPECT_EQ(await(ScheduledRun::run(run)), 1);
    const QStringList texts = log();
    // One line per app: once the tick has failed to start, no sync is logged for that app, and the
    // failure of app 8 doesn't keep app 9 from being tried.
    ASSERT_EQ(texts.size(), 2);
    EXPECT_TRUE(texts[0].startsWith("app=8 failed to start workflows: ")) << texts[0];
    EXPECT_TRUE(texts[1].startsWith("app=9 failed to start workflows: "));
}

TEST_F(ScheduledRunTest, SyncOutputIsRedactedBeforeItIsCut)
{
    saveApps(R"([{"id": 3}])");
    // Has to come before the run, since only values registered by then can be replaced in the
    // output.
    IntegrationSecrets::registerValue("sync-secret-value-0042");
    // The secret straddles the 300th character (281 to 303): cut first, part of it would show.
    m_engine.answer("3", QByteArray(280, 'a') + "\nsync-secret-value-0042 and more");
    await(ScheduledRun::run(options()));
    const QByteArray written = contents(m_dir.file("agent.log"));
    EXPECT_FALSE(written.contains("sync-secret")) << written.toStdString();
    // 280 letters, the newline and the ten characters of [REDACTED] make 291, so the whole mark
    // fits below the cut at 300. The newline is kept inside the text.
    EXPECT_TRUE(written.contains(QByteArray(280, 'a') + "\n[REDACTED]")) << written.toStdString();
    // With nothing to redact, the cut alone shows: 400 characters become 300.
    EXPECT_EQ(ScheduledRun::syncLogText(QByteArray(400, 'b')).size(), 300);
}

TEST(ScheduledRunApps, TakesThePositiveIntegerIdsOfTheSavedAppsAndTheRequestedOne)
{
    // The value saved as "myApps", the app asked for, if there is one, and the ids that a run
    // would take, in order.
    struct Case {
        const char *savedApps;
        std::optional<QString> requested;
        std::vector<std::int64_t> ids;
    };
    // A requested id keeps its matches, repeated ones too (42 gives 42 and 42), and gives nothing
    // if it isn't saved; a request that is no number ("abc") is ignored. Ids of zero, below zero,
    // with a fraction or in quotes are passed over singly, but one element that is no object
    // empties the whole list. A string holding JSON is read as that JSON.
    const Case cases[] = {
        {R"([{"id": 7}, {"id": 42}, {"id": 42}])", QStringLiteral("42"), {42, 42}},
        {R"([{"id": 7}, {"id": 42}])", QStringLiteral("abc"), {7, 42}},
        {R"([{"id": 7}, {"id": 42}])", std::nullopt, {7, 42}},
        {R"([{"id": 0}, {"id": -3}, {"id": "5"}, {"name": "x"}, {"id": 1.5}, {"id": 9}])", std::nullopt, {9}},
        {R"([{"id": 7}, 3])", std::nullopt, {}},
        {R"({"id": 7})", std::nullopt, {}},
        {R"("[{\"id\": 11}]")", std::nullopt, {11}},
        {R"("not json")", std::nullopt, {}},
        {R"([])", QStringLiteral("7"), {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ScheduledRun::appIDs(json(c.savedApps), c.requested), c.ids) << c.savedApps;
    // Settings without any saved apps are an empty list, not an error.
    EXPECT_TRUE(ScheduledRun::appIDs(std::nullopt, std::nullopt).empty());
}

// --- The log ------------------------------------------------------------------------------------

TEST(AgentLog, WritesOneStampedLinePerRecordAndCutsOnlyPastTheCap)
{
    TempDir dir;
    const QDateTime when = QDateTime::fromString("2026-12-17T00:03:38Z", Qt::ISODate);
    const AgentLog log(dir.file("logs/agent.log"), [&] { return when; });
    QDir().mkpath(dir.file("logs"));
    EXPECT_EQ(AgentLog::line(when, "hello"), "2026-12-17T00:03:38Z hello\n");

    // Characters, not bytes: "é" is two bytes and one character, a flag two scalars and one.
    const QString flag = QString::fromUtf8("\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA");
    // Each pass adds two characters, so the loop makes keptCharacters of them, and the x's add as
    // many again. The total is exactly capCharacters, the longest text that is still left whole,
    // and its later half is all x.
    QString full;
    for (int i = 0; i < AgentLog::keptCharacters / 2; ++i)
        full += QStringLiteral("é") + flag;
    full += QString(AgentLog::keptCharacters, u'x');
    ASSERT_EQ(UnicodeText::graphemeCount(full), AgentLog::capCharacters);
    writeFile(log.path(), full.toUtf8());
    log.record("kept whole");
    EXPECT_EQ(contents(log.path()), full.toUtf8() + "2026-12-17T00:03:38Z kept whole\n");

    // One "y" more puts the file a single character over the cap, which is enough for a cut before
    // the next line is added.
    writeFile(log.path(), (QStringLiteral("y") + full).toUtf8());
    log.record("cut first");
    const QString cut = QString::fromUtf8(contents(log.path()));
    // The 31 are the new line itself: 20 for the time, one space, 9 for "cut first" and the
    // newline. The cut leaves keptCharacters of the old text and the line comes on top.
    EXPECT_EQ(UnicodeText::graphemeCount(cut), AgentLog::keptCharacters + 31);
    EXPECT_TRUE(cut.endsWith(QString(AgentLog::keptCharacters, u'x') + "2026-12-17T00:03:38Z cut first\n"));
}

// Four threads share one log object and write 300 lines each. The object is captured by reference,
// so the threads have to be joined before it goes out of scope.
TEST(AgentLog, ThreadsWritingAtOnceLoseNoLine)
{
    TempDir dir;
    const AgentLog log(dir.file("agent.log"));
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t) {
        writers.emplace_back([&log, t] {
            for (int i = 0; i < 300; ++i)
                log.record(QStringLiteral("writer %1 line %2 end").arg(t).arg(i));
        });
    }
    for (std::thread &writer : writers)
        writer.join();
    const QStringList lines = readLines(log.path());
    EXPECT_EQ(lines.size(), 1200);
    // The space after the number in the filter ties it to the whole number. Counting by writer
    // shows that no thread's lines were lost in favour of another's.
    for (int t = 0; t < 4; ++t)
        EXPECT_EQ(lines.filter(QStringLiteral("writer %1 ").arg(t)).size(), 300);
    EXPECT_TRUE(lines.filter(QRegularExpression(" end$")).size() == 1200) << "a line was torn";
}

TEST(AgentLog, AnUnwritableLogIsDroppedQuietly)
{
    TempDir dir;
    // A plain file where the log's folder should be: nothing can be opened below it, not even by
    // root, whom permission bits would not stop.
    writeFile(dir.file("file"), "");
    EXPECT_NO_THROW(AgentLog(dir.file("file/agent.log")).record("nowhere to go"));
    // Nothing was made in its place, and what stood in the way is untouched.
    EXPECT_TRUE(QFileInfo(dir.file("file")).isFile());
    EXPECT_EQ(contents(dir.file("file")), QByteArray());
    EXPECT_FALSE(QFileInfo::exists(dir.file("file/agent.log")));
}

// --- Power, the MCP words, the hand-over check ------------------------------------------------

TEST(LowPowerMode, IsOffWithoutABusOrWithoutTheService)
{
    // Two different ways to have no answer: here the connection itself can't be made, below there
    // is a working bus on which no service has been registered.
    EXPECT_FALSE(LowPowerMode::isOn(QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent"),
                                                                   QStringLiteral("no-bus"))));
    PrivateBus bus;
    EXPECT_FALSE(LowPowerMode::isOn(bus.connect("without-service")));
}

TEST(McpEntry, ReadsTheWordsAfterMcp)
{
    struct Case {
        QStringList words;
        bool valid;
        std::optional<std::int64_t> appID;
    };
    // No words at all are valid and name no app. The number may have a plus sign, but zero, a
    // minus, a space, trailing letters and an empty word are refused, as are twenty digits, which
    // don't fit 64 bits. A refused line leaves appID empty.
    const Case cases[] = {
        {{}, true, std::nullopt},           {{"--app-id", "7"}, true, 7},
        {{"--app-id", "+7"}, true, 7},      {{"--app-id", "0"}, false, std::nullopt},
        {{"--app-id", "-5"}, false, {}},    {{"--app-id", "12a"}, false, {}},
        {{"--app-id", " 7"}, false, {}},    {{"--app-id", ""}, false, {}},
        {{"--app-id"}, false, {}},          {{"--app", "7"}, false, {}},
        {{"7"}, false, {}},                 {{"--app-id", "99999999999999999999"}, false, {}},
    };
    for (const Case &c : cases) {
        const McpEntry::Arguments parsed = McpEntry::parse(c.words);
        EXPECT_EQ(parsed.valid, c.valid) << c.words.join(' ').toStdString();
        EXPECT_EQ(parsed.appID, c.appID) << c.words.join(' ').toStdString();
    }
}

// The order is the hand-over's own: seed stores a fixture under the token, check reads it back,
// cleanUp removes it. A check before the first or after the last step fails.
TEST(IntegrationVerification, SeedsWithoutNetworkAndChecksInTheNamespaceOnly)
{
    TempDir dir;
    ScopedEnv data("ORVANE_DATA_DIR", dir.file("data").toUtf8());
    // A new token each time, so that entries left by another run can't satisfy the check.
    const QString token = QUuid::createUuid().toString(QUuid::WithoutBraces);
    QStringList lines;
    const auto print = [&](const QString &line) { lines.append(line); };
    // No network: every request fails as a transport failure would.
    const IntegrationValidator::Request offline = [](IntegrationHTTPRequest, CancellationToken)
        -> QCoro::Task<IntegrationHTTPResponse> {
        throw std::runtime_error("no network");
        // Never reached, but it makes the lambda a coroutine: the exception is then kept in the
        // task and thrown where the task is awaited, not out of the call itself.
        co_return {};
    };

    EXPECT_FALSE(IntegrationVerification::check(token, print)) << "nothing seeded yet";
    EXPECT_TRUE(await(IntegrationVerification::seed(token, print, offline)));
    const QString unavailable = IntegrationError::unavailable().errorDescription();
    // Seeding succeeds although no key could be validated, since the fixture was saved. The .p8
    // key is turned down for its content, with its own message; the other two report that the
    // service is unavailable.
    EXPECT_EQ(lines, QStringList({"agent-keychain-handover: skipped (access unavailable; no prompt)",
                                  "fake-p8-key: Invalid private key. Choose the original .p8 or PEM private key.",
                                  "fake-asc-key: " + unavailable, "fake-revenuecat-key: " + unavailable,
                                  "keychain-fixture: saved and read back"}));
    lines.clear();
    EXPECT_TRUE(IntegrationVerification::check(token, print));
    EXPECT_EQ(lines, QStringList({"agent-keychain-handover: OK"}));
    EXPECT_TRUE(IntegrationVerification::cleanUp(token));
    EXPECT_FALSE(IntegrationVerification::check(token, print));

    lines.clear();
    // A token that is no UUID ends in false, not in an exception, and leaves nothing in the store,
    // as the last line of the test shows.
    EXPECT_FALSE(await(IntegrationVerification::seed("not-a-uuid", print, offline)));
    EXPECT_EQ(lines.last(), "keychain-fixture: unavailable (no prompt)");
    EXPECT_FALSE(IntegrationVerification::cleanUp("not-a-uuid"));
    // The same UUID in braces is refused too: store throws for it.
    EXPECT_THROW(IntegrationVerification::store("{" + token + "}"), IntegrationError);
    EXPECT_EQ(SecretStore().get("integration.verification.not-a-uuid"), std::nullopt);
}

} // namespace
