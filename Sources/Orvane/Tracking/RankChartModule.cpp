#include "Tracking/RankChartModule.h"

#include "Tracking/TrackingRankPlot.h"

#include "Support/ProgramModule.h"

#include <QCoreApplication>
#include <QWidget>

#include <utility>

namespace Orvane {

RankChartModule::RankChartModule(QStringList directories)
    : m_module(std::make_unique<ProgramModule>(QString::fromLatin1(fileName), std::move(directories)))
{
}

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
    return ProgramModule::standardDirectories();
}

QString RankChartModule::failure() const
{
    return m_module->failure();
}

bool RankChartModule::load()
{
    if (!m_entry)
        m_entry = m_module->entry<Entry>(entryName);
    return m_entry != nullptr;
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
