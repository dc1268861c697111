#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace Orvane {

// The web APIs the account checks talk to, each only with its own credentials.
enum class IntegrationService { appStoreConnect, appleIDAuth, appleAds, revenueCat, superwall };

// The services' base addresses; tests point a service at a local server with `setOverride`.
namespace IntegrationEndpoints {

QUrl base(IntegrationService service);
QUrl productionBase(IntegrationService service);
void setOverride(IntegrationService service, const std::optional<QUrl> &base);

// The base with an already percent-encoded path (and query) appended after exactly one slash.
QUrl url(IntegrationService service, const QString &encodedPath);
// Scheme, host and port of the base, without path or trailing slash.
QString origin(IntegrationService service);

} // namespace IntegrationEndpoints

} // namespace Orvane
