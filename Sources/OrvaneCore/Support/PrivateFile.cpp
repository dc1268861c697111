/*
 * Replaces a file by way of a private temporary one in the same folder. The order carries the
 * guarantee: create with mode 0600, write, flush, close, rename, then flush the folder, so the
 * path shows either the old content or the whole new one. Any step that fails before or at the
 * rename removes the temporary file and throws with the first error. Cleanup of leftovers relies
 * on the same name prefix as the writer.
 */
#include "Support/PrivateFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Orvane {

namespace {

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

[[noreturn]] void fail(const QString &step, const QString &path, int error)
{
    throw PrivateFileError(QStringLiteral("Couldn't %1 %2: %3.")
                               .arg(step, QFileInfo(path).fileName(), systemReason(error)),
                           error);
}

// A write may take fewer bytes than asked: of 10 bytes it may take 4, and the loop goes on with
// the 6 left. On false, errno still holds the reason, so the caller must read it before any other
// call.
bool writeAll(int descriptor, const QByteArray &bytes)
{
    const char *data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(descriptor, data, size_t(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        left -= written;
    }
    return true;
}

// Makes the rename itself durable; a folder that cannot be opened or synced is not an error of
// the write, whose new content is already in place.
void syncDirectory(const QString &directory)
{
    const int descriptor =
        ::open(QFile::encodeName(directory).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return;
    ::fsync(descriptor);
    ::close(descriptor);
}

QString temporaryPrefix(const QFileInfo &target)
{
    return QLatin1Char('.') + target.fileName() + QLatin1Char('.');
}

} // namespace

PrivateFile::Temporary PrivateFile::createTemporary(const QString &directory, const QString &prefix)
{
    // mkostemp overwrites the six X in this buffer with the name it chose, which is why the path
    // is decoded from it afterwards.
    QByteArray pattern = QFile::encodeName(directory + QLatin1Char('/') + prefix) + "XXXXXX";
    // mkostemp opens with O_CREAT | O_EXCL and mode 0600, so the umask can only narrow it.
    const int descriptor = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (descriptor < 0)
        fail(QStringLiteral("create a temporary file in"), directory, errno);
    const QString path = QFile::decodeName(pattern);
    // A narrowing umask (0277, say) would leave the owner without write access later on.
    if (::fchmod(descriptor, S_IRUSR | S_IWUSR) != 0) {
        // Saved first, since close and unlink may overwrite errno.
        const int error = errno;
        ::close(descriptor);
        ::unlink(pattern.constData());
        fail(QStringLiteral("protect"), path, error);
    }
    return {descriptor, path};
}

void PrivateFile::writeAtomically(const QString &path, const QByteArray &bytes)
{
    const QFileInfo target(path);
    const Temporary temporary = createTemporary(target.absolutePath(), temporaryPrefix(target));
    const QByteArray temporaryName = QFile::encodeName(temporary.path);

    int error = 0;
    QString step;
    if (!writeAll(temporary.descriptor, bytes)) {
        error = errno;
        step = QStringLiteral("write");
    } else if (::fsync(temporary.descriptor) != 0) {
        error = errno;
        step = QStringLiteral("flush");
    }
    // Closed even after a failed write or flush, so the descriptor doesn't leak; the earlier error
    // is the one kept, as it is the cause.
    if (::close(temporary.descriptor) != 0 && error == 0) {
        error = errno;
        step = QStringLiteral("close");
    }
    // The data was flushed before this, so a crash can't leave the path naming a file whose
    // content never reached the disk.
    if (error == 0 &&
        ::rename(temporaryName.constData(), QFile::encodeName(path).constData()) != 0) {
        error = errno;
        step = QStringLiteral("replace");
    }
    if (error != 0) {
        ::unlink(temporaryName.constData());
        fail(step, path, error);
    }
    syncDirectory(target.absolutePath());
}

void PrivateFile::removeTemporaries(const QString &path)
{
    const QFileInfo target(path);
    // For "/a/key.json" the prefix is ".key.json.", so ".key.json.aB3x9Z" matches below and
    // ".key.json.old" doesn't.
    const QString prefix = temporaryPrefix(target);
    // Exactly what mkostemp makes of the prefix: six letters or digits.
    const QRegularExpression shape(QStringLiteral("\\A") + QRegularExpression::escape(prefix) +
                                   QStringLiteral("[A-Za-z0-9]{6}\\z"));
    const QDir folder = target.absoluteDir();
    const QStringList names = folder.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        if (shape.match(name).hasMatch())
            ::unlink(QFile::encodeName(folder.filePath(name)).constData());
    }
}

} // namespace Orvane
