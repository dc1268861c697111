#pragma once

#include <QString>

namespace Orvane {

// The data directory that the application, the agent and the engine share, and its logs
// folder. Both are created (0700, with missing parents) on every use; creation failures are
// ignored here and surface as the write errors of whoever uses the folder.
class Paths final {
public:
    // $ORVANE_DATA_DIR when set and not empty, else $XDG_DATA_HOME/Orvane
    // (~/.local/share/Orvane by default).
    static QString dataDirectory();
    static QString logsDirectory();

    // $XDG_CACHE_HOME/Orvane (~/.cache/Orvane by default), created like the data directory.
    static QString cacheDirectory();

    // $XDG_CONFIG_HOME/Orvane (~/.config/Orvane by default), where the user defaults live;
    // created like the data directory.
    static QString configDirectory();

    // Creates the folder with its missing parents; the folder itself gets mode 0700.
    // Returns false when it could not be created.
    static bool makePrivateDirectory(const QString &path);
};

} // namespace Orvane
