#include "AI/AIKeyStore.h"
#include "Secrets/Redactor.h"
#include "Secrets/SecretStore.h"
#include "Support/TestSupport.h"

#include "Support/FakeAIKeys.h"

#include <gtest/gtest.h>

#include <mutex>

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
    SecretStore().flush();
    EXPECT_TRUE(data.read("secrets.json").contains(QByteArray("file-key").toBase64()));

    // A damaged file reads as nothing stored; a save into it fails later, and says so.
    data.write("secrets.json", "not json");
    EXPECT_EQ(store.key(AIProviderID::OpenRouter), "env-openrouter");
    std::mutex mutex;
    QStringList failures;
    const auto connection = QObject::connect(&SecretSaveFailures::shared(), &SecretSaveFailures::failed,
                                             [&](const QString &description) {
                                                 std::lock_guard guard(mutex);
                                                 failures.append(description);
                                             });
    store.save(QString("refused"), AIProviderID::OpenRouter);
    SecretStore().flush();
    QObject::disconnect(connection);
    std::lock_guard guard(mutex);
    ASSERT_EQ(failures.size(), 1);
    EXPECT_TRUE(failures[0].contains("damaged")) << failures[0].toStdString();
    EXPECT_EQ(store.key(AIProviderID::OpenRouter), "env-openrouter");
    EXPECT_EQ(data.read("secrets.json"), "not json");
}

TEST(AIKeyStore, EveryKeyItHoldsIsRegisteredWithTheRedactor)
{
    FakeKeys fake;
    fake.accounts["geminiAPIKey"] = "stored-gemini-3f9a";
    fake.variables = {{"GOOGLE_API_KEY", " env-google-77c1 "}, // behind the stored Gemini key
                      {"CODEX_API_KEY", "env-codex-52d0"},     // the tools' own
                      {"ASO_COMPATIBLE_API_KEY", "ollama"},    // a placeholder, too short
                      {"SOMEONE_ELSES_TOKEN", "unrelated-value-1"}};
    fake.store().registerKeys();
    for (const char *key : {"stored-gemini-3f9a", "env-google-77c1", "env-codex-52d0"})
        EXPECT_TRUE(Redactor::isRegisteredKey(key)) << key;
    EXPECT_FALSE(Redactor::isRegisteredKey("ollama"));
    EXPECT_FALSE(Redactor::isRegisteredKey("unrelated-value-1"));

    const QString text = "keys stored-gemini-3f9a, env-google-77c1; model ollama";
    EXPECT_EQ(Redactor::redact(text), "keys [key], [key]; model ollama");
    EXPECT_EQ(Redactor::redactCredentials(text), "keys [REDACTED], [REDACTED]; model ollama");

    // A key saved, or found later in the secret file, is registered as it passes.
    fake.store().save(QString(" saved-openrouter-90be "), AIProviderID::OpenRouter);
    fake.accounts["openaiAPIKey"] = "written-by-the-app-4c";
    EXPECT_EQ(fake.store().key(AIProviderID::OpenAI), "written-by-the-app-4c");
    EXPECT_EQ(Redactor::redact("saved-openrouter-90be written-by-the-app-4c"), "[key] [key]");
}

} // namespace
