#pragma once

#include "Secrets/IntegrationProvider.h"
#include "Secrets/IntegrationSecrets.h"
#include "Support/CancellationToken.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace Orvane {

// One prepared request of an account check.
struct IntegrationHTTPRequest {
    QUrl url;
    QByteArray method = "GET";
    std::vector<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;
    int timeoutSeconds = 20;

    // The value of a header (names compared without case), or empty.
    QByteArray header(const QByteArray &name) const;
};

struct IntegrationHTTPResponse {
    QByteArray body;
    int status = 0; // 0 when the answer was not an HTTP response
};

// What a live check reached: a line for the user, and field values to store with the map.
struct IntegrationCheckResult {
    QString identity;
    IntegrationFieldMap resolvedValues;

    bool operator==(const IntegrationCheckResult &) const = default;
};

// Proves live, against each service's own API, that a field map opens an account, and finds
// the app, ad account, project or application it is bound to. Stateless: copies are
// independent and several checks may run at once. Everything it throws is an IntegrationError.
class IntegrationValidator final {
public:
    static constexpr qsizetype maxBodyBytes = 1'000'000;

    // Sends one request; throws on transport failure (CancellationError when cancelled). Must
    // be safe to call from concurrent tasks.
    using Request = std::function<QCoro::Task<IntegrationHTTPResponse>(IntegrationHTTPRequest,
                                                                      CancellationToken)>;

    // Without a request function, `defaultRequest()`.
    explicit IntegrationValidator(Request request = {});

    // The calling thread's network session (so call it on a thread with an event loop); fails
    // with IntegrationError::unavailable() on a body over maxBodyBytes and never follows a
    // redirect, so no credential reaches another host.
    static Request defaultRequest();

    // `expectedAppID` is read only for App Store Connect. A cancelled check ends as
    // IntegrationError::unavailable(), like every other failure that is no IntegrationError.
    QCoro::Task<IntegrationCheckResult> validate(IntegrationFieldMap values,
                                                 IntegrationProvider provider,
                                                 std::optional<qint64> expectedAppID = std::nullopt,
                                                 CancellationToken cancel = {}) const;

private:
    Request m_request;
};

} // namespace Orvane
