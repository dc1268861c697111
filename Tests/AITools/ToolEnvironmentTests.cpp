// Every start of a command-line tool, with every kind of secret planted in this program's
// environment: the child gets only what it needs to run and sign in, and what it prints back
// (its whole environment, a key it found on its own) reaches no text with a secret in it.
#include "AI/AIChoice.h"
#include "AI/AIKeyStore.h"
#include "AI/AIModelCatalog.h"
#include "AI/ClaudeCLI.h"
#include "AI/CodexCLI.h"
#include "AI/CommandLineReviewProviders.h"
#include "AI/ReviewAnalysisError.h"
#include "Support/FakeTools.h"

#include <QDir>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

using namespace Orvane;
using Testing::FakeTools;
using Testing::ScopedEnv;

namespace {

// No key shape among them: only the allow-list and the registered keys can hide them.
const std::vector<std::pair<const char *, const char *>> planted = {
    {"ANTHROPIC_API_KEY", "planted-anthropic-4d1e"},
    {"ANTHROPIC_AUTH_TOKEN", "planted-anthropic-token-88"},
    {"CLAUDE_CODE_OAUTH_TOKEN", "planted-claude-oauth-31"},
    {"ANTHROPIC_BASE_URL", "http://127.0.0.1:9/planted-anthropic-base"},
    {"OPENAI_API_KEY", "planted-openai-7c2a"},
    {"CODEX_API_KEY", "planted-codex-9b3f"},
    {"OPENAI_BASE_URL", "http://127.0.0.1:9/planted-openai-base"},
    {"GEMINI_API_KEY", "planted-gemini-15aa"},
    {"GOOGLE_API_KEY", "planted-google-62bd"},
    {"OPENROUTER_API_KEY", "planted-openrouter-40c9"},
    {"ASO_COMPATIBLE_API_KEY", "planted-compatible-e7f0"},
    {"ASO_ASC_PRIVATE_KEY", "planted-asc-pem-body"},
    {"ASO_REVENUECAT_SECRET_KEY", "planted-revenuecat-5150"},
    {"ASO_APPROVAL_CAPABILITY", "planted-approval-cap"},
    {"SOME_OTHER_PROGRAMS_TOKEN", "planted-unrelated-0042"},
};

// What a tool needs, passed as it is.
const std::vector<std::pair<const char *, const char *>> kept = {
    {"LANG", "C.UTF-8"},
    {"LC_PAPER", "C"},
    {"TERM", "xterm-test"},
    {"USER", "tester"},
    {"https_proxy", "http://127.0.0.1:3128"},
    {"NO_PROXY", "localhost"},
    {"XDG_STATE_HOME", "/state-kept"},
};

// One way of starting a tool. The parameterised test runs the same checks on each row, so a new
// kind of start needs only a new row here.
struct Start {
    // Becomes part of the test's name, so it must be unique and hold only letters, digits and
    // underscores, as GoogleTest requires.
    const char *name;
    const char *tool; // the fake's name: "claude" or "codex"
    // Runs the tool once to its end; answers the text the caller is given.
    std::function<QString(const FakeTools &)> run;
};

// Turns the failure of a completion into the text its caller would see. The test makes the fake
// tool exit with 1, so the exception is the expected path.
QString providerFailure(const ReviewAIProvider &provider)
{
    try {
        Testing::await(provider.completeJSON("Be strict.", "Reviews", JSONValue::object({})));
    } catch (const ReviewAnalysisError &error) {
        return error.description();
    }
    return "<no error>";
}

// Gives both chat runners the same treatment: no line handler, and the text handed to the exit
// handler as the result.
QString
chatTurn(const std::function<QCoro::Task<>(ClaudeCLI::LineHandler, ClaudeCLI::ExitHandler)> &start)
{
    // Shared with the handler, so a call that comes after this function has given up waiting still
    // writes to live memory. The optional tells "not called yet" from "called with an empty text".
    auto exit = std::make_shared<std::optional<QString>>();
    Testing::await(start({}, [exit](int, const QString &text) { *exit = text; }));
    // The awaited start may finish before the exit handler has been called, so the handler's call
    // is waited for separately.
    EXPECT_TRUE(Testing::waitUntil([exit] { return exit->has_value(); }));
    // If the handler never ran this is empty, which the test's last check rejects as well.
    return exit->value_or(QString());
}

const Start starts[] = {
    {"ClaudeCodeChatTurn", "claude",
     [](const FakeTools &tools) {
         // The runner must outlive the whole turn: the lambda holds it by reference, and chatTurn
         // returns only after the exit handler has run or the wait has ended.
         ClaudeCLI runner;
         return chatTurn([&](auto onLine, auto onExit) {
             return runner.run(tools.claude(), "hi", std::nullopt, "/tmp/mcp.json", "system",
                               "sonnet", std::move(onLine), std::move(onExit));
         });
     }},
    {"CodexChatTurn", "codex",
     [](const FakeTools &tools) {
         CodexCLI runner;
         return chatTurn([&](auto onLine, auto onExit) {
             return runner.run(tools.codex(), "hi", std::nullopt, "/opt/OrvaneAgent", "system",
                               std::nullopt, std::nullopt, std::move(onLine), std::move(onExit));
         });
     }},
    {"ClaudeCodeCompletion", "claude",
     [](const FakeTools &tools) {
         // The temporary provider lives until the end of this full expression, and so through the
         // await inside providerFailure.
         return providerFailure(ClaudeCodeReviewProvider(tools.claude(), "sonnet"));
     }},
    {"CodexCompletion", "codex",
     [](const FakeTools &tools) {
         return providerFailure(CodexCompletionProvider(tools.codex(), "gpt-6.1-sol"));
     }},
    {"CodexModelList", "codex",
     [](const FakeTools &tools) {
         try {
             // The key store passed here is empty, so the listing has no stored key to lean on and
             // the error comes from the tool's own failure.
             Testing::await(AIModelCatalog::fetch(AIChoice::codex(), AIKeyStore{}, {},
                                                  tools.codex(), nullptr));
         } catch (const ReviewAnalysisError &error) {
             return error.description();
         }
         return QString("<no error>");
     }},
};

// GoogleTest finds this overload through the type's namespace; without it a failing row would be
// printed as raw bytes.
void PrintTo(const Start &start, std::ostream *out)
{
    *out << start.name;
}

class ToolStart : public testing::TestWithParam<Start> {};

TEST_P(ToolStart, GetsOnlyWhatTheToolNeedsAndNoSecretComesBack)
{
    const Start &start = GetParam();
    FakeTools tools;
    // Holds the variables to the end of the test, so they are still set when the tool starts and
    // when its records are checked.
    std::vector<std::unique_ptr<ScopedEnv>> scoped;
    for (const auto &[name, value] : planted)
        scoped.push_back(std::make_unique<ScopedEnv>(name, value));
    for (const auto &[name, value] : kept)
        scoped.push_back(std::make_unique<ScopedEnv>(name, value));
    // Both folders are set whichever tool runs; the checks below can then tell that the other
    // tool's folder was held back.
    scoped.push_back(std::make_unique<ScopedEnv>("CLAUDE_CONFIG_DIR", "/claude-config"));
    scoped.push_back(std::make_unique<ScopedEnv>("CODEX_HOME", "/codex-home"));

    // The process knows its keys, as every program does once it has started.
    AIKeyStore store;
    // The order matters: the variables are planted first, then the store is pointed at the process
    // environment, and only then are the keys registered. Registering earlier would miss the
    // planted values, and the key printed by the tool could come through.
    store.environment = &AIKeyStore::processEnvironment;
    store.registerKeys();

    // The tool prints its environment and then a key it found on its own, and fails.
    tools.setSteps(JSONValue::array(
        {JSONValue::object({{"env", true}}),
         JSONValue::object({{"err", "ASO_COMPATIBLE_API_KEY=planted-compatible-e7f0\n"
                                    "using planted-openrouter-40c9\n"}}),
         JSONValue::object({{"exit", 1}})}));
    const QString shown = start.run(tools);

    const std::vector<JSONValue> records = tools.starts();
    // Has to stop the test on failure, because the next line reads the first record.
    ASSERT_EQ(records.size(), 1u);
    const JSONValue &record = records[0];
    EXPECT_EQ(record["tool"], JSONValue(start.tool));
    const JSONValue env = record["env"];
    // Three separate leaks: the variable under its own name, its value under any other name, and
    // its value in the caller's text. For example, planted-openrouter-40c9 is printed on the error
    // output by the fake, yet must be missing from shown.
    for (const auto &[name, value] : planted) {
        EXPECT_FALSE(env.contains(name)) << name;
        EXPECT_FALSE(QString::fromUtf8(env.serialize()).contains(value)) << value;
        EXPECT_FALSE(shown.contains(value)) << value << " in " << shown.toStdString();
    }
    for (const auto &[name, value] : kept)
        EXPECT_EQ(env[name], JSONValue(value)) << name;
    EXPECT_EQ(env["HOME"], JSONValue(tools.home()));
    EXPECT_EQ(env["ORVANE_DATA_DIR"], JSONValue(tools.file("data")))
        << "the agent it starts as its MCP server finds the same data";
    // For a claude row CLAUDE_CONFIG_DIR must be present and CODEX_HOME absent; for a codex row it
    // is the reverse.
    const bool claude = QString(start.tool) == "claude";
    EXPECT_EQ(env.contains("CLAUDE_CONFIG_DIR"), claude) << "each tool's own folder only";
    EXPECT_EQ(env.contains("CODEX_HOME"), !claude);
    // An empty text would pass every search for a secret above, so the caller must have been told
    // something.
    EXPECT_FALSE(shown.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(AITools, ToolStart, testing::ValuesIn(starts),
                         [](const testing::TestParamInfo<Start> &info) {
                             return std::string(info.param.name);
                         });

TEST(ToolEnvironment, TheLoginShellKeepsTheUsersPathAndNothingElseOfTheirs)
{
    // Starts empty rather than from the system environment, so the exact list of names below does
    // not depend on the machine.
    QProcessEnvironment base;
    for (const auto &[name, value] : planted)
        base.insert(name, value);
    base.insert("PATH", "/home/u/bin:/usr/bin");
    base.insert("SHELL", "/bin/zsh");
    base.insert("LC_ALL", "C");
    base.insert("XDG_CONFIG_HOME", "/home/u/.config");
    // Filters only: values that pass are unchanged, so PATH stays the user's own here, unlike in
    // the tool's environment below.
    const QProcessEnvironment shell =
        ClaudeCLI::allowedEnvironment(base, ClaudeCLI::Tool::ClaudeCode);
    EXPECT_EQ(shell.value("PATH"), "/home/u/bin:/usr/bin");
    QStringList names = shell.keys();
    // Sorted because the order of keys() is not something to rely on. Of the 19 variables put in,
    // 15 of them planted, exactly these four may remain.
    names.sort();
    EXPECT_EQ(names, (QStringList{"LC_ALL", "PATH", "SHELL", "XDG_CONFIG_HOME"}));

    // The base has no HOME, so the one found below can only come from the last argument. PATH is
    // not carried over either, but replaced by the search path worked out from the tool's location
    // and the home folder.
    const QProcessEnvironment tool =
        ClaudeCLI::toolEnvironment(base, ClaudeCLI::Tool::Codex, "/opt/tools/codex", "/home/u");
    EXPECT_EQ(tool.value("PATH"), ClaudeCLI::searchPath("/opt/tools/codex", "/home/u"));
    EXPECT_EQ(tool.value("HOME"), "/home/u");
}

} // namespace
