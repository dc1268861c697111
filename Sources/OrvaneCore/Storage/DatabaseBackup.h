#pragma once

#include "Support/OrvaneError.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace Orvane {

// Consistent copies of a SQLite database, made with SQLite's online backup so that a database
// another process (the engine) has open is copied whole, including what is still in its -wal
// file. Each backup is named after the version whose data it holds, and a backup directory
// keeps only the newest few.
class DatabaseBackup final {
public:
    DatabaseBackup() = delete;

    // A failed SQLite step; the description is "Database backup failed: " + the message.
    class Failure final : public OrvaneError {
    public:
        explicit Failure(QString message);
        const QString &message() const { return m_message; }

    private:
        QString m_message;
    };

    // Copies `database` to `directory`/pre-<label>.db (the label sanitised to
    // [A-Za-z0-9._-]), then keeps the newest `keep` backups of the directory. Gives none, and
    // touches nothing, when the database file does not exist.
    //
    // A non-empty backup of the same name is given back unchanged only when it was modified
    // after `reuseAfter` (the moment of the last successful upgrade; none when there was
    // none): it then already holds this run's starting data, as on a retry after a failed
    // migration. An older one, left from an earlier visit to the same version, is replaced by
    // a fresh copy.
    //
    // Throws Failure for SQLite errors and FileSystemError for file errors.
    static std::optional<QString> backup(const QString &database, const QString &directory,
                                         const QString &label, int keep,
                                         const std::optional<QDateTime> &reuseAfter = {});

    // Copies the database at `source` into `destination` (created) with the online backup
    // interface and leaves the copy in rollback-journal mode, one self-contained file.
    // Throws Failure.
    static void copy(const QString &source, const QString &destination);

    // Deletes all but the newest `keep` files named "pre-*.db" in `directory` (by
    // modification time; unreadable times count as oldest). Throws FileSystemError.
    static void rotate(const QString &directory, int keep);

    // "pre-" + the label with every character outside [A-Za-z0-9._-] replaced by "_" + ".db".
    static QString fileName(const QString &label);
};

} // namespace Orvane
