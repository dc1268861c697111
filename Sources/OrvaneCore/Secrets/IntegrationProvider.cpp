/*
 * Answers every question about an integration by switching on its case, with no state beyond that
 * case. The field keys are the shared vocabulary: fields() lists them, requiredFields() picks the
 * mandatory ones, and environmentNames() turns each into a variable name. Adding an integration
 * means adding a case to each switch, since one left out yields an empty result.
 */
#include "Secrets/IntegrationProvider.h"

namespace Orvane {

QString IntegrationProvider::account() const
{
    // The id is part of the account name, so changing a raw value would make credentials stored
    // under the old name impossible to find.
    return QStringLiteral("integration.") + id();
}

QString IntegrationProvider::name() const
{
    switch (m_case) {
    case asc:
        return QStringLiteral("App Store Connect");
    case apple_ads:
        return QStringLiteral("Apple Ads");
    case revenuecat:
        return QStringLiteral("RevenueCat");
    case superwall:
        return QStringLiteral("Superwall");
    }
    return {};
}

bool IntegrationProvider::isComingSoon() const
{
    // Worded as an exclusion: a newly added integration counts as coming soon until it is named
    // here.
    return m_case != asc;
}

QStringList IntegrationProvider::fields() const
{
    switch (m_case) {
    case asc:
        return {"issuer_id", "key_id", "private_key_pem", "vendor_number"};
    case apple_ads:
        return {"client_id", "team_id", "key_id", "private_key_pem", "ad_account_id", "org_id"};
    case revenuecat:
        return {"secret_key", "project_id"};
    case superwall:
        return {"organization_id", "api_key", "app_id", "application_id", "connection_id"};
    }
    return {};
}

QStringList IntegrationProvider::requiredFields() const
{
    // Each list is a subset of the same case's fields(). For asc, only vendor_number may be
    // missing.
    switch (m_case) {
    case asc:
        return {"issuer_id", "key_id", "private_key_pem"};
    case apple_ads:
        return {"client_id", "team_id", "key_id", "private_key_pem"};
    case revenuecat:
        return {"secret_key"};
    case superwall:
        return {"organization_id", "api_key"};
    }
    return {};
}

QString IntegrationProvider::environmentPrefix() const
{
    switch (m_case) {
    case asc:
        return QStringLiteral("ASO_ASC_");
    case apple_ads:
        return QStringLiteral("ASO_APPLE_ADS_");
    case revenuecat:
        return QStringLiteral("ASO_REVENUECAT_");
    case superwall:
        return QStringLiteral("ASO_SUPERWALL_");
    }
    return {};
}

std::map<QString, QString> IntegrationProvider::environmentNames() const
{
    std::map<QString, QString> names;
    const QString prefix = environmentPrefix();
    for (const QString &field : fields()) {
        // For apple_ads, "key_id" becomes "ASO_APPLE_ADS_KEY_ID", while "ad_account_id" becomes
        // "ASO_APPLE_ADS_ACCOUNT_ID". The prefix already ends in an underscore, so the parts are
        // simply joined.
        QString suffix = field.toUpper();
        if (field == QLatin1String("private_key_pem"))
            suffix = QStringLiteral("PRIVATE_KEY");
        else if (field == QLatin1String("ad_account_id"))
            suffix = QStringLiteral("ACCOUNT_ID");
        names.emplace(field, prefix + suffix);
    }
    // The map is sorted by field key, so form order is lost; take that from fields().
    return names;
}

} // namespace Orvane
