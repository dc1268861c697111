/*
 * Checks where the engine's runtime and scripts are looked for, and which environment variables
 * the engine is given. The location tests lay out bundles and checkouts in temporary folders;
 * development takes its variables as an argument, while locate reads them from the process
 * environment, so its test has to set them there. The environment tests share a fixture that
 * redirects the data folder and clears the variables which would otherwise be passed on from the
 * machine running them.
 */
#include "Engine/EngineLocator.h"
#include "Secrets/IntegrationCredentialStore.h"

#include "Support/TestSupport.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace Orvane;
using namespace Orvane::Testing;

namespace {

// A bare shebang line is enough, because these tests look only at the file's presence and its
// executable bit and never run it.
void makeExecutable(const TempDir &dir, const QString &relative)
{
    writeExecutable(dir.file(relative), "#!/bin/sh\n");
}

// A resources folder laid out like share/orvane/.
void makeBundle(const TempDir &dir, bool executableNode = true, bool withCli = true)
{
    // The plain variant still creates a file called node, so a rejected bundle is rejected for the
    // missing executable bit and not for a missing file.
    if (executableNode)
        makeExecutable(dir, "node");
    else
        dir.write("node", "not a program");
    dir.write("engine/server.mjs", "");
    if (withCli)
        dir.write("engine/cli.mjs", "");
}

// A checkout with a built engine.
void makeCheckout(const TempDir &dir, bool withCli = true)
{
    // A checkout brings no runtime of its own, so tests that expect an engine from it must also
    // provide a node elsewhere.
    dir.write("engine/dist/index.js", "");
    if (withCli)
        dir.write("engine/dist/cli.js", "");
}

// Each broken bundle lacks exactly one thing, a runnable node or the command line script, so each
// refusal has a single cause.
TEST(EngineLocator, BundledEngineMustBeComplete)
{
    TempDir complete, plainNode, noCli;
    makeBundle(complete);
    makeBundle(plainNode, false);
    makeBundle(noCli, true, false);

    const auto found = EngineLocator::bundled(complete.path());
    ASSERT_TRUE(found);
    // The extra parentheses keep the commas inside the braces from being read as separators of
    // macro arguments. The order is node, server, cli.
    EXPECT_EQ(*found, (EngineLocator{complete.file("node"), complete.file("engine/server.mjs"),
                                     complete.file("engine/cli.mjs")}));
    EXPECT_FALSE(EngineLocator::bundled(plainNode.path()));
    EXPECT_FALSE(EngineLocator::bundled(noCli.path()));
    // No resources folder at all gives an empty result, not an error.
    EXPECT_FALSE(EngineLocator::bundled(std::nullopt));
}

TEST(EngineLocator, DevelopmentEngineTakesTheFirstExecutableRuntime)
{
    TempDir checkout, runtime;
    makeCheckout(checkout);
    makeExecutable(runtime, "node");

    // The built-in checkout path does not exist, so a result can only come from ORVANE_REPO.
    const auto custom = EngineLocator::development(
        {{"ORVANE_REPO", checkout.path()}, {"ORVANE_NODE", runtime.file("node")}}, "/nowhere");
    ASSERT_TRUE(custom);
    EXPECT_EQ(*custom, (EngineLocator{runtime.file("node"), checkout.file("engine/dist/index.js"),
                                      checkout.file("engine/dist/cli.js")}));

    // Without ORVANE_REPO the checkout the program was built from is used.
    const auto fallback = EngineLocator::development({{"ORVANE_NODE", runtime.file("node")}},
                                                     checkout.path());
    ASSERT_TRUE(fallback);
    EXPECT_EQ(fallback->server, checkout.file("engine/dist/index.js"));

    // A missing ORVANE_NODE falls through to the usual runtimes, ending with Debian's.
    if (QFileInfo("/usr/bin/node").isExecutable()) {
        const auto debian = EngineLocator::development(
            {{"ORVANE_REPO", checkout.path()}, {"ORVANE_NODE", runtime.file("missing")}}, "");
        ASSERT_TRUE(debian);
        // Any of the three is accepted, since a machine with /usr/bin/node may also have a runtime
        // in one of the other places.
        EXPECT_TRUE(debian->node == "/opt/homebrew/bin/node" || debian->node == "/usr/local/bin/node"
                    || debian->node == "/usr/bin/node")
            << debian->node.toStdString();
    }
}

// The runtime here is usable and only cli.js is missing, so the empty result shows that the
// scripts are required whichever node is chosen.
TEST(EngineLocator, IncompleteCheckoutIsNotRescuedByAnotherRuntime)
{
    TempDir checkout, runtime;
    makeCheckout(checkout, false);
    makeExecutable(runtime, "node");
    EXPECT_FALSE(EngineLocator::development(
        {{"ORVANE_REPO", checkout.path()}, {"ORVANE_NODE", runtime.file("node")}}, ""));
    // A set ORVANE_REPO wins even when the built-in checkout is complete.
    TempDir complete;
    makeCheckout(complete);
    EXPECT_FALSE(EngineLocator::development(
        {{"ORVANE_REPO", checkout.path()}, {"ORVANE_NODE", runtime.file("node")}}, complete.path()));
}

TEST(EngineLocator, LocatePrefersTheBundleThenTheCheckoutThenFails)
{
    TempDir bundle, partialBundle, checkout, runtime, empty;
    makeBundle(bundle);
    makeBundle(partialBundle, false);
    makeCheckout(checkout);
    makeExecutable(runtime, "node");
    // Set for the whole test, so every checkout lookup below has a runtime and the outcomes depend
    // on the folders alone.
    ScopedEnv node("ORVANE_NODE", runtime.file("node").toUtf8());

    {
        ScopedEnv repo("ORVANE_REPO", checkout.path().toUtf8());
        // The checkout is complete here too, so this shows the bundle's precedence. In the next
        // check the bundle's node is not executable, and the whole bundle is passed over for the
        // checkout.
        EXPECT_EQ(EngineLocator::locate(bundle.path()).server, bundle.file("engine/server.mjs"));
        EXPECT_EQ(EngineLocator::locate(partialBundle.path()).server,
                  checkout.file("engine/dist/index.js"));
        EXPECT_EQ(EngineLocator::locate(std::nullopt).node, runtime.file("node"));
    }
    // ORVANE_REPO points at an empty folder instead of being unset, because an unset one would
    // fall back to the checkout the program was built from and might find an engine there.
    ScopedEnv repo("ORVANE_REPO", empty.path().toUtf8());
    try {
        EngineLocator::locate(std::nullopt);
        // Reached only when locate returns normally; failure must arrive as a LocateError.
        FAIL() << "no engine should be found";
    } catch (const EngineLocator::LocateError &error) {
        EXPECT_EQ(error.description(), "Engine not found: no bundled engine and no development "
                                       "build (run `npm run build` in the repo)");
    }
}

// Member order matters: m_data must come before m_dataDir, whose initializer reads its path, and
// it is destroyed after it. The unset variables would otherwise reach the engine from the
// developer's shell and upset the exact comparison below.
class EngineEnvironment : public testing::Test {
protected:
    TempDir m_data;
    ScopedEnv m_dataDir{"ORVANE_DATA_DIR", m_data.path().toUtf8()};
    ScopedEnv m_anthropic = ScopedEnv::unset("ANTHROPIC_API_KEY");
    ScopedEnv m_openai = ScopedEnv::unset("OPENAI_API_KEY");
    ScopedEnv m_gemini = ScopedEnv::unset("GEMINI_API_KEY");
    ScopedEnv m_google = ScopedEnv::unset("GOOGLE_API_KEY");
    ScopedEnv m_openrouter = ScopedEnv::unset("OPENROUTER_API_KEY");
    ScopedEnv m_compatible = ScopedEnv::unset("ASO_COMPATIBLE_API_KEY");
    ScopedEnv m_fixtures = ScopedEnv::unset("ASO_STORE_FIXTURES");
};

TEST_F(EngineEnvironment, HoldsExactlyTheBaseTheAllowedExtrasAndTheStoreMarker)
{
    // Stands for any inherited variable without a rule of its own; it must be absent from the
    // result.
    ScopedEnv inherited("SOME_PARENT_VARIABLE", "leak");
    ScopedEnv config("XDG_CONFIG_HOME", "/run/config-home");
    // A relative XDG path and an empty one both count as not set, so the expected map holds the
    // defaults under the home folder, while the absolute config path is kept.
    ScopedEnv data("XDG_DATA_HOME", "relative/is/ignored");
    ScopedEnv cache("XDG_CACHE_HOME", "");
    ScopedEnv runtime("XDG_RUNTIME_DIR", "/run/user/1000");
    // Of the caller's entries, PATH, the workspace app id and the ASC base URL get through. The
    // key, organisation and RevenueCat entries are dropped, and the requested "file" credential
    // store is replaced by "keychain". The empty second argument supplies no credentials.
    auto env = EngineLocator::environment(
        {{"ASO_WORKSPACE_APP_ID", "42"},
         {"ASO_REVENUECAT_SECRET_KEY", "sk_from_caller"},
         {"ASO_ASC_KEY_ID", "K"},
         {"ASO_ASC_BASE_URL", "http://127.0.0.1:9"},
         {"ASO_APPLE_ADS_ORG_ID", "1"},
         {"ASO_SUPERWALL_API_KEY", "x"},
         {"ASO_CREDENTIAL_STORE", "file"},
         {"PATH", "/opt/bin"}},
        {});
    env.erase("ORVANE_AGENT"); // present only when the agent lies beside the test program
    // The whole map is compared, so a variable added to the engine's environment fails this test
    // until it is listed here.
    EXPECT_EQ(env, (EngineLocator::Environment{
                       {"HOME", QDir::homePath()},
                       {"ASO_HOME", m_data.path()},
                       {"ASO_MAX_RESPONSE_CHARS", "2000000"},
                       {"PATH", "/opt/bin"},
                       {"ASO_WORKSPACE_APP_ID", "42"},
                       {"ASO_ASC_BASE_URL", "http://127.0.0.1:9"},
                       {"ASO_CREDENTIAL_STORE", "keychain"},
                       // The folders this program uses, so the engine's helpers read its settings.
                       {"XDG_CONFIG_HOME", "/run/config-home"},
                       {"XDG_DATA_HOME", QDir::homePath() + "/.local/share"},
                       {"XDG_CACHE_HOME", QDir::homePath() + "/.cache"},
                       {"XDG_RUNTIME_DIR", "/run/user/1000"},
                   }));
}

// Later sources win: the caller's HOME replaces the base one, and the credential callback's
// project id is the one that remains.
TEST_F(EngineEnvironment, PassesOwnAIKeysAndStoreCredentialsLast)
{
    ScopedEnv google("GOOGLE_API_KEY", "g-key");
    ScopedEnv gemini("GEMINI_API_KEY", "");
    const auto env = EngineLocator::environment(
        {{"ASO_REVENUECAT_PROJECT_ID", "from-caller"}, {"HOME", "/caller/home"}}, [] {
            return EngineLocator::Environment{{"ASO_REVENUECAT_PROJECT_ID", "proj_1"},
                                              {"ASO_REVENUECAT_SECRET_KEY", "sk_1"}};
        });
    EXPECT_EQ(env.at("GOOGLE_API_KEY"), "g-key");
    // A key that is set but empty is handed on as empty, whereas an unset one does not appear at
    // all.
    EXPECT_EQ(env.at("GEMINI_API_KEY"), "");
    EXPECT_FALSE(env.contains("OPENAI_API_KEY"));
    EXPECT_EQ(env.at("HOME"), "/caller/home");
    EXPECT_EQ(env.at("ASO_REVENUECAT_PROJECT_ID"), "proj_1");
    EXPECT_EQ(env.at("ASO_REVENUECAT_SECRET_KEY"), "sk_1");
}

TEST_F(EngineEnvironment, TakesIntegrationCredentialsFromTheSharedStoreOnly)
{
    // The stored field names map to variables: secret_key becomes ASO_REVENUECAT_SECRET_KEY and
    // project_id becomes ASO_REVENUECAT_PROJECT_ID.
    IntegrationCredentialStore::shared().save({{"secret_key", "sk_stored"}, {"project_id", "proj_1"}},
                                              IntegrationProvider::revenuecat);
    // With no second argument the credentials come from the shared store. The caller's ASC key id
    // is dropped even though this test stores nothing to replace it.
    const auto env = EngineLocator::environment(
        {{"ASO_REVENUECAT_SECRET_KEY", "sk_caller"}, {"ASO_ASC_KEY_ID", "caller"}});
    EXPECT_EQ(env.at("ASO_REVENUECAT_SECRET_KEY"), "sk_stored");
    EXPECT_EQ(env.at("ASO_REVENUECAT_PROJECT_ID"), "proj_1");
    EXPECT_FALSE(env.contains("ASO_ASC_KEY_ID"));
}

TEST_F(EngineEnvironment, AnOfflineRunHandsOnItsFolderOfRecordedStoreAnswers)
{
    // Relies on the fixture having unset the variable; the second lookup shows that it is read
    // anew on each call.
    EXPECT_FALSE(EngineLocator::environment({}, {}).contains("ASO_STORE_FIXTURES"));
    ScopedEnv fixtures("ASO_STORE_FIXTURES", "/srv/recorded");
    EXPECT_EQ(EngineLocator::environment({}, {}).at("ASO_STORE_FIXTURES"), "/srv/recorded");
}

TEST_F(EngineEnvironment, CreatesTheDataDirectory)
{
    // Replaces the fixture's folder with one whose parent is missing too, so environment() itself
    // has to create both levels.
    ScopedEnv dataDir("ORVANE_DATA_DIR", m_data.file("fresh/Orvane").toUtf8());
    const auto env = EngineLocator::environment({}, {});
    EXPECT_EQ(env.at("ASO_HOME"), m_data.file("fresh/Orvane"));
    EXPECT_TRUE(QFileInfo(m_data.file("fresh/Orvane")).isDir());
}

} // namespace
