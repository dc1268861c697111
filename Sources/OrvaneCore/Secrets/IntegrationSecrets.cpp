/*
 * Sorts one integration's fields into public and secret by key, and registers the secret ones in a
 * single call.
 */
#include "Secrets/IntegrationSecrets.h"

namespace Orvane {

void IntegrationSecrets::registerValues(const IntegrationFieldMap &fields)
{
    QStringList secrets;
    for (const auto &[key, value] : fields) {
        // An exclusion list, so an unfamiliar key is treated as secret.
        if (key != QLatin1String("organization_id") && key != QLatin1String("application_id") &&
            key != QLatin1String("app_id") && key != QLatin1String("connection_id"))
            secrets.append(value);
    }
    Redactor::registerValues(secrets);
}

} // namespace Orvane
