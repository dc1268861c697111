#include "Secrets/SecretStore.h"

#include "Storage/BackgroundWriter.h"
#include "Storage/Paths.h"
#include "Support/FileLock.h"
#include "Support/JSONValue.h"
#include "Support/PrivateFile.h"
#include "Support/RegularFile.h"
#include "Support/UnicodeText.h"

#include <QFile>
#include <QRegularExpression>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace Orvane {

namespace {

using Entries = std::map<QString, QByteArray>;

const QString fileName = QStringLiteral("secrets.json");
// Far beyond any secrets this program keeps: a larger file is unreadable, not read whole.
constexpr qint64 largestFileBytes = 64 * 1024 * 1024;

// The calls of every SecretStore in this process take turns; the file lock reaches the other
// program.
std::mutex &processLock()
{
    static std::mutex lock;
    return lock;
}

// Changes asked for later and not yet written, by file and account, each with its number so
// that a write forgets only what it wrote. Never destroyed: the end of the program writes them.
struct Unsaved {
    struct Change {
        std::optional<QByteArray> data; // none: removed
        std::uint64_t number = 0;
        // Told how the write that carries the change ends, with those of the changes it
        // replaced; a write takes them when it takes the change.
        std::vector<SecretStore::Ended> listeners;
        // One of them named no listener: a failure goes to SecretSaveFailures.
        bool relay = false;
    };
    std::mutex mutex;
    std::map<QString, std::map<QString, Change>> files;
    std::uint64_t next = 0;
};

Unsaved &unsaved()
{
    static auto *const changes = new Unsaved;
    return *changes;
}

// The secrets' own writer: its writes wait up to seconds for the other program's lock.
BackgroundWriter &secretsWriter()
{
    static auto *const writer = new BackgroundWriter(QStringLiteral("secrets"));
    return *writer;
}

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Account names are JSON member names, which JSONValue holds in their canonical form.
QString canonicalAccount(const QString &account)
{
    return UnicodeText::canonical(account);
}

// The file's lock, or SecretStoreError: Locked when the other program keeps it too long.
FileLock lockFile(const QString &path, std::chrono::milliseconds timeout)
{
    std::optional<FileLock> lock;
    try {
        lock = FileLock::tryLock(path, timeout);
    } catch (const FileLockError &error) {
        if (error.step() == FileLockError::Step::Open) {
            throw SecretStoreError(SecretStoreError::Kind::Unwritable,
                                   QStringLiteral("Couldn't open the lock of the secret file: %1.")
                                       .arg(systemReason(error.errorNumber())),
                                   error.errorNumber());
        }
        throw SecretStoreError(SecretStoreError::Kind::Unwritable,
                               QStringLiteral("Couldn't lock the secret file: %1.")
                                   .arg(systemReason(error.errorNumber())),
                               error.errorNumber());
    }
    if (!lock) {
        throw SecretStoreError(SecretStoreError::Kind::Locked,
                               QStringLiteral("The secret file is busy in another Orvane "
                                              "program. Try again."));
    }
    return std::move(*lock);
}

[[noreturn]] void unreadable(int error)
{
    throw SecretStoreError(
        SecretStoreError::Kind::Unreadable,
        QStringLiteral("Couldn't read the secret file secrets.json: %1.").arg(systemReason(error)),
        error);
}

[[noreturn]] void damaged(const QString &why)
{
    throw SecretStoreError(SecretStoreError::Kind::Damaged,
                           QStringLiteral("The secret file secrets.json is damaged (%1). It was "
                                          "left as it is; move it aside to start again.")
                               .arg(why));
}

// The whole file, or none when there is no file.
std::optional<QByteArray> readFile(const QString &path)
{
    RegularFile::Contents file = RegularFile::read(path, largestFileBytes, RegularFile::Links::Follow);
    if (file.outcome == RegularFile::Contents::Outcome::Missing)
        return std::nullopt;
    if (!file.isRead())
        unreadable(file.errorNumber);
    return std::move(file.bytes);
}

// Standard Base64 with "=" padding and nothing else, as the file has always been written.
std::optional<QByteArray> decodeBase64(const QString &text)
{
    thread_local const QRegularExpression shape(
        QStringLiteral("\\A(?:[A-Za-z0-9+/]{4})*(?:[A-Za-z0-9+/]{2}==|[A-Za-z0-9+/]{3}=)?\\z"));
    if (!shape.match(text).hasMatch())
        return std::nullopt;
    auto result = QByteArray::fromBase64Encoding(
        text.toLatin1(), QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!result)
        return std::nullopt;
    return std::move(result.decoded);
}

Entries decode(const QByteArray &bytes)
{
    JSONValue root;
    try {
        root = JSONValue::parse(bytes);
    } catch (const JSONParseError &) {
        damaged(QStringLiteral("not JSON"));
    }
    if (!root.isObject())
        damaged(QStringLiteral("not a JSON object"));
    Entries entries;
    for (const auto &[account, value] : root.objectValue()) {
        if (!value.isString())
            damaged(QStringLiteral("an entry is not text"));
        std::optional<QByteArray> data = decodeBase64(*value.string());
        if (!data)
            damaged(QStringLiteral("an entry is not Base64"));
        entries.emplace(account, std::move(*data));
    }
    return entries;
}

Entries load(const QString &path)
{
    const std::optional<QByteArray> bytes = readFile(path);
    return bytes ? decode(*bytes) : Entries{};
}

QByteArray encode(const Entries &entries)
{
    JSONValue::Object members;
    for (const auto &[account, data] : entries)
        members.emplace(account, JSONValue(QString::fromLatin1(data.toBase64())));
    return JSONValue(std::move(members)).serialize();
}

void makeDirectory(const QString &directory)
{
    if (!Paths::makePrivateDirectory(directory)) {
        throw SecretStoreError(SecretStoreError::Kind::Unwritable,
                               QStringLiteral("Couldn't create the app data folder for the secret "
                                              "file."),
                               errno);
    }
}

} // namespace

SecretStore::SecretStore(QString directory, std::chrono::milliseconds lockTimeout)
    : m_directory(std::move(directory)), m_lockTimeout(lockTimeout)
{
}

QString SecretStore::directory() const
{
    return m_directory.isEmpty() ? Paths::dataDirectory() : m_directory;
}

QString SecretStore::filePath() const
{
    return directory() + QLatin1Char('/') + fileName;
}

QString SecretStore::lockFilePath() const
{
    return filePath() + QStringLiteral(".lock");
}

std::optional<QByteArray> SecretStore::readWithoutInteraction(const QString &account) const
{
    const QString path = filePath();
    const QString key = canonicalAccount(account);
    // A write forgets its changes before it lets go of this lock, so a change is always seen
    // either here or in the file.
    const std::lock_guard guard(processLock());
    {
        Unsaved &changes = unsaved();
        const std::lock_guard pending(changes.mutex);
        if (const auto file = changes.files.find(path); file != changes.files.end()) {
            if (const auto change = file->second.find(key); change != file->second.end())
                return change->second.data;
        }
    }
    const Entries entries = load(path);
    const auto found = entries.find(key);
    if (found == entries.end())
        return std::nullopt;
    return found->second;
}

template <typename Change, typename Written>
void SecretStore::modify(Change &&change, Written &&written) const
{
    const QString folder = directory();
    const QString path = folder + QLatin1Char('/') + fileName;
    // The lock file lives in the folder, so the folder comes first. The file lock is taken
    // before this process's lock, so readers here never wait on the other program.
    makeDirectory(folder);
    const FileLock fileLock = lockFile(path + QStringLiteral(".lock"), m_lockTimeout);
    const std::lock_guard guard(processLock());
    Entries entries = load(path); // throws before anything is written
    change(entries);
    // A writer killed mid-write left its copy of every secret behind; none is in use now.
    PrivateFile::removeTemporaries(path);
    try {
        PrivateFile::writeAtomically(path, encode(entries));
    } catch (const PrivateFileError &error) {
        throw SecretStoreError(SecretStoreError::Kind::Unwritable,
                               QStringLiteral("Couldn't save the secret file. ") +
                                   error.description(),
                               error.errorNumber());
    }
    written();
}

void SecretStore::writeIntegration(const QByteArray &data, const QString &account) const
{
    const QString key = canonicalAccount(account);
    // A change asked for earlier must not land over this one.
    flush();
    modify([&](Entries &entries) { entries.insert_or_assign(key, data); }, [] {});
}

void SecretStore::deleteIntegration(const QString &account) const
{
    const QString key = canonicalAccount(account);
    flush();
    modify([&](Entries &entries) { entries.erase(key); }, [] {});
}

void SecretStore::writeLater(const QByteArray &data, const QString &account, Ended ended) const
{
    later(account, data, std::move(ended));
}

void SecretStore::removeLater(const QString &account, Ended ended) const
{
    later(account, std::nullopt, std::move(ended));
}

void SecretStore::later(const QString &account, std::optional<QByteArray> data, Ended ended) const
{
    const QString path = filePath();
    {
        Unsaved &changes = unsaved();
        const std::lock_guard guard(changes.mutex);
        std::map<QString, Unsaved::Change> &file = changes.files[path];
        const QString key = canonicalAccount(account);
        Unsaved::Change change{std::move(data), ++changes.next, {}, false};
        if (const auto replaced = file.find(key); replaced != file.end()) {
            // The change it replaces is never written on its own: its listeners hear how this
            // one ends.
            change.listeners = std::move(replaced->second.listeners);
            change.relay = replaced->second.relay;
        }
        if (ended)
            change.listeners.push_back(std::move(ended));
        else
            change.relay = true;
        file.insert_or_assign(key, std::move(change));
    }
    const SecretStore store = *this;
    // writeUnsaved tells each change's listeners how it ended.
    secretsWriter().write(path, [store, path] { store.writeUnsaved(path); });
}

void SecretStore::writeUnsaved(const QString &path) const
{
    std::map<QString, Unsaved::Change> batch;
    {
        Unsaved &changes = unsaved();
        const std::lock_guard guard(changes.mutex);
        if (const auto file = changes.files.find(path); file != changes.files.end()) {
            for (auto &[account, change] : file->second) {
                // The listeners go with this write; a change made again meanwhile gets new ones.
                batch.emplace(account, Unsaved::Change{change.data, change.number,
                                                       std::move(change.listeners), change.relay});
                change.listeners.clear();
                change.relay = false;
            }
        }
    }
    if (batch.empty())
        return;
    // What this write took in; a change made again meanwhile stays for the next write.
    const auto forget = [&] {
        Unsaved &changes = unsaved();
        const std::lock_guard guard(changes.mutex);
        const auto file = changes.files.find(path);
        if (file == changes.files.end())
            return;
        for (const auto &[account, change] : batch) {
            const auto found = file->second.find(account);
            if (found != file->second.end() && found->second.number == change.number)
                file->second.erase(found);
        }
        if (file->second.empty())
            changes.files.erase(file);
    };
    // Each change's own listeners, and the shared relay once for those that named none; no lock
    // is held, so a listener may read the file again.
    const auto tell = [&](const std::exception_ptr &failure) {
        bool relay = false;
        for (const auto &[account, change] : batch) {
            for (const Ended &listener : change.listeners)
                listener(failure);
            relay = relay || change.relay;
        }
        if (failure && relay)
            SecretSaveFailures::shared().report(describe(failure));
    };
    try {
        modify(
            [&](Entries &entries) {
                for (const auto &[account, change] : batch) {
                    if (change.data)
                        entries.insert_or_assign(account, *change.data);
                    else
                        entries.erase(account);
                }
            },
            forget);
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        {
            // Reads show the file as it stayed.
            const std::lock_guard guard(processLock());
            forget();
        }
        tell(failure);
        throw;
    }
    tell(nullptr);
}

QString SecretStore::describe(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const OrvaneError &error) {
        return error.description();
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
    }
    return QStringLiteral("Couldn't save the secret file.");
}

void SecretStore::flush() const
{
    secretsWriter().flush(filePath());
}

SecretSaveFailures &SecretSaveFailures::shared()
{
    static auto *const relay = new SecretSaveFailures;
    return *relay;
}

std::optional<QByteArray> SecretStore::get(const QString &account) const noexcept
{
    try {
        return readWithoutInteraction(account);
    } catch (...) {
        return std::nullopt;
    }
}

bool SecretStore::set(const QByteArray &data, const QString &account) const noexcept
{
    try {
        writeIntegration(data, account);
        return true;
    } catch (...) {
        return false;
    }
}

void SecretStore::remove(const QString &account) const noexcept
{
    try {
        deleteIntegration(account);
    } catch (...) {
    }
}

} // namespace Orvane
