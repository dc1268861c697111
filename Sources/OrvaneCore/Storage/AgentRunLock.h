#pragma once

#include "Support/CancellationToken.h"
#include "Support/FileLock.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

namespace Orvane {

// "agent.lock" keeps the agent's scheduled run and the application's relaunch after an update
// apart: whoever holds its exclusive lock goes ahead, the other waits or skips.
class AgentRunLock final {
public:
    AgentRunLock() = delete;

    // "agent.lock" in the data directory.
    static QString path();

    // Tries the lock every 0.25 s until `timeoutSeconds` have passed (a time-out of 0 makes one
    // try), then gives none 0.25 s after the last try; none too when the file cannot be opened.
    // The descriptor it gives holds the lock until it is closed; children never inherit it.
    static std::optional<int> acquire(const QString &path, double timeoutSeconds);

    // The same tries without blocking the thread; none when the time-out passes or the file
    // cannot be opened. Throws CancellationError when `cancel` fires first.
    static QCoro::Task<std::optional<FileLock>> lock(QString path, double timeoutSeconds,
                                                     CancellationToken cancel = {});
};

} // namespace Orvane
