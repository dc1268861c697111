/*
 * Checks the migration callback that runs the engine's migrate command, first for the shared data
 * and then once per workspace. Most tests use a fake engine that records its runs and gives
 * prepared answers; the last one uses the project's engine inside a whole upgrade. Building the
 * callback starts nothing, and each call looks up the workspaces afresh. Runs go one after another
 * and the first failure ends the sequence, with its exit code and reason carried in a
 * MigrateError.
 */
#include "Upgrade/AppUpgrade.h"

#include "Engine/EngineClient.h"
#include "Support/FakeEngine.h"
#include "Support/Sqlite.h"
#include "Support/TestSupport.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace Orvane;
using namespace Orvane::Testing;

namespace {

// The failure a migration ends with, or a test failure when it succeeds.
std::optional<AppUpgrade::MigrateError> failureOf(const AppUpgrade::Migrate &migrate)
{
    // Only MigrateError is caught. Another exception type passes through and fails the test by
    // itself.
    try {
        migrate();
    } catch (const AppUpgrade::MigrateError &error) {
        return error;
    }
    // ADD_FAILURE is used because FAIL returns without a value and so cannot stand in a function
    // that returns one.
    ADD_FAILURE() << "the migration succeeded";
    return std::nullopt;
}

class EngineMigrate : public testing::Test {
protected:
    // A workspace counts only when its folder has a database, but the database may be empty.
    void addWorkspace(const QString &id) { makeDatabase(m_data.file("apps/" + id + "/aso.db"), 0); }

    FakeEngine m_engine;
    TempDir m_data;
};

TEST_F(EngineMigrate, RunsTheSharedDataFirstThenEveryWorkspaceWithExactlyItsEnvironment)
{
    addWorkspace("9");
    addWorkspace("10");
    const auto migrate =
        AppUpgrade::engineMigrate(m_engine.locator(), m_engine.environment({{"ASO_HOME", m_data.path()}}));
    EXPECT_TRUE(m_engine.runs().isEmpty()); // building it runs nothing

    migrate();

    // Workspaces run in text order, so 10 comes before 9.
    EXPECT_EQ(m_engine.runs(), (QStringList{"shared migrate ", "10 migrate ", "9 migrate "}));
    const QStringList env = m_engine.environmentOf("10");
    EXPECT_TRUE(env.contains("ASO_WORKSPACE_APP_ID=10"));
    EXPECT_TRUE(env.contains("ASO_HOME=" + m_data.path()));
    // The shared run must not name a workspace, or it could not be told apart from a workspace
    // run.
    EXPECT_FALSE(m_engine.environmentOf("shared").join('\n').contains("ASO_WORKSPACE_APP_ID"));
    // PWD, SHLVL and _ are allowed because a shell sets them itself when it starts.
    for (const QString &line : env) // nothing of the test's own environment leaks in
        EXPECT_TRUE(line.startsWith("ASO_") || line.startsWith("FAKE_DIR=") ||
                    line.startsWith("PATH=") || line.startsWith("PWD=") ||
                    line.startsWith("SHLVL=") || line.startsWith("_="))
            << line.toStdString();

    // Each call lists the workspaces again.
    addWorkspace("11");
    migrate();
    // Three runs from the first call plus four from the second: shared, 10, 11 and 9.
    EXPECT_EQ(m_engine.runs().size(), 7);
}

TEST_F(EngineMigrate, WithoutWorkspacesThereIsOneRun)
{
    AppUpgrade::engineMigrate(m_engine.locator(), m_engine.environment({{"ASO_HOME", m_data.path()}}))();
    EXPECT_EQ(m_engine.runs(), QStringList{"shared migrate "});
}

TEST_F(EngineMigrate, AFailingSharedRunStopsEverythingWithTheEnginesReason)
{
    addWorkspace("9");
    // The reason comes from the error field of the JSON on standard output, and the exit code 3
    // becomes the failure's code.
    m_engine.answer("shared", R"({"error":"disk full"})", 3, "noise on stderr is ignored");
    const auto failure = failureOf(
        AppUpgrade::engineMigrate(m_engine.locator(), m_engine.environment({{"ASO_HOME", m_data.path()}})));
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->code(), 3);
    EXPECT_EQ(AppUpgrade::MigrateError::domain(), "Orvane.migrate");
    EXPECT_EQ(failure->description(), "Shared data: disk full");
    // Workspace 9 is never started after the shared run fails.
    EXPECT_EQ(m_engine.runs(), QStringList{"shared migrate "});
}

TEST_F(EngineMigrate, AFailingWorkspaceRunGivesTheTailOfItsPlainOutput)
{
    addWorkspace("9");
    addWorkspace("10");
    // The last 400 of the 1000 letters begin at index 600, which is 'c' (600 % 26 = 2). Text cut
    // from the front would begin with 'a' and not match.
    QByteArray text;
    for (int i = 0; i < 1000; ++i)
        text.append(char('a' + i % 26));
    m_engine.answer("10", text, 1);
    const auto failure = failureOf(
        AppUpgrade::engineMigrate(m_engine.locator(), m_engine.environment({{"ASO_HOME", m_data.path()}})));
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->code(), 1);
    EXPECT_EQ(failure->description(), "App 10: " + QString::fromLatin1(text.right(400)));
    EXPECT_EQ(m_engine.runs(), (QStringList{"shared migrate ", "10 migrate "}));

    // With no output there is no reason to quote, so only the prefix remains.
    m_engine.answer("10", "", 2);
    EXPECT_EQ(failureOf(AppUpgrade::engineMigrate(m_engine.locator(),
                                                  m_engine.environment({{"ASO_HOME", m_data.path()}})))
                  ->description(),
              "App 10: ");
    // An error that is not a string is still turned into text.
    m_engine.answer("10", R"({"error":42})", 2);
    EXPECT_EQ(failureOf(AppUpgrade::engineMigrate(m_engine.locator(),
                                                  m_engine.environment({{"ASO_HOME", m_data.path()}})))
                  ->description(),
              "App 10: 42");
}

TEST_F(EngineMigrate, AnEnvironmentNamingAWorkspaceMigratesOnlyThatOne)
{
    // Workspace 9 exists and 7 does not, yet only 7 is run: the name in the environment replaces
    // both the shared run and the search for workspaces.
    addWorkspace("9");
    m_engine.answer("7", "broken", 1);
    const auto failure = failureOf(AppUpgrade::engineMigrate(
        m_engine.locator(),
        m_engine.environment({{"ASO_HOME", m_data.path()}, {"ASO_WORKSPACE_APP_ID", "7"}})));
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->description(), "App 7: broken");
    EXPECT_EQ(m_engine.runs(), QStringList{"7 migrate "});
}

TEST_F(EngineMigrate, FindsTheWorkspacesUnderASO_DATA_DIRWithoutASO_HOME)
{
    addWorkspace("5");
    // Without ASO_HOME the workspaces are looked up under ASO_DATA_DIR.
    AppUpgrade::engineMigrate(m_engine.locator(), m_engine.environment({{"ASO_DATA_DIR", m_data.path()}}))();
    EXPECT_EQ(m_engine.runs(), (QStringList{"shared migrate ", "5 migrate "}));
}

TEST_F(EngineMigrate, AnEngineThatCannotStartIsThrown)
{
    const EngineLocator missing{m_data.file("no-node"), m_data.file("s"), m_data.file("c")};
    // An engine that never started has no exit code or output to report, so the error is not a
    // MigrateError.
    EXPECT_THROW(AppUpgrade::engineMigrate(missing, {{"ASO_HOME", m_data.path()}})(), EngineProcessError);
}

// The whole step with the project's engine: a workspace whose schema the engine cannot
// migrate fails the upgrade after every backup was made, and keeps the old stamp.
TEST(EngineMigrateRealEngine, MigratesTheDataAndAFailureKeepsTheStamp)
{
    const std::optional<EngineLocator> engine = projectEngine();
    ASSERT_TRUE(engine) << "the project's engine was not found";
    TempDir data;
    // HOME also points into the temporary folder, so whatever the engine keeps under the home
    // folder stays inside the test.
    const EngineLocator::Environment environment{{"ASO_HOME", data.path()},
                                                 {"HOME", data.path()},
                                                 {"PATH", "/usr/bin:/bin"},
                                                 {"ASO_LOG", "silent"}};
    // Only the workspace has a database at first. The shared aso.db is created by the engine
    // during this first run, as the next check shows, and so the second upgrade has a file to back
    // up there.
    makeDatabase(data.file("apps/12/aso.db"), 0);
    const AppVersion v1{"1.0", "1"};
    const AppUpgrade::Outcome first =
        AppUpgrade(data.path(), v1, AppUpgrade::engineMigrate(*engine, environment)).run();
    EXPECT_TRUE(first.migrated);
    EXPECT_EQ(Sqlite(data.file("aso.db")).scalar("SELECT count(*) FROM sqlite_master WHERE name = 'watch_keywords'"), "1");
    EXPECT_EQ(Sqlite(data.file("apps/12/aso.db")).scalar("SELECT count(*) FROM sqlite_master WHERE name = 'watch_keywords'"), "1");

    {
        QDir().mkpath(data.file("apps/30"));
        // The braces close this connection before the engine opens the file. The folder is made
        // first because SQLite creates files but not folders.
        Sqlite conflicting(data.file("apps/30/aso.db"));
        // Takes the name of a table the engine creates itself, so the engine's own CREATE TABLE
        // fails.
        conflicting.exec("CREATE TABLE watch_keywords(x)");
    }
    const AppVersion v2{"1.1", "2"};
    try {
        AppUpgrade(data.path(), v2, AppUpgrade::engineMigrate(*engine, environment)).run();
        FAIL() << "expected a failure";
    } catch (const AppUpgrade::Failure &failure) {
        EXPECT_EQ(failure.kind(), AppUpgrade::Failure::Kind::Migration);
        // The shared backup is the one reported, although the failure came from workspace 30.
        EXPECT_EQ(failure.backupPath(), data.file("backups/pre-1.0-1.db"));
        EXPECT_TRUE(failure.description().contains("Details: App 30: could not migrate: table watch_keywords already exists"))
            << failure.description().toStdString();
    }
    EXPECT_EQ(AppUpgrade(data.path(), v2, {}).recorded(), v1);
    // The list includes the workspace that failed, since all backups are made before the first
    // engine run.
    for (const char *backup : {"backups/pre-1.0-1.db", "apps/12/backups/pre-1.0-1.db",
                               "apps/30/backups/pre-1.0-1.db"})
        EXPECT_TRUE(QFileInfo::exists(data.file(backup))) << backup;
}

} // namespace
