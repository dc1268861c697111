/*
 * Holds where the user is in the app and the requests one screen leaves for another, and tells
 * others about each write. A setter first assigns the member, then, for the route, the storefront
 * and five of the requests, saves it to the defaults, and last calls `wrote`, so whoever hears of
 * a write there finds the defaults already handled. Setting the route and setting the chat
 * controls are tied together: while the controls are open, a route can be turned into a change of
 * what they show.
 */
#include "State/AppNavigation.h"

#include "State/StatePart.h"

namespace Orvane {

namespace {

// Values are stored under these exact strings, so renaming one cuts it off from what was saved
// under the old name.
const QString routeKey = QStringLiteral("route");
const QString storefrontKey = QStringLiteral("storefront");
const QString discoverRequestKey = QStringLiteral("request.discoverRequest");
const QString keywordRequestKey = QStringLiteral("request.keywordRequest");
const QString developerRequestKey = QStringLiteral("request.developerRequest");
const QString validateRequestKey = QStringLiteral("request.validateRequest");
const QString reviewsAppRequestKey = QStringLiteral("request.reviewsAppRequest");

} // namespace

AppNavigation::AppNavigation(QObject *parent, std::shared_ptr<UserDefaults> defaults)
    : QObject(parent), m_defaults(std::move(defaults)), m_notifier(this, [this] { emit changed(); })
{
}

// `T` is deduced from both arguments, so a setter must pass exactly the member's type, optional
// included. The result tells `wrote` whether the value differed.
template <typename T> bool AppNavigation::assign(T &member, T value)
{
    return StatePart::assign(member, std::move(value), m_notifier);
}

// The two notifiers fire only for a real change, but `m_written`, when set, is called on every
// write, with `differed` telling the two apart.
void AppNavigation::wrote(Field field, bool differed)
{
    if (differed && field == Field::Storefront)
        m_storefrontNotifier.notify();
    if (differed && field == Field::Request)
        m_requestsNotifier.notify();
    if (m_written)
        m_written(field, differed);
}

// MARK: Place

void AppNavigation::setRoute(std::optional<Route> route)
{
    // Taken before any redirect, so it compares the requested route with the previous one, even if
    // the route ends as the chat.
    const bool differed = assign(m_route, route);
    if (m_chatControls && m_route) {
        if (*m_route == Route::Chat) {
            setChatControls(std::nullopt);
        } else if (std::optional<ChatControlFeature> feature =
                       ChatControlFeature::fromRawValue(m_route->rawValue())) {
            // Navigating while the sheet is open changes what the sheet shows instead.
            setRoute(Route::Chat);
            // Must follow the nested `setRoute`: that call sees the sheet still open on the chat
            // route and closes it, and this opens it again on the new feature.
            setChatControls(*feature);
        }
    }
    // Everything below reads the route as it is now, not as this assignment set it: after the
    // redirect above that is the chat, and mirroring a value that no longer holds would send
    // the two states bouncing a route between them.
    StatePart::save(m_defaults.get(), routeKey,
                    m_route ? std::optional(JSONValue(m_route->rawValue())) : std::nullopt);
    // After a redirect this is the second route write reported; the nested call has already
    // reported its own.
    wrote(Field::Route, differed);
}

void AppNavigation::setStorefront(QString storefront)
{
    const bool differed = assign(m_storefront, std::move(storefront));
    // Reads the member because the argument was moved from; the same holds for the text requests
    // below.
    StatePart::save(m_defaults.get(), storefrontKey, JSONValue(m_storefront));
    wrote(Field::Storefront, differed);
}

void AppNavigation::setChatControls(std::optional<ChatControlFeature> feature)
{
    wrote(Field::ChatControls, assign(m_chatControls, feature));
}

void AppNavigation::setDetailAppID(std::optional<std::int64_t> id)
{
    wrote(Field::DetailAppID, assign(m_detailAppID, id));
}

// This and the next five setters share `Field::Place`, so `m_written` learns that one of them was
// written but not which.
void AppNavigation::setAddingApp(bool adding) { wrote(Field::Place, assign(m_addingApp, adding)); }

void AppNavigation::setPaletteVisible(bool visible)
{
    wrote(Field::Place, assign(m_paletteVisible, visible));
}

void AppNavigation::setTourRequested(bool requested)
{
    wrote(Field::Place, assign(m_tourRequested, requested));
}

void AppNavigation::setAppTourActive(bool active)
{
    wrote(Field::Place, assign(m_appTourActive, active));
}

void AppNavigation::setTourSection(std::optional<QString> section)
{
    wrote(Field::Place, assign(m_tourSection, std::move(section)));
}

void AppNavigation::setSettingsAnchor(std::optional<QString> anchor)
{
    wrote(Field::Place, assign(m_settingsAnchor, std::move(anchor)));
}

// MARK: Requests

void AppNavigation::setDiscoverRequest(std::optional<QString> request)
{
    const bool differed = assign(m_discoverRequest, std::move(request));
    StatePart::saveText(m_defaults.get(), discoverRequestKey, m_discoverRequest);
    wrote(Field::Request, differed);
}

void AppNavigation::setKeywordRequest(std::optional<QString> request)
{
    const bool differed = assign(m_keywordRequest, std::move(request));
    StatePart::saveText(m_defaults.get(), keywordRequestKey, m_keywordRequest);
    wrote(Field::Request, differed);
}

void AppNavigation::setDeveloperRequest(std::optional<QString> request)
{
    const bool differed = assign(m_developerRequest, std::move(request));
    StatePart::saveText(m_defaults.get(), developerRequestKey, m_developerRequest);
    wrote(Field::Request, differed);
}

void AppNavigation::setValidateRequest(std::optional<QString> request)
{
    const bool differed = assign(m_validateRequest, std::move(request));
    StatePart::saveText(m_defaults.get(), validateRequestKey, m_validateRequest);
    wrote(Field::Request, differed);
}

void AppNavigation::setReviewsAppRequest(std::optional<std::int64_t> request)
{
    const bool differed = assign(m_reviewsAppRequest, request);
    // With no request, an empty optional goes to the save instead of a number.
    StatePart::save(m_defaults.get(), reviewsAppRequestKey,
                    m_reviewsAppRequest ? std::optional(JSONValue(*m_reviewsAppRequest))
                                        : std::nullopt);
    wrote(Field::Request, differed);
}

// Kept in memory only, like the integration request below, yet a change still reaches the requests
// notifier.
void AppNavigation::setListingImpactRequest(std::optional<ListingImpactRequest> request)
{
    wrote(Field::Request, assign(m_listingImpactRequest, std::move(request)));
}

void AppNavigation::setIntegrationRequest(std::optional<QString> request)
{
    wrote(Field::Request, assign(m_integrationRequest, std::move(request)));
}

} // namespace Orvane
