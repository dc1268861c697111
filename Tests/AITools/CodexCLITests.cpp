/*
 * Checks how CodexCLI builds a command line, quotes values, words failures, turns the tool's JSON
 * events into chat blocks and finds the executable. Most tests call these functions directly with
 * literal input and output. The last one runs a whole turn against a fake codex; there the
 * received arguments are compared with CodexCLI::arguments(), whose exact text the CommandLine
 * test has already pinned down.
 */
#include "AI/CodexCLI.h"
#include "Support/FakeTools.h"

#include <gtest/gtest.h>

using namespace Orvane;
using Testing::FakeTools;

namespace {

using Orvane::Testing::json;

// Flag and value pairs in the order the command line lists them. computer_use has to stay last,
// because CommandLine uses it to find where the options end.
const QStringList disabled = {"--disable", "shell_tool",  "--disable", "multi_agent",
                              "--disable", "apps",        "--disable", "hooks",
                              "--disable", "browser_use", "--disable", "computer_use"};

} // namespace

TEST(CodexCLI, CommandLine)
{
    // The prompt "-h" looks like an option, and the "--" before it marks it as the prompt. The
    // instructions hold quotes, a backslash and a newline, all of which must come out escaped
    // inside a single argument.
    const QStringList plain = CodexCLI::arguments("-h", std::nullopt, "/opt/Orvane/OrvaneAgent",
                                                  "Say \"hi\"\\\nnow", std::nullopt, std::nullopt);
    const QStringList expected =
        QStringList{
            "exec",
            "--json",
            "--ignore-user-config",
            "--skip-git-repo-check",
            "-c",
            "sandbox_mode=\"read-only\"",
            "-c",
            "approval_policy=\"never\"",
            "-c",
            "developer_instructions=\"Say \\\"hi\\\"\\\\\\nnow\"",
            "-c",
            "mcp_servers.orvane.command=\"/opt/Orvane/OrvaneAgent\"",
            "-c",
            "mcp_servers.orvane.args=[\"mcp\"]",
            "-c",
            "mcp_servers.orvane.required=true",
            "-c",
            "mcp_servers.orvane.default_tools_approval_mode=\"approve\"",
            "-c",
            "web_search=\"disabled\"",
        } +
        disabled + QStringList{"--", "-h"};
    EXPECT_EQ(plain, expected);

    const QStringList full =
        CodexCLI::arguments("hi", QString("T1"), "/a", "s", 42, QString("gpt-6.1-sol"));
    EXPECT_EQ(full.mid(0, 4), (QStringList{"exec", "--model", "gpt-6.1-sol", "--json"}));
    EXPECT_TRUE(full.contains("mcp_servers.orvane.args=[\"mcp\",\"--app-id\",\"42\"]"));
    // Takes everything after the last disabled feature, so the resume part must follow all options
    // and precede "--". If computer_use were missing, indexOf would give -1 and mid(0) the whole
    // list, and the comparison would fail.
    EXPECT_EQ(full.mid(full.indexOf("computer_use") + 1),
              (QStringList{"resume", "T1", "--", "hi"}));
}

TEST(CodexCLI, QuotingIsAJSONStringLiteral)
{
    EXPECT_EQ(CodexCLI::quoted("a/b"), "\"a/b\"");
    EXPECT_EQ(CodexCLI::quoted(QString("tab\there\r\x01") + QChar(0x00e9)),
              QString("\"tab\\there\\r\\u0001") + QChar(0x00e9) + "\"");
    EXPECT_EQ(JSONValue::parse(CodexCLI::quoted("q\"\\\n\b\f")).string(), "q\"\\\n\b\f");
}

TEST(CodexCLI, FailureTexts)
{
    EXPECT_TRUE(CodexCLI::isMissingSession("Error: No Rollout Found for thread id T1"));
    EXPECT_FALSE(CodexCLI::isMissingSession("rollout"));
    EXPECT_TRUE(CodexCLI::isUnsupportedModel("The MODEL IS NOT SUPPORTED here"));

    const QString engine = QString::fromUtf8(
        "Codex couldn't connect to Orvane's local research engine. Open Integrations → AI "
        "Clients (MCP), test the Codex connection, then start a new chat. If the test also "
        "fails, check that the complete Orvane app is installed.");
    const QString signIn = "Codex isn't signed in. Run `codex login` in a terminal, then reopen "
                           "Orvane and start a new chat.";
    struct Case {
        QString input;
        QString message;
    };
    // Matching ignores case, and a handshake failure gets the engine text only when it names
    // orvane; with "other" the input itself is shown. Input that fits no known failure is trimmed
    // and put after "Codex couldn't finish.", so "  boom  " gives "boom". Blank input gives a
    // login hint instead, and text shaped like a key is replaced by [key].
    const Case cases[] = {
        {"MCP client for `ORVANE` failed to initialize", engine},
        {"handshaking with MCP server failed: orvane", engine},
        {"handshaking with MCP server failed: other", "Codex couldn't finish. handshaking with "
                                                      "MCP server failed: other"},
        {"Error: Not Logged In", signIn},
        {"authentication required", signIn},
        {"  \n", "Codex couldn't finish. Check your Codex login in a terminal with `codex login "
                 "status`."},
        {"  boom  ", "Codex couldn't finish. boom"},
        {"bad key sk-proj-abcdefghijkl", "Codex couldn't finish. bad key [key]"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CodexCLI::failureMessage(c.input), c.message) << c.input.toStdString();
}

TEST(CodexCLI, EventErrorTakesTheLastMessage)
{
    // The message sits at the top level for error but under error.message for turn.failed. A
    // turn.failed without one leaves "first" standing. Lines that are blank or not JSON are passed
    // over, and turn.completed doesn't clear "last".
    EXPECT_EQ(CodexCLI::eventError("{\"type\":\"error\",\"message\":\"first\"}\n"
                                   "{\"type\":\"turn.failed\",\"error\":{}}\n"),
              "first");
    EXPECT_EQ(CodexCLI::eventError("{\"type\":\"error\",\"message\":\"first\"}\n\n"
                                   "{\"type\":\"turn.failed\",\"error\":{\"message\":\"last\"}}\n"
                                   "not json\n{\"type\":\"turn.completed\"}"),
              "last");
    EXPECT_EQ(CodexCLI::eventError("plain\ntext"), std::nullopt);
    EXPECT_EQ(CodexCLI::eventError(""), std::nullopt);
}

TEST(CodexCLI, ToolResultText)
{
    struct Case {
        const char *result;
        QString text;
    };
    // Text entries are joined by newlines and the image is skipped, giving "a\nb". With an empty
    // content list the structured value is written as JSON, and one that has content of its own is
    // read for its text, giving "inner". A bare string comes back without quotes, while null and
    // [1,2] stay JSON.
    const Case cases[] = {
        {R"({"content":[{"type":"text","text":"a"},{"type":"image","data":"x"},{"type":"text","text":"b"}]})",
         "a\nb"},
        {R"({"content":[{"type":"text","text":12}]})", "12"},
        {R"({"content":[],"structured_content":{"k":1}})", R"({"k":1})"},
        // A null "structured_content" hides "structuredContent": the whole value is written.
        {R"({"content":[],"structured_content":null,"structuredContent":{"k":2}})",
         R"({"content":[],"structuredContent":{"k":2},"structured_content":null})"},
        {R"({"structuredContent":{"content":[{"type":"text","text":"inner"}]}})", "inner"},
        {R"("plain text")", "plain text"},
        {"null", "null"},
        {"[1,2]", "[1,2]"},
    };
    for (const Case &c : cases) {
        const QString text = CodexCLI::toolResultText(json(c.result));
        if (c.text.startsWith('{')) // written JSON: member order is not fixed
            EXPECT_EQ(JSONValue::parse(text), JSONValue::parse(c.text)) << c.result;
        else
            EXPECT_EQ(text, c.text) << c.result;
    }
}

TEST(CodexCLI, BlocksOfItems)
{
    EXPECT_EQ(CodexCLI::blocks(json(R"({"id":"i2","type":"agent_message","text":"Hi"})")),
              (std::vector<JSONValue>{json(R"({"type":"text","text":"Hi"})")}));
    EXPECT_EQ(CodexCLI::blocks(json(R"({"id":"i1","type":"mcp_tool_call","tool":"get_app"})")),
              (std::vector<JSONValue>{
                  json(R"({"type":"tool_use","id":"i1","name":"get_app","input":{}})")}));
    EXPECT_EQ(CodexCLI::blocks(
                  json(R"({"id":"i1","type":"mcp_tool_call","tool":"t","arguments":{"app":1}})")),
              (std::vector<JSONValue>{
                  json(R"({"type":"tool_use","id":"i1","name":"t","input":{"app":1}})")}));
    // An item lacking what its block needs gives no block at all: a message without text, or a
    // tool call without a tool name. Missing arguments, as above, only become {}.
    for (const char *none : {R"({"type":"reasoning","text":"hm"})", R"({"type":"agent_message"})",
                             R"({"type":"mcp_tool_call","id":"i1"})", R"(["agent_message"])"})
        EXPECT_TRUE(CodexCLI::blocks(json(none)).empty()) << none;
}

TEST(CodexCLI, SearchTakesTheFirstExecutableInOrder)
{
    Testing::TempDir home;
    Testing::TempDir pathFolder;
    auto writeTool = [](const QString &path) { Testing::writeExecutable(path, "#!/bin/sh\n"); };
    writeTool(pathFolder.file("codex"));
    writeTool(home.file(".volta/bin/codex"));
    // Each tool written later outranks the one found before, so the order of these steps matters:
    // .volta under home beats the given path folder, then .bun beats .volta. Writing .bun first
    // would make this check fail.
    EXPECT_EQ(CodexCLI::search(home.path(), {pathFolder.path()}), home.file(".volta/bin/codex"));
    writeTool(home.file(".bun/bin/codex"));
    EXPECT_EQ(CodexCLI::search(home.path(), {pathFolder.path()}), home.file(".bun/bin/codex"));
    // Claude Code's own folder is not a place for Codex.
    writeTool(home.file(".claude/local/codex"));
    EXPECT_EQ(CodexCLI::search(home.path(), {}), home.file(".bun/bin/codex"));
}

TEST(CodexCLI, TurnThroughTheSharedRunner)
{
    FakeTools tools;
    // These four are set so that their absence from the started process at the end shows that the
    // runner removes them; unset, they would be absent anyway.
    Testing::ScopedEnv openai("OPENAI_API_KEY", "sk-proj-abcdefghijk");
    Testing::ScopedEnv codexKey("CODEX_API_KEY", "ck");
    Testing::ScopedEnv base("OPENAI_BASE_URL", "http://127.0.0.1:9");
    Testing::ScopedEnv superwall("ASO_SUPERWALL_API_KEY", "sw");
    tools.setSteps(json(R"([{"lines": [
        {"type":"thread.started","thread_id":"T1"},
        {"type":"item.completed","item":{"id":"i1","type":"mcp_tool_call","tool":"get_app",
         "arguments":{},"result":{"content":[{"type":"text","text":"{}"}]},"status":"completed"}},
        {"type":"item.completed","item":{"id":"i2","type":"agent_message","text":"Done"}},
        {"type":"turn.completed"}]}])"));

    CodexCLI runner;
    std::vector<JSONValue> lines;
    std::optional<int> status;
    Testing::await(runner.run(
        tools.codex(), "what now", std::nullopt, "/opt/OrvaneAgent", "system", 7,
        QString("gpt-6.1-sol"), [&](const JSONValue &line) { lines.push_back(line); },
        [&](int code, const QString &) { status = code; }));
    // The exit status arrives through a callback, so the test waits for it before reading what the
    // callbacks stored.
    ASSERT_TRUE(Testing::waitUntil([&] { return status.has_value(); }));
    EXPECT_EQ(*status, 0);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(CodexCLI::blocks(lines[2]["item"]).at(0)["text"].string(), "Done");

    const JSONValue start = tools.starts().at(0);
    EXPECT_EQ(FakeTools::argv(start),
              CodexCLI::arguments("what now", std::nullopt, "/opt/OrvaneAgent", "system", 7,
                                  QString("gpt-6.1-sol")));
    for (const char *gone :
         {"OPENAI_API_KEY", "CODEX_API_KEY", "OPENAI_BASE_URL", "ASO_SUPERWALL_API_KEY"})
        EXPECT_FALSE(start["env"].contains(gone)) << gone;
}
