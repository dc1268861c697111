#include "Storage/AgentRunLock.h"

#include "Storage/Paths.h"

#include <QFile>

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

namespace Orvane {

QString AgentRunLock::path()
{
    return Paths::dataDirectory() + QStringLiteral("/agent.lock");
}

std::optional<int> AgentRunLock::acquire(const QString &path, double timeoutSeconds)
{
    const int descriptor =
        ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (descriptor < 0)
        return std::nullopt;

    using Clock = std::chrono::steady_clock;
    const auto deadline =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(
                           std::chrono::duration<double>(std::max(timeoutSeconds, 0.0)));
    for (;;) {
        if (::flock(descriptor, LOCK_EX | LOCK_NB) == 0)
            return descriptor;
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        if (Clock::now() >= deadline)
            break;
    }
    ::close(descriptor);
    return std::nullopt;
}

} // namespace Orvane
