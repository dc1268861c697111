// The AI clients screen over the engine's own set-up script with a temporary home: inspect,
// review a plan's redacted diff, apply it with its backup and handshake, restore; one action at
// a time; the snippets for setting a client up by hand.
#include "IntegrationsTestSupport.h"

#include "Kit/AsyncButton.h"
#include "Kit/HButton.h"
#include "Settings/MCPSettingsStore.h"
#include "Settings/MCPSettingsView.h"
#include "Settings/MCPSnippets.h"
#include "Support/Completion.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>

using namespace Orvane;
using namespace Orvane::Testing;

namespace {

// An unreadable path gives an empty array, so a missing backup fails the comparison with
// cursorConfig instead of stopping the test.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A client file that already holds another server with a secret in its env and a setting outside
// mcpServers. The review has to hide the first and the change has to leave the second alone. Tests
// compare the file with these bytes exactly, so spacing and the last newline count too.
const QByteArray cursorConfig = R"({
  "mcpServers": {
    "notes": {"command": "notes-mcp", "env": {"NOTES_API_KEY": "sk-live-1234567890abcdef"}}
  },
  "theme": "dark"
}
)";

// Gives each test a home where .cursor is the one client folder made here. Cursor therefore reads
// as installed and claude-desktop as not installed, whatever the machine running the tests has.
class ClientSetup : public StateTest {
protected:
    ClientSetup()
    {
        QDir().mkpath(home.file(".cursor"));
        home.write(".cursor/mcp.json", cursorConfig);
        // The agent's MCP entry, standing in for OrvaneAgent: the project's engine server.
        const std::optional<EngineLocator> engine = projectEngine();
        // The shell replaces itself with node through exec, so the process a handshake starts is
        // the server itself and its standard input and output are the server's. Arguments given to
        // the script are not passed on.
        writeExecutable(home.file("bin/OrvaneAgent"),
                        ("#!/bin/sh\nexec '" + nodeRuntime() + "' '" + engine->server + "'\n").toUtf8());
    }
    // Each call builds a separate service over the same temporary home, so a view and a store made
    // in different tests share no service object, only the kind of set-up.
    MCPSetupService service() const
    {
        MCPSetupService::Tools tools;
        tools.engine = projectEngine();
        tools.agent = home.file("bin/OrvaneAgent");
        tools.home = home.path();
        return MCPSetupService(tools);
    }
    // Finds a card by its client's id, null when the view has none. Callers look a card up again
    // after a change instead of relying on an earlier pointer to outlive the list's refresh.
    static MCPClientCard *card(MCPSettingsView &view, const QString &id)
    {
        for (MCPClientCard *card : view.cards())
            if (card->client().id == id)
                return card;
        return nullptr;
    }
    // Asks both the store and the button that reflects it, so a test does not read the widgets in
    // the gap between the store finishing and the view catching up.
    static bool idle(MCPSettingsView &view) { return !view.store()->busy() && view.refreshButton()->isEnabled(); }

    TempDir home;
    // Subscribes while the fixture is constructed, before a test body runs, so toasts from a
    // view's first load are recorded as well.
    ToastLog log{ErrorToastCenter::shared()};
};

// Follows one file through both directions: plan, review, write, then back to the first bytes. The
// restore half depends on the backup that the connect half left behind.
TEST_F(ClientSetup, ConnectsReviewsBacksUpTestsAndRestoresACursorConfiguration)
{
    const auto root = makeRoot();
    MCPSettingsView view(*root, service(), home.file("bin/OrvaneAgent"));
    view.resize(760, 900);
    view.show();
    ASSERT_TRUE(waitUntil([&] { return view.cards().size() == 4 && idle(view); }));
    MCPClientCard *cursor = card(view, "cursor");
    ASSERT_TRUE(cursor);
    EXPECT_EQ(cursor->statusText(), "Installed · Orvane not connected");
    EXPECT_EQ(cursor->buttonTitles(), (QStringList{"Connect", "Test"}));
    // Test is listed from the start but cannot be pressed while Orvane is not connected to this
    // client.
    EXPECT_FALSE(cursor->button("Test")->isEnabled());
    MCPClientCard *desktop = card(view, "claude-desktop");
    EXPECT_EQ(desktop->statusText(), "Not installed · Orvane not connected") << "no configuration folder";
    EXPECT_FALSE(desktop->button("Connect")->isEnabled());

    // The click only starts the planning. The sheet exists once the plan has come back, hence the
    // wait before it is used.
    cursor->button("Connect")->click();
    ASSERT_TRUE(waitUntil([&] { return view.reviewSheet() != nullptr; }));
    MCPReviewSheet *sheet = view.reviewSheet();
    EXPECT_EQ(sheet->titleLabel()->text(), "Review connection change");
    EXPECT_EQ(sheet->confirmButton()->text(), "Back up & Apply");
    EXPECT_TRUE(sheet->notes().isEmpty());
    const QString diff = sheet->diff()->toPlainText();
    // The plus sign and the four spaces matter: the entry must appear as an added line nested
    // inside mcpServers.
    EXPECT_TRUE(diff.contains("+    \"orvane\": {")) << diff.toStdString();
    EXPECT_FALSE(diff.contains("sk-live-1234567890abcdef")) << "secrets of other servers are redacted";
    EXPECT_EQ(home.read(".cursor/mcp.json"), cursorConfig) << "reviewing writes nothing";

    sheet->confirmButton()->click();
    // The toast tells that the change succeeded; idle is needed as well because the card's status
    // and buttons are read further down.
    ASSERT_TRUE(waitUntil([&] { return !log.texts(ToastKind::Success).isEmpty() && idle(view); }));
    const QString applied = log.texts(ToastKind::Success).last();
    EXPECT_TRUE(applied.startsWith("MCP handshake passed · ")) << applied.toStdString();
    // The toast has the handshake result on its first line and the backup on the next, so section
    // from index 1 drops the handshake line.
    const QString backupLine = applied.section('\n', 1);
    EXPECT_TRUE(backupLine.startsWith("Backup: " + home.path() + "/.local/share/Orvane/client-setup-backups/cursor-"))
        << applied.toStdString();
    // "Backup: " is 8 characters, so mid(8) leaves the bare path. The backup must hold the file as
    // it was before the change.
    EXPECT_EQ(readFile(backupLine.mid(8)), cursorConfig);
    const JSONValue written = json(home.read(".cursor/mcp.json"));
    // The new entry sits beside what was there: the command points at the agent while theme
    // survives, so the change merges into the file and does not rewrite it from nothing.
    EXPECT_EQ(written["mcpServers"]["orvane"]["command"], JSONValue(home.file("bin/OrvaneAgent")));
    EXPECT_EQ(written["theme"], JSONValue("dark"));

    cursor = card(view, "cursor");
    EXPECT_EQ(cursor->statusText(), "Installed · Orvane connected");
    EXPECT_EQ(cursor->buttonTitles(), (QStringList{"Disconnect", "Test", "Restore"}))
        << "connected and up to date: no primary button";

    cursor->button("Restore")->click();
    ASSERT_TRUE(waitUntil([&] { return view.reviewSheet() != nullptr; }));
    sheet = view.reviewSheet();
    EXPECT_EQ(sheet->titleLabel()->text(), "Restore latest backup?");
    EXPECT_EQ(sheet->confirmButton()->text(), "Back up & Restore");
    // Connecting showed no note, but a restore also discards edits made since the backup, and the
    // sheet has to say so.
    ASSERT_EQ(sheet->notes().size(), 1);
    EXPECT_TRUE(sheet->notes()[0].startsWith("Restore replaces the whole file"));
    // Without this the success toast of the connect step would satisfy the next wait at once,
    // before the restore had run.
    log.shown.clear();
    sheet->confirmButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !log.texts(ToastKind::Success).isEmpty() && idle(view); }));
    EXPECT_TRUE(log.texts(ToastKind::Success).last().startsWith("Backup: ")) << "no handshake after a restore";
    EXPECT_EQ(home.read(".cursor/mcp.json"), cursorConfig);
    EXPECT_EQ(card(view, "cursor")->statusText(), "Installed · Orvane not connected");
}

// Covers the two ways a plan ends with no write: the user dismisses its sheet, or the plan finds
// nothing to change and no sheet opens.
TEST_F(ClientSetup, CancelClosesTheReviewWithoutWritingAndAnUpToDatePlanOpensNone)
{
    const auto root = makeRoot();
    MCPSettingsView view(*root, service(), home.file("bin/OrvaneAgent"));
    view.show();
    ASSERT_TRUE(waitUntil([&] { return view.cards().size() == 4 && idle(view); }));
    card(view, "cursor")->button("Connect")->click();
    ASSERT_TRUE(waitUntil([&] { return view.reviewSheet() != nullptr; }));
    // Escape goes to the sheet, not the view. The pending plan must go with it, otherwise a later
    // confirmation could still apply it.
    QTest::keyClick(view.reviewSheet(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return view.reviewSheet() == nullptr; }));
    EXPECT_FALSE(view.store()->pending());
    EXPECT_EQ(home.read(".cursor/mcp.json"), cursorConfig);

    // Disconnecting a client that has no entry changes nothing.
    await(view.store()->preview("cursor", "disconnect"));
    EXPECT_FALSE(view.store()->pending());
    // Comparing the whole list also shows that cancelling the review above raised no information
    // toast of its own.
    EXPECT_EQ(log.texts(ToastKind::Info), QStringList{"Already up to date."});
}

// One action at a time: while one runs every other is refused, so two plans or applies never
// overlap on one client's file.
TEST_F(ClientSetup, AnActionStartedWhileAnotherRunsIsRefused)
{
    const auto root = makeRoot();
    MCPSettingsStore store(*root, service(), &ErrorToastCenter::shared());
    await(store.refresh());
    ASSERT_EQ(store.clients().size(), 4u);

    // A QCoro task starts running when it is called, up to its first suspension, so the store is
    // already busy on the next line. The task is kept in a variable in order to be awaited later.
    QCoro::Task<> planning = store.preview("cursor", "connect");
    ASSERT_TRUE(store.busy());
    // These refused calls finish by themselves while the plan is still running; had they queued
    // behind it, the store would no longer be busy after them.
    await(store.preview("cursor", "disconnect"));
    await(store.test("cursor"));
    await(store.refresh());
    EXPECT_TRUE(store.busy()) << "the first action still runs";
    // A QCoro task can be moved but not copied, so awaiting the stored one means handing it over.
    await(std::move(planning));
    EXPECT_FALSE(store.busy());
    ASSERT_TRUE(store.pending());
    // The operation tells which plan won: "connect" was asked first, and the refused "disconnect"
    // must not have replaced it.
    EXPECT_EQ(store.pending()->operation, "connect");
    EXPECT_TRUE(log.shown.empty()) << "the refused test ran no handshake";

    QCoro::Task<> applying = store.confirmPending();
    ASSERT_TRUE(store.busy());
    EXPECT_FALSE(store.pending()) << "the sheet closes before the change is written";
    // The sheet is already gone at this point, so the busy state is what has to keep a second plan
    // from reading a file that is being written.
    await(store.preview("cursor", "disconnect"));
    await(std::move(applying));
    EXPECT_FALSE(store.pending()) << "the refused plan opened no second review";
    EXPECT_TRUE(json(home.read(".cursor/mcp.json"))["mcpServers"]["orvane"].isObject());
}

// Checks the error text for a bad client id and for a missing tool, and that a failure neither
// leaves the store busy nor empties a list already loaded.
TEST_F(ClientSetup, FailuresEndAsTheErrorAndKeepTheListShown)
{
    const auto root = makeRoot();
    MCPSettingsStore store(*root, service(), &ErrorToastCenter::shared());
    await(store.refresh());
    // A copy, not a reference, so the last check compares against the list as it was before the
    // failure.
    const std::vector<MCPClientStatus> listed = store.clients();

    await(store.preview("nobody", "connect"));
    ASSERT_TRUE(store.error());
    EXPECT_EQ(store.error()->text, "Unknown AI client \"nobody\".");
    EXPECT_FALSE(store.pending());

    // The agent is left unset on purpose, which makes the very first refresh fail.
    MCPSetupService::Tools tools;
    tools.engine = projectEngine();
    tools.home = home.path();
    // A separate store that has never listed anything: its list stays empty after the failure,
    // whereas the first store keeps the one it had.
    MCPSettingsStore agentless(*root, MCPSetupService(tools), &ErrorToastCenter::shared());
    await(agentless.refresh());
    ASSERT_TRUE(agentless.error());
    EXPECT_EQ(agentless.error()->text, "Engine not found: OrvaneAgent");
    EXPECT_TRUE(agentless.clients().empty());
    EXPECT_FALSE(agentless.busy());
    EXPECT_EQ(store.clients(), listed);
}

// The agent's path may hold spaces, quotes or backslashes, and each format escapes them
// differently, so the expected texts are spelled out in full.
TEST(ClientSnippets, QuoteAndWriteTheAgentPathForEachClient)
{
    struct Case {
        QString text;
        QString quoted;
    };
    // Letters, digits and the punctuation in the third row pass unquoted; a space, $, backslash,
    // semicolon, backtick, tab or non-ASCII letter brings single quotes. A single quote cannot be
    // escaped inside them, so "/tmp/it's" closes the quotes, adds \' and opens them again.
    const Case cases[] = {
        {"/opt/orvane/bin/OrvaneAgent", "/opt/orvane/bin/OrvaneAgent"},
        {"", ""},
        {"a%b+c=d:e,f.g/h_i-j", "a%b+c=d:e,f.g/h_i-j"},
        {"/home/me/My Apps/OrvaneAgent", "'/home/me/My Apps/OrvaneAgent'"},
        {"/tmp/it's", "'/tmp/it'\\''s'"},
        {"$HOME/x", "'$HOME/x'"},
        {"a\\b", "'a\\b'"},
        {"a;b", "'a;b'"},
        {"a`b`", "'a`b`'"},
        {"a\tb", "'a\tb'"},
        {"/home/zoë/OrvaneAgent", "'/home/zoë/OrvaneAgent'"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MCPSnippets::shellQuote(c.text), c.quoted) << c.text.toStdString();

    const QString agent = "/home/me/My \"Apps\"/OrvaneAgent";
    // Inside single quotes the shell takes the double quotes literally, so they need no backslash
    // here, unlike in the JSON and TOML texts below.
    EXPECT_EQ(MCPSnippets::command(agent),
              "claude mcp add --transport stdio orvane --scope user -- '/home/me/My \"Apps\"/OrvaneAgent' mcp");
    EXPECT_EQ(MCPSnippets::jsonConfig(agent), "{\n  \"mcpServers\" : {\n    \"orvane\" : {\n      \"args\" : [\n"
                                              "        \"mcp\"\n      ],\n      \"command\" : "
                                              "\"/home/me/My \\\"Apps\\\"/OrvaneAgent\"\n    }\n  }\n}");
    EXPECT_EQ(MCPSnippets::toml(agent),
              "[mcp_servers.orvane]\ncommand = \"/home/me/My \\\"Apps\\\"/OrvaneAgent\"\nargs = [\"mcp\"]");
    EXPECT_EQ(MCPSnippets::tomlString("a\\b\n\x01"), "\"a\\\\b\\n\\u0001\"");
    // With no agent path each format gives an empty text, not a snippet with a blank command.
    for (const auto &snippet : {MCPSnippets::command, MCPSnippets::jsonConfig, MCPSnippets::toml})
        EXPECT_EQ(snippet(std::nullopt), "");
}

TEST_F(ClientSetup, SnippetsCopyTheirTextAndAreEmptyWithoutTheAgent)
{
    const auto root = makeRoot();
    MCPSettingsView view(*root, service(), home.file("bin/OrvaneAgent"));
    ASSERT_EQ(view.snippets().size(), 3);
    // Index 2 is the TOML snippet, as the clipboard check on the next line shows.
    view.snippets()[2]->copyButton()->click();
    EXPECT_EQ(QApplication::clipboard()->text(), MCPSnippets::toml(home.file("bin/OrvaneAgent")));
    EXPECT_EQ(log.texts(ToastKind::Success), QStringList{"Copied to clipboard."});

    // Without a path there is nothing useful to copy, so the blocks stay in place but are empty
    // and their buttons disabled.
    MCPSettingsView agentless(*root, service(), std::nullopt);
    for (MCPCodeBlock *block : agentless.snippets()) {
        EXPECT_EQ(block->display(), "");
        EXPECT_FALSE(block->copyButton()->isEnabled());
    }
}

TEST_F(ClientSetup, TheTourShowsItsSampleClientsWithoutRunningTheScript)
{
    // Passing an answering function puts the state on the tour. It returns a null value for any
    // tool, so the sample clients cannot come from it.
    const auto root = makeRoot(false, std::nullopt, [](const QString &, const JSONValue::Object &) { return JSONValue(); });
    MCPSetupService::Tools tools;
    tools.home = home.path(); // no engine: running the script would fail
    MCPSettingsStore store(*root, MCPSetupService(tools), &ErrorToastCenter::shared());
    await(store.refresh());
    // The tour lists three clients where the script lists four, which tells the two sources apart.
    ASSERT_EQ(store.clients().size(), 3u);
    EXPECT_EQ(store.clients()[0].name, "Claude Code");
    EXPECT_TRUE(store.clients()[0].connected);
    EXPECT_FALSE(store.clients()[2].installed);
    EXPECT_EQ(store.clients()[1].path, "Sample settings file");
    EXPECT_FALSE(store.error());
}

} // namespace
