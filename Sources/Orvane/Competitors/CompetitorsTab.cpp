/*
 * Turns stored text into a tab, with Watchlist for absent or unknown text, and gives the tab row
 * its order and titles.
 */
#include "Competitors/CompetitorsTab.h"

namespace Orvane {

const QList<CompetitorsTab> &CompetitorsTab::offered()
{
    static const QList<CompetitorsTab> tabs{Watchlist, Compare, Overlap};
    return tabs;
}

CompetitorsTab CompetitorsTab::fromStored(const std::optional<QString> &raw)
{
    return raw ? fromRawValue(*raw).value_or(Watchlist) : CompetitorsTab(Watchlist);
}

QString CompetitorsTab::title() const
{
    return m_value == Watchlist ? QStringLiteral("Tracking") : rawValue();
}

} // namespace Orvane
