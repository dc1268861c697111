/*
 * Drives one upgrade step end to end in temporary data folders and checks what it leaves on disk.
 * A run takes the lock, compares the stamp with the running version, backs up the databases, calls
 * the migration and writes the new stamp. That order is the contract under test: a failure before
 * the stamp is written leaves the old one, so the next start tries again. File modification times
 * matter as much as contents, because they decide whether an existing backup still holds the
 * starting data. Many tests therefore set them by hand.
 */
#include "Upgrade/AppUpgrade.h"

#include "Support/LockHolder.h"
#include "Support/Sqlite.h"
#include "Support/TestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

using namespace Orvane;
using namespace Orvane::Testing;

namespace {

const AppVersion v14{"1.4", "120"};
const AppVersion v15{"1.5", "130"};

// The callback captures this, so the Counter must outlive every AppUpgrade built from it and must
// not be moved or copied in between.
struct Counter {
    int calls = 0;
    AppUpgrade::Migrate migrate()
    {
        return [this] { ++calls; };
    }
};

// Takes raw bytes instead of an AppVersion so that malformed stamps can be planted too.
void writeStamp(const TempDir &dir, const QByteArray &json)
{
    dir.write("last-app-version.json", json);
}

TEST(AppUpgrade, FirstRunWithNothingThereMigratesAndWritesTheStamp)
{
    TempDir dir;
    Counter counter;
    const AppUpgrade upgrade(dir.path(), v14, counter.migrate());

    const AppUpgrade::Outcome outcome = upgrade.run();

    // No database exists, so there is no backup, yet the migration still runs and the outcome says
    // migrated.
    EXPECT_EQ(outcome, (AppUpgrade::Outcome{AppVersionChange::firstRun(), std::nullopt, true, {}}));
    EXPECT_EQ(counter.calls, 1);
    // An exact byte comparison: version comes before build, both are strings, and there is no
    // whitespace or final newline.
    EXPECT_EQ(dir.read("last-app-version.json"), R"({"version":"1.4","build":"120"})");
    EXPECT_EQ(upgrade.recorded(), v14);
    // The lock file stays behind after the run, empty and accessible to its owner only.
    EXPECT_EQ(fileMode(dir.file("upgrade.lock")), 0600u);
    EXPECT_EQ(QFileInfo(dir.file("upgrade.lock")).size(), 0);
}

TEST(AppUpgrade, TheSameVersionAgainDoesNothing)
{
    TempDir dir;
    // With a database present, the missing backups folder below can only come from the unchanged
    // version, not from having nothing to back up.
    makeDatabase(dir.file("aso.db"), 1);
    writeStamp(dir, v14.encode());
    // Two days back makes a rewrite visible: a stamp written again would carry the present time.
    const QDateTime old = QDateTime::currentDateTimeUtc().addDays(-2);
    setModified(dir.file("last-app-version.json"), old);
    Counter counter;

    const AppUpgrade::Outcome outcome = AppUpgrade(dir.path(), v14, counter.migrate()).run();

    EXPECT_EQ(outcome, (AppUpgrade::Outcome{AppVersionChange::unchanged(), std::nullopt, false, {}}));
    EXPECT_EQ(counter.calls, 0);
    EXPECT_FALSE(QFileInfo::exists(dir.file("backups")));
    EXPECT_EQ(QFileInfo(dir.file("last-app-version.json")).lastModified().toSecsSinceEpoch(),
              old.toSecsSinceEpoch());
}

TEST(AppUpgrade, EachChangeBacksUpUnderTheRecordedVersionsLabel)
{
    struct Case {
        QByteArray stamp;
        AppVersion running;
        AppVersionChange change;
        const char *backup;
    };
    // The build number decides the direction: 120 to 130 is an upgrade, 120 to 119 a downgrade
    // even with the same version text. 45 and 45.0 compare as equal, so 1.4 to 1.4.1 counts as
    // rebuilt. A stamp without a build, with a numeric build or with no JSON counts as no stamp,
    // which gives the first-run label. Otherwise the label names the version being left, not the
    // one starting.
    const Case cases[] = {
        {v14.encode(), v15, AppVersionChange::upgraded(v14), "pre-1.4-120.db"},
        {v14.encode(), {"1.4", "119"}, AppVersionChange::downgraded(v14), "pre-1.4-120.db"},
        {AppVersion{"1.4", "45"}.encode(), {"1.4.1", "45.0"},
         AppVersionChange::rebuilt({"1.4", "45"}), "pre-1.4-45.db"},
        {R"({"version":"1.4"})", v14, AppVersionChange::firstRun(), "pre-first-run.db"},
        {R"({"version":"1.4","build":120})", v14, AppVersionChange::firstRun(), "pre-first-run.db"},
        {"not json", v14, AppVersionChange::firstRun(), "pre-first-run.db"},
    };
    for (const Case &c : cases) {
        TempDir dir;
        makeDatabase(dir.file("aso.db"), 2);
        writeStamp(dir, c.stamp);
        Counter counter;

        const AppUpgrade::Outcome outcome = AppUpgrade(dir.path(), c.running, counter.migrate()).run();

        EXPECT_EQ(outcome.change, c.change) << c.stamp.constData();
        EXPECT_EQ(outcome.backup, dir.file(QStringLiteral("backups/") + c.backup));
        EXPECT_TRUE(outcome.migrated);
        EXPECT_EQ(counter.calls, 1);
        // A new object has to read the version from disk. Only recorded() is called on it, so it
        // needs no migration callback.
        EXPECT_EQ(AppUpgrade(dir.path(), c.running, {}).recorded(), c.running);
    }
}

TEST(AppUpgrade, ListsOnlyRealNumericWorkspacesWithADatabaseSortedAsText)
{
    TempDir dir;
    for (const char *name : {"9", "10", "012", "abc", "12"})
        QDir().mkpath(dir.file(QStringLiteral("apps/") + name));
    // 12 gets a folder but no database. 012 and abc do get one, so only their names can rule them
    // out.
    for (const char *name : {"9", "10", "012", "abc"})
        makeDatabase(dir.file(QStringLiteral("apps/%1/aso.db").arg(name)), 1);
    makeDatabase(dir.file("real11/aso.db"), 1);
    // The link has a numeric name and leads to a real database, so it is left out for being a
    // link. apps/13 below is left out for being a file.
    ASSERT_TRUE(QFile::link(dir.file("real11"), dir.file("apps/11")));
    dir.write("apps/13", "a file");

    // Text order puts "10" before "9", since "1" sorts before "9".
    EXPECT_EQ(AppUpgrade::workspaceDirectories(dir.path()),
              (QStringList{dir.file("apps/10"), dir.file("apps/9")}));
    // A data folder without an apps folder gives an empty list, not an error.
    TempDir empty;
    EXPECT_TRUE(AppUpgrade::workspaceDirectories(empty.path()).isEmpty());
}

TEST(AppUpgrade, BacksUpEveryWorkspaceInOrderBeforeMigrating)
{
    TempDir dir;
    // The row counts 1, 2 and 3 differ so that a backup can be traced to its source; the check for
    // 3 rows at the end proves the one under apps/10 came from that workspace.
    makeDatabase(dir.file("aso.db"), 1);
    makeDatabase(dir.file("apps/9/aso.db"), 2);
    makeDatabase(dir.file("apps/10/aso.db"), 3);
    QDir().mkpath(dir.file("apps/11")); // no database: nothing to back up
    writeStamp(dir, v14.encode());
    QStringList seenAtMigration;
    // Looks at the disk while the migration is running. A backup made only afterwards would be
    // missing from the list and bring its size below 3.
    const AppUpgrade upgrade(dir.path(), v15, [&] {
        for (const char *path : {"backups/pre-1.4-120.db", "apps/10/backups/pre-1.4-120.db",
                                 "apps/9/backups/pre-1.4-120.db"})
            if (QFileInfo::exists(dir.file(path)))
                seenAtMigration.append(path);
    });

    const AppUpgrade::Outcome outcome = upgrade.run();

    EXPECT_EQ(outcome.backup, dir.file("backups/pre-1.4-120.db"));
    EXPECT_EQ(outcome.workspaceBackups, (QStringList{dir.file("apps/10/backups/pre-1.4-120.db"),
                                                     dir.file("apps/9/backups/pre-1.4-120.db")}));
    EXPECT_EQ(seenAtMigration.size(), 3);
    EXPECT_EQ(rowCount(dir.file("apps/10/backups/pre-1.4-120.db")), 3);
}

TEST(AppUpgrade, AFailedMigrationKeepsTheStampAndReportsTheBackup)
{
    TempDir dir;
    makeDatabase(dir.file("aso.db"), 5);
    writeStamp(dir, v14.encode());
    // The last upgrade was a while ago: the backup below is made after it.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    setModified(dir.file("last-app-version.json"), now.addSecs(-7200));
    int calls = 0;
    // The error's text reaches the user after "Details: ", while the failure's kind tells that the
    // backups were already complete.
    const AppUpgrade failing(dir.path(), v15, [&] {
        ++calls;
        throw AppUpgrade::MigrateError(3, "Shared data: no space left");
    });
    const QString backup = dir.file("backups/pre-1.4-120.db");

    try {
        failing.run();
        FAIL() << "expected a failure";
    } catch (const AppUpgrade::Failure &failure) {
        EXPECT_EQ(failure.kind(), AppUpgrade::Failure::Kind::Migration);
        EXPECT_EQ(failure.description(),
                  "Orvane couldn't finish updating its databases. Your pre-update backups are "
                  "kept at " + backup + ". Reopen Orvane to retry. Details: Shared data: no "
                  "space left");
        EXPECT_EQ(failure.backupPath(), backup);
    }
    // The old stamp is what makes the retry work: the next run again sees a change from 1.4 to
    // 1.5.
    EXPECT_EQ(failing.recorded(), v14);

    // The retry migrates again and keeps the backup of this visit's starting data as it was,
    // although the database changed in between (a backup made again would be dated now).
    setModified(backup, now.addSecs(-3600));
    // Read back from the file instead of reusing the value set above, as a file system may store
    // times more coarsely.
    const QDateTime backupTime = QFileInfo(backup).lastModified();
    // Adds a row to the five already there, so a backup made again would hold 6 rows instead of 5.
    makeDatabase(dir.file("aso.db"), 1);
    EXPECT_THROW(failing.run(), AppUpgrade::Failure);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(QFileInfo(backup).lastModified(), backupTime);
    EXPECT_EQ(rowCount(backup), 5);
}

TEST(AppUpgrade, AFailedMigrationWithOnlyAWorkspaceBackupReportsThatOne)
{
    TempDir dir;
    // There is no database at the top level, so the failure has to fall back to a workspace's
    // backup. Without a stamp its label is first-run.
    makeDatabase(dir.file("apps/7/aso.db"), 1);
    const AppUpgrade failing(dir.path(), v15, [] { throw std::runtime_error("broken"); });
    try {
        failing.run();
        FAIL() << "expected a failure";
    } catch (const AppUpgrade::Failure &failure) {
        EXPECT_EQ(failure.backupPath(), dir.file("apps/7/backups/pre-first-run.db"));
        EXPECT_TRUE(failure.description().endsWith("Details: broken"));
    }
    const AppUpgrade noBackup(TempDir().path(), v15, [] { throw std::runtime_error("x"); });
    try {
        noBackup.run();
        FAIL() << "expected a failure";
    } catch (const AppUpgrade::Failure &failure) {
        // With no backup to point at, the sentence ends after "kept" and names no path.
        EXPECT_EQ(failure.description(),
                  "Orvane couldn't finish updating its databases. Your pre-update backups are "
                  "kept. Reopen Orvane to retry. Details: x");
    }
}

// Going back to a version visited before must back up the data as it is now, not give back
// the backup left from the first visit.
TEST(AppUpgrade, ReturningToAnEarlierVersionBacksUpTheCurrentData)
{
    TempDir dir;
    makeDatabase(dir.file("aso.db"), 1);
    writeStamp(dir, v14.encode());
    Counter counter;
    AppUpgrade(dir.path(), v15, counter.migrate()).run();           // first visit to 1.5
    // That visit was a while ago.
    setModified(dir.file("backups/pre-1.4-120.db"), QDateTime::currentDateTimeUtc().addDays(-1));
    setModified(dir.file("last-app-version.json"), QDateTime::currentDateTimeUtc().addDays(-1));
    // Writes a new stamp dated now, which makes the day-old pre-1.4-120.db older than the last
    // upgrade. This run's own backup goes under the 1.5 label and leaves that file alone.
    AppUpgrade(dir.path(), v14, counter.migrate()).run();           // back to 1.4
    makeDatabase(dir.file("aso.db"), 9);                            // new data under 1.4
    const AppUpgrade::Outcome again = AppUpgrade(dir.path(), v15, counter.migrate()).run();

    ASSERT_EQ(again.backup, dir.file("backups/pre-1.4-120.db"));
    // One row from the start plus nine added under 1.4. The backup from the first visit would give
    // 1.
    EXPECT_EQ(rowCount(*again.backup), 10);
    EXPECT_EQ(counter.calls, 3);
}

TEST(AppUpgrade, ABackupFailureMigratesNothing)
{
    TempDir dir;
    // SQLite reads the header only when it first needs the file, so such content fails during the
    // copy and not when it is opened.
    dir.write("aso.db", QByteArray(4096, 'x'));
    writeStamp(dir, v14.encode());
    Counter counter;
    try {
        AppUpgrade(dir.path(), v15, counter.migrate()).run();
        FAIL() << "expected a failure";
    } catch (const AppUpgrade::Failure &failure) {
        EXPECT_EQ(failure.kind(), AppUpgrade::Failure::Kind::Backup);
        EXPECT_EQ(failure.description(),
                  "Orvane couldn't back up its database before upgrading, so it did not migrate. "
                  "Your data was not changed. Details: Database backup failed: file is not a "
                  "database");
    }
    // The backup failure stops the run before the migration, and the stamp stays at 1.4, so the
    // next start begins again with the backup.
    EXPECT_EQ(counter.calls, 0);
    EXPECT_EQ(AppUpgrade(dir.path(), v15, {}).recorded(), v14);
}

TEST(AppUpgrade, AnUnopenableLockFileIsABackupFailure)
{
    TempDir dir;
    // A folder in the lock file's place cannot be opened for writing. Without the lock nothing may
    // be migrated.
    QDir().mkpath(dir.file("upgrade.lock"));
    Counter counter;
    try {
        AppUpgrade(dir.path(), v15, counter.migrate()).run();
        FAIL() << "expected a failure";
    } catch (const AppUpgrade::Failure &failure) {
        EXPECT_EQ(failure.message(), "Couldn't open the upgrade lock: Is a directory");
    }
    EXPECT_EQ(counter.calls, 0);
}

TEST(AppUpgrade, AStampThatCannotBeWrittenIsThrownAfterTheMigration)
{
    TempDir dir;
    // Makes the stamp's path a folder with something in it, so a file can neither be written there
    // nor renamed over it.
    QDir().mkpath(dir.file("last-app-version.json/inside"));
    Counter counter;
    EXPECT_THROW(AppUpgrade(dir.path(), v15, counter.migrate()).run(), OrvaneError);
    // The data is already migrated but no stamp records it, so the next start migrates again; a
    // migration has to cope with being repeated.
    EXPECT_EQ(counter.calls, 1);
}

TEST(AppUpgrade, WaitsForAnotherProcessHoldingTheUpgradeLock)
{
    TempDir dir;
    // Timed from before the holder starts: it lets go half a second after it has the lock.
    QElapsedTimer timer;
    timer.start();
    LockHolder holder(dir.file("upgrade.lock"), 0.5);
    AppUpgrade(dir.path(), v15, [] {}).run();
    // The limit is 400 ms, not 500, to allow for timing variation; a run that ignored the lock
    // would return far sooner.
    EXPECT_GE(timer.elapsed(), 400);
}

TEST(AppUpgrade, TwoProcessesAtOnceTakeTurnsAndTheSecondFindsNothingToDo)
{
    TempDir dir;
    makeDatabase(dir.file("aso.db"), 1);
    const QString started = dir.file("first-started");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int status = 0;
        try {
            // Holds the lock until the other process waits for it (for 30 s at most).
            const QString lock = dir.file("upgrade.lock");
            AppUpgrade(dir.path(), v15, [&] {
                // Created inside the migration, so once the file exists the child is known to hold
                // the lock.
                QFile(started).open(QIODevice::WriteOnly);
                for (int i = 0; i < 3000 && !holdsOpen(::getppid(), lock); ++i)
                    ::usleep(10000);
            }).run();
        } catch (...) {
            status = 1;
        }
        // Leaves without running destructors or returning to the test runner; otherwise the child
        // would clean up the folder the parent still uses and carry on with the remaining tests.
        _exit(status);
    }
    // Without this wait the parent could take the lock first and become the one that migrates.
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(started); }));

    Counter counter;
    const AppUpgrade::Outcome outcome = AppUpgrade(dir.path(), v15, counter.migrate()).run();

    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // Holds only if the stamp is read after the lock is taken. Read before the wait, it would
    // still be missing and the parent would migrate a second time.
    EXPECT_EQ(outcome.change, AppVersionChange::unchanged());
    EXPECT_EQ(counter.calls, 0);
}

} // namespace
