#include "Agent/AgentLog.h"

#include "Secrets/Redactor.h"
#include "Storage/Paths.h"
#include "Support/FileLock.h"
#include "Support/UnicodeText.h"

#include <QFile>
#include <QSaveFile>

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Orvane {

namespace {

// A writer stuck holding the lock must not silence the others: past this wait the line is
// appended without the lock (an append never loses anyone's line; only the trim must wait).
constexpr std::chrono::milliseconds lockWait{5000};

void appendOnce(const QString &file, const QByteArray &bytes)
{
    const int fd = ::open(QFile::encodeName(file).constData(),
                          O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        written += n;
    }
    ::close(fd);
}

} // namespace

AgentLog::AgentLog(QString path, Clock now) : m_path(std::move(path)), m_now(std::move(now)) {}

QString AgentLog::path() const
{
    if (!m_path.isEmpty())
        return m_path;
    return Paths::logsDirectory() + QStringLiteral("/agent.log");
}

QByteArray AgentLog::line(const QDateTime &when, const QString &text)
{
    return (when.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + QStringLiteral("Z ")
            + text + QLatin1Char('\n'))
        .toUtf8();
}

void AgentLog::record(const QString &text) const
{
    try {
        const QDateTime now = m_now ? m_now() : QDateTime::currentDateTimeUtc();
        // Whatever a caller passes, no registered secret or key shape reaches the file.
        const QByteArray bytes = line(now, Redactor::redact(text));
        const QString file = path();
        std::optional<FileLock> lock;
        try {
            lock = FileLock::tryLock(lockPath(), lockWait);
        } catch (const std::exception &) {
        }
        if (lock)
            trimIfNeeded(file);
        appendOnce(file, bytes);
    } catch (const std::exception &) {
        // The log never stops a command.
    }
}

void AgentLog::trimIfNeeded(const QString &file) const
{
    // A file of at most `capCharacters` bytes cannot hold more characters than that: the
    // common case is decided without reading it.
    struct stat info {};
    if (::stat(QFile::encodeName(file).constData(), &info) != 0 || info.st_size <= capCharacters)
        return;
    QFile current(file);
    if (!current.open(QIODevice::ReadOnly))
        return;
    const QString text = QString::fromUtf8(current.readAll());
    current.close();
    const std::vector<qsizetype> ends = UnicodeText::graphemeEnds(text);
    if (qsizetype(ends.size()) <= capCharacters)
        return;
    const qsizetype from = ends[ends.size() - keptCharacters - 1];
    QSaveFile kept(file);
    if (!kept.open(QIODevice::WriteOnly))
        return;
    kept.write(QStringView(text).mid(from).toUtf8());
    kept.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    kept.commit();
}

} // namespace Orvane
