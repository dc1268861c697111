#pragma once

#include <QString>

namespace Orvane {

// The folders the application, the agent and the engine share. Each is created (0700, with
// missing parents) on every call; a failure surfaces as the write error of whoever uses it.
class Paths final {
public:
    // $ORVANE_DATA_DIR when set and not empty, else $XDG_DATA_HOME/Orvane.
    static QString dataDirectory();
    static QString logsDirectory();

    // $XDG_CACHE_HOME/Orvane.
    static QString cacheDirectory();

    // $XDG_CONFIG_HOME/Orvane, where the user defaults live.
    static QString configDirectory();

    // Only the folder itself gets mode 0700, not the parents it creates.
    static bool makePrivateDirectory(const QString &path);
};

} // namespace Orvane
