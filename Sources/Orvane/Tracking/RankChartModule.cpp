#include "Tracking/RankChartModule.h"

#include "Tracking/TrackingRankPlot.h"

#include "Engine/EngineLocator.h"
#include "Support/OrvaneError.h"
#include "Support/SystemLibrary.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QWidget>

#include <utility>

namespace Orvane {

RankChartModule::RankChartModule(QStringList directories) : m_directories(std::move(directories)) {}

RankChartModule::~RankChartModule()
{
    // The shared module's plot goes with the application (below): by the time statics are
    // destroyed, widgets can no longer be taken apart.
    if (!m_shared && QCoreApplication::instance())
        delete m_kept;
}

RankChartModule &RankChartModule::shared()
{
    static RankChartModule module(standardDirectories());
    static const bool marked = module.m_shared = true;
    Q_UNUSED(marked);
    return module;
}

// Runs as the application ends, while widgets can still be taken apart.
void RankChartModule::dropSharedKept()
{
    delete std::exchange(shared().m_kept, nullptr);
}

bool RankChartModule::keep(TrackingRankPlot *plot)
{
    if (!plot || m_kept || !QCoreApplication::instance())
        return false;
    if (m_shared) {
        static const bool registered = [] {
            qAddPostRoutine(&RankChartModule::dropSharedKept);
            return true;
        }();
        Q_UNUSED(registered);
    }
    plot->widget()->setParent(nullptr);
    m_kept = plot;
    return true;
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
    if (TrackingRankPlot *kept = std::exchange(m_kept, nullptr)) {
        kept->widget()->setParent(parent);
        kept->widget()->setVisible(true);
        return kept;
    }
    return load() ? m_entry(parent) : nullptr;
}

} // namespace Orvane
