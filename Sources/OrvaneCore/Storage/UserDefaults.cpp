#include "Storage/UserDefaults.h"

#include "Storage/Paths.h"
#include "Support/FileLock.h"
#include "Support/PrivateFile.h"
#include "Support/UnicodeText.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QMetaMethod>
#include <QRegularExpression>
#include <QThread>

#include <map>
#include <mutex>
#include <sys/stat.h>

namespace Orvane {

namespace {

// Another writer holds the lock only for one read-modify-write; beyond this we write anyway,
// since dropping the user's change is worse than racing a stuck peer.
constexpr std::chrono::milliseconds lockWait{2000};

std::mutex registryMutex;
std::map<QString, std::weak_ptr<UserDefaults>> &registry()
{
    static std::map<QString, std::weak_ptr<UserDefaults>> handles;
    return handles;
}

// Parsed keys are held in NFC; looking up and storing by the same form keeps them one key.
QString canonicalKey(const QString &key)
{
    return UnicodeText::canonical(key);
}

bool isValidSuiteName(const QString &name)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_-][A-Za-z0-9._-]*$"));
    return pattern.match(name).hasMatch();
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
    return handle;
}

UserDefaults::UserDefaults(QString filePath) : m_path(std::move(filePath)) {}

UserDefaults::~UserDefaults() = default;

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

bool UserDefaults::refreshLocked() const
{
    if (m_loaded && stampOf(m_path) == m_stamp && !m_unreadable)
        return false;
    return loadLocked();
}

bool UserDefaults::loadLocked() const
{
    const JSONValue before(m_values);
    const bool wasLoaded = m_loaded;
    m_loaded = true;
    m_stamp = stampOf(m_path);
    m_unreadable = false;
    m_lastError.clear();

    JSONValue::Object values;
    if (m_stamp.exists) {
        QFile file(m_path);
        if (!file.open(QIODevice::ReadOnly)) {
            m_unreadable = true;
            m_lastError = QStringLiteral("Can't read %1: %2").arg(m_path, file.errorString());
            qWarning("UserDefaults: %s", qPrintable(m_lastError));
            return false;
        }
        const QByteArray bytes = file.readAll();
        // An empty file holds nothing worth keeping; anything else must be one JSON object.
        if (!bytes.trimmed().isEmpty()) {
            QString problem;
            try {
                const JSONValue parsed = JSONValue::parse(bytes);
                if (parsed.isObject())
                    values = parsed.objectValue();
                else
                    problem = QStringLiteral("not a JSON object");
            } catch (const JSONParseError &error) {
                problem = error.description();
            }
            if (!problem.isEmpty()) {
                keepDamagedLocked(problem);
                if (m_unreadable)
                    return false;
            }
        }
    }
    m_values = std::move(values);
    return wasLoaded && JSONValue(m_values) != before;
}

void UserDefaults::keepDamagedLocked(const QString &reason) const
{
    const QString base =
        m_path + QStringLiteral(".damaged-") +
        QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = base;
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = base + QLatin1Char('-') + QString::number(n);

    if (QFile::rename(m_path, target)) {
        m_damagedFile = target;
        m_stamp = stampOf(m_path);
        m_lastError =
            QStringLiteral("%1 was damaged (%2) and was moved to %3").arg(m_path, reason, target);
    } else {
        // Never write over a file we could neither read nor move aside.
        m_unreadable = true;
        m_lastError =
            QStringLiteral("%1 is damaged (%2) and could not be moved aside").arg(m_path, reason);
    }
    qWarning("UserDefaults: %s", qPrintable(m_lastError));
}

bool UserDefaults::writeLocked(const JSONValue::Object &values, bool holdsFileLock)
{
    Paths::makePrivateDirectory(QFileInfo(m_path).absolutePath());
    // A link to the file (a settings folder kept elsewhere) stays a link.
    const QFileInfo info(m_path);
    const QString target =
        info.isSymLink() && !info.canonicalFilePath().isEmpty() ? info.canonicalFilePath() : m_path;
    // Left by writers killed mid-write; while the lock is held none of them is in use.
    if (holdsFileLock)
        PrivateFile::removeTemporaries(target);
    bool written = true;
    try {
        PrivateFile::writeAtomically(target, JSONValue(values).serialize());
    } catch (const PrivateFileError &error) {
        written = false;
        m_lastError = QStringLiteral("Can't write %1: %2").arg(m_path, error.description());
        qWarning("UserDefaults: %s", qPrintable(m_lastError));
    }
    m_stamp = stampOf(m_path);
    if (written)
        m_lastError.clear();
    return written;
}

std::optional<FileLock> UserDefaults::lockFileLocked() const
{
    try {
        if (std::optional<FileLock> lock =
                FileLock::tryLock(m_path + QStringLiteral(".lock"), lockWait))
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

bool UserDefaults::mutate(const std::function<bool(JSONValue::Object &)> &change)
{
    bool ok = true;
    bool changedValues = false;
    {
        QMutexLocker locker(&m_mutex);
        Paths::makePrivateDirectory(QFileInfo(m_path).absolutePath());
        const std::optional<FileLock> lock = lockFileLocked();
        // Always read under the lock: a file's stamp can repeat (a reused inode within one
        // clock tick), and a missed change of the other program would be written over.
        changedValues = loadLocked();
        changedValues = std::exchange(m_unannounced, false) || changedValues;
        JSONValue::Object values = m_values;
        if (change(values)) {
            m_values = std::move(values);
            changedValues = true;
            if (m_unreadable) {
                qWarning("UserDefaults: %s is kept in memory only", qPrintable(m_path));
                ok = false;
            } else {
                ok = writeLocked(m_values, lock.has_value());
            }
        }
    }
    if (changedValues)
        emit changed();
    return ok;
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
    return mutate([&](JSONValue::Object &values) {
        bool any = false;
        for (const auto &[rawKey, value] : newValues) {
            const QString key = canonicalKey(rawKey);
            auto found = values.find(key);
            if (found != values.end() && found->second == value &&
                found->second.kind() == value.kind())
                continue;
            values.insert_or_assign(key, value);
            any = true;
        }
        return any;
    });
}

bool UserDefaults::remove(const QString &key)
{
    return remove(QStringList{key});
}

bool UserDefaults::remove(const QStringList &keys)
{
    return mutate([&](JSONValue::Object &values) {
        bool any = false;
        for (const QString &key : keys)
            any = values.erase(canonicalKey(key)) > 0 || any;
        return any;
    });
}

bool UserDefaults::removePersistentDomain()
{
    bool ok = true;
    bool changedValues = false;
    {
        QMutexLocker locker(&m_mutex);
        const QFileInfo info(m_path);
        const bool folderExists = info.dir().exists();
        const std::optional<FileLock> lock =
            folderExists ? lockFileLocked() : std::optional<FileLock>();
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
