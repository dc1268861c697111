/*
 * Holds one base address per integration service and builds request addresses and origins from it.
 * A single table, created on first use, backs these functions, so an override reaches later
 * callers across the process.
 */
#include "Integrations/IntegrationEndpoints.h"

#include "Support/EndpointTable.h"

namespace Orvane::IntegrationEndpoints {

namespace {

EndpointTable<IntegrationService> &endpoints()
{
    static EndpointTable<IntegrationService> table{
        {IntegrationService::appStoreConnect, "https://api.appstoreconnect.apple.com"},
        {IntegrationService::appleIDAuth, "https://appleid.apple.com"},
        {IntegrationService::appleAds, "https://api.searchads.apple.com/api"},
        {IntegrationService::revenueCat, "https://api.revenuecat.com"},
        {IntegrationService::superwall, "https://api.superwall.com"},
    };
    return table;
}

} // namespace

QUrl productionBase(IntegrationService service)
{
    return endpoints().productionBase(service);
}

QUrl base(IntegrationService service)
{
    return endpoints().base(service);
}

void setOverride(IntegrationService service, const std::optional<QUrl> &base)
{
    endpoints().setOverride(service, base);
}

// Starts from base(), so it follows an override as origin() does. The base's own path stays: Apple
// Ads' "/api" with "v1/me" gives "/api/v1/me".
QUrl url(IntegrationService service, const QString &encodedPath)
{
    return Endpoints::appending(base(service), encodedPath);
}

QString origin(IntegrationService service)
{
    return Endpoints::origin(base(service));
}

} // namespace Orvane::IntegrationEndpoints
