#pragma once

#include "Support/FileLock.h"
#include "Support/JSONValue.h"
#include "Support/OrvaneError.h"

#include <QByteArray>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <map>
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
// by the application and the agent: reads pick up the other's changes. A change lands in memory
// at once and is saved soon after on the settings' background writer, many changes in one save:
// it re-reads the file, merges and replaces it atomically under "<file>.lock". Pending changes
// are saved when the handle goes and when the program ends (`finishSaving`). One handle per file;
// any thread.
class UserDefaults final : public QObject {
    Q_OBJECT

public:
    // How the domain reaches its file; replaceable so that tests can count and hold calls.
    struct FileLayer {
        // The whole file, or none with the reason when it cannot be read.
        std::function<std::optional<QByteArray>(const QString &path, QString &error)> read;
        // Replaces the file in one step (temporary file, flush, rename); throws PrivateFileError.
        std::function<void(const QString &path, const QByteArray &bytes)> write;
        // The cross-process lock, waiting up to `timeout`; none when another holder kept it.
        // Throws FileLockError.
        std::function<std::optional<FileLock>(const QString &path,
                                              std::chrono::milliseconds timeout)>
            lock;
    };
    // The real files.
    static FileLayer systemFiles();
    // The layer every domain of this process uses from now on.
    static void setFileLayer(FileLayer layer);
    static FileLayer fileLayer();
    // How long a save waits after the first unsaved change for the ones that follow.
    static void setSaveDelay(std::chrono::milliseconds delay);
    static std::chrono::milliseconds saveDelay();
    // Saves the pending changes of every domain now, on the calling thread.
    static void flushAll();
    // The end of the program: ends every background writer (BackgroundWriter::finishAll), which
    // saves what every domain has pending and joins the writers' threads; from then on a change
    // is saved at once on the thread that makes it, and no writer thread starts again. Runs when
    // the application object goes and at exit, and every main calls it before returning, so no
    // save races the destruction of what it uses.
    static void finishSaving();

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

    // Mutators change the values at once and leave the file to the background save; false (with
    // a warning) when the file is known to be unreadable, in which case the change is kept in
    // memory only. A save that fails later is told by `lastError`.
    bool set(const QString &key, const JSONValue &value);
    // Sets the value, or removes the key when there is none.
    bool set(const QString &key, const std::optional<JSONValue> &value);
    bool setValues(const JSONValue::Object &values);
    bool remove(const QString &key);
    bool remove(const QStringList &keys);
    // Deletes the domain's file (and any damaged copies kept beside it) and forgets its values,
    // pending changes included.
    bool removePersistentDomain();

    // Saves the pending changes now, on the calling thread (waiting for the lock as a save
    // does), after any save already under way.
    void flush();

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

    // A key's new value, or none for a removal.
    using Changes = std::map<QString, std::optional<JSONValue>>;

    // What reading the file found; reading touches no member.
    struct Disk {
        FileStamp stamp;
        JSONValue::Object values;
        bool unreadable = false;
        std::optional<QString> damagedFile;
        QString error;
    };

    static FileStamp stampOf(const QString &path);
    Disk readDisk(const FileLayer &files) const;
    void keepDamaged(const QString &reason, Disk &disk) const;
    std::optional<FileLock> lockFile(const FileLayer &files) const;
    // Both return true when the values changed; the caller emits outside the lock.
    bool refreshLocked() const;
    bool applyDiskLocked(Disk disk) const;
    void recomputeLocked() const;
    void refreshForReadingLocked() const;
    void announceLater() const;
    void announce();
    bool stage(const Changes &changes);
    void scheduleSave();
    // This domain's writes on the settings writer.
    QString writerKey() const;
    // True when the save found other writers' changes (announce them).
    bool saveNow();
    void startWatching();

    const QString m_path;
    mutable QMutex m_mutex;
    // The file as last read or written, the changes not yet saved, and the two together.
    mutable JSONValue::Object m_disk;
    mutable Changes m_pending;
    mutable JSONValue::Object m_values;
    // Set while a save replaces the file, whose new stamp only the save may take in.
    mutable bool m_saving = false;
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

    // One save at a time, from the writer or a flush.
    QMutex m_saveMutex;
};

} // namespace Orvane
