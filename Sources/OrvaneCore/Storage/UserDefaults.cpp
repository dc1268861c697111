#include "Storage/UserDefaults.h"

#include "Storage/BackgroundWriter.h"
#include "Storage/Paths.h"
#include "Support/FileLock.h"
#include "Support/PrivateFile.h"
#include "Support/RegularFile.h"
#include "Support/UnicodeText.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QMetaMethod>
#include <QPointer>
#include <QRegularExpression>
#include <QThread>

#include <atomic>
#include <cstdlib>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <vector>

namespace Orvane {

namespace {

// Another writer holds the lock only for one read-modify-write; beyond this we write anyway,
// since dropping the user's change is worse than racing a stuck peer.
constexpr std::chrono::milliseconds lockWait{2000};
// Far beyond any settings this program writes: a larger file is taken for unreadable.
constexpr qint64 largestFileBytes = 64 * 1024 * 1024;

std::mutex registryMutex;
std::map<QString, std::weak_ptr<UserDefaults>> &registry()
{
    // Never destroyed: the end of the program still looks for handles to save.
    static auto *const handles = new std::map<QString, std::weak_ptr<UserDefaults>>;
    return *handles;
}

// Parsed keys are held in NFC; looking up and storing by the same form keeps them one key.
QString canonicalKey(const QString &key)
{
    return UnicodeText::canonical(key);
}

std::mutex &layerMutex()
{
    static auto *const mutex = new std::mutex;
    return *mutex;
}

// Never destroyed: handles held in statics save through it while the program ends.
UserDefaults::FileLayer &currentLayer()
{
    static auto *const layer = new UserDefaults::FileLayer(UserDefaults::systemFiles());
    return *layer;
}

// Long enough to gather a burst of keystrokes into one save.
std::atomic<std::int64_t> &savingDelay()
{
    static std::atomic<std::int64_t> delay{300};
    return delay;
}

std::optional<JSONValue> valueIn(const JSONValue::Object &values, const QString &key)
{
    if (const auto found = values.find(key); found != values.end())
        return found->second;
    return std::nullopt;
}

// A number and its text are different values, and so are an integer and a real.
bool sameValue(const std::optional<JSONValue> &a, const std::optional<JSONValue> &b)
{
    if (!a || !b)
        return !a && !b;
    return *a == *b && a->kind() == b->kind();
}

bool isValidSuiteName(const QString &name)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_-][A-Za-z0-9._-]*$"));
    return pattern.match(name).hasMatch();
}

// The settings' own writer: a save may wait seconds for the other program's lock, which the
// other files' writes should not wait behind. Never destroyed.
BackgroundWriter &settingsWriter()
{
    static auto *const writer = new BackgroundWriter(QStringLiteral("settings"));
    return *writer;
}

// Saves what is pending when the program quits normally: when the event loop ends; and ends
// saving when the application object goes and, for programs that keep theirs, at exit.
void watchForQuit()
{
    static std::atomic<bool> atExit{false};
    if (!atExit.exchange(true))
        std::atexit([] { UserDefaults::finishSaving(); });
    static QPointer<QCoreApplication> postRoutineFor;
    if (auto *app = QCoreApplication::instance(); app && postRoutineFor != app) {
        postRoutineFor = app;
        qAddPostRoutine([] { UserDefaults::finishSaving(); });
    }
    static QPointer<QCoreApplication> watched;
    auto *app = QCoreApplication::instance();
    if (!app || watched == app)
        return;
    watched = app;
    QObject::connect(app, &QCoreApplication::aboutToQuit, app, [] { UserDefaults::flushAll(); });
}

} // namespace

QString UserDefaults::applicationIdentifier()
{
    return QStringLiteral("app.orvane.Orvane");
}

QString UserDefaults::directory()
{
    return Paths::configDirectory();
}

std::shared_ptr<UserDefaults> UserDefaults::standard()
{
    return suite(applicationIdentifier());
}

std::shared_ptr<UserDefaults> UserDefaults::suite(const QString &name)
{
    if (!isValidSuiteName(name))
        throw UserDefaultsError(QStringLiteral("“%1” can't name a settings suite.").arg(name));
    return atPath(directory() + QLatin1Char('/') + name + QStringLiteral(".json"));
}

std::shared_ptr<UserDefaults> UserDefaults::atPath(const QString &filePath)
{
    const QString key = QDir::cleanPath(QFileInfo(filePath).absoluteFilePath());
    std::lock_guard guard(registryMutex);
    auto &handles = registry();
    if (auto existing = handles[key].lock())
        return existing;
    std::erase_if(handles, [](const auto &entry) { return entry.second.expired(); });

    auto *defaults = new UserDefaults(key);
    // Observers live on the main thread; the object does too, whoever asked for it first.
    if (auto *app = QCoreApplication::instance())
        defaults->moveToThread(app->thread());
    std::shared_ptr<UserDefaults> handle(defaults, [](UserDefaults *object) {
        if (object->thread() == QThread::currentThread() || !QCoreApplication::instance())
            delete object;
        else
            object->deleteLater();
    });
    handles[key] = handle;
    watchForQuit();
    return handle;
}

UserDefaults::UserDefaults(QString filePath) : m_path(std::move(filePath)) {}

UserDefaults::~UserDefaults()
{
    // The waiting save knows this object; what was typed last is on disk when the handle goes.
    settingsWriter().cancel(writerKey());
    saveNow();
}

QString UserDefaults::writerKey() const
{
    // Per object: a handle made again for the file must not lose its save to the old one's end.
    return m_path + QLatin1Char('#') + QString::number(quintptr(this), 16);
}

UserDefaults::FileLayer UserDefaults::systemFiles()
{
    FileLayer files;
    // A settings file may be a link the user made on purpose, and is followed; a FIFO or a
    // device there is refused (read as unreadable, so never written over), never opened.
    files.read = [](const QString &path, QString &error) -> std::optional<QByteArray> {
        RegularFile::Contents file = RegularFile::read(path, largestFileBytes, RegularFile::Links::Follow);
        if (!file.isRead()) {
            error = file.reason.isEmpty() ? QStringLiteral("it is gone") : file.reason;
            return std::nullopt;
        }
        return std::move(file.bytes);
    };
    files.write = [](const QString &path, const QByteArray &bytes) {
        RegularFile::replace(path, bytes, RegularFile::Links::Follow);
    };
    files.lock = [](const QString &path, std::chrono::milliseconds timeout) {
        return FileLock::tryLock(path, timeout);
    };
    return files;
}

void UserDefaults::setFileLayer(FileLayer layer)
{
    std::lock_guard guard(layerMutex());
    currentLayer() = std::move(layer);
}

UserDefaults::FileLayer UserDefaults::fileLayer()
{
    std::lock_guard guard(layerMutex());
    return currentLayer();
}

void UserDefaults::setSaveDelay(std::chrono::milliseconds delay)
{
    savingDelay().store(delay.count());
}

std::chrono::milliseconds UserDefaults::saveDelay()
{
    return std::chrono::milliseconds(savingDelay().load());
}

namespace {

std::vector<std::shared_ptr<UserDefaults>> liveHandles()
{
    std::vector<std::shared_ptr<UserDefaults>> handles;
    std::lock_guard guard(registryMutex);
    for (const auto &[path, handle] : registry())
        if (auto live = handle.lock())
            handles.push_back(std::move(live));
    return handles;
}

} // namespace

void UserDefaults::flushAll()
{
    for (const auto &handle : liveHandles())
        handle->flush();
}

void UserDefaults::finishSaving()
{
    // Every writer runs what waits, the domains' saves among them, and ends its thread.
    BackgroundWriter::finishAll();
    for (const auto &handle : liveHandles())
        handle->saveNow();
}

UserDefaults::FileStamp UserDefaults::stampOf(const QString &path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return {};
    return {true,
            info.st_dev,
            info.st_ino,
            qint64(info.st_size),
            qint64(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec,
            qint64(info.st_ctim.tv_sec) * 1'000'000'000 + info.st_ctim.tv_nsec};
}

UserDefaults::Disk UserDefaults::readDisk(const FileLayer &files) const
{
    Disk disk;
    disk.stamp = stampOf(m_path);
    if (!disk.stamp.exists)
        return disk;
    QString reason;
    const std::optional<QByteArray> bytes = files.read(m_path, reason);
    if (!bytes) {
        disk.unreadable = true;
        disk.error = QStringLiteral("Can't read %1: %2").arg(m_path, reason);
        qWarning("UserDefaults: %s", qPrintable(disk.error));
        return disk;
    }
    // An empty file holds nothing worth keeping; anything else must be one JSON object.
    if (bytes->trimmed().isEmpty())
        return disk;
    QString problem;
    try {
        const JSONValue parsed = JSONValue::parse(*bytes);
        if (parsed.isObject())
            disk.values = parsed.objectValue();
        else
            problem = QStringLiteral("not a JSON object");
    } catch (const JSONParseError &error) {
        problem = error.description();
    }
    if (!problem.isEmpty())
        keepDamaged(problem, disk);
    return disk;
}

void UserDefaults::keepDamaged(const QString &reason, Disk &disk) const
{
    const QString base =
        m_path + QStringLiteral(".damaged-") +
        QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = base;
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = base + QLatin1Char('-') + QString::number(n);

    if (QFile::rename(m_path, target)) {
        disk.damagedFile = target;
        disk.stamp = stampOf(m_path);
        disk.error =
            QStringLiteral("%1 was damaged (%2) and was moved to %3").arg(m_path, reason, target);
    } else {
        // Never write over a file we could neither read nor move aside.
        disk.unreadable = true;
        disk.error =
            QStringLiteral("%1 is damaged (%2) and could not be moved aside").arg(m_path, reason);
    }
    qWarning("UserDefaults: %s", qPrintable(disk.error));
}

bool UserDefaults::refreshLocked() const
{
    // A save under way replaces the file with what memory already holds.
    if (m_saving)
        return false;
    if (m_loaded && stampOf(m_path) == m_stamp && !m_unreadable)
        return false;
    return applyDiskLocked(readDisk(fileLayer()));
}

bool UserDefaults::applyDiskLocked(Disk disk) const
{
    const JSONValue before(m_values);
    const bool wasLoaded = m_loaded;
    m_loaded = true;
    m_stamp = disk.stamp;
    m_unreadable = disk.unreadable;
    m_lastError = disk.error;
    if (disk.damagedFile)
        m_damagedFile = disk.damagedFile;
    if (disk.unreadable)
        return false;
    // A key another writer changed since we last read the file is theirs: its change came
    // after ours, which it has not seen.
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        if (!sameValue(valueIn(m_disk, it->first), valueIn(disk.values, it->first)))
            it = m_pending.erase(it);
        else
            ++it;
    }
    m_disk = std::move(disk.values);
    recomputeLocked();
    return wasLoaded && JSONValue(m_values) != before;
}

void UserDefaults::recomputeLocked() const
{
    m_values = m_disk;
    for (const auto &[key, value] : m_pending) {
        if (value)
            m_values.insert_or_assign(key, *value);
        else
            m_values.erase(key);
    }
}

std::optional<FileLock> UserDefaults::lockFile(const FileLayer &files) const
{
    try {
        if (std::optional<FileLock> lock = files.lock(m_path + QStringLiteral(".lock"), lockWait))
            return lock;
    } catch (const FileLockError &error) {
        qWarning("UserDefaults: %s", qPrintable(error.description()));
    }
    qWarning("UserDefaults: changing %s without its lock", qPrintable(m_path));
    return std::nullopt;
}

void UserDefaults::announceLater() const
{
    m_unannounced = true;
    if (m_announcePosted)
        return;
    m_announcePosted = true;
    auto *self = const_cast<UserDefaults *>(this);
    QMetaObject::invokeMethod(self, &UserDefaults::announce, Qt::QueuedConnection);
}

void UserDefaults::announce()
{
    bool pending = false;
    {
        QMutexLocker locker(&m_mutex);
        m_announcePosted = false;
        pending = std::exchange(m_unannounced, false);
    }
    if (pending)
        emit changed();
}

void UserDefaults::refreshForReadingLocked() const
{
    if (refreshLocked())
        announceLater();
}

bool UserDefaults::stage(const Changes &changes)
{
    bool ok = true;
    bool changedValues = false;
    bool save = false;
    {
        QMutexLocker locker(&m_mutex);
        // Reading only: a change the other program made first is seen before ours goes on top.
        changedValues = refreshLocked();
        changedValues = std::exchange(m_unannounced, false) || changedValues;
        bool any = false;
        for (const auto &[rawKey, value] : changes) {
            const QString key = canonicalKey(rawKey);
            if (sameValue(valueIn(m_values, key), value))
                continue;
            any = true;
            if (!m_unreadable) {
                m_pending.insert_or_assign(key, value);
            } else if (value) {
                m_disk.insert_or_assign(key, *value);
            } else {
                m_disk.erase(key);
            }
        }
        if (any) {
            recomputeLocked();
            changedValues = true;
            if (m_unreadable) {
                qWarning("UserDefaults: %s is kept in memory only", qPrintable(m_path));
                ok = false;
            } else {
                save = true;
            }
        }
    }
    if (save)
        scheduleSave();
    if (changedValues)
        emit changed();
    return ok;
}

void UserDefaults::scheduleSave()
{
    // The changes that follow the first within the delay go into the same save. Once the
    // program ends, the writer saves at once on this thread.
    settingsWriter().write(
        writerKey(),
        [this] {
            if (saveNow()) {
                QMutexLocker locker(&m_mutex);
                announceLater();
            }
        },
        {saveDelay()});
}

bool UserDefaults::saveNow()
{
    QMutexLocker saving(&m_saveMutex);
    {
        QMutexLocker locker(&m_mutex);
        if (m_pending.empty())
            return false;
    }
    const FileLayer files = fileLayer();
    Paths::makePrivateDirectory(QFileInfo(m_path).absolutePath());
    const std::optional<FileLock> lock = lockFile(files);
    // Always read under the lock: a file's stamp can repeat (a reused inode within one clock
    // tick), and a missed change of the other program would be written over.
    Disk disk = readDisk(files);

    bool foundOthers = false;
    Changes batch;
    JSONValue::Object merged;
    {
        QMutexLocker locker(&m_mutex);
        foundOthers = applyDiskLocked(std::move(disk));
        if (m_unreadable) {
            qWarning("UserDefaults: %s is kept in memory only", qPrintable(m_path));
            return foundOthers;
        }
        if (m_pending.empty())
            return foundOthers;
        batch = m_pending;
        merged = m_disk;
        m_saving = true;
    }
    bool differs = false;
    for (const auto &[key, value] : batch) {
        if (sameValue(valueIn(merged, key), value))
            continue;
        differs = true;
        if (value)
            merged.insert_or_assign(key, *value);
        else
            merged.erase(key);
    }

    bool written = true;
    QString failure;
    if (differs) {
        // A link to the file (a settings folder kept elsewhere) stays a link.
        const QFileInfo info(m_path);
        const QString target = info.isSymLink() && !info.canonicalFilePath().isEmpty()
                                   ? info.canonicalFilePath()
                                   : m_path;
        // Left by writers killed mid-write; while the lock is held none of them is in use.
        if (lock)
            PrivateFile::removeTemporaries(target);
        try {
            files.write(target, JSONValue(merged).serialize());
        } catch (const PrivateFileError &error) {
            written = false;
            failure = QStringLiteral("Can't write %1: %2").arg(m_path, error.description());
            qWarning("UserDefaults: %s", qPrintable(failure));
        }
    }
    const FileStamp stamp = stampOf(m_path);

    QMutexLocker locker(&m_mutex);
    m_saving = false;
    if (!written) {
        m_lastError = failure;
        m_stamp = stamp;
        return foundOthers;
    }
    m_disk = std::move(merged);
    m_stamp = stamp;
    m_lastError.clear();
    // A key changed again while the file was written stays pending for the next save.
    for (const auto &[key, value] : batch) {
        const auto found = m_pending.find(key);
        if (found != m_pending.end() && sameValue(found->second, value))
            m_pending.erase(found);
    }
    recomputeLocked();
    return foundOthers;
}

void UserDefaults::flush()
{
    if (saveNow()) {
        QMutexLocker locker(&m_mutex);
        announceLater();
    }
}

std::optional<JSONValue> UserDefaults::value(const QString &key) const
{
    QMutexLocker locker(&m_mutex);
    refreshForReadingLocked();
    if (const auto found = m_values.find(canonicalKey(key)); found != m_values.end())
        return found->second;
    return std::nullopt;
}

JSONValue::Object UserDefaults::dictionary() const
{
    QMutexLocker locker(&m_mutex);
    refreshForReadingLocked();
    return m_values;
}

QStringList UserDefaults::keys() const
{
    QStringList result;
    for (const auto &[key, value] : dictionary())
        result.append(key);
    return result;
}

bool UserDefaults::set(const QString &key, const JSONValue &value)
{
    return setValues({{key, value}});
}

bool UserDefaults::set(const QString &key, const std::optional<JSONValue> &value)
{
    return value ? set(key, *value) : remove(key);
}

bool UserDefaults::setValues(const JSONValue::Object &newValues)
{
    Changes changes;
    for (const auto &[key, value] : newValues)
        changes.insert_or_assign(canonicalKey(key), value);
    return stage(changes);
}

bool UserDefaults::remove(const QString &key)
{
    return remove(QStringList{key});
}

bool UserDefaults::remove(const QStringList &keys)
{
    Changes changes;
    for (const QString &key : keys)
        changes.insert_or_assign(canonicalKey(key), std::nullopt);
    return stage(changes);
}

bool UserDefaults::removePersistentDomain()
{
    bool ok = true;
    bool changedValues = false;
    {
        // No save may put the file back once it is gone.
        QMutexLocker saving(&m_saveMutex);
        QMutexLocker locker(&m_mutex);
        const QFileInfo info(m_path);
        const bool folderExists = info.dir().exists();
        const std::optional<FileLock> lock =
            folderExists ? lockFile(fileLayer()) : std::optional<FileLock>();
        if (lock)
            PrivateFile::removeTemporaries(m_path);

        const QStringList damaged = info.dir().entryList(
            {info.fileName() + QStringLiteral(".damaged-*")}, QDir::Files | QDir::Hidden);
        for (const QString &name : damaged)
            QFile::remove(info.dir().filePath(name));

        QFile file(m_path);
        if (file.exists() && !file.remove()) {
            ok = false;
            m_lastError = QStringLiteral("Can't remove %1: %2").arg(m_path, file.errorString());
            qWarning("UserDefaults: %s", qPrintable(m_lastError));
        } else {
            changedValues = !m_values.empty() || std::exchange(m_unannounced, false);
            m_disk.clear();
            m_pending.clear();
            m_values.clear();
            m_loaded = true;
            m_unreadable = false;
            m_damagedFile.reset();
            m_stamp = stampOf(m_path);
            m_lastError.clear();
        }
    }
    if (changedValues)
        emit changed();
    return ok;
}

void UserDefaults::synchronize()
{
    bool changedValues = false;
    {
        QMutexLocker locker(&m_mutex);
        changedValues = refreshLocked();
        changedValues = std::exchange(m_unannounced, false) || changedValues;
    }
    if (changedValues)
        emit changed();
}

std::optional<QString> UserDefaults::damagedFile() const
{
    QMutexLocker locker(&m_mutex);
    refreshForReadingLocked();
    return m_damagedFile;
}

QString UserDefaults::lastError() const
{
    QMutexLocker locker(&m_mutex);
    return m_lastError;
}

void UserDefaults::connectNotify(const QMetaMethod &signal)
{
    if (signal != QMetaMethod::fromSignal(&UserDefaults::changed) || !QCoreApplication::instance())
        return;
    // Read once so the first change seen on disk is a real change, not the first load.
    synchronize();
    if (QThread::currentThread() == thread())
        startWatching();
    else
        QMetaObject::invokeMethod(this, &UserDefaults::startWatching, Qt::QueuedConnection);
}

void UserDefaults::startWatching()
{
    if (m_watcher)
        return;
    // The folder, not the file: an atomic replacement is a new file the old watch never sees.
    const QString folder = QFileInfo(m_path).absolutePath();
    Paths::makePrivateDirectory(folder);
    m_watcher = new QFileSystemWatcher(QStringList{folder}, this);
    // The file too, for writers that change it in place.
    const auto watchFile = [this] {
        if (QFileInfo::exists(m_path) && !m_watcher->files().contains(m_path))
            m_watcher->addPath(m_path);
    };
    watchFile();
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, [this, watchFile] {
        watchFile();
        synchronize();
    });
    connect(m_watcher, &QFileSystemWatcher::fileChanged, this, &UserDefaults::synchronize);
}

} // namespace Orvane
