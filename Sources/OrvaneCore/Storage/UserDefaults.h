#pragma once

#include "Support/FileLock.h"
#include "Support/JSONValue.h"
#include "Support/OrvaneError.h"

#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <sys/types.h>

class QFileSystemWatcher;

namespace Orvane {

// Thrown for a suite name that cannot name a defaults file.
class UserDefaultsError final : public OrvaneError {
public:
    using OrvaneError::OrvaneError;
};

// One user-defaults domain: typed values in one JSON file, <config>/Orvane/<suite>.json, shared
// by the application and the agent: reads pick up the other's changes, writes re-read, change
// and replace the file atomically under "<file>.lock". One handle per file; any thread.
class UserDefaults final : public QObject {
    Q_OBJECT

public:
    // The application's reverse-domain identifier, which also names the standard domain.
    static QString applicationIdentifier();

    // The standard domain (the application's global settings).
    static std::shared_ptr<UserDefaults> standard();
    // A named suite: letters, digits, ".", "-" and "_", not starting with "."; throws
    // UserDefaultsError otherwise.
    static std::shared_ptr<UserDefaults> suite(const QString &name);
    // A domain in an explicit file, for stores that must not touch the user's settings.
    static std::shared_ptr<UserDefaults> atPath(const QString &filePath);
    // The folder of the standard domain and the suites.
    static QString directory();

    ~UserDefaults() override;

    QString filePath() const { return m_path; }

    // Reads never emit `changed`: a change they find on disk is announced from the event loop.
    std::optional<JSONValue> value(const QString &key) const;
    bool contains(const QString &key) const { return value(key).has_value(); }
    QStringList keys() const;
    JSONValue::Object dictionary() const;

    // Mutators write through to the file; false (with a warning) when the file could not be
    // written, in which case the change is kept in memory only.
    bool set(const QString &key, const JSONValue &value);
    // Sets the value, or removes the key when there is none.
    bool set(const QString &key, const std::optional<JSONValue> &value);
    bool setValues(const JSONValue::Object &values);
    bool remove(const QString &key);
    bool remove(const QStringList &keys);
    // Deletes the domain's file (and any damaged copies kept beside it) and forgets its values.
    bool removePersistentDomain();

    // Reads the file again when it changed on disk; emits `changed` when the values differ.
    void synchronize();

    // The copy of a damaged file that was moved aside when this domain was read, if any.
    std::optional<QString> damagedFile() const;
    // The last failure to read or write the file, empty when the last access succeeded.
    QString lastError() const;

signals:
    // The values changed: through this object, or in the file by another writer.
    void changed();

protected:
    void connectNotify(const QMetaMethod &signal) override;

private:
    explicit UserDefaults(QString filePath);

    struct FileStamp {
        bool exists = false;
        dev_t device = 0;
        ino_t inode = 0;
        qint64 size = 0;
        qint64 modifiedNs = 0;
        qint64 changedNs = 0;
        bool operator==(const FileStamp &) const = default;
    };

    static FileStamp stampOf(const QString &path);
    // Both return true when the values changed; the caller emits outside the lock.
    bool refreshLocked() const;
    bool loadLocked() const;
    void keepDamagedLocked(const QString &reason) const;
    bool writeLocked(const JSONValue::Object &values, bool holdsFileLock);
    std::optional<FileLock> lockFileLocked() const;
    void refreshForReadingLocked() const;
    void announceLater() const;
    void announce();
    bool mutate(const std::function<bool(JSONValue::Object &)> &change);
    void startWatching();

    const QString m_path;
    mutable QMutex m_mutex;
    mutable JSONValue::Object m_values;
    mutable FileStamp m_stamp;
    mutable bool m_loaded = false;
    // Set while the file exists but cannot be read: writing then would replace what we never saw.
    mutable bool m_unreadable = false;
    mutable std::optional<QString> m_damagedFile;
    mutable QString m_lastError;
    // A change found by a read and not yet signalled, and whether its signal is queued.
    mutable bool m_unannounced = false;
    mutable bool m_announcePosted = false;
    QFileSystemWatcher *m_watcher = nullptr;
};

} // namespace Orvane
