#include "Secrets/IntegrationProvider.h"

#include <gtest/gtest.h>

using Orvane::IntegrationProvider;

namespace {

TEST(IntegrationProvider, DescribesTheFourIntegrationsInOrder)
{
    const auto &all = IntegrationProvider::allCases();
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[0], IntegrationProvider::asc);
    EXPECT_EQ(all[1], IntegrationProvider::apple_ads);
    EXPECT_EQ(all[2], IntegrationProvider::revenuecat);
    EXPECT_EQ(all[3], IntegrationProvider::superwall);

    const IntegrationProvider asc = IntegrationProvider::asc;
    EXPECT_EQ(asc.id(), "asc");
    EXPECT_EQ(asc.account(), "integration.asc");
    EXPECT_EQ(asc.name(), "App Store Connect");
    EXPECT_FALSE(asc.isComingSoon());
    EXPECT_EQ(asc.fields(),
              QStringList({"issuer_id", "key_id", "private_key_pem", "vendor_number"}));
    EXPECT_EQ(asc.requiredFields(), QStringList({"issuer_id", "key_id", "private_key_pem"}));

    EXPECT_EQ(IntegrationProvider(IntegrationProvider::apple_ads).account(),
              "integration.apple_ads");
    EXPECT_EQ(IntegrationProvider(IntegrationProvider::apple_ads).name(), "Apple Ads");
    EXPECT_EQ(IntegrationProvider(IntegrationProvider::revenuecat).name(), "RevenueCat");
    EXPECT_EQ(IntegrationProvider(IntegrationProvider::superwall).name(), "Superwall");
    for (IntegrationProvider provider : {all[1], all[2], all[3]})
        EXPECT_TRUE(provider.isComingSoon()) << provider.id().toStdString();
    EXPECT_EQ(IntegrationProvider(IntegrationProvider::superwall).requiredFields(),
              QStringList({"organization_id", "api_key"}));
}

TEST(IntegrationProvider, NamesSeventeenEngineVariables)
{
    const std::map<QString, std::map<QString, QString>> expected = {
        {"asc",
         {{"issuer_id", "ASO_ASC_ISSUER_ID"},
          {"key_id", "ASO_ASC_KEY_ID"},
          {"private_key_pem", "ASO_ASC_PRIVATE_KEY"},
          {"vendor_number", "ASO_ASC_VENDOR_NUMBER"}}},
        {"apple_ads",
         {{"client_id", "ASO_APPLE_ADS_CLIENT_ID"},
          {"team_id", "ASO_APPLE_ADS_TEAM_ID"},
          {"key_id", "ASO_APPLE_ADS_KEY_ID"},
          {"private_key_pem", "ASO_APPLE_ADS_PRIVATE_KEY"},
          {"ad_account_id", "ASO_APPLE_ADS_ACCOUNT_ID"},
          {"org_id", "ASO_APPLE_ADS_ORG_ID"}}},
        {"revenuecat",
         {{"secret_key", "ASO_REVENUECAT_SECRET_KEY"},
          {"project_id", "ASO_REVENUECAT_PROJECT_ID"}}},
        {"superwall",
         {{"organization_id", "ASO_SUPERWALL_ORGANIZATION_ID"},
          {"api_key", "ASO_SUPERWALL_API_KEY"},
          {"app_id", "ASO_SUPERWALL_APP_ID"},
          {"application_id", "ASO_SUPERWALL_APPLICATION_ID"},
          {"connection_id", "ASO_SUPERWALL_CONNECTION_ID"}}},
    };
    std::size_t total = 0;
    for (IntegrationProvider provider : IntegrationProvider::allCases()) {
        EXPECT_EQ(provider.environmentNames(), expected.at(provider.id()));
        total += provider.environmentNames().size();
    }
    EXPECT_EQ(total, 17u);
}

TEST(IntegrationProvider, AcceptsExactlyTheFourIds)
{
    for (IntegrationProvider provider : IntegrationProvider::allCases())
        EXPECT_EQ(IntegrationProvider::fromRawValue(provider.id()), provider);
    for (const char *other : {"", "ASC", "apple-ads", "integration.asc", " asc", "stripe"})
        EXPECT_EQ(IntegrationProvider::fromRawValue(other), std::nullopt) << other;
}

} // namespace
