#include "ChatScreen/ChatItem.h"

#include "AI/ChatFailure.h"
#include "AI/CodexCLI.h"

#include <QHash>
#include <QStringList>

namespace Orvane {

namespace {

struct Outcome {
    QString text;
    bool failed = false;
};

bool isTrue(const JSONValue &value)
{
    return value.isBool() && value.boolOr(false);
}

// Members are read as text the way the stored messages may carry them: a number is its text.
std::optional<QString> textOf(const JSONValue &value)
{
    return value.string();
}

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
        value = JSONValue(raw);
    }
    Outcome result;
    result.text = CodexCLI::toolResultText(value);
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

void appendBlocks(const JSONValue::Array &blocks, const QHash<QString, Outcome> &results,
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
            if (found == results.constEnd())
                items.push_back(ChatItem::tool(id, name, std::nullopt, false));
            else
                items.push_back(ChatItem::tool(id, name, found->text, found->failed));
        }
    }
}

} // namespace

std::vector<ChatItem> ChatItem::build(const JSONValue::Array &messages, const JSONValue::Array &live)
{
    QHash<QString, Outcome> results;
    for (const JSONValue &message : messages) {
        if (!isUser(message))
            continue;
        for (const JSONValue &block : message["content"].arrayValue()) {
            const std::optional<QString> id = textOf(block["tool_use_id"]);
            if (typeOf(block) != u"tool_result" || !id)
                continue;
            results.insert(*id, outcome(block));
        }
    }

    std::vector<ChatItem> items;
    items.reserve(messages.size() * 2 + live.size());
    for (const JSONValue &message : messages) {
        const JSONValue::Array blocks = message["content"].arrayValue();
        if (!isUser(message)) {
            appendBlocks(blocks, results, items);
            continue;
        }
        QStringList texts;
        for (const JSONValue &block : blocks) {
            if (typeOf(block) != u"text")
                continue;
            if (const std::optional<JSONValue> label = block.find(QStringLiteral("_context_label"))) {
                if (const std::optional<QString> text = textOf(*label))
                    items.push_back(ChatItem::context(*text));
                continue;
            }
            if (const std::optional<QString> text = textOf(block["text"]))
                texts << *text;
        }
        if (!texts.isEmpty())
            items.push_back(ChatItem::user(texts.join(QLatin1Char('\n'))));
    }
    appendBlocks(live, results, items);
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
    return ChatFailure(item.result, QString()).presentation
        == ChatFailure(before.result, QString()).presentation;
}

} // namespace Orvane
