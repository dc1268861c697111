#include "Competitors/CompetitorsTab.h"

namespace Orvane {

const QList<CompetitorsTab> &CompetitorsTab::offered()
{
    static const QList<CompetitorsTab> tabs{Watchlist, Compare, Overlap};
    return tabs;
}

CompetitorsTab CompetitorsTab::fromStored(const std::optional<QString> &raw)
{
    for (CompetitorsTab tab : {Watchlist, Compare, Changes, Overlap}) {
        if (raw && *raw == tab.rawValue())
            return tab;
    }
    return Watchlist;
}

QString CompetitorsTab::rawValue() const
{
    switch (m_value) {
    case Watchlist:
        return QStringLiteral("Watchlist");
    case Compare:
        return QStringLiteral("Compare");
    case Changes:
        return QStringLiteral("Changes");
    case Overlap:
        return QStringLiteral("Keyword Overlap");
    }
    return {};
}

QString CompetitorsTab::title() const
{
    return m_value == Watchlist ? QStringLiteral("Tracking") : rawValue();
}

} // namespace Orvane
