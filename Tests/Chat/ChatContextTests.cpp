/*
 * Checks how ChatContext::messages shortens a conversation before it is sent. A turn starts at a
 * user message that is not a tool result. The newest turn is kept whole; older ones are reduced to
 * their text and taken from the newest backwards for as long as they fit the byte budget. Once
 * there is anything before the newest turn, the answer opens with a notice, even if all of it was
 * kept. The helpers build the JSON messages, so expected and actual lists can be compared by
 * value.
 */
#include "AI/ChatContext.h"

#include <gtest/gtest.h>

using namespace Orvane;

namespace {

JSONValue text(const QString &value)
{
    return JSONValue::object({{"type", "text"}, {"text", value}});
}

JSONValue user(const QString &words)
{
    return JSONValue::object({{"role", "user"}, {"content", JSONValue::array({text(words)})}});
}

JSONValue assistantText(const QString &words)
{
    return JSONValue::object({{"role", "assistant"}, {"content", JSONValue::array({text(words)})}});
}

// Carries one block of each kind that matters to the reduction: text, which is kept, and thinking
// and tool_use, which are dropped from older turns.
JSONValue assistantToolCall(const QString &id)
{
    return JSONValue::object(
        {{"role", "assistant"},
         {"content",
          JSONValue::array({text("Let me look."),
                            JSONValue::object({{"type", "thinking"}, {"thinking", "hm"}}),
                            JSONValue::object({{"type", "tool_use"},
                                               {"id", id},
                                               {"name", "get_app"},
                                               {"input", JSONValue::object({})}})})}});
}

// Tool results have the role "user" as well, so the role alone cannot tell where a turn starts.
JSONValue toolResults(const QString &id)
{
    return JSONValue::object(
        {{"role", "user"},
         {"content", JSONValue::array({JSONValue::object(
                         {{"type", "tool_result"}, {"tool_use_id", id}, {"content", "{}"}})})}});
}

JSONValue notice()
{
    return JSONValue::object({{"role", "user"}, {"content", ChatContext::omissionNotice()}});
}

// A user turn whose reduced form serialises to exactly `bytes` bytes.
std::vector<JSONValue> turnOfSize(qint64 bytes)
{
    // The overhead is measured on a message with empty text inside a one-element array, so the
    // array's brackets count too. Each added x is one byte, which makes the total exact: with an
    // overhead of n bytes, a size of 300 needs 300 - n letters. The requested size must not be
    // below the overhead.
    const JSONValue empty = user("");
    const qint64 overhead = JSONValue(JSONValue::Array{empty}).serialize().size();
    return {user(QString(int(bytes - overhead), QLatin1Char('x')))};
}

} // namespace

TEST(ChatContext, ConversationWithOneTurnAtTheStartIsUnchanged)
{
    const std::vector<JSONValue> conversation = {user("hi"), assistantToolCall("t1"),
                                                 toolResults("t1"), assistantText("done")};
    EXPECT_EQ(ChatContext::messages(conversation, ChatContext::historyByteBudget), conversation);
    // An empty conversation stays empty and gets no notice.
    EXPECT_TRUE(ChatContext::messages({}, 100).empty());
    // No turn start at all.
    const std::vector<JSONValue> noTurn = {assistantText("hello"), toolResults("t1")};
    EXPECT_EQ(ChatContext::messages(noTurn, 100), noTurn);
}

TEST(ChatContext, MessagesBeforeTheFirstTurnAreDropped)
{
    // The greeting precedes the first user message and belongs to no turn, so only the notice
    // remains of it, however large the budget is.
    EXPECT_EQ(ChatContext::messages({assistantText("Welcome"), user("question")}, 48000),
              (std::vector<JSONValue>{notice(), user("question")}));
}

TEST(ChatContext, OlderTurnsKeepOnlyTheirTextAndTheNewestStaysWhole)
{
    const std::vector<JSONValue> conversation = {
        user("first"),  assistantToolCall("t1"), toolResults("t1"), assistantText("one"),
        user("second"), assistantToolCall("t2"), toolResults("t2"),
    };
    // In the older turn the tool call shrinks to its text, and the tool result, having none,
    // disappears as a whole message. The call t2 and its result stay together because they are in
    // the newest turn.
    const std::vector<JSONValue> expected = {
        notice(),
        user("first"),
        assistantText("Let me look."),
        assistantText("one"),
        user("second"),
        assistantToolCall("t2"),
        toolResults("t2"),
    };
    EXPECT_EQ(ChatContext::messages(conversation, 48000), expected);
}

TEST(ChatContext, BudgetZeroOrNegativeKeepsOnlyTheNewestTurn)
{
    const std::vector<JSONValue> conversation = {user("a"), assistantText("b"), user("c")};
    // The budget limits only the older turns; the newest one is sent even if nothing may be spent.
    for (int budget : {0, -5})
        EXPECT_EQ(ChatContext::messages(conversation, budget),
                  (std::vector<JSONValue>{notice(), user("c")}));
}

TEST(ChatContext, WalkStopsAtTheFirstTurnThatDoesNotFit)
{
    std::vector<JSONValue> conversation;
    // The walk goes backwards: 5000 bytes fit into 48000 and leave 43000, then the turn of 60000
    // does not fit and ends the walk. The oldest turn of 10000 would fit but is not tried, so the
    // history sent has no gap in it.
    for (qint64 size : {10000, 60000, 5000}) {
        const auto turn = turnOfSize(size);
        conversation.insert(conversation.end(), turn.begin(), turn.end());
    }
    conversation.push_back(user("now"));
    const auto kept = ChatContext::messages(conversation, 48000);
    ASSERT_EQ(kept.size(), 3u);
    EXPECT_EQ(kept[1], conversation[2]);
    EXPECT_EQ(kept[2], user("now"));
}

TEST(ChatContext, TurnOfExactlyTheRemainingBudgetFits)
{
    const auto turn = turnOfSize(300);
    // Three messages are the notice, the older turn and the newest. The limit is inclusive: 300
    // bytes fit a budget of 300 but not 299, which also shows that "now" is not charged to the
    // budget.
    const std::vector<JSONValue> conversation = {turn[0], user("now")};
    EXPECT_EQ(ChatContext::messages(conversation, 300).size(), 3u);
    EXPECT_EQ(ChatContext::messages(conversation, 299).size(), 2u);
}

TEST(ChatContext, ReductionOfSingleMessages)
{
    const JSONValue image = JSONValue::object({{"type", "image"}, {"source", "x"}});
    const JSONValue mixed =
        JSONValue::object({{"role", "user"}, {"content", JSONValue::array({text("look"), image})}});
    // Content that is a plain string is already text, so the message passes unchanged, including
    // its additional _meta member.
    const JSONValue plain =
        JSONValue::object({{"role", "assistant"}, {"content", "plain"}, {"_meta", 1}});
    // A message without a role is given the role "user" when it is reduced.
    const JSONValue noRole = JSONValue::object({{"content", JSONValue::array({text("orphan")})}});
    const JSONValue numberContent = JSONValue::object({{"role", "assistant"}, {"content", 42}});
    const JSONValue noContent = JSONValue::object({{"role", "assistant"}});

    // The message without content and the null value leave nothing behind, while content that is a
    // number is passed on as it is.
    const std::vector<JSONValue> conversation = {mixed,     plain,       noRole,     numberContent,
                                                 noContent, JSONValue(), user("now")};
    const std::vector<JSONValue> expected = {
        notice(),
        JSONValue::object({{"role", "user"}, {"content", JSONValue::array({text("look")})}}),
        plain,
        JSONValue::object({{"role", "user"}, {"content", JSONValue::array({text("orphan")})}}),
        numberContent,
        user("now"),
    };
    EXPECT_EQ(ChatContext::messages(conversation, 48000), expected);
}

TEST(ChatContext, ToolResultMessagesNeverStartATurn)
{
    // Every round of the running tool loop stays in the newest turn, unreduced.
    const std::vector<JSONValue> conversation = {
        user("old"),       assistantText("ok"),     user("new"),       assistantToolCall("t1"),
        toolResults("t1"), assistantToolCall("t2"), toolResults("t2"),
    };
    const auto sent = ChatContext::messages(conversation, 48000);
    // Eight messages are the notice, two of the old turn and five of the new one. The notice
    // shifts everything by one, hence the offsets 3 and 2 below.
    ASSERT_EQ(sent.size(), 8u);
    EXPECT_EQ(std::vector<JSONValue>(sent.begin() + 3, sent.end()),
              std::vector<JSONValue>(conversation.begin() + 2, conversation.end()));
}
