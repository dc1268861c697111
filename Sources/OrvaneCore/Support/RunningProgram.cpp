/*
 * Asks Qt for the executable's path once an application object exists, and reads the /proc link
 * before that.
 */
#include "Support/RunningProgram.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace Orvane {

QString runningExecutable()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationFilePath();
    return QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
}

} // namespace Orvane
