#include "Tracking/RankChartModule.h"

#include "Tracking/TrackingRankPlot.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

namespace Orvane {

RankChartModule::RankChartModule(QStringList directories) : m_directories(std::move(directories)) {}

// Destroying the QLibrary leaves the library loaded: the plots it made may live on.
RankChartModule::~RankChartModule() = default;

RankChartModule &RankChartModule::shared()
{
    static RankChartModule module(standardDirectories());
    return module;
}

QStringList RankChartModule::standardDirectories()
{
    const QString program = QCoreApplication::instance() ? QCoreApplication::applicationDirPath()
                                                         : QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    QStringList directories{QDir::cleanPath(program + QStringLiteral("/../lib/orvane"))};
#ifdef ORVANE_STAGED_MODULE_DIR
    const QString staged = QDir::cleanPath(QStringLiteral(ORVANE_STAGED_MODULE_DIR));
    if (!directories.contains(staged))
        directories.append(staged);
#endif
    return directories;
}

bool RankChartModule::load()
{
    if (m_tried)
        return m_entry != nullptr;
    m_tried = true;
    QString path;
    for (const QString &directory : m_directories) {
        const QString candidate = QDir(directory).filePath(QString::fromLatin1(fileName));
        if (QFileInfo(candidate).isFile()) {
            path = candidate;
            break;
        }
    }
    if (path.isEmpty()) {
        m_failure = QStringLiteral("%1 isn't installed in %2.")
                        .arg(QString::fromLatin1(fileName), m_directories.join(QStringLiteral(" or ")));
        return false;
    }
    m_library = std::make_unique<QLibrary>(path);
    // Every symbol bound now: a module that doesn't fit this program fails here, with the
    // loader's reason, rather than on its first call.
    m_library->setLoadHints(QLibrary::ResolveAllSymbolsHint);
    if (!m_library->load()) {
        m_failure = m_library->errorString();
        return false;
    }
    m_entry = reinterpret_cast<Entry>(m_library->resolve(entryName));
    if (!m_entry)
        m_failure = m_library->errorString();
    return m_entry != nullptr;
}

TrackingRankPlot *RankChartModule::make(QWidget *parent)
{
    return load() ? m_entry(parent) : nullptr;
}

} // namespace Orvane
