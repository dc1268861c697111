#include "Support/ProgramModule.h"

#include "Support/OrvaneError.h"
#include "Support/RunningProgram.h"
#include "Support/SystemLibrary.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <utility>

namespace Orvane {

ProgramModule::ProgramModule(QString fileName, QStringList directories)
    : m_fileName(std::move(fileName)), m_directories(std::move(directories))
{
}

ProgramModule::~ProgramModule() = default;

QStringList ProgramModule::standardDirectories()
{
    const QString bin = QFileInfo(runningExecutable()).absolutePath();
    QStringList directories{QDir::cleanPath(bin + QStringLiteral("/../lib/orvane"))};
#ifdef ORVANE_STAGED_MODULE_DIR
    const QString staged = QDir::cleanPath(QStringLiteral(ORVANE_STAGED_MODULE_DIR));
    if (!directories.contains(staged))
        directories.append(staged);
#endif
    return directories;
}

QString ProgramModule::failure() const
{
    const std::lock_guard locker(m_lock);
    return m_failure;
}

void *ProgramModule::address(const char *name)
{
    const std::lock_guard locker(m_lock);
    if (!m_looked) {
        // Looked for once: the answer is the same for the rest of the run.
        m_looked = true;
        for (const QString &directory : std::as_const(m_directories)) {
            const QString path = QDir(directory).filePath(m_fileName);
            if (QFileInfo(path).isFile()) {
                m_library = std::make_unique<SystemLibrary>(QFile::encodeName(path));
                break;
            }
        }
        if (!m_library)
            m_failure = QStringLiteral("%1 isn't installed in %2.")
                            .arg(m_fileName, m_directories.join(QStringLiteral(" or ")));
    }
    if (!m_library)
        return nullptr;
    // Every symbol is bound on opening: a module that doesn't fit this program fails here,
    // with the loader's reason, rather than on its first call.
    try {
        return m_library->function<void>(name);
    } catch (const OrvaneError &error) {
        m_failure = error.description();
        return nullptr;
    }
}

} // namespace Orvane
