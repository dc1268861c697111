#pragma once

#include "Support/FileSystemError.h"

#include <QByteArray>
#include <QString>

#include <chrono>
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

// The local secret file "secrets.json": account name to opaque bytes as one JSON object of
// Base64 texts, shared by the application and the agent, so nothing is cached. Each write holds
// "secrets.json.lock" and puts a new 0600 file in place; a file it cannot decode stays as it is.
class SecretStore final {
public:
    static constexpr std::chrono::milliseconds defaultLockTimeout{10000};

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

    // Non-throwing forms: any failure gives none, false, or is ignored.
    std::optional<QByteArray> get(const QString &account) const noexcept;
    bool set(const QByteArray &data, const QString &account) const noexcept;
    void remove(const QString &account) const noexcept;

private:
    template <typename Change> void modify(Change &&change) const;

    QString m_directory;
    std::chrono::milliseconds m_lockTimeout;
};

} // namespace Orvane
