// The Claude Code lookup asks the user's login shell, which can take a while, and runs once per
// process, so this program holds only this test. While the lookup runs, an AI selection may be
// answered but never saved (it would lack Claude Code for good), and a chat store takes its
// connection only once the lookup has answered.
#include "AI/AIPreferences.h"
#include "AI/ClaudeCLI.h"
#include "Chat/ChatStore.h"
#include "Support/TestSupport.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace Orvane;
using namespace Orvane::Testing;

namespace {

std::optional<AIChoice> storedChoice(const std::shared_ptr<UserDefaults> &defaults)
{
    const std::optional<JSONValue> stored = defaults->value(AIPreferences::activeSelectionKey());
    if (!stored)
        return std::nullopt;
    return AISelection::decode(*stored).choice;
}

TEST(ChatLookup, NothingIsSavedWhileTheLookupRunsAndTheChatWaitsForIt)
{
    TempDir dir;
    ScopedEnv home("HOME", dir.file("home").toUtf8());
    ScopedEnv path("PATH", dir.file("empty").toUtf8());
    ScopedEnv config("XDG_CONFIG_HOME", dir.file("config").toUtf8());
    ScopedEnv data("ORVANE_DATA_DIR", dir.file("data").toUtf8());
    for (const char *key : {"ANTHROPIC_API_KEY", "OPENAI_API_KEY", "GEMINI_API_KEY",
                            "GOOGLE_API_KEY", "OPENROUTER_API_KEY", "ASO_COMPATIBLE_API_KEY"})
        qunsetenv(key);
    const QString tool = dir.file("elsewhere/claude");
    writeExecutable(tool, "#!/bin/sh\n");
    // The login shell names the tool once the test lets it.
    writeExecutable(dir.file("shell"),
                    QString("#!/bin/sh\nwhile [ ! -e '%1' ]; do sleep 0.01; done\necho '%2'\n")
                        .arg(dir.file("release"), tool)
                        .toUtf8());
    ScopedEnv shell("SHELL", dir.file("shell").toUtf8());
    if (ClaudeCLI::lookupFinished())
        GTEST_SKIP() << "the lookup already ran in this process (a repeated run)";

    const auto defaults = UserDefaults::standard();
    const AIPreferences prefs(defaults);
    EXPECT_EQ(prefs.selection().choice, AIChoice::api(AIProviderID::Anthropic));
    EXPECT_FALSE(ClaudeCLI::lookupFinished());
    EXPECT_EQ(storedChoice(defaults), std::nullopt);

    ChatStore chat(AppWorkspace(7, dir.file("data"), "test.lookup"), prefs, AIKeyStore::shared());
    spinEventLoop(0);
    EXPECT_EQ(storedChoice(defaults), std::nullopt);

    // The lookup ends while selections keep being asked for: none may save what was read
    // before it ended.
    dir.write("release", "");
    int asked = 0;
    while (!ClaudeCLI::lookupFinished()) {
        prefs.selection();
        ++asked;
        const std::optional<AIChoice> saved = storedChoice(defaults);
        ASSERT_TRUE(!saved || *saved == AIChoice::claudeCode()) << "saved after " << asked;
    }
    EXPECT_EQ(prefs.selection().choice, AIChoice::claudeCode());
    EXPECT_EQ(storedChoice(defaults), AIChoice::claudeCode());
    ASSERT_TRUE(waitUntil([&] { return chat.choice() == AIChoice::claudeCode(); }));
}

} // namespace

namespace {

// The lookup ending between the two reads of a selection: the answer read while it ran (no
// tool) must not be saved as if it were final.
TEST(ChatLookup, ALookupEndingBetweenTheReadsSavesNothing)
{
    TempDir dir;
    ScopedEnv config("XDG_CONFIG_HOME", dir.file("config").toUtf8());
    ScopedEnv data("ORVANE_DATA_DIR", dir.file("data").toUtf8());
    const auto defaults = UserDefaults::standard();
    const AIPreferences prefs(defaults);

    bool finished = false;
    const auto endsWhileRead = [&finished]() -> std::optional<QString> {
        finished = true; // the worker finishes just after this answer was taken
        return std::nullopt;
    };
    EXPECT_EQ(prefs.selection([&finished] { return finished; }, endsWhileRead).choice,
              AIChoice::api(AIProviderID::Anthropic));
    EXPECT_EQ(storedChoice(defaults), std::nullopt);

    // Read after it ended, the same answer is final and saved.
    EXPECT_EQ(prefs.selection([&finished] { return finished; }, endsWhileRead).choice,
              AIChoice::api(AIProviderID::Anthropic));
    EXPECT_EQ(storedChoice(defaults), AIChoice::api(AIProviderID::Anthropic));
}

} // namespace
