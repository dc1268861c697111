#include "Support/ProgramModule.h"

#include "Support/ModuleVersion.h"
#include "Support/OrvaneError.h"
#include "Support/RunningProgram.h"
#include "Support/SystemLibrary.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstring>
#include <utility>

namespace Orvane {

ProgramModule::ProgramModule(QString fileName, QStringList directories)
    : m_fileName(std::move(fileName)), m_directories(std::move(directories))
{
}

ProgramModule::~ProgramModule() = default;

QStringList ProgramModule::standardDirectories()
{
    const QDir bin = QFileInfo(runningExecutable()).absoluteDir();
    QStringList directories{QDir::cleanPath(bin.filePath(QStringLiteral("../lib/orvane")))};
    // Only the build writes this file, beside the programs it runs from its own folders. A
    // regular file of a few bytes: nothing else is opened or read.
    const QFileInfo pointer(bin.filePath(QString::fromLatin1(buildModulesFile)));
    if (pointer.isFile() && pointer.size() <= 4096) {
        QFile file(pointer.filePath());
        if (file.open(QIODevice::ReadOnly)) {
            const QString named = QFile::decodeName(file.readAll().trimmed());
            if (QDir::isAbsolutePath(named) && !directories.contains(QDir::cleanPath(named)))
                directories.append(QDir::cleanPath(named));
        }
    }
    return directories;
}

QString ProgramModule::failure() const
{
    const std::lock_guard locker(m_lock);
    return m_failure;
}

void ProgramModule::refuse(const QString &failure, const QString &reason)
{
    m_failure = failure;
    qWarning("%s: %s", qUtf8Printable(m_fileName), qUtf8Printable(reason));
}

void ProgramModule::open()
{
    QString path;
    for (const QString &directory : std::as_const(m_directories)) {
        const QString candidate = QDir(directory).filePath(m_fileName);
        if (QFileInfo(candidate).isFile()) {
            path = candidate;
            break;
        }
    }
    if (path.isEmpty())
        return refuse(QStringLiteral("%1 is missing from this copy of Orvane. Reinstall Orvane.").arg(m_fileName),
                      QStringLiteral("not found in %1").arg(m_directories.join(QStringLiteral(", "))));

    // A refused module stays mapped (its code may have run as it was opened), but nothing of
    // it is ever called.
    auto library = std::make_unique<SystemLibrary>(QFile::encodeName(path));
    const QString damaged = QStringLiteral("%1 couldn't be loaded. Reinstall Orvane.").arg(m_fileName);
    // Every symbol is bound on opening: a module that doesn't fit this program fails here,
    // with the loader's reason, rather than on its first call.
    if (!library->open())
        return refuse(damaged, library->failure());
    const QString otherVersion =
        QStringLiteral("%1 is from another version of Orvane. Reinstall Orvane.").arg(m_fileName);
    const char *version = nullptr;
    try {
        version = library->function<const char *()>(ORVANE_MODULE_VERSION_ENTRY)();
    } catch (const OrvaneError &) {
        return refuse(otherVersion, QStringLiteral("%1 states no version; this program is %2")
                                        .arg(path, QStringLiteral(ORVANE_MODULE_VERSION)));
    }
    if (!version || std::strcmp(version, ORVANE_MODULE_VERSION) != 0)
        return refuse(otherVersion, QStringLiteral("%1 is of version %2; this program is %3")
                                        .arg(path, QString::fromUtf8(version ? version : "(none)"),
                                             QStringLiteral(ORVANE_MODULE_VERSION)));
    m_library = std::move(library);
}

void *ProgramModule::address(const char *name)
{
    const std::lock_guard locker(m_lock);
    if (!m_looked) {
        // Looked for once: the answer is the same for the rest of the run.
        m_looked = true;
        open();
    }
    if (!m_library)
        return nullptr;
    try {
        return m_library->function<void>(name);
    } catch (const OrvaneError &error) {
        // This module is not the one this program was built with.
        refuse(QStringLiteral("%1 couldn't be loaded. Reinstall Orvane.").arg(m_fileName), error.description());
        return nullptr;
    }
}

} // namespace Orvane
