// The transcript's rows from stored messages and the running turn's blocks, made at once and
// kept as a conversation grows.
#include "ChatScreen/ChatItem.h"
#include "ChatScreen/ChatItemList.h"

#include <functional>

#include <gtest/gtest.h>

using namespace Orvane;

namespace {

// Takes the list out of the parsed text, the form in which both stored messages and live blocks
// are handed to `build`.
JSONValue::Array parse(const char *json)
{
    return JSONValue::parse(QByteArray(json)).arrayValue();
}

// Spells rows out for a failure message. A call without a result prints "none", while one with an
// empty result prints a bare "=", so the two can be told apart.
std::string describe(const std::vector<ChatItem> &items)
{
    std::string out;
    for (const ChatItem &item : items)
        out += "[" + std::to_string(int(item.kind)) + " '" + item.text.toStdString() + "' " + item.id.toStdString()
            + " " + item.name.toStdString() + " " + (item.result ? "=" + item.result->toStdString() : "none")
            + (item.isError ? " failed" : "") + "] ";
    return out;
}

} // namespace

TEST(ChatItemBuild, FromStoredMessagesAndLiveBlocks)
{
    // `messages` is the stored conversation and `live` the blocks of the running turn, both as
    // JSON; `items` are the rows expected from the two together.
    struct Case {
        const char *name;
        const char *messages;
        const char *live;
        std::vector<ChatItem> items;
    };
    // Results are joined to calls by id and then unwrapped. A stored string such as
    // {"content":[{"type":"text","text":"R"}]} gives "R"; "boom" is no JSON and is shown as it
    // stands; {"is_error":"true"} parses but holds no content list, so the whole text is shown,
    // and its flag, being a string, does not mark the call as failed.
    const std::vector<Case> cases{
        {"empty", "[]", "[]", {}},
        {"context chips come before the bubble, the context text never shows",
         R"([{"role":"user","content":[{"type":"text","text":"T","_context_label":"L"},{"type":"text","text":"U"}]}])", "[]",
         {ChatItem::context("L"), ChatItem::user("U")}},
        {"two text blocks make one bubble",
         R"([{"role":"user","content":[{"type":"text","text":"A"},{"type":"text","text":"B"}]}])", "[]",
         {ChatItem::user("A\nB")}},
        {"an empty text is an empty bubble", R"([{"role":"user","content":[{"type":"text","text":""}]}])", "[]",
         {ChatItem::user("")}},
        {"a label that is no text is neither chip nor bubble",
         R"([{"role":"user","content":[{"type":"text","text":"T","_context_label":null}]}])", "[]", {}},
        {"content that is a plain string gives nothing", R"([{"role":"user","content":"hello"}])", "[]", {}},
        {"only tool results give nothing",
         R"([{"role":"user","content":[{"type":"tool_result","tool_use_id":"x","content":"r"}]}])", "[]", {}},
        {"a call takes the MCP result stored for it",
         R"([{"role":"assistant","content":[{"type":"text","text":"S"},{"type":"tool_use","id":"I","name":"N"}]},
            {"role":"user","content":[{"type":"tool_result","tool_use_id":"I","content":"{\"content\":[{\"type\":\"text\",\"text\":\"R\"}]}"}]}])",
         "[]", {ChatItem::markdown("S"), ChatItem::tool("I", "N", "R", false)}},
        {"is_error on the block fails the call",
         R"([{"role":"assistant","content":[{"type":"tool_use","id":"a","name":"n"}]},
            {"role":"user","content":[{"type":"tool_result","tool_use_id":"a","content":"boom","is_error":true}]}])",
         "[]", {ChatItem::tool("a", "n", "boom", true)}},
        {"the parsed value's isError fails it even when the block says false",
         R"([{"role":"assistant","content":[{"type":"tool_use","id":"a","name":"n"}]},
            {"role":"user","content":[{"type":"tool_result","tool_use_id":"a","is_error":false,
              "content":"{\"isError\":true,\"content\":[{\"type\":\"text\",\"text\":\"E\"}]}"}]}])",
         "[]", {ChatItem::tool("a", "n", "E", true)}},
        {"a string is_error does not count",
         R"([{"role":"assistant","content":[{"type":"tool_use","id":"a","name":"n"}]},
            {"role":"user","content":[{"type":"tool_result","tool_use_id":"a","content":"{\"is_error\":\"true\"}"}]}])",
         "[]", {ChatItem::tool("a", "n", R"({"is_error":"true"})", false)}},
        {"a list of text blocks joins with a newline",
         R"([{"role":"assistant","content":[{"type":"tool_use","id":"a","name":"n"}]},
            {"role":"user","content":[{"type":"tool_result","tool_use_id":"a","content":[{"type":"text","text":"X"},{"type":"image"},{"type":"text","text":"Y"}]}]}])",
         "[]", {ChatItem::tool("a", "n", "X\nY", false)}},
        {"the later result wins",
         R"([{"role":"assistant","content":[{"type":"tool_use","id":"a","name":"n"}]},
            {"role":"user","content":[{"type":"tool_result","tool_use_id":"a","content":"first"}]},
            {"role":"user","content":[{"type":"tool_result","tool_use_id":"a","content":"second"}]}])",
         "[]", {ChatItem::tool("a", "n", "second", false)}},
        {"a call without id or name picks up the result under the empty id",
         R"([{"role":"assistant","content":[{"type":"tool_use"}]},
            {"role":"user","content":[{"type":"tool_result","tool_use_id":"","content":"r"}]}])",
         "[]", {ChatItem::tool("", "tool", "r", false)}},
        {"results in assistant messages or live blocks fill nothing",
         R"([{"role":"assistant","content":[{"type":"tool_use","id":"a","name":"n"},{"type":"tool_result","tool_use_id":"a","content":"r"}]}])",
         R"([{"type":"tool_result","tool_use_id":"a","content":"r"}])", {ChatItem::tool("a", "n", std::nullopt, false)}},
        {"thinking, images and empty texts are skipped",
         R"([{"role":"assistant","content":[{"type":"thinking","thinking":"hm"},{"type":"image"},{"type":"text","text":""},{"type":"text","text":"ok"}]}])",
         "[]", {ChatItem::markdown("ok")}},
        {"live blocks follow the stored ones",
         R"([{"role":"user","content":[{"type":"text","text":"Q"}]}])",
         R"([{"type":"text","text":"Partial"},{"type":"tool_use","id":"z","name":"get_app_details"}])",
         {ChatItem::user("Q"), ChatItem::markdown("Partial"), ChatItem::tool("z", "get_app_details", std::nullopt, false)}},
        {"a message without role reads as the assistant's", R"([{"content":[{"type":"text","text":"A"}]}])", "[]",
         {ChatItem::markdown("A")}},
        {"numbers in ids and texts read as their text",
         R"([{"role":"user","content":[{"type":"text","text":42}]},
            {"role":"assistant","content":[{"type":"text","text":7.5},{"type":"tool_use","id":12,"name":"n"}]},
            {"role":"user","content":[{"type":"tool_result","tool_use_id":12,"content":[{"type":"text","text":3}]}]}])",
         "[]", {ChatItem::user("42"), ChatItem::markdown("7.5"), ChatItem::tool("12", "n", "3", false)}},
    };
    // EXPECT is used throughout, so one wrong case is reported by name and the others still run.
    for (const Case &c : cases) {
        const std::vector<ChatItem> got = ChatItem::build(parse(c.messages), parse(c.live));
        EXPECT_EQ(got, c.items) << c.name << ": " << describe(got);
        // Kept as the conversation grows one message at a time, the rows are the same.
        const JSONValue::Array messages = parse(c.messages);
        // The second argument is how many leading messages are unchanged since the last update.
        // With two messages the calls are (0 messages, 0 kept), (1, 0) and (2, 1); the test for
        // zero keeps `n - 1` from wrapping round. Live blocks are given with the full list alone.
        // In the call-and-result cases the row is first made without a result, and the next step
        // has to fill it in.
        ChatItemList list;
        for (std::size_t n = 0; n <= messages.size(); ++n)
            list.update(JSONValue::Array(messages.begin(), messages.begin() + std::ptrdiff_t(n)), n ? n - 1 : 0,
                        n == messages.size() ? parse(c.live) : JSONValue::Array());
        EXPECT_EQ(list.items(), c.items) << c.name << ", grown: " << describe(list.items());
    }
}

// An update remakes the rows from the first message it reads again; a result that arrives
// later changes its earlier call in place; whatever happened, the rows are what `build` makes.
TEST(ChatItemList, RemakesOnlyWhatChangedAndEndsAsBuilt)
{
    // Parses one message, where `parse` above gives a whole list.
    const auto message = [](const char *json) { return JSONValue::parse(QByteArray(json)); };
    JSONValue::Array messages;
    // Ten questions and ten answers make rows 0 to 19. The call added after them is row 20 and
    // "Working" is row 21, which is where the row numbers in the steps below come from.
    for (int i = 0; i < 10; ++i) {
        messages.push_back(message(R"({"role":"user","content":[{"type":"text","text":"Q"}]})"));
        messages.push_back(message(R"({"role":"assistant","content":[{"type":"text","text":"A"}]})"));
    }
    messages.push_back(message(R"({"role":"assistant","content":[{"type":"tool_use","id":"c","name":"n"}]})"));
    messages.push_back(message(R"({"role":"assistant","content":[{"type":"text","text":"Working"}]})"));
    ChatItemList list;
    // Nothing is kept on the first update, so the 22 messages are all read and each one makes a
    // row.
    ChatItemList::Changed changed = list.update(messages, 0, {});
    EXPECT_EQ(changed.from, 0u);
    EXPECT_EQ(list.rowsMade(), 22u);
    // Compares with a fresh `build` of the same messages, so a wrong shortcut in the list shows
    // even where the counts of a step are right.
    const auto same = [&](const JSONValue::Array &live = {}) {
        EXPECT_EQ(list.items(), ChatItem::build(messages, live)) << describe(list.items());
    };

    // `kept` goes into the update: the leading messages that did not change. The rest is expected
    // back: `from` is the first row that may be new, `earlier` the rows before it that were
    // changed in place, and `made` how many rows were created.
    struct Step {
        const char *name;
        std::function<void()> change;
        std::size_t kept;
        std::size_t from;
        std::vector<std::size_t> earlier;
        std::size_t made;
    };
    // In the first step 21 messages are kept, so "Working" is read again and makes the one new
    // row, while the result message makes none and alters row 20. In the next two steps just
    // result messages are read: `from` is 22, the end of the rows, and nothing is made. Keeping 0
    // makes all 22 again. In the last step the same result is read once more, and row 20 is not
    // reported because its content stays the same.
    const std::vector<Step> steps{
        {"the result of the call two messages back",
         [&] { messages.push_back(message(R"({"role":"user","content":[{"type":"tool_result","tool_use_id":"c","content":"first"}]})")); },
         21, 21, {20}, 1},
        {"the last message replaced",
         [&] { messages.back() = message(R"({"role":"user","content":[{"type":"tool_result","tool_use_id":"c","content":"second"}]})"); },
         22, 22, {20}, 0},
        {"another result for the same call wins",
         [&] { messages.push_back(message(R"({"role":"user","content":[{"type":"tool_result","tool_use_id":"c","is_error":true,"content":"third"}]})")); },
         23, 22, {20}, 0},
        {"that one gone again, the one before counts",
         [&] { messages.pop_back(); }, 0, 0, {}, 22},
        {"nothing new", [] {}, 22, 22, {}, 0},
    };
    // The steps build on one another through the shared `messages`, so their order is part of the
    // test. Taking one out shifts the numbers of those that follow.
    for (const Step &step : steps) {
        step.change();
        // `rowsMade` counts over the list's whole life, so each step compares with the value just
        // before its own update.
        const std::size_t made = list.rowsMade();
        changed = list.update(messages, step.kept, {});
        EXPECT_EQ(changed.from, step.from) << step.name;
        EXPECT_EQ(changed.earlier, step.earlier) << step.name;
        EXPECT_EQ(list.rowsMade() - made, step.made) << step.name;
        same();
    }
    EXPECT_EQ(list.items()[20].result, QString("second"));

    // The running turn's rows follow the stored ones and take their results too.
    const JSONValue::Array live = JSONValue::parse(QByteArray(R"([{"type":"tool_use","id":"c","name":"n"}])")).arrayValue();
    // The live call has the same id as the stored one. It becomes row 22 and takes the stored
    // result "second" as well, although that message comes before it and lies among the kept ones.
    changed = list.update(messages, 22, live);
    same(live);
    EXPECT_EQ(list.items().back().result, QString("second"));
}

TEST(ChatItemBuild, RepeatedFailuresCompareWithTheirDirectPredecessor)
{
    // `failed` and `other` are both errors of the same tool and differ in id and text; `done` is a
    // success of that tool.
    const ChatItem failed = ChatItem::tool("1", "get_app_details", R"({"error":{"code":"NOT_FOUND","message":"No such app"}})", true);
    const ChatItem other = ChatItem::tool("2", "get_app_details", "Something else broke entirely", true);
    const ChatItem done = ChatItem::tool("3", "get_app_details", "ok", false);
    const std::vector<ChatItem> items{failed, failed, failed, done, failed, other};
    // The first row has no predecessor to repeat. Rows 1 and 2 each equal the row before. Row 4
    // has the same error as row 2, but the success in between breaks the run, and row 5 follows a
    // failure with a different text.
    EXPECT_FALSE(ChatItem::repeatsFailure(items, 0));
    EXPECT_TRUE(ChatItem::repeatsFailure(items, 1));
    EXPECT_TRUE(ChatItem::repeatsFailure(items, 2));
    EXPECT_FALSE(ChatItem::repeatsFailure(items, 3));
    EXPECT_FALSE(ChatItem::repeatsFailure(items, 4)) << "after a successful call it is drawn in full";
    EXPECT_FALSE(ChatItem::repeatsFailure(items, 5));
}
