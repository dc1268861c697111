#include "Tracking/RankChartModule.h"

#include "Tracking/TrackingRankPlot.h"

#include "Engine/EngineLocator.h"
#include "Support/OrvaneError.h"
#include "Support/SystemLibrary.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace Orvane {

RankChartModule::RankChartModule(QStringList directories) : m_directories(std::move(directories)) {}

RankChartModule::~RankChartModule() = default;

RankChartModule &RankChartModule::shared()
{
    static RankChartModule module(standardDirectories());
    return module;
}

QStringList RankChartModule::standardDirectories()
{
    const QString bin = QFileInfo(EngineLocator::runningExecutable()).absolutePath();
    QStringList directories{QDir::cleanPath(bin + QStringLiteral("/../lib/orvane"))};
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
    for (const QString &directory : m_directories) {
        const QString path = QDir(directory).filePath(QString::fromLatin1(fileName));
        if (!QFileInfo(path).isFile())
            continue;
        // Every symbol is bound on opening: a module that doesn't fit this program fails here,
        // with the loader's reason, rather than on its first call.
        m_library = std::make_unique<SystemLibrary>(QFile::encodeName(path));
        try {
            m_entry = m_library->function<TrackingRankPlot *(QWidget *)>(entryName);
        } catch (const OrvaneError &error) {
            m_failure = error.description();
        }
        return m_entry != nullptr;
    }
    m_failure = QStringLiteral("%1 isn't installed in %2.")
                    .arg(QString::fromLatin1(fileName), m_directories.join(QStringLiteral(" or ")));
    return false;
}

TrackingRankPlot *RankChartModule::make(QWidget *parent)
{
    return load() ? m_entry(parent) : nullptr;
}

} // namespace Orvane
