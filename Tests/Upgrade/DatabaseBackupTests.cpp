/*
 * Checks how a single database is copied into a backup folder and how old backups there are
 * dropped. A backup first looks for the source, then reuses or replaces a file of the same name,
 * and finally deletes all but the newest few. The copy has to be complete before it takes the
 * final name, so a failure leaves the earlier backup in place. Times are set by hand because both
 * reuse and rotation go by modification time.
 */
#include "Storage/DatabaseBackup.h"

#include "Support/Sqlite.h"
#include "Support/FileSystemError.h"
#include "Support/TestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>


using namespace Orvane;
using namespace Orvane::Testing;

namespace {

// Hidden files are included so that a leftover partial copy, whose name starts with a dot, shows
// up in the comparisons.
QStringList entries(const QString &directory)
{
    return QDir(directory).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot,
                                     QDir::Name);
}

TEST(DatabaseBackup, CopiesAWalDatabaseWholeWhileItsChangesAreStillInTheWal)
{
    TempDir dir;
    const QString source = dir.file("aso.db");
    Sqlite writer(source);
    writer.exec("PRAGMA journal_mode=WAL");
    // Turns off automatic checkpoints, so the rows stay in aso.db-wal; copying only the bytes of
    // aso.db would lose them.
    writer.exec("PRAGMA wal_autocheckpoint=0");
    writer.exec("CREATE TABLE t(v TEXT)");
    for (int i = 0; i < 50; ++i)
        writer.exec("INSERT INTO t VALUES('row" + std::to_string(i) + "')");
    // The writer stays open, so nothing has been checkpointed into the main file yet.
    ASSERT_GT(QFileInfo(source + "-wal").size(), 0);

    const QString backups = dir.file("nested/deeper/backups");
    const std::optional<QString> made = DatabaseBackup::backup(source, backups, "1.4-120", 3);

    ASSERT_TRUE(made.has_value());
    EXPECT_EQ(*made, QDir(backups).filePath("pre-1.4-120.db"));
    EXPECT_EQ(rowCount(*made), 50);
    // In delete mode the backup is one self-contained file that needs no -wal beside it.
    EXPECT_EQ(Sqlite(*made).scalar("PRAGMA journal_mode"), "delete");
    EXPECT_EQ(entries(backups), QStringList{"pre-1.4-120.db"}); // no -wal, -shm or partial
    EXPECT_EQ(fileMode(*made), 0600u);
    EXPECT_EQ(fileMode(backups), 0700u);
    // The parent folders made on the way get the same owner-only mode as the last one.
    EXPECT_EQ(fileMode(dir.file("nested/deeper")), 0700u);
    EXPECT_EQ(fileMode(dir.file("nested")), 0700u);
}

TEST(DatabaseBackup, AMissingDatabaseGivesNoneAndTouchesNothing)
{
    TempDir dir;
    EXPECT_EQ(DatabaseBackup::backup(dir.file("aso.db"), dir.file("backups"), "first-run", 3),
              std::nullopt);
    // The source is checked before the folder is made, so an absent database leaves no empty
    // backups folder.
    EXPECT_FALSE(QFileInfo::exists(dir.file("backups")));
}

TEST(DatabaseBackup, LabelsAreSanitisedIntoTheFileName)
{
    // Letters, digits, dots, underscores and hyphens stay; the other characters here each become
    // one underscore. In "1.4 (120)" the space and the opening bracket give two. Slashes are
    // replaced as well, so "../x" cannot lead to another folder.
    const std::pair<const char *, const char *> cases[] = {
        {"1.4 (120)", "pre-1.4__120_.db"},
        {"first-run", "pre-first-run.db"},
        {"2.0_beta-7", "pre-2.0_beta-7.db"},
        {"../x/é", "pre-.._x__.db"},
    };
    for (const auto &[label, expected] : cases)
        EXPECT_EQ(DatabaseBackup::fileName(QString::fromUtf8(label)), expected) << label;
}

TEST(DatabaseBackup, KeepsTheNewestThreeAndLeavesOtherFilesAlone)
{
    TempDir dir;
    makeDatabase(dir.file("aso.db"), 3);
    const QString backups = dir.file("backups");
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Gives four backups aged one to four days. With the new one there are five, and keeping three
    // leaves the new one, 0.1 and 0.2.
    for (int day = 1; day <= 4; ++day) {
        const QString name = QStringLiteral("backups/pre-0.%1-1.db").arg(day);
        dir.write(name, "old");
        setModified(dir.file(name), now.addDays(-day));
    }
    dir.write("backups/pre-notes.txt", "keep me");
    dir.write("backups/.pre-1.0-1.db.partial", "left over from another label");
    // Makes the notes the oldest file of all, so a rotation that looked only at the "pre-" prefix
    // would delete them first.
    setModified(dir.file("backups/pre-notes.txt"), now.addDays(-30));

    ASSERT_TRUE(DatabaseBackup::backup(dir.file("aso.db"), backups, "1.0-2", 3));

    EXPECT_EQ(entries(backups),
              (QStringList{".pre-1.0-1.db.partial", "pre-0.1-1.db", "pre-0.2-1.db", "pre-1.0-2.db",
                           "pre-notes.txt"}));
}

TEST(DatabaseBackup, KeepZeroDeletesEvenTheBackupJustMade)
{
    TempDir dir;
    makeDatabase(dir.file("aso.db"), 1);
    const std::optional<QString> made =
        DatabaseBackup::backup(dir.file("aso.db"), dir.file("backups"), "1.0-1", 0);
    ASSERT_TRUE(made.has_value());
    // Rotation runs after the copy, so the returned path can name a file that is already gone.
    EXPECT_FALSE(QFileInfo::exists(*made));
}

TEST(DatabaseBackup, AnEmptyBackupOfTheSameNameIsReplaced)
{
    TempDir dir;
    makeDatabase(dir.file("aso.db"), 4);
    // A zero-length file holds no data worth keeping, so it is copied over although the name is
    // taken.
    dir.write("backups/pre-1.0-1.db", "");
    const std::optional<QString> made =
        DatabaseBackup::backup(dir.file("aso.db"), dir.file("backups"), "1.0-1", 3);
    ASSERT_TRUE(made.has_value());
    EXPECT_EQ(rowCount(*made), 4);
}

// A backup made since the last successful upgrade holds this run's starting data (a retry
// after a failed migration); one from before it is stale and must be made again.
TEST(DatabaseBackup, AnExistingBackupIsReusedOnlyWhenMadeAfterTheLastUpgrade)
{
    TempDir dir;
    makeDatabase(dir.file("aso.db"), 7);
    const QString backups = dir.file("backups");
    const QString existing = dir.file("backups/pre-1.0-1.db");
    // Two rows here against seven in aso.db: the row count shows which data a backup holds.
    makeDatabase(dir.file("older.db"), 2, "old");
    QDir().mkpath(backups);
    ASSERT_TRUE(QFile::copy(dir.file("older.db"), existing));
    // Both calls below pass a time close to this one: 5 seconds earlier means the backup is newer
    // than the last upgrade, 5 seconds later means it is stale.
    const QDateTime made = QDateTime::currentDateTimeUtc().addSecs(-60);
    setModified(existing, made);
    // A fifth older backup shows that rotation still runs when the file is reused.
    for (int day = 1; day <= 3; ++day) {
        const QString name = QStringLiteral("backups/pre-0.%1-1.db").arg(day);
        dir.write(name, "old");
        setModified(dir.file(name), made.addDays(-day));
    }

    // Reused: no upgrade succeeded since the backup was made.
    ASSERT_EQ(DatabaseBackup::backup(dir.file("aso.db"), backups, "1.0-1", 3, made.addSecs(-5)),
              existing);
    EXPECT_EQ(rowCount(existing), 2);
    // The reused file is the newest of four, so keeping three drops 0.3.
    EXPECT_EQ(entries(backups), (QStringList{"pre-0.1-1.db", "pre-0.2-1.db", "pre-1.0-1.db"}));

    // Replaced: an upgrade succeeded after it, so it holds older data than the database now.
    ASSERT_EQ(DatabaseBackup::backup(dir.file("aso.db"), backups, "1.0-1", 3, made.addSecs(5)),
              existing);
    EXPECT_EQ(rowCount(existing), 7);
    EXPECT_EQ(fileMode(existing), 0600u);
}

TEST(DatabaseBackup, ACopyThatFailsLeavesNoPartialAndTheOlderBackupUntouched)
{
    TempDir dir;
    dir.write("aso.db", QByteArray(8192, 'x')); // not a database
    dir.write("backups/pre-1.0-1.db", "previous");
    // A day old, with the last upgrade given as now, makes this backup stale. Otherwise it would
    // be reused and the broken source never read.
    setModified(dir.file("backups/pre-1.0-1.db"), QDateTime::currentDateTimeUtc().addDays(-1));

    try {
        DatabaseBackup::backup(dir.file("aso.db"), dir.file("backups"), "1.0-1", 3,
                               QDateTime::currentDateTimeUtc());
        FAIL() << "expected a failure";
    } catch (const DatabaseBackup::Failure &failure) {
        EXPECT_EQ(failure.description(), "Database backup failed: file is not a database");
    }
    // The stale backup may go only once a new copy is complete.
    EXPECT_EQ(entries(dir.file("backups")), QStringList{"pre-1.0-1.db"});
    EXPECT_EQ(dir.read("backups/pre-1.0-1.db"), "previous");
}

TEST(DatabaseBackup, ASourceThatCannotBeOpenedIsAFailure)
{
    TempDir dir;
    QDir().mkpath(dir.file("aso.db")); // a folder where the database should be
    // Calls copy() directly, without the steps backup() takes around it.
    EXPECT_THROW(DatabaseBackup::copy(dir.file("aso.db"), dir.file("copy.db")),
                 DatabaseBackup::Failure);
}

TEST(DatabaseBackup, ABackupFolderThatCannotBeMadeIsAFileError)
{
    TempDir dir;
    makeDatabase(dir.file("aso.db"), 1);
    dir.write("backups", "a file in the way");
    // A folder problem is reported as FileSystemError, not as DatabaseBackup::Failure, so callers
    // have to handle both.
    EXPECT_THROW(DatabaseBackup::backup(dir.file("aso.db"), dir.file("backups"), "1.0-1", 3),
                 FileSystemError);
}

} // namespace
