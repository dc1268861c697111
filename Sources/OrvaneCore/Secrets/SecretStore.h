#pragma once

#include "Support/FileSystemError.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <chrono>
#include <exception>
#include <functional>
#include <optional>

namespace Orvane {

// A failure of the secret file. `Damaged` and `Unreadable` files are never written over.
class SecretStoreError final : public FileSystemError {
public:
    enum class Kind {
        Unreadable, // the file exists but cannot be read
        Damaged,    // the file was read but is not an object of account name to Base64 text
        Unwritable, // the folder, the lock file or the new file could not be made or put in place
        Locked,     // the other program held the file's lock for too long
    };

    SecretStoreError(Kind kind, QString description, int errorNumber = 0)
        : FileSystemError(std::move(description), errorNumber), m_kind(kind)
    {
    }
    Kind kind() const { return m_kind; }

private:
    Kind m_kind;
};

// Where a failure of a save that returned at once (SecretStore::writeLater) goes: one relay for
// the process, followed by whoever shows errors (the settings forward it to the toast centre).
// Emitted on the thread that wrote; connect with a receiver on the main thread.
class SecretSaveFailures final : public QObject {
    Q_OBJECT

public:
    static SecretSaveFailures &shared();
    void report(const QString &description) { emit failed(description); }

signals:
    void failed(const QString &description);

private:
    SecretSaveFailures() = default;
};

// The local secret file "secrets.json": account name to opaque bytes as one JSON object of
// Base64 texts, shared by the application and the agent, so nothing is cached. Each write holds
// "secrets.json.lock" and puts a new 0600 file in place; a file it cannot decode stays as it is.
class SecretStore final {
public:
    static constexpr std::chrono::milliseconds defaultLockTimeout{10000};
    // Told, on the writer's thread, how the write of a change asked for later ended: no failure
    // once the change is on file.
    using Ended = std::function<void(const std::exception_ptr &failure)>;

    // The secret file in `directory`; an empty directory means Paths::dataDirectory(), looked
    // up afresh at every call.
    explicit SecretStore(QString directory = {},
                         std::chrono::milliseconds lockTimeout = defaultLockTimeout);

    QString directory() const;
    QString filePath() const;     // <directory>/secrets.json
    QString lockFilePath() const; // <directory>/secrets.json.lock

    // The account's bytes, or none when it is absent (a missing file holds nothing and is not
    // created). Throws SecretStoreError when the file exists but cannot be read or decoded.
    std::optional<QByteArray> readWithoutInteraction(const QString &account) const;
    // Stores the bytes under the account, replacing an earlier value. Throws SecretStoreError.
    void writeIntegration(const QByteArray &data, const QString &account) const;
    // Removes the account (an absent one is no error; the file is still written, so deleting
    // from a missing file creates "{}"). Throws SecretStoreError.
    void deleteIntegration(const QString &account) const;

    // The forms that return at once: every read of this process sees the change from then on,
    // while the secrets' background writer takes the file's lock and writes it. `ended` hears
    // how that write ended; a change asked for again before it was written ends with the write
    // of the newer one. A failure goes to SecretSaveFailures when no `ended` is given, and the
    // change is forgotten, so reads show the file again. The end of the program writes what
    // still waits.
    void writeLater(const QByteArray &data, const QString &account, Ended ended = {}) const;
    void removeLater(const QString &account, Ended ended = {}) const;
    // Returns once the changes asked for later are written or have failed.
    void flush() const;

    // A failure of this file in words for a log or a message (never a stored value).
    static QString describe(const std::exception_ptr &failure);

    // Non-throwing forms: any failure gives none, false, or is ignored.
    std::optional<QByteArray> get(const QString &account) const noexcept;
    bool set(const QByteArray &data, const QString &account) const noexcept;
    void remove(const QString &account) const noexcept;

private:
    // `written` runs after the new file is in place, while no reader of this process reads.
    template <typename Change, typename Written>
    void modify(Change &&change, Written &&written) const;
    void later(const QString &account, std::optional<QByteArray> data, Ended ended) const;
    void writeUnsaved(const QString &path) const;

    QString m_directory;
    std::chrono::milliseconds m_lockTimeout;
};

} // namespace Orvane
