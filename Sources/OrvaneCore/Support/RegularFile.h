#pragma once

#include <QByteArray>
#include <QString>

namespace Orvane {

// The files the programs keep for themselves (caches, settings, the data folder's files) are
// read and written only as regular files. Whatever else stands at such a path (a FIFO, a device,
// a socket, a folder, and for a cache a link) is refused with a log line and never opened, so
// nothing waits on it and nothing is written through it into a file that is not ours.
class RegularFile final {
public:
    RegularFile() = delete;

    // Settings and the data folder may be linked on purpose and are followed; a cache's files
    // are never reached through a link.
    enum class Links { Follow, Refuse };

    enum class Kind { Missing, Regular, Directory, Link, Fifo, Device, Socket, Unknown };

    // What stands at `path` (the link's target when following), without opening it.
    static Kind kindAt(const QString &path, Links links);
    // "a FIFO", "a device", ... for the log lines.
    static QString describe(Kind kind);

    struct Contents {
        enum class Outcome { Read, Missing, Refused, TooLarge, Failed };
        Outcome outcome = Outcome::Missing;
        QByteArray bytes;
        // Why it was not read ("it is a FIFO, not a regular file"), for an error text; empty
        // when read or missing.
        QString reason;
        // The system's error number of a failure (EISDIR, EINVAL or EFBIG for a refusal).
        int errorNumber = 0;

        bool isRead() const { return outcome == Outcome::Read; }
    };

    // The whole file, at most `largestBytes` long. It is checked before it is opened and again
    // once open (never waiting for a writer), so a FIFO or a device is refused, not opened. A
    // refused or over-long file is logged.
    static Contents read(const QString &path, qint64 largestBytes, Links links);

    // Replaces what stands at `path` with a new private file holding `bytes`, written beside it
    // and renamed over it: a link, a FIFO or a device there is itself replaced, never written
    // through. Following links, a link to a regular file has its target replaced instead (a
    // dangling one is replaced itself). A folder, or with links followed anything but a regular
    // file behind the link, is refused. Throws PrivateFileError.
    static void replace(const QString &path, const QByteArray &bytes, Links links);

    // Makes `path` a folder of this user's reached without a link: a link, a file or anything
    // else standing there is removed (never followed) and the folder made. False, with a log
    // line, when that fails or the folder is someone else's.
    static bool ownFolder(const QString &path);

    // Removes every entry under `folder` that is neither a regular file nor a folder (links,
    // FIFOs, devices, sockets), never following a link, so that what reads the folder later
    // finds only regular files. Each removal is logged.
    static void removeIrregularEntries(const QString &folder);
};

} // namespace Orvane
