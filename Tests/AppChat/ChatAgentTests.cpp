// Agent mentions: the "@" word, the agents it offers, completing it, the runs a text is drawn
// in, and the menu's keys as the composer's filter sees them.
#include "Chat/ChatAgent.h"
#include "Chat/MentionPicker.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

using namespace Orvane;

namespace {

QStringList handles(const std::vector<ChatAgent> &agents)
{
    QStringList out;
    for (const ChatAgent &agent : agents)
        out << agent.handle;
    return out;
}

const ChatAgent &agent(const char *handle)
{
    for (const ChatAgent &one : ChatAgent::all())
        if (one.handle == QLatin1String(handle))
            return one;
    throw std::runtime_error("no such agent");
}

} // namespace

TEST(ChatAgent, TheWordBeingTypedAndTheAgentsItOffers)
{
    const struct {
        QString draft;
        std::optional<QString> query;
        QStringList offered;
    } cases[] = {
        {"compare @", "", {"Research", "Keywords", "Competitors", "Reviews", "Opportunities"}},
        {"@K", "K", {"Keywords"}},
        {"hi @A", "A", {"Research", "Keywords"}},   // "App Research", "Keywords & ASO"
        {"hi @xyz", "xyz", {}},
        {"hi @view", "view", {}},                   // prefixes only, never inside a word
        {"mail@re", std::nullopt, {}},              // glued to the word before it
        {"ask @Reviews ", std::nullopt, {}},        // a finished mention
        {"@" + QString(20, 'a'), QString(20, 'a'), {}},
        {"@" + QString(21, 'a'), std::nullopt, {}},
        {"@re2", std::nullopt, {}},
        {"@\u00e9", "\u00e9", {}},                  // accented letters are letters
        {"no mention", std::nullopt, {}},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(ChatAgent::query(c.draft), c.query) << c.draft.toStdString();
        if (c.query) {
            EXPECT_EQ(handles(ChatAgent::matches(*c.query)), c.offered) << c.draft.toStdString();
        }
    }
    EXPECT_EQ(ChatAgent::complete("compare @rev", agent("Reviews")), "compare @Reviews ");
    EXPECT_EQ(ChatAgent::complete("no mention", agent("Reviews")), "no mention");
}

TEST(ChatAgent, MentionsOfKnownAgentsAreRunsOfTheirOwn)
{
    using S = ChatAgent::Segment;
    EXPECT_EQ(ChatAgent::segments("Ask @reviews2 now"),
              (std::vector<S>{{"Ask ", std::nullopt}, {"@reviews", agent("Reviews")}, {"2 now", std::nullopt}}));
    EXPECT_EQ(ChatAgent::segments("Thanks @Opportunities and @Settings"),
              (std::vector<S>{{"Thanks ", std::nullopt},
                              {"@Opportunities", agent("Opportunities")},
                              {" and @Settings", std::nullopt}}));
    EXPECT_EQ(ChatAgent::segments("a@Research"), (std::vector<S>{{"a@Research", std::nullopt}}));
    EXPECT_TRUE(ChatAgent::segments("").empty());
}

TEST(ChatAgent, TheRulesNameEveryAgentOnce)
{
    const QString rules = ChatAgent::promptRules();
    EXPECT_TRUE(rules.contains("\n  - @Research (App Research): app lookups, app details, search results and "
                               "general App Store research\n"));
    EXPECT_EQ(rules.count("\n  - @"), 5);
    EXPECT_TRUE(rules.endsWith("top charts and app ideas"));
    EXPECT_EQ(agent("Reviews").bot(), Bot(Bot::Echo));
    EXPECT_EQ(ChatAgent::title(Route::Ads), "Apple Ads");
}

TEST(MentionPicker, KeysDriveTheMenuWhileItIsOpen)
{
    QString draft = "hi @";
    MentionPicker picker([&] { return draft; }, [&](QString text) { draft = std::move(text); });
    // Without the composer's focus there is no menu, and keys pass.
    EXPECT_TRUE(picker.items().empty());
    EXPECT_FALSE(picker.handleKey(Qt::Key_Down, Qt::NoModifier));
    picker.setFocused(true);

    draft = "hi @re"; // Research, Reviews
    picker.draftChanged();
    ASSERT_EQ(picker.items().size(), 2u);
    EXPECT_TRUE(picker.handleKey(Qt::Key_Up, Qt::NoModifier));
    EXPECT_EQ(picker.highlight(), 1);
    EXPECT_TRUE(picker.handleKey(Qt::Key_Down, Qt::NoModifier));
    EXPECT_EQ(picker.highlight(), 0);
    // With a modifier the composer gets Return (a line break); an input method keeps its keys.
    EXPECT_FALSE(picker.handleKey(Qt::Key_Return, Qt::ShiftModifier));
    EXPECT_FALSE(picker.handleKey(Qt::Key_Return, Qt::NoModifier, true));
    EXPECT_FALSE(picker.handleKey(Qt::Key_A, Qt::NoModifier));

    // Escape hides the menu for this draft only.
    EXPECT_TRUE(picker.handleKey(Qt::Key_Escape, Qt::ShiftModifier));
    EXPECT_TRUE(picker.items().empty());
    draft = "hi @rev";
    picker.draftChanged();
    ASSERT_EQ(handles(picker.items()), QStringList{"Reviews"});

    // A stale highlight past the end picks the last item.
    picker.setHighlight(7);
    EXPECT_TRUE(picker.handleKey(Qt::Key_Tab, Qt::NoModifier));
    EXPECT_EQ(draft, "hi @Reviews ");
    EXPECT_EQ(picker.highlight(), 0);
    EXPECT_TRUE(picker.items().empty());
}

TEST(MentionPicker, TheComposersFilterTakesTheMenuKeys)
{
    QPlainTextEdit composer;
    MentionPicker picker([&] { return composer.toPlainText(); },
                         [&](QString text) { composer.setPlainText(text); });
    picker.attach(&composer);
    picker.setFocused(true);
    composer.setPlainText("ask @co");
    picker.draftChanged();
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(&composer, &enter);
    EXPECT_EQ(composer.toPlainText(), "ask @Competitors ");
    // The menu is closed now: Return reaches the composer.
    QKeyEvent again(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
    QCoreApplication::sendEvent(&composer, &again);
    EXPECT_EQ(composer.toPlainText().count('\n'), 1);
}
