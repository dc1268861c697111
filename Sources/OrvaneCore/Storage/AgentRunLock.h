#pragma once

#include <QString>

#include <optional>

namespace Orvane {

// "agent.lock" keeps the agent's scheduled run and the application's relaunch after an update
// apart: whoever holds the exclusive advisory lock on it goes ahead, the other waits or skips.
class AgentRunLock final {
public:
    AgentRunLock() = delete;

    // "agent.lock" in the data directory.
    static QString path();

    // Opens the file (read-write, created 0600) and tries to lock it every 0.25 s until
    // `timeoutSeconds` have passed. Gives the open descriptor that holds the lock (close it
    // to release), or none when the file cannot be opened or the lock stays taken; a time-out
    // of 0 makes one attempt and gives none 0.25 s later. The descriptor is not inherited by
    // child processes.
    static std::optional<int> acquire(const QString &path, double timeoutSeconds);
};

} // namespace Orvane
