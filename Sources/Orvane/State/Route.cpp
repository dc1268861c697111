#include "State/Route.h"

namespace Orvane {

const std::array<RouteGroup, 4> &RouteGroup::allCases()
{
    static const std::array<RouteGroup, 4> cases{Workspace, Intelligence, Business, Setup};
    return cases;
}

std::optional<RouteGroup> RouteGroup::fromRawValue(const QString &rawValue)
{
    for (RouteGroup group : allCases()) {
        if (group.rawValue() == rawValue)
            return group;
    }
    return std::nullopt;
}

QString RouteGroup::rawValue() const
{
    switch (m_value) {
    case Workspace:
        return QStringLiteral("Workspace");
    case Intelligence:
        return QStringLiteral("Intelligence");
    case Business:
        return QStringLiteral("Business");
    case Setup:
        return QStringLiteral("Setup");
    }
    return {};
}

const std::array<Route, 12> &Route::allCases()
{
    static const std::array<Route, 12> cases{Overview,      Chat,        ScheduledTasks,
                                             Research,      Keywords,    Competitors,
                                             Reviews,       Opportunities, Analytics,
                                             Ads,           Integrations, Settings};
    return cases;
}

std::optional<Route> Route::fromRawValue(const QString &rawValue)
{
    for (Route route : allCases()) {
        if (route.rawValue() == rawValue)
            return route;
    }
    return std::nullopt;
}

QString Route::rawValue() const
{
    switch (m_value) {
    case Overview:
        return QStringLiteral("overview");
    case Chat:
        return QStringLiteral("chat");
    case ScheduledTasks:
        return QStringLiteral("scheduledTasks");
    case Research:
        return QStringLiteral("research");
    case Keywords:
        return QStringLiteral("keywords");
    case Competitors:
        return QStringLiteral("competitors");
    case Reviews:
        return QStringLiteral("reviews");
    case Opportunities:
        return QStringLiteral("opportunities");
    case Analytics:
        return QStringLiteral("analytics");
    case Ads:
        return QStringLiteral("ads");
    case Integrations:
        return QStringLiteral("integrations");
    case Settings:
        return QStringLiteral("settings");
    }
    return {};
}

QString Route::title() const
{
    switch (m_value) {
    case Overview:
        return QStringLiteral("Overview");
    case Chat:
        return QStringLiteral("Chat");
    case ScheduledTasks:
        return QStringLiteral("Scheduled Tasks");
    case Research:
        return QStringLiteral("App Research");
    case Keywords:
        return QStringLiteral("Keywords & ASO");
    case Competitors:
        return QStringLiteral("Competitors");
    case Reviews:
        return QStringLiteral("Reviews");
    case Opportunities:
        return QStringLiteral("Opportunities");
    case Analytics:
        return QStringLiteral("Analytics");
    case Ads:
        return QStringLiteral("Apple Ads");
    case Integrations:
        return QStringLiteral("Integrations");
    case Settings:
        return QStringLiteral("Settings");
    }
    return {};
}

RouteGroup Route::group() const
{
    switch (m_value) {
    case Overview:
    case Chat:
    case ScheduledTasks:
        return RouteGroup::Workspace;
    case Research:
    case Keywords:
    case Competitors:
    case Reviews:
    case Opportunities:
        return RouteGroup::Intelligence;
    case Analytics:
    case Ads:
        return RouteGroup::Business;
    case Integrations:
    case Settings:
        return RouteGroup::Setup;
    }
    return RouteGroup::Workspace;
}

} // namespace Orvane
