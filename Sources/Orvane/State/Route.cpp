/*
 * Maps each screen to its displayed title and its sidebar group, with one exhaustive switch for
 * each. A new screen needs a case in both.
 */
#include "State/Route.h"

namespace Orvane {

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
    // Reached only by a value outside the enumerators. Without a default label, a compiler's
    // switch warning can point out a screen that has no case.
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
    // The function must return a group even for a value outside the enumerators, and it falls back
    // to the first one.
    return RouteGroup::Workspace;
}

} // namespace Orvane
