#include "AI/AIKeyStore.h"
#include "Secrets/SecretStore.h"
#include "Support/TestSupport.h"

#include "Support/FakeAIKeys.h"

#include <gtest/gtest.h>

using namespace Orvane;

namespace {

using Testing::FakeKeys;

TEST(AIKeyStore, NothingStoredAndNoVariablesMeansNoKey)
{
    FakeKeys fake;
    for (AIProviderID provider : AIProviderID::allCases()) {
        EXPECT_EQ(fake.store().key(provider), std::nullopt);
        EXPECT_EQ(fake.store().source(provider), std::nullopt);
    }
}

TEST(AIKeyStore, SavingTrimsAndStoredKeysWinOverTheEnvironment)
{
    FakeKeys fake;
    fake.variables = {{"OPENAI_API_KEY", "  from-env  "}};
    const AIKeyStore store = fake.store();
    EXPECT_EQ(store.key(AIProviderID::OpenAI), "from-env");
    EXPECT_EQ(store.source(AIProviderID::OpenAI), AIKeySource::Environment);

    store.save(QString("  sk-saved-key\n"), AIProviderID::OpenAI);
    EXPECT_EQ(fake.accounts.at("openaiAPIKey"), "sk-saved-key");
    EXPECT_EQ(store.key(AIProviderID::OpenAI), "sk-saved-key");
    EXPECT_EQ(store.source(AIProviderID::OpenAI), AIKeySource::Keychain);

    store.save(QString(" \n "), AIProviderID::OpenAI);
    EXPECT_FALSE(fake.accounts.count("openaiAPIKey"));
    EXPECT_EQ(store.source(AIProviderID::OpenAI), AIKeySource::Environment);
    store.save(QString("x"), AIProviderID::OpenAI);
    store.save(std::nullopt, AIProviderID::OpenAI);
    EXPECT_FALSE(fake.accounts.count("openaiAPIKey"));
}

TEST(AIKeyStore, StoredBytesAreTakenAsTheyAreUnlessEmptyOrNotUTF8)
{
    FakeKeys fake;
    fake.variables = {{"ANTHROPIC_API_KEY", "env-key"}};
    fake.accounts["anthropicAPIKey"] = " stored \n";
    EXPECT_EQ(fake.store().key(AIProviderID::Anthropic), " stored \n");
    fake.accounts["anthropicAPIKey"] = "";
    EXPECT_EQ(fake.store().key(AIProviderID::Anthropic), "env-key");
    fake.accounts["anthropicAPIKey"] = QByteArray("\xff\xfe", 2);
    EXPECT_EQ(fake.store().source(AIProviderID::Anthropic), AIKeySource::Environment);
}

TEST(AIKeyStore, GeminiFallsBackToTheGoogleVariable)
{
    FakeKeys fake;
    fake.variables = {{"GEMINI_API_KEY", "   "}, {"GOOGLE_API_KEY", " google-key\n"}};
    EXPECT_EQ(fake.store().key(AIProviderID::Gemini), "google-key");
    fake.variables["GEMINI_API_KEY"] = "gemini-key";
    EXPECT_EQ(fake.store().key(AIProviderID::Gemini), "gemini-key");
}

TEST(AIKeyStore, ConnectionEnvironmentPassesOnlyTheProcessVariablesUnchanged)
{
    FakeKeys fake;
    fake.variables = {{"GEMINI_API_KEY", "   "}, {"OPENROUTER_API_KEY", "or"},
                      {"PATH", "/usr/bin"}, {"ASO_COMPATIBLE_API_KEY", ""}};
    fake.accounts["anthropicAPIKey"] = "stored-anthropic";
    const std::map<QString, QString> expected = {
        {"GEMINI_API_KEY", "   "}, {"OPENROUTER_API_KEY", "or"}, {"ASO_COMPATIBLE_API_KEY", ""}};
    EXPECT_EQ(fake.store().connectionEnvironment(), expected);
}

TEST(AIKeyStore, SharedStoreUsesTheSecretFileAndTheProcessEnvironment)
{
    Testing::TempDir data;
    Testing::ScopedEnv dataDir("ORVANE_DATA_DIR", data.path().toUtf8());
    Testing::ScopedEnv openrouter("OPENROUTER_API_KEY", "env-openrouter");
    const AIKeyStore store = AIKeyStore::shared();
    EXPECT_EQ(store.key(AIProviderID::OpenRouter), "env-openrouter");

    store.save(QString(" file-key "), AIProviderID::OpenRouter);
    EXPECT_EQ(SecretStore().readWithoutInteraction("openrouterAPIKey"), QByteArray("file-key"));
    EXPECT_EQ(store.source(AIProviderID::OpenRouter), AIKeySource::Keychain);
    EXPECT_EQ(store.connectionEnvironment().at("OPENROUTER_API_KEY"), "env-openrouter");

    // A damaged file reads as nothing stored.
    data.write("secrets.json", "not json");
    EXPECT_EQ(store.key(AIProviderID::OpenRouter), "env-openrouter");
    store.save(QString("ignored"), AIProviderID::OpenRouter); // fails silently
}

} // namespace
