/*
 * Keeps widgets in one process-wide table, a list of weak pointers per name. add() sweeps that
 * name's dead entries before it files a widget, and view() judges visibility afresh at every
 * lookup.
 */
#include "Kit/TourTargets.h"

#include <algorithm>

namespace Orvane {

TourTargets &TourTargets::shared()
{
    // Never deleted, so the table outlasts every static object that might still use it at exit.
    static TourTargets *instance = new TourTargets;
    return *instance;
}

void TourTargets::add(QWidget *view, const QString &name)
{
    if (!view)
        return;
    std::vector<QPointer<QWidget>> &table = m_views[name];
    // Dead entries go here, so a long tour does not grow the tables.
    std::erase_if(table, [](const QPointer<QWidget> &each) { return each.isNull(); });
    if (std::find(table.begin(), table.end(), view) == table.end())
        table.emplace_back(view);
}

QWidget *TourTargets::view(const QString &name, const QWidget *window) const
{
    // find() rather than operator[], so that asking for an unknown name does not add it to
    // names().
    const auto found = m_views.find(name);
    if (found == m_views.end())
        return nullptr;
    std::vector<QWidget *> live;
    for (const QPointer<QWidget> &each : found->second) {
        // "Attached to a window": shown inside a shown top-level.
        if (each && each->isVisible() && (!window || each->window() == window))
            live.push_back(each.data());
    }
    for (QWidget *each : live) {
        if (!each->visibleRegion().isEmpty())
            return each;
    }
    return live.empty() ? nullptr : live.front();
}

std::vector<QString> TourTargets::names() const
{
    std::vector<QString> names;
    for (const auto &[name, table] : m_views)
        names.push_back(name);
    return names;
}

} // namespace Orvane
