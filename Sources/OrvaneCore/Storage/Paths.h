#pragma once

#include <QString>

#include <map>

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

    // The base folders this program uses, as the variables that name them, for a child that
    // must find the same settings, data and caches: XDG_CONFIG_HOME, XDG_DATA_HOME and
    // XDG_CACHE_HOME as resolved here (a relative or empty value falls back under the home),
    // and XDG_RUNTIME_DIR when it is set.
    static std::map<QString, QString> baseFolderVariables();

    // Only the folder itself gets mode 0700, not the parents it creates.
    static bool makePrivateDirectory(const QString &path);
};

} // namespace Orvane
