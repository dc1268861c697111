/*
 * Runs one workflow tick as a child process, with a scripted fake engine, a shell script and the
 * project's own engine in turn, and checks what comes back. An engine that can't be started is an
 * exception, while one that ran and failed is a Result with its status and output. That output
 * passes through logText before it is logged, which redacts first and cuts afterwards.
 */
#include "Engine/WorkflowAgent.h"

#include "Engine/EngineClient.h"
#include "Support/FakeEngine.h"
#include "Secrets/IntegrationSecrets.h"
#include "Support/TestSupport.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace Orvane;
using namespace Orvane::Testing;

namespace {

TEST(WorkflowAgent, ATickThatFailsReturnsItsStatusAndAllItsOutput)
{
    FakeEngine engine;
    engine.answer("4", "first on stdout\n", 1, "then on stderr\n");
    const WorkflowAgent::Result result = await(
        WorkflowAgent::tick(engine.locator(), engine.environment({{"ASO_WORKSPACE_APP_ID", "4"}})));
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.output, "first on stdout\nthen on stderr\n");
    EXPECT_EQ(engine.runs(), QStringList{"4 workflows tick"});
}

TEST(WorkflowAgent, AnEngineThatCannotStartIsThrown)
{
    // The folder is empty, so none of the three paths exists.
    TempDir dir;
    EXPECT_THROW(await(WorkflowAgent::tick({dir.file("node"), dir.file("s"), dir.file("c")}, {})),
                 EngineProcessError);
}

TEST(WorkflowAgent, TheTickReadsAClosedInputAndACrashGivesTheSignal)
{
    TempDir dir;
    // Reading its input to the end would hang on an open pipe.
    writeExecutable(dir.file("node"), "#!/bin/sh\ncat\necho read it all\nkill -9 $$\n");
    const WorkflowAgent::Result result = await(
        WorkflowAgent::tick({dir.file("node"), dir.file("s"), dir.file("c")}, {{"PATH", "/usr/bin:/bin"}}));
    // The echo comes after cat, so it shows that cat met the end of its input. The script then
    // kills itself with SIGKILL, whose number, 9, is the status.
    EXPECT_EQ(result.output, "read it all\n");
    EXPECT_EQ(result.status, 9);
}

TEST(WorkflowAgent, TicksWithTheProjectsEngine)
{
    const std::optional<EngineLocator> engine = projectEngine();
    ASSERT_TRUE(engine) << "the project's engine was not found";
    TempDir data;
    // The engine's home is the temporary folder, so the workspace of app 31 is made there.
    const WorkflowAgent::Result result =
        await(WorkflowAgent::tick(*engine, {{"ASO_HOME", data.path()},
                                            {"HOME", data.path()},
                                            {"PATH", "/usr/bin:/bin"},
                                            {"ASO_WORKSPACE_APP_ID", "31"},
                                            {"ASO_LOG", "silent"},
                                            {"ASO_BACKGROUND", "1"}}));
    EXPECT_EQ(result.status, 0) << result.output.constData();
    EXPECT_TRUE(QFileInfo::exists(data.file("apps/31/aso.db")));
}

TEST(WorkflowAgent, LogTextIsRedactedBeforeItIsCut)
{
    const QString secret = QStringLiteral("tick-secret-0123456789abcdef");
    IntegrationSecrets::registerValue(secret);
    // The secret straddles the 500-character cut: cutting first would log its first part.
    const QByteArray output = QByteArray(495, 'x') + secret.toUtf8() + " tail";
    const QString logged = WorkflowAgent::logText(output);
    // After 495 letters five characters are left of the 500, so the mark itself is cut to "[REDA".
    EXPECT_EQ(logged, QString(495, 'x') + QStringLiteral("[REDA"));
    EXPECT_FALSE(logged.contains(QStringLiteral("tick-")));

    // Newlines become single spaces, which keeps a record on one line; below, a byte that isn't
    // UTF-8 becomes U+FFFD.
    EXPECT_EQ(WorkflowAgent::logText("line one\nline two\n" + secret.toUtf8()),
              "line one line two [REDACTED]");
    EXPECT_EQ(WorkflowAgent::logText("bad \xff byte"), QString::fromUtf8("bad \xEF\xBF\xBD byte"));
    EXPECT_EQ(WorkflowAgent::logText(QByteArray(600, 'y')).size(), 500);
    // AI keys that the engine received in its environment never reach the log either.
    EXPECT_EQ(WorkflowAgent::logText("bad key sk-proj-abcdefghijklmnop, AIzaSyA1234567890abcdefghijk"),
              "bad key [key], [key]");
}

} // namespace
