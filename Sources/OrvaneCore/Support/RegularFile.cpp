/*
 * Reads, replaces and tidies paths while keeping to regular files, so that a FIFO, device, socket
 * or folder in a file's place is reported instead of acted on. Reading checks the path before
 * opening and the descriptor after it, then enforces the size limit both on the stated size and on
 * the bytes that arrive. Replacing decides which path to write and hands it to PrivateFile for the
 * atomic rename. The folder functions judge an entry by lstat, so a link counts as a link and not
 * as what it points to.
 */
#include "Support/RegularFile.h"

#include "Support/PrivateFile.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Orvane {

namespace {

// Link can come only from an lstat mode; stat reports what is behind the link.
RegularFile::Kind kindOf(mode_t mode)
{
    if (S_ISREG(mode))
        return RegularFile::Kind::Regular;
    if (S_ISDIR(mode))
        return RegularFile::Kind::Directory;
    if (S_ISLNK(mode))
        return RegularFile::Kind::Link;
    if (S_ISFIFO(mode))
        return RegularFile::Kind::Fifo;
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return RegularFile::Kind::Device;
    if (S_ISSOCK(mode))
        return RegularFile::Kind::Socket;
    return RegularFile::Kind::Unknown;
}

// 0 with `info` filled, else the system's error number.
int statusOf(const QByteArray &native, RegularFile::Links links, struct stat &info)
{
    const int result = links == RegularFile::Links::Follow ? ::stat(native.constData(), &info)
                                                           : ::lstat(native.constData(), &info);
    return result == 0 ? 0 : errno;
}

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

RegularFile::Contents refused(const QString &path, RegularFile::Kind kind)
{
    RegularFile::Contents contents;
    contents.outcome = RegularFile::Contents::Outcome::Refused;
    contents.reason = QStringLiteral("it is %1, not a regular file").arg(RegularFile::describe(kind));
    // A folder keeps its own error number; the other kinds share EINVAL.
    contents.errorNumber = kind == RegularFile::Kind::Directory ? EISDIR : EINVAL;
    qWarning("Orvane: not reading %s: %s", qPrintable(path), qPrintable(contents.reason));
    return contents;
}

RegularFile::Contents tooLarge(const QString &path, qint64 largestBytes)
{
    RegularFile::Contents contents;
    contents.outcome = RegularFile::Contents::Outcome::TooLarge;
    contents.reason = QStringLiteral("it is larger than %1 bytes").arg(largestBytes);
    contents.errorNumber = EFBIG;
    qWarning("Orvane: not reading %s: %s", qPrintable(path), qPrintable(contents.reason));
    return contents;
}

// Unlike a refusal or an oversized file, a system error isn't logged here; the caller has it in
// the reason and number.
RegularFile::Contents failed(int error)
{
    RegularFile::Contents contents;
    contents.outcome = RegularFile::Contents::Outcome::Failed;
    contents.reason = systemReason(error);
    contents.errorNumber = error;
    return contents;
}

[[noreturn]] void refuseReplacing(const QString &path, RegularFile::Kind kind)
{
    qWarning("Orvane: not writing %s: it is %s, not a regular file", qPrintable(path),
             qPrintable(RegularFile::describe(kind)));
    throw PrivateFileError(QStringLiteral("Couldn't replace %1: it is %2, not a regular file.")
                               .arg(QFileInfo(path).fileName(), RegularFile::describe(kind)),
                           kind == RegularFile::Kind::Directory ? EISDIR : EINVAL);
}

} // namespace

RegularFile::Kind RegularFile::kindAt(const QString &path, Links links)
{
    struct stat info {};
    const int error = statusOf(QFile::encodeName(path), links, info);
    // ENOTDIR means a parent in the path isn't a folder, so nothing can exist there. Other errors,
    // such as a denied parent, give Unknown because the file may exist. A link to nothing is
    // Missing when followed but Link when not.
    if (error == ENOENT || error == ENOTDIR)
        return Kind::Missing;
    return error == 0 ? kindOf(info.st_mode) : Kind::Unknown;
}

QString RegularFile::describe(Kind kind)
{
    switch (kind) {
    case Kind::Missing:
        return QStringLiteral("missing");
    case Kind::Regular:
        return QStringLiteral("a regular file");
    case Kind::Directory:
        return QStringLiteral("a folder");
    case Kind::Link:
        return QStringLiteral("a link");
    case Kind::Fifo:
        return QStringLiteral("a FIFO");
    case Kind::Device:
        return QStringLiteral("a device");
    case Kind::Socket:
        return QStringLiteral("a socket");
    case Kind::Unknown:
        break;
    }
    return QStringLiteral("of an unknown kind");
}

RegularFile::Contents RegularFile::read(const QString &path, qint64 largestBytes, Links links)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat info {};
    // Looked at before it is opened: opening a device may act on it, and a FIFO would wait.
    if (const int error = statusOf(native, links, info); error != 0) {
        // Nothing at the path is no failure: the result is a Contents left at its defaults, with
        // no warning.
        if (error == ENOENT || error == ENOTDIR)
            return {};
        return failed(error);
    }
    if (!S_ISREG(info.st_mode))
        return refused(path, kindOf(info.st_mode));

    // Checked again once open: the path may have been swapped in between.
    const int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY |
                      (links == Links::Refuse ? O_NOFOLLOW : 0);
    // O_NONBLOCK keeps this from waiting if a FIFO has taken the path, and O_NOCTTY keeps a
    // terminal from becoming the controlling one.
    const int descriptor = ::open(native.constData(), flags);
    if (descriptor < 0) {
        const int error = errno;
        if (error == ENOENT)
            return {};
        // With O_NOFOLLOW, ELOOP says the last part of the path is a link. When links are followed
        // it means too many of them, an ordinary failure.
        if (error == ELOOP && links == Links::Refuse)
            return refused(path, Kind::Link);
        return failed(error);
    }
    Contents contents;
    // Asks about the file actually opened, whatever the path names by now.
    if (::fstat(descriptor, &info) != 0) {
        contents = failed(errno);
    } else if (!S_ISREG(info.st_mode)) {
        contents = refused(path, kindOf(info.st_mode));
    } else if (qint64(info.st_size) > largestBytes) {
        // The limit itself is allowed: with 100, a file of 100 bytes is read and one of 101 isn't.
        // Checking here also bounds the reserve below.
        contents = tooLarge(path, largestBytes);
    } else {
        contents.outcome = Contents::Outcome::Read;
        contents.bytes.reserve(qsizetype(info.st_size));
        char buffer[65536];
        for (;;) {
            // Reads to the end of the file instead of trusting the stated size, which may have
            // changed.
            const ssize_t count = ::read(descriptor, buffer, sizeof buffer);
            if (count == 0)
                break;
            if (count < 0) {
                if (errno == EINTR)
                    continue;
                // Replaces the whole result, so bytes read before the error aren't returned as if
                // complete.
                contents = failed(errno);
                break;
            }
            // It may have grown since it was looked at.
            if (contents.bytes.size() + count > largestBytes) {
                // With a limit of 100000, a first read of 65536 and a second of 34465 make 100001
                // and end here. The test comes before the append, so the result never holds more
                // than the limit.
                contents = tooLarge(path, largestBytes);
                break;
            }
            contents.bytes.append(buffer, count);
        }
    }
    ::close(descriptor);
    return contents;
}

void RegularFile::replace(const QString &path, const QByteArray &bytes, Links links)
{
    const QByteArray native = QFile::encodeName(path);
    QString target = path;
    struct stat info {};
    if (::lstat(native.constData(), &info) == 0) {
        const Kind kind = kindOf(info.st_mode);
        // Refused whichever way links are treated, as a rename can't put a file over a folder.
        if (kind == Kind::Directory)
            refuseReplacing(path, kind);
        // When links aren't followed, neither branch applies: the rename replaces the link itself,
        // or any other entry that isn't a folder, and leaves what a link points to untouched.
        if (links == Links::Follow && kind == Kind::Link) {
            struct stat behind {};
            if (::stat(native.constData(), &behind) == 0) {
                if (!S_ISREG(behind.st_mode))
                    refuseReplacing(path, kindOf(behind.st_mode));
                // A rename onto the link's own path would replace the link. The resolved path
                // keeps it, and puts the temporary file beside the real file, on the same file
                // system as the rename needs.
                target = QFileInfo(path).canonicalFilePath();
            }
        } else if (links == Links::Follow && kind != Kind::Regular) {
            // What the user put there is theirs, not ours to replace.
            refuseReplacing(path, kind);
        }
    }
    PrivateFile::writeAtomically(target, bytes);
}

// Returns true only when the path ends up as a real folder owned by the effective user; what
// stands there instead of a folder is removed first. A false result has been logged.
bool RegularFile::ownFolder(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat info {};
    // lstat makes a link to a folder count as no folder, so the link is removed and its target
    // left alone.
    if (::lstat(native.constData(), &info) == 0 && !S_ISDIR(info.st_mode)) {
        qWarning("Orvane: replacing %s, which is %s, with a folder", qPrintable(path),
                 qPrintable(describe(kindOf(info.st_mode))));
        // ENOENT means the entry has gone meanwhile, which is the result wanted.
        if (::unlink(native.constData()) != 0 && errno != ENOENT) {
            qWarning("Orvane: can't remove %s: %s", qPrintable(path), qPrintable(systemReason(errno)));
            return false;
        }
    }
    QDir().mkpath(QFileInfo(path).absolutePath());
    // EEXIST is accepted because the folder is usually there from before; the open below settles
    // whether it really is one.
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) {
        qWarning("Orvane: can't make the folder %s: %s", qPrintable(path), qPrintable(systemReason(errno)));
        return false;
    }
    // Fails on a link or a file that took the path since, and ties the owner check to this very
    // folder.
    const int folder = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0) {
        qWarning("Orvane: can't open the folder %s: %s", qPrintable(path), qPrintable(systemReason(errno)));
        return false;
    }
    const bool own = ::fstat(folder, &info) == 0 && info.st_uid == ::geteuid();
    ::close(folder);
    if (!own)
        qWarning("Orvane: not using the folder %s: it belongs to another user", qPrintable(path));
    return own;
}

void RegularFile::removeIrregularEntries(const QString &folder)
{
    // Without FollowSymlinks a linked folder is listed, not entered.
    QDirIterator entries(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        const QString path = entries.next();
        const QByteArray native = QFile::encodeName(path);
        struct stat info {};
        // Folders stay and are walked into, regular files stay, and an entry that can't be
        // examined is passed over. For a link, the unlink below removes the link and not its
        // target.
        if (::lstat(native.constData(), &info) != 0 || S_ISREG(info.st_mode) || S_ISDIR(info.st_mode))
            continue;
        qWarning("Orvane: removing %s from a cache folder: it is %s, not a regular file",
                 qPrintable(path), qPrintable(describe(kindOf(info.st_mode))));
        ::unlink(native.constData());
    }
}

} // namespace Orvane
