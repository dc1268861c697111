/*
 * Copies a SQLite database into a backup folder and thins out the older copies there. backup() is
 * the main path: it prepares the folder, decides whether a copy of the same name can be reused,
 * has copy() fill a hidden partial file, renames that into place and ends with rotate(). The work
 * under the partial name keeps a half-written copy from appearing as a finished backup. SQLite is
 * reached through a table of function pointers that sqlite() fills once, and SQLite errors leave
 * as Failure, file errors as FileSystemError.
 */
#include "Storage/DatabaseBackup.h"

#include "Support/FileSystemError.h"
#include "Support/SystemLibrary.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <limits>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace Orvane {

namespace {

// Creates the folder and any missing parents, each with mode 0700, and makes the folder
// itself 0700 even when it already existed.
void makeBackupDirectory(const QString &path)
{
    const QString clean = QDir::cleanPath(QDir(path).absolutePath());
    const QStringList parts = clean.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString current;
    for (const QString &part : parts) {
        // Builds the path one level at a time: "/a/b" is tried as "/a", then "/a/b", so a parent
        // exists before its child is made.
        current += QLatin1Char('/') + part;
        const QByteArray native = QFile::encodeName(current);
        if (::mkdir(native.constData(), 0700) == 0)
            continue;
        // Saved at once, since the stat() below may overwrite errno.
        const int error = errno;
        struct stat info {};
        // An existing folder is fine, and so is a link to one, because stat() follows links.
        // Anything else of that name is reported as ENOTDIR, which says more than "already
        // exists".
        if (error == EEXIST && ::stat(native.constData(), &info) == 0 && S_ISDIR(info.st_mode))
            continue;
        throw FileSystemError::fromErrno(QStringLiteral("Couldn't create the folder"), current,
                                         error == EEXIST ? ENOTDIR : error);
    }
    // mkdir() sets the mode only on folders it creates, and the umask can narrow it; this gives
    // the last folder exactly 0700 in either case. Parents that already existed keep their modes.
    if (::chmod(QFile::encodeName(clean).constData(), 0700) != 0)
        throw FileSystemError::fromErrno(QStringLiteral("Couldn't protect the folder"), clean,
                                         errno);
}

void removeQuietly(const QString &path)
{
    ::unlink(QFile::encodeName(path).constData());
}

void removeCompanions(const QString &path)
{
    // The names SQLite gives the files beside a database: the write-ahead log, its shared-memory
    // index and the rollback journal.
    for (const char *suffix : {"-wal", "-shm", "-journal"})
        removeQuietly(path + QLatin1String(suffix));
}

// The SQLite calls a backup makes. The library is opened on the first backup, so the programs
// start without loading it.
struct SQLite {
    decltype(&sqlite3_open_v2) open_v2;
    decltype(&sqlite3_close_v2) close_v2;
    decltype(&sqlite3_errmsg) errmsg;
    decltype(&sqlite3_errstr) errstr;
    decltype(&sqlite3_busy_timeout) busy_timeout;
    decltype(&sqlite3_backup_init) backup_init;
    decltype(&sqlite3_backup_step) backup_step;
    decltype(&sqlite3_backup_finish) backup_finish;
    decltype(&sqlite3_exec) exec;
};

const SQLite &sqlite()
{
    static SystemLibrary library(ORVANE_SQLITE_LIBRARY);
    try {
#define ORVANE_SQLITE_CALL(name) library.function<decltype(sqlite3_##name)>("sqlite3_" #name)
        // The entries are matched to the members of SQLite by position, so both lists must keep
        // the same order. If a lookup throws, the static stays uninitialised and the next call
        // tries again.
        static const SQLite calls{ORVANE_SQLITE_CALL(open_v2),      ORVANE_SQLITE_CALL(close_v2),
                                  ORVANE_SQLITE_CALL(errmsg),       ORVANE_SQLITE_CALL(errstr),
                                  ORVANE_SQLITE_CALL(busy_timeout), ORVANE_SQLITE_CALL(backup_init),
                                  ORVANE_SQLITE_CALL(backup_step),  ORVANE_SQLITE_CALL(backup_finish),
                                  ORVANE_SQLITE_CALL(exec)};
#undef ORVANE_SQLITE_CALL
        return calls;
    } catch (const OrvaneError &error) {
        // Callers of copy() are promised Failure, so a lookup error is turned into one here.
        throw DatabaseBackup::Failure(error.description());
    }
}

// Closes a connection on every path out of copy().
struct Connection {
    sqlite3 *handle = nullptr;
    ~Connection()
    {
        if (handle)
            sqlite().close_v2(handle);
    }
    // The message belongs to the latest call on the handle, so read it before making another. The
    // fallback serves when SQLite could not even allocate a handle.
    QString error(const char *fallback = "cannot open") const
    {
        return handle ? QString::fromUtf8(sqlite().errmsg(handle)) : QString::fromUtf8(fallback);
    }
};

void open(Connection &connection, const QString &path, int flags)
{
    // SQLite usually sets the handle even when opening fails. It then carries the error text, and
    // the destructor of Connection still has to close it.
    const int result =
        sqlite().open_v2(QFile::encodeName(path).constData(), &connection.handle, flags, nullptr);
    if (result != SQLITE_OK)
        throw DatabaseBackup::Failure(connection.error());
}

} // namespace

// The base is initialised before m_message, so the text is copied into the description before it
// is moved from.
DatabaseBackup::Failure::Failure(QString message)
    : OrvaneError(QStringLiteral("Database backup failed: ") + message),
      m_message(std::move(message))
{
}

QString DatabaseBackup::fileName(const QString &label)
{
    static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9._-]"));
    QString sanitised = label;
    sanitised.replace(unsafe, QStringLiteral("_"));
    // For example, the label "2.1 beta/3" gives "pre-2.1_beta_3.db". rotate() recognises backups
    // by this prefix and suffix, so change them together.
    return QStringLiteral("pre-") + sanitised + QStringLiteral(".db");
}

std::optional<QString> DatabaseBackup::backup(const QString &database, const QString &directory,
                                              const QString &label, int keep,
                                              const std::optional<QDateTime> &reuseAfter)
{
    if (!QFileInfo::exists(database))
        return std::nullopt;
    makeBackupDirectory(directory);

    const QString name = fileName(label);
    const QString target = QDir(directory).filePath(name);
    // For "pre-2.1.db" this is ".pre-2.1.db.partial". It fails both name tests in rotate(), so it
    // is neither counted nor deleted as a backup. Being in the same folder, it can be renamed into
    // place without copying data.
    const QString partial = QDir(directory).filePath(QLatin1Char('.') + name +
                                                     QStringLiteral(".partial"));

    const QFileInfo existing(target);
    // Without a reuseAfter, age does not matter. With one, the comparison is strict: a file
    // modified at exactly that moment is copied afresh.
    const bool madeThisVisit = !reuseAfter || (existing.lastModified().isValid() &&
                                                existing.lastModified() > *reuseAfter);
    if (existing.isFile() && existing.size() > 0 && madeThisVisit) {
        // Reuse still rotates, so a smaller keep takes effect even when nothing is copied.
        rotate(directory, keep);
        return target;
    }

    removeQuietly(partial);
    try {
        copy(database, partial);
    } catch (...) {
        // The connections in copy() were closed while the exception unwound, so SQLite no longer
        // holds these files open.
        removeQuietly(partial);
        removeCompanions(partial);
        throw;
    }

    removeQuietly(target);
    if (::rename(QFile::encodeName(partial).constData(), QFile::encodeName(target).constData()) !=
        0) {
        // Saved before the clean-up, whose unlink() calls may change errno.
        const int error = errno;
        removeCompanions(partial);
        throw FileSystemError::fromErrno(QStringLiteral("Couldn't move the backup into place at"),
                                         target, error);
    }
    ::chmod(QFile::encodeName(target).constData(), 0600);
    removeCompanions(partial);

    rotate(directory, keep);
    return target;
}

void DatabaseBackup::copy(const QString &source, const QString &destination)
{
    const SQLite &calls = sqlite();
    Connection from;
    // Without SQLITE_OPEN_CREATE, a source that has vanished is an error and not a new, empty
    // database.
    open(from, source, SQLITE_OPEN_READWRITE);
    // Lets SQLite itself wait up to five seconds for a lock on the source before it reports
    // SQLITE_BUSY.
    calls.busy_timeout(from.handle, 5000);

    Connection to;
    open(to, destination, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);

    sqlite3_backup *backup = calls.backup_init(to.handle, "main", from.handle, "main");
    if (!backup)
        throw Failure(to.error());

    int result = SQLITE_OK;
    for (;;) {
        // -1 asks for all remaining pages in one step, so success normally comes back as
        // SQLITE_DONE straight away. Busy and locked are not fatal to a backup, and the same step
        // may be repeated; other errors end the loop.
        result = calls.backup_step(backup, -1);
        if (result == SQLITE_OK)
            continue;
        if (result == SQLITE_BUSY || result == SQLITE_LOCKED) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            continue;
        }
        break;
    }
    // Needed after failure too: it frees the backup object and its hold on both connections before
    // they close. The result of the last step is kept apart for the check below.
    calls.backup_finish(backup);

    if (result != SQLITE_DONE)
        throw Failure(QString::fromUtf8(calls.errstr(result)));
    // The copied pages include the header, which carries the source's WAL setting. Switching the
    // mode lets the copy stand alone without a -wal file.
    if (calls.exec(to.handle, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr) !=
        SQLITE_OK)
        throw Failure(to.error());
}

void DatabaseBackup::rotate(const QString &directory, int keep)
{
    QDir dir(directory);
    // Checked first because entryInfoList() gives an empty list for a folder it cannot read, which
    // would look like having nothing to rotate.
    if (!dir.exists() || !QFileInfo(directory).isReadable())
        throw FileSystemError(QStringLiteral("Couldn't list the folder ") + directory,
                              dir.exists() ? EACCES : ENOENT);
    const QFileInfoList entries =
        dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                          QDir::Name);

    struct Candidate {
        QString path;
        qint64 modified; // ms since 1970; the distant past when unreadable
    };
    std::vector<Candidate> candidates;
    for (const QFileInfo &entry : entries) {
        if (entry.fileName().startsWith(QLatin1String("pre-")) &&
            entry.suffix() == QLatin1String("db")) {
            const QDateTime modified = entry.lastModified();
            candidates.push_back({entry.absoluteFilePath(),
                                  modified.isValid() ? modified.toMSecsSinceEpoch()
                                                     : std::numeric_limits<qint64>::min()});
        }
    }
    // Newest first. Equal times keep the name order of the listing, so the choice of what to
    // delete is repeatable.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate &a, const Candidate &b) { return a.modified > b.modified; });

    // With keep = 3 and five candidates, indexes 3 and 4 are deleted. A negative keep counts as 0;
    // without the clamp, the cast to size_t would make it huge and nothing would be deleted.
    for (size_t i = size_t(std::max(keep, 0)); i < candidates.size(); ++i) {
        if (::unlink(QFile::encodeName(candidates[i].path).constData()) != 0)
            throw FileSystemError::fromErrno(QStringLiteral("Couldn't delete the old backup"),
                                             candidates[i].path, errno);
    }
}

} // namespace Orvane
