#include "Secrets/IntegrationCredentialStore.h"
#include "Secrets/IntegrationSecrets.h"
#include "Secrets/SecretStore.h"
#include "Support/TestSupport.h"

#include <QDir>

#include <gtest/gtest.h>

using Orvane::IntegrationCredentialStore;
using Orvane::IntegrationFieldMap;
using Orvane::IntegrationProvider;
using Orvane::IntegrationSecrets;
using Orvane::SecretStore;
using Orvane::Testing::TempDir;

namespace {

struct Recorder {
    QStringList lines;
    IntegrationCredentialStore::Log sink()
    {
        return [this](const QString &text) { lines << text; };
    }
};

void storeRaw(const SecretStore &secrets, IntegrationProvider provider, const QByteArray &json)
{
    secrets.writeIntegration(json, provider.account());
}

TEST(CredentialEnvironment, IsEmptyAndSilentWithNothingStored)
{
    const TempDir temp;
    const auto store = IntegrationCredentialStore::onSecretStore(SecretStore(temp.path()));
    Recorder log;
    EXPECT_TRUE(store.environment(log.sink()).empty());
    EXPECT_TRUE(log.lines.isEmpty());
}

TEST(CredentialEnvironment, ExportsEveryFilledFieldOfEveryConnectedIntegration)
{
    const TempDir temp;
    const SecretStore secrets(temp.path());
    const auto store = IntegrationCredentialStore::onSecretStore(secrets);
    const QString pem = "-----BEGIN PRIVATE KEY-----\nEnvPemBody1\n-----END PRIVATE KEY-----\n";
    store.save({{"issuer_id", "env-issuer-1"},
                {"key_id", " ENVKEY1 "},
                {"private_key_pem", pem},
                {"vendor_number", ""}},
               IntegrationProvider::asc);
    store.save({{"client_id", "env-client"},
                {"team_id", "env-team"},
                {"key_id", "env-ads-key"},
                {"private_key_pem", pem},
                {"ad_account_id", "90123"},
                {"org_id", "90456"}},
               IntegrationProvider::apple_ads);
    store.save(
        {{"secret_key", "sk_envsecret"}, {"project_id", "envProj_1"}, {"note", "envExtraNote"}},
        IntegrationProvider::revenuecat);
    store.save({{"organization_id", "77"},
                {"api_key", "env-sw-key"},
                {"app_id", "5"},
                {"application_id", "6"},
                {"connection_id", "conn"}},
               IntegrationProvider::superwall);

    Recorder log;
    const IntegrationCredentialStore::Environment expected = {
        {"ASO_ASC_ISSUER_ID", "env-issuer-1"},
        {"ASO_ASC_KEY_ID", " ENVKEY1 "}, // passed untrimmed
        {"ASO_ASC_PRIVATE_KEY", pem},
        {"ASO_APPLE_ADS_CLIENT_ID", "env-client"},
        {"ASO_APPLE_ADS_TEAM_ID", "env-team"},
        {"ASO_APPLE_ADS_KEY_ID", "env-ads-key"},
        {"ASO_APPLE_ADS_PRIVATE_KEY", pem},
        {"ASO_APPLE_ADS_ACCOUNT_ID", "90123"},
        {"ASO_APPLE_ADS_ORG_ID", "90456"},
        {"ASO_REVENUECAT_SECRET_KEY", "sk_envsecret"},
        {"ASO_REVENUECAT_PROJECT_ID", "envProj_1"},
        {"ASO_SUPERWALL_ORGANIZATION_ID", "77"},
        {"ASO_SUPERWALL_API_KEY", "env-sw-key"},
        {"ASO_SUPERWALL_APP_ID", "5"},
        {"ASO_SUPERWALL_APPLICATION_ID", "6"},
        {"ASO_SUPERWALL_CONNECTION_ID", "conn"},
    };
    EXPECT_EQ(store.environment(log.sink()), expected);
    EXPECT_TRUE(log.lines.isEmpty());
}

TEST(CredentialEnvironment, LeavesOutAndLogsAnUnusableIntegration)
{
    const TempDir temp;
    const SecretStore secrets(temp.path());
    const auto store = IntegrationCredentialStore::onSecretStore(secrets);
    storeRaw(
        secrets, IntegrationProvider::asc,
        R"({"issuer_id":"envSkipIssuer","key_id":"envSkipKeyID","private_key_pem":"envSkipPem","vendor_number":"012"})");
    storeRaw(secrets, IntegrationProvider::apple_ads, "not json");
    storeRaw(secrets, IntegrationProvider::revenuecat, R"({"secret_key":7})");
    storeRaw(secrets, IntegrationProvider::superwall,
             R"({"organization_id":"1","api_key":"envSkip9"})");

    Recorder log;
    const auto environment = store.environment(log.sink());
    EXPECT_EQ(environment,
              (IntegrationCredentialStore::Environment{{"ASO_SUPERWALL_ORGANIZATION_ID", "1"},
                                                       {"ASO_SUPERWALL_API_KEY", "envSkip9"}}));
    EXPECT_EQ(log.lines, QStringList({"Skipped App Store Connect: a stored field failed its format "
                                      "check: Vendor number must be a positive numeric value.",
                                      "Skipped Apple Ads: secret file unavailable.",
                                      "Skipped RevenueCat: secret file unavailable."}));
    EXPECT_EQ(IntegrationSecrets::redact("envSkip9"), "[REDACTED]");
}

TEST(CredentialEnvironment, AFailedCheckIsLoggedAsWhatFailedNeverWithTheValue)
{
    const TempDir temp;
    const SecretStore secrets(temp.path());
    const auto store = IntegrationCredentialStore::onSecretStore(secrets);
    storeRaw(secrets, IntegrationProvider::asc,
             R"({"issuer_id":"chkIssuer01","key_id":"chkKeyID02","private_key_pem":"chkPem0003",)"
             R"("vendor_number":"vendorSecret1"})");
    storeRaw(secrets, IntegrationProvider::apple_ads,
             R"({"client_id":"chkClient04","team_id":"chkTeam0005","key_id":"chkKeyID06",)"
             R"("private_key_pem":"chkPem0007","org_id":"orgSecret2"})");
    storeRaw(secrets, IntegrationProvider::revenuecat,
             R"({"secret_key":"","project_id":"chkProject8"})");
    storeRaw(secrets, IntegrationProvider::superwall,
             R"({"organization_id":"orgSecret3","api_key":"swSecret4"})");

    Recorder log;
    EXPECT_TRUE(store.environment(log.sink()).empty());
    EXPECT_EQ(log.lines,
              QStringList({"Skipped App Store Connect: a stored field failed its format check: "
                           "Vendor number must be a positive numeric value.",
                           "Skipped Apple Ads: a stored field failed its format check: Apple Ads "
                           "org id must be a positive numeric ID.",
                           "Skipped RevenueCat: a required field is empty.",
                           "Skipped Superwall: a stored field failed its format check: Check the "
                           "Superwall organization/application IDs and confirm the selected app "
                           "mapping."}));
    for (const QString &line : log.lines)
        EXPECT_FALSE(line.contains("Secret")) << line.toStdString();
}

TEST(CredentialEnvironment, AnUnreadableSecretFileSkipsEveryIntegration)
{
    const TempDir temp;
    temp.write("secrets.json", "{damaged");
    const auto store = IntegrationCredentialStore::onSecretStore(SecretStore(temp.path()));
    Recorder log;
    EXPECT_TRUE(store.environment(log.sink()).empty());
    EXPECT_EQ(log.lines, QStringList({"Skipped App Store Connect: secret file unavailable.",
                                      "Skipped Apple Ads: secret file unavailable.",
                                      "Skipped RevenueCat: secret file unavailable.",
                                      "Skipped Superwall: secret file unavailable."}));
    EXPECT_EQ(temp.read("secrets.json"), QByteArray("{damaged"));
}

TEST(CredentialEnvironment, SharedStoreReadsTheDataDirectoryAndLogsThere)
{
    const TempDir temp;
    const Orvane::Testing::ScopedEnv data("ORVANE_DATA_DIR", QFile::encodeName(temp.path()));
    temp.write("secrets.json", "[]");
    EXPECT_TRUE(IntegrationCredentialStore::shared().environment().empty());
    const QByteArray logged = temp.read("logs/credentials.log");
    EXPECT_TRUE(logged.startsWith("Skipped App Store Connect: secret file unavailable.\n"));
    EXPECT_EQ(logged.count('\n'), 4);
    EXPECT_EQ(QFile::permissions(temp.file("logs/credentials.log")),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
                  QFileDevice::WriteUser);

    temp.write("secrets.json", "{}");
    IntegrationCredentialStore::shared().save({{"secret_key", "sk_shared"}},
                                              IntegrationProvider::revenuecat);
    EXPECT_EQ(
        IntegrationCredentialStore::shared().environment(),
        (IntegrationCredentialStore::Environment{{"ASO_REVENUECAT_SECRET_KEY", "sk_shared"}}));
}

} // namespace
