/*
 * Brings a data directory up to the running application version in a fixed order: take the lock,
 * compare the stamp, back up, migrate, write the stamp. The stamp comes last, so a run that fails
 * earlier leaves the old one in place and the next run starts over. The migration is an injected
 * function; engineMigrate() builds one that starts the engine as a child process for the shared
 * data and for the workspaces. Both the backup step and that function find workspaces through
 * workspaceDirectories(), so they apply the same rules about which folders count.
 */
#include "Upgrade/AppUpgrade.h"

#include "Engine/EngineClient.h"
#include "Engine/EngineLocator.h"
#include "Storage/DatabaseBackup.h"
#include "Storage/Paths.h"
#include "Support/ChildProcess.h"
#include "Support/FileLock.h"
#include "Support/FileSystemError.h"
#include "Support/RegularFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace Orvane {

namespace {

QString systemText(int errnum)
{
    return QString::fromLocal8Bit(std::strerror(errnum));
}

// The exclusive lock on "upgrade.lock", waited for without a time-out.
FileLock takeUpgradeLock(const QString &path)
{
    try {
        return std::move(*FileLock::tryLock(path, FileLock::noTimeout));
    } catch (const FileLockError &error) {
        // Lock trouble is reported as a backup failure because nothing has been backed up or
        // migrated yet, so that failure's "Your data was not changed" text still holds.
        throw AppUpgrade::Failure::backup(
            (error.step() == FileLockError::Step::Open
                 ? QStringLiteral("Couldn't open the upgrade lock: ")
                 : QStringLiteral("Couldn't acquire the upgrade lock: ")) +
            systemText(error.errorNumber()));
    }
}

// An OrvaneError carries its own text; for other exceptions what() is read as UTF-8. run() puts
// the result after "Details: " in the user text.
QString descriptionOf(const std::exception &error)
{
    if (const auto *own = dynamic_cast<const OrvaneError *>(&error))
        return own->description();
    return QString::fromUtf8(error.what());
}

void writeStamp(const QString &path, const AppVersion &version)
{
    QSaveFile file(path);
    // QSaveFile writes to a temporary file and replaces the target only in commit(), so a failed
    // write leaves the previous stamp intact instead of a half-written one.
    if (!file.open(QIODevice::WriteOnly) || file.write(version.encode()) < 0 || !file.commit())
        throw FileSystemError(QStringLiteral("Couldn't write ") + path + QStringLiteral(": ") +
                              file.errorString());
}

// Its presence in an environment matters twice: engineMigrate() then runs for that workspace
// alone, and migrateOnce() labels a failure "App <id>: " instead of "Shared data: ".
const QString workspaceVariable = QStringLiteral("ASO_WORKSPACE_APP_ID");

// The engine's reason: the "error" member of a JSON answer, else the output's last 400
// characters.
QString migrationMessage(const QByteArray &output)
{
    const QString text = QString::fromUtf8(output);
    try {
        if (std::optional<QString> reason = JSONValue::parse(text)["error"].string())
            return *reason;
    } catch (const JSONParseError &) {
    }
    // Reached both for output that isn't JSON and for JSON whose "error" isn't a string.
    QString tail = text.right(400);
    // right() counts UTF-16 units, so the cut can fall inside a surrogate pair. The orphaned
    // second half is dropped, which leaves 399 units.
    if (!tail.isEmpty() && tail.front().isLowSurrogate())
        tail.remove(0, 1);
    return tail;
}

// Runs the engine once and returns only on exit status 0. A failure to start and a failed run
// throw different types, and run() turns either into a migration failure.
void migrateOnce(const EngineLocator &engine, const AppUpgrade::Environment &environment)
{
    ChildProcess process;
    process.setProgram(engine.node, {engine.cli, QStringLiteral("migrate")});
    process.setEnvironment(environment);
    // Only standard output is kept, so the reason shown to the user has to come from there.
    process.setErrorOutput(ChildProcess::ErrorOutput::Discarded);
    process.setCapture(ChildProcess::Capture::Whole);
    // Blocking on purpose: the start-up upgrade finishes before the window shows.
    const ChildProcess::Exit exit = process.runToCompletion();
    if (exit.outcome == ChildProcess::Outcome::FailedToStart)
        throw EngineProcessError(QStringLiteral("Couldn't start the engine: ") + exit.errorText);
    const int status = exit.status(); // the signal number when it crashed
    if (status == 0)
        return;
    const QByteArray &output = exit.standardOutput;

    const auto workspace = environment.find(workspaceVariable);
    const QString prefix = workspace != environment.end()
                               ? QStringLiteral("App ") + workspace->second + QStringLiteral(": ")
                               : QStringLiteral("Shared data: ");
    throw AppUpgrade::MigrateError(status, prefix + migrationMessage(output));
}

} // namespace

// The base class receives the full user text, while m_message keeps just the bare detail for
// callers that word it themselves.
AppUpgrade::Failure::Failure(Kind kind, QString message, std::optional<QString> backup,
                             QString description)
    : OrvaneError(std::move(description)), m_kind(kind), m_message(std::move(message)),
      m_backup(std::move(backup))
{
}

AppUpgrade::Failure AppUpgrade::Failure::migration(const QString &message,
                                                   const std::optional<QString> &backup)
{
    QString text = QStringLiteral(
        "Orvane couldn't finish updating its databases. Your pre-update backups are kept");
    // Without a path the sentence closes directly: "...backups are kept. Reopen Orvane to retry."
    if (backup)
        text += QStringLiteral(" at ") + *backup;
    text += QStringLiteral(". Reopen Orvane to retry. Details: ") + message;
    return Failure(Kind::Migration, message, backup, text);
}

AppUpgrade::Failure AppUpgrade::Failure::backup(const QString &message)
{
    return Failure(Kind::Backup, message, std::nullopt,
                   QStringLiteral("Orvane couldn't back up its database before upgrading, so it "
                                  "did not migrate. Your data was not changed. Details: ") +
                       message);
}

AppUpgrade::AppUpgrade(QString dataDirectory, AppVersion current, Migrate migrate,
                       int keepBackups)
    : m_dataDirectory(std::move(dataDirectory)), m_current(std::move(current)),
      m_migrate(std::move(migrate)), m_keepBackups(keepBackups)
{
}

QString AppUpgrade::stampPath() const
{
    return QDir(m_dataDirectory).filePath(QStringLiteral("last-app-version.json"));
}

QString AppUpgrade::database() const
{
    return QDir(m_dataDirectory).filePath(QStringLiteral("aso.db"));
}

QString AppUpgrade::backups() const
{
    return QDir(m_dataDirectory).filePath(QStringLiteral("backups"));
}

// A damaged stamp is treated like a missing one instead of stopping the upgrade; run() then sees
// no previous version and uses the "first-run" label if it goes on to back up.
std::optional<AppVersion> AppUpgrade::recorded() const
{
    const RegularFile::Contents file = RegularFile::read(stampPath(), 1024 * 1024, RegularFile::Links::Follow);
    if (!file.isRead())
        return std::nullopt;
    try {
        return AppVersion::decode(JSONValue::parse(file.bytes));
    } catch (const JSONParseError &) {
        return std::nullopt;
    }
}

AppUpgrade::Outcome AppUpgrade::run() const
{
    // The directory must exist before the lock file can be created inside it.
    Paths::makePrivateDirectory(m_dataDirectory);
    // Held by this local until run() returns or throws, so it covers the stamp check, the backups,
    // the migration and the stamp write.
    const FileLock lock =
        takeUpgradeLock(QDir(m_dataDirectory).filePath(QStringLiteral("upgrade.lock")));

    // Read only once the lock is held: a process that waited here sees the stamp its predecessor
    // wrote and can stop below instead of migrating again.
    const std::optional<AppVersion> previous = recorded();
    Outcome outcome;
    outcome.change = AppVersionChange::detect(previous, m_current);
    if (!outcome.change.needsUpgradeSteps())
        return outcome;

    // Version "2.1" with build "40" gives "2.1-40": backups are labelled with the version the data
    // comes from, not the one it is going to.
    const QString label =
        previous ? previous->version + QLatin1Char('-') + previous->build : QStringLiteral("first-run");
    // The stamp is written only after a successful migration, so its time is that of the last
    // successful upgrade: backups made since hold this run's starting data and are reused.
    std::optional<QDateTime> lastUpgrade;
    // With no stamp file lastUpgrade stays empty. The time is taken even from a stamp whose
    // content could not be decoded.
    if (const QFileInfo stamp(stampPath()); stamp.exists())
        lastUpgrade = stamp.lastModified();

    // Every backup has to succeed before the migration may start. Listing the workspaces is inside
    // the block too, so an unreadable "apps" folder stops the run as a backup failure.
    try {
        outcome.backup =
            DatabaseBackup::backup(database(), backups(), label, m_keepBackups, lastUpgrade);
        for (const QString &workspace : workspaceDirectories(m_dataDirectory)) {
            const QDir dir(workspace);
            // When no backup path comes back nothing is appended, so workspaceBackups can be
            // shorter than the list of workspaces and its positions don't match.
            if (const std::optional<QString> made = DatabaseBackup::backup(
                    dir.filePath(QStringLiteral("aso.db")), dir.filePath(QStringLiteral("backups")),
                    label, m_keepBackups, lastUpgrade))
                outcome.workspaceBackups.append(*made);
        }
    } catch (const std::exception &error) {
        throw Failure::backup(descriptionOf(error));
    }

    try {
        // Calling an empty std::function would throw. One that is empty is skipped, and the stamp
        // is still written.
        if (m_migrate)
            m_migrate();
    } catch (const std::exception &error) {
        // The message has room for one path: the shared database's backup if there is one, else
        // the first workspace's.
        std::optional<QString> kept = outcome.backup;
        if (!kept && !outcome.workspaceBackups.isEmpty())
            kept = outcome.workspaceBackups.first();
        throw Failure::migration(descriptionOf(error), kept);
    }

    // Outside both try blocks, so a write error reaches the caller as a FileSystemError and not as
    // a Failure. The old stamp then remains, and the next run repeats the steps.
    writeStamp(stampPath(), m_current);
    outcome.migrated = true;
    return outcome;
}

AppUpgrade::Migrate AppUpgrade::engineMigrate(const EngineLocator &engine, Environment environment)
{
    // Captures copies, because the returned function can outlive both arguments. The workspace
    // listing is inside the closure, so folders added before a later call are included.
    return [engine, environment = std::move(environment)] {
        // The first run uses the given environment as it is: the shared data, or the single
        // workspace it already names.
        std::vector<Environment> runs{environment};
        if (!environment.contains(workspaceVariable)) {
            QString dataDirectory;
            for (const char *name : {"ASO_HOME", "ASO_DATA_DIR"}) {
                // An empty value counts as unset: ASO_HOME="" with ASO_DATA_DIR="/data" gives
                // "/data".
                if (const auto found = environment.find(QString::fromLatin1(name));
                    found != environment.end() && !found->second.isEmpty()) {
                    dataDirectory = found->second;
                    break;
                }
            }
            if (dataDirectory.isEmpty())
                dataDirectory = Paths::dataDirectory();
            for (const QString &workspace : workspaceDirectories(dataDirectory)) {
                Environment run = environment;
                // The folder name is the app id, as workspaceDirectories() accepts only numeric
                // names. The variable is set on a copy, so it doesn't leak into the next
                // workspace's run.
                run[workspaceVariable] = QFileInfo(workspace).fileName();
                runs.push_back(std::move(run));
            }
        }
        // An exception ends the loop. Runs that finished before it are not undone, and calling the
        // function again starts from the first one.
        for (const Environment &run : runs)
            migrateOnce(engine, run);
    };
}

QStringList AppUpgrade::workspaceDirectories(const QString &dataDirectory)
{
    const QString apps = QDir(dataDirectory).filePath(QStringLiteral("apps"));
    const QByteArray native = QFile::encodeName(apps);
    struct stat info {};
    // Only a missing "apps" means no workspaces. Other errors fall through to opendir(), which
    // reports them; so does a dangling link, since lstat() finds the link itself.
    if (::lstat(native.constData(), &info) != 0 && errno == ENOENT)
        return {};

    DIR *dir = ::opendir(native.constData());
    if (!dir)
        throw FileSystemError::fromErrno(QStringLiteral("Couldn't list"), apps, errno);
    // Accepts "12" but not "0", "007" or "12a"; it also filters out "." and "..".
    static const QRegularExpression appID(QStringLiteral("^[1-9][0-9]*$"));
    QStringList names;
    for (;;) {
        errno = 0; // readdir reports its errors only through errno
        const dirent *entry = ::readdir(dir);
        if (!entry)
            break;
        const QString name = QFile::decodeName(entry->d_name);
        if (!appID.match(name).hasMatch())
            continue;
        const QString path = apps + QLatin1Char('/') + name;
        struct stat entryInfo {};
        if (::lstat(QFile::encodeName(path).constData(), &entryInfo) != 0) {
            // Saved first because closedir() may overwrite errno.
            const int error = errno;
            ::closedir(dir);
            throw FileSystemError::fromErrno(QStringLiteral("Couldn't read"), path, error);
        }
        // lstat() describes a link itself and not its target, so a linked folder is not S_ISDIR
        // and is left out. QFileInfo::exists() does follow links, so "aso.db" may be one.
        if (S_ISDIR(entryInfo.st_mode) && QFileInfo::exists(path + QStringLiteral("/aso.db")))
            names.append(name);
    }
    // Zero when the loop ended at the end of the directory, non-zero when readdir() failed. A
    // partial list is never returned, since that would leave workspaces without a backup or
    // migration.
    const int error = errno;
    ::closedir(dir);
    if (error != 0)
        throw FileSystemError::fromErrno(QStringLiteral("Couldn't list"), apps, error);

    // readdir() promises no order; sorting keeps the order of backups and migration runs the same
    // from one run to the next.
    std::stable_sort(names.begin(), names.end());
    QStringList paths;
    for (const QString &name : names)
        paths.append(apps + QLatin1Char('/') + name);
    return paths;
}

} // namespace Orvane
