/*
 * Works out where the program keeps its data, logs, caches and settings, from environment
 * variables with fallbacks under the home folder. The functions that return a folder clean the
 * path and create it through makePrivateDirectory() before handing it back, so a call touches the
 * disk. baseFolderVariables() only reports values and creates nothing.
 */
#include "Storage/Paths.h"

#include <QDir>
#include <QFile>

namespace Orvane {

namespace {

QString xdgFolder(const char *variable, const QString &fallbackUnderHome)
{
    const QString value = qEnvironmentVariable(variable);
    // The base directory specification ignores relative values.
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return value;
    // With the home /home/u and XDG_DATA_HOME unset or "data", the data base becomes
    // /home/u/.local/share.
    return QDir::homePath() + QLatin1Char('/') + fallbackUnderHome;
}

} // namespace

bool Paths::makePrivateDirectory(const QString &path)
{
    if (!QDir().mkpath(path))
        return false;
    // Runs for a folder that already existed too, so looser permissions are tightened on the next
    // call.
    return QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                           QFileDevice::ExeOwner);
}

QString Paths::dataDirectory()
{
    // This value is the folder itself: "/srv/o" is used as it stands, with no "/Orvane" added.
    QString path = qEnvironmentVariable("ORVANE_DATA_DIR");
    if (path.isEmpty())
        path = xdgFolder("XDG_DATA_HOME", QStringLiteral(".local/share")) + QStringLiteral("/Orvane");
    path = QDir::cleanPath(path);
    makePrivateDirectory(path);
    return path;
}

QString Paths::logsDirectory()
{
    const QString path = dataDirectory() + QStringLiteral("/logs");
    makePrivateDirectory(path);
    return path;
}

QString Paths::cacheDirectory()
{
    const QString path = QDir::cleanPath(xdgFolder("XDG_CACHE_HOME", QStringLiteral(".cache")) +
                                         QStringLiteral("/Orvane"));
    makePrivateDirectory(path);
    return path;
}

std::map<QString, QString> Paths::baseFolderVariables()
{
    // These are the bases without "/Orvane", since a child resolving its folders the same way
    // appends that itself.
    std::map<QString, QString> variables{
        {QStringLiteral("XDG_CONFIG_HOME"), QDir::cleanPath(xdgFolder("XDG_CONFIG_HOME", QStringLiteral(".config")))},
        {QStringLiteral("XDG_DATA_HOME"), QDir::cleanPath(xdgFolder("XDG_DATA_HOME", QStringLiteral(".local/share")))},
        {QStringLiteral("XDG_CACHE_HOME"), QDir::cleanPath(xdgFolder("XDG_CACHE_HOME", QStringLiteral(".cache")))},
    };
    // Passed on unchanged and left out when empty, as there is no fallback for it.
    if (const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR"); !runtime.isEmpty())
        variables[QStringLiteral("XDG_RUNTIME_DIR")] = runtime;
    return variables;
}

QString Paths::configDirectory()
{
    const QString path = QDir::cleanPath(xdgFolder("XDG_CONFIG_HOME", QStringLiteral(".config")) +
                                         QStringLiteral("/Orvane"));
    makePrivateDirectory(path);
    return path;
}

} // namespace Orvane
