/*
 * Turns stored messages and the running turn's blocks into transcript rows. A call's result sits
 * in a user message apart from the call itself, so `build` goes over the messages twice: it first
 * gathers the outcomes by call id, then makes the rows with that table at hand. `appendMessage`
 * and `appendLive` can also be used on their own, with a table the caller keeps up to date.
 * Nothing is remembered between calls.
 */
#include "ChatScreen/ChatItem.h"

#include "AI/ChatFailure.h"
#include "AI/CodexCLI.h"

#include <QHash>
#include <QStringList>

namespace Orvane {

namespace {

using Outcome = ChatItem::Outcome;

// Only a JSON boolean counts: the text "true" or the number 1 is not taken as true.
bool isTrue(const JSONValue &value)
{
    return value.isBool() && value.boolOr(false);
}

// Members are read as text the way the stored messages may carry them: a number is its text.
std::optional<QString> textOf(const JSONValue &value)
{
    return value.string();
}

// The content is either plain text or an array of parts. Parts without a text are passed over, so
// [{"text":"a"},{},{"text":"b"}] gives "a" and "b" on two lines.
QString rawResultText(const JSONValue &content)
{
    if (const std::optional<QString> text = textOf(content))
        return *text;
    QStringList parts;
    for (const JSONValue &element : content.arrayValue()) {
        if (const std::optional<QString> text = textOf(element["text"]))
            parts << *text;
    }
    return parts.join(QLatin1Char('\n'));
}

Outcome outcome(const JSONValue &block)
{
    const QString raw = rawResultText(block["content"]);
    JSONValue value;
    try {
        value = JSONValue::parse(raw);
    } catch (...) {
        // Text that does not parse as JSON is an ordinary result and goes on as a plain string.
        value = JSONValue(raw);
    }
    Outcome result;
    result.text = CodexCLI::toolResultText(value);
    // Either place is enough to mark a failure: the block's own flag, or one inside a result that
    // is itself a JSON object.
    result.failed = isTrue(block["is_error"])
        || (value.isObject() && (isTrue(value["isError"]) || isTrue(value["is_error"])));
    return result;
}

bool isUser(const JSONValue &message)
{
    return textOf(message["role"]) == QStringLiteral("user");
}

QString typeOf(const JSONValue &block)
{
    return textOf(block["type"]).value_or(QString());
}

void appendBlocks(const JSONValue::Array &blocks, const ChatItem::Outcomes &results,
                  std::vector<ChatItem> &items)
{
    for (const JSONValue &block : blocks) {
        const QString type = typeOf(block);
        if (type == u"text") {
            const QString text = textOf(block["text"]).value_or(QString());
            if (!text.isEmpty())
                items.push_back(ChatItem::markdown(text));
        } else if (type == u"tool_use") {
            const QString id = textOf(block["id"]).value_or(QString());
            const QString name = textOf(block["name"]).value_or(QStringLiteral("tool"));
            const auto found = results.constFind(id);
            // A call without a stored outcome gets no result at all, which keeps it apart from a
            // call that finished with an empty one.
            if (found == results.constEnd())
                items.push_back(ChatItem::tool(id, name, std::nullopt, false));
            else
                items.push_back(ChatItem::tool(id, name, found->text, found->failed));
        }
    }
}

} // namespace

std::vector<std::pair<QString, Outcome>> ChatItem::outcomes(const JSONValue &message)
{
    std::vector<std::pair<QString, Outcome>> found;
    if (!isUser(message))
        return found;
    for (const JSONValue &block : message["content"].arrayValue()) {
        const std::optional<QString> id = textOf(block["tool_use_id"]);
        if (typeOf(block) != u"tool_result" || !id)
            continue;
        found.emplace_back(*id, outcome(block));
    }
    return found;
}

// A user message gives its context rows first and then at most one user row, whatever the order of
// its blocks: text "a", a context label, text "b" become the label's row and then "a" and "b"
// joined by a newline.
void ChatItem::appendMessage(const JSONValue &message, const Outcomes &outcomes, std::vector<ChatItem> &items)
{
    const JSONValue::Array blocks = message["content"].arrayValue();
    if (!isUser(message)) {
        appendBlocks(blocks, outcomes, items);
        return;
    }
    QStringList texts;
    for (const JSONValue &block : blocks) {
        if (typeOf(block) != u"text")
            continue;
        if (const std::optional<JSONValue> label = block.find(QStringLiteral("_context_label"))) {
            if (const std::optional<QString> text = textOf(*label))
                items.push_back(ChatItem::context(*text));
            // A labelled block is left here even when its label is no text, so its own text never
            // gets into the user's row.
            continue;
        }
        if (const std::optional<QString> text = textOf(block["text"]))
            texts << *text;
    }
    if (!texts.isEmpty())
        items.push_back(ChatItem::user(texts.join(QLatin1Char('\n'))));
}

void ChatItem::appendLive(const JSONValue::Array &live, const Outcomes &outcomes, std::vector<ChatItem> &items)
{
    appendBlocks(live, outcomes, items);
}

std::vector<ChatItem> ChatItem::build(const JSONValue::Array &messages, const JSONValue::Array &live)
{
    Outcomes results;
    for (const JSONValue &message : messages) {
        // Inserting replaces, so when two results carry the same id the later one counts.
        for (auto &[id, found] : outcomes(message))
            results.insert(id, std::move(found));
    }
    std::vector<ChatItem> items;
    items.reserve(messages.size() * 2 + live.size());
    for (const JSONValue &message : messages)
        appendMessage(message, results, items);
    appendLive(live, results, items);
    return items;
}

bool ChatItem::repeatsFailure(const std::vector<ChatItem> &items, size_t index)
{
    if (index == 0 || index >= items.size())
        return false;
    const ChatItem &item = items[index];
    const ChatItem &before = items[index - 1];
    const auto failedCall = [](const ChatItem &candidate) {
        return candidate.kind == Kind::Tool && candidate.result && candidate.isError;
    };
    if (!failedCall(item) || !failedCall(before))
        return false;
    // The presentations are compared, not the raw results, so two different texts that are
    // presented alike count as a repeat.
    return ChatFailure(item.result, QString()).presentation
        == ChatFailure(before.result, QString()).presentation;
}

} // namespace Orvane
