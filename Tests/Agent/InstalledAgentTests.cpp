// The agent as a user has it: installed by `cmake --install` into a prefix of its own, far from
// the build it came from. It loads the modules installed beside it and nothing of the build's.
#include "AgentLayout.h"

#include "AI/AISelection.h"
#include "Support/LocalHttpServer.h"
#include "Support/TestSupport.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Orvane;
using namespace Orvane::Testing;

namespace {

TEST(InstalledAgent, LoadsOnlyTheNetworkModuleInstalledBesideIt)
{
#ifdef ORVANE_PROGRAMS_NOT_INSTALLABLE
    GTEST_SKIP() << "the programs of a build of shared layers run only from the build";
#endif
    QTemporaryDir prefix;
    ASSERT_TRUE(prefix.isValid());
    QProcess install;
    install.setProcessChannelMode(QProcess::MergedChannels);
    install.start(QStringLiteral(ORVANE_CMAKE_COMMAND),
                  {"--install", QStringLiteral(ORVANE_BUILD_DIR), "--prefix", prefix.path()});
    ASSERT_TRUE(install.waitForFinished(240000));
    ASSERT_EQ(install.exitCode(), 0) << install.readAll().toStdString();
    const QString module = prefix.filePath("lib/orvane/liborvane-network.so");
    ASSERT_TRUE(QFile::exists(module));

    // The user's connection is a compatible provider at a local server, its key in the
    // environment.
    LocalHttpServer server;
    AgentLayout layout(AgentLayout::Engine::None);
    layout.useAgent(prefix.filePath("bin/OrvaneAgent"));
    layout.setEnvironment("SHELL", "/bin/true");
    layout.setEnvironment("ASO_COMPATIBLE_API_KEY", "compatible-test-key-8841");
    const AISelection selection{AIChoice::api(AIProviderID::Compatible), "house-model",
                                server.url("/v1").toString()};
    ASSERT_TRUE(layout.settings()->set("ai.activeSelection", selection.encode()));
    const QByteArray request =
        JSONValue::object({{"system", "Be brief."}, {"prompt", "Name a colour."}, {"selection", selection.encode()}})
            .serialize();

    // With its module the completion is sent.
    server.enqueue("/v1/chat/completions",
                   LocalHttpServer::Response::sse(
                       {R"(data: {"choices":[{"delta":{"content":"{\"colour\":\"red\"}"},"finish_reason":"stop"}]})",
                        "data: [DONE]"}));
    const AgentLayout::Result sent = layout.run({"ai-complete"}, request);
    EXPECT_EQ(sent.status, 0) << sent.out.toStdString() << sent.err.toStdString();
    EXPECT_EQ(server.requests("/v1/chat/completions").size(), 1u);

    // Without it nothing is sent, and the answer says which file to reinstall, naming no folder
    // of this machine (the build's least of all).
    ASSERT_TRUE(QFile::remove(module));
    const AgentLayout::Result missing = layout.run({"ai-complete"}, request);
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(json(missing.out)["error"]["message"],
              JSONValue("liborvane-network.so is missing from this copy of Orvane. Reinstall Orvane."))
        << missing.out.toStdString();
    EXPECT_EQ(server.requests("/v1/chat/completions").size(), 1u);
    for (const QByteArray &said : {missing.out, missing.err})
        EXPECT_FALSE(said.contains(ORVANE_BUILD_DIR)) << said.toStdString();
}

} // namespace
