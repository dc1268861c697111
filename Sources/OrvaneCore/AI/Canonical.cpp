/*
 * Converts between provider data and the canonical message form, in which a message's content is a
 * list of typed JSON blocks. When a reply is stored, toolUse builds a block from streamed argument
 * text and providerState wraps the provider's own items. When a request is built, userItems,
 * argumentsJSON and providerItems take those pieces out again. decode and blocks give typed views
 * of the same JSON for code that acts on it. No state is kept between calls, and content of an
 * unexpected kind is read as empty or skipped.
 */
#include "AI/Canonical.h"

namespace Orvane::Canonical {

std::optional<QString> text(const JSONValue &value)
{
    // A number is accepted as well as a text, so an id sent as 7 is read as "7"; a boolean, null,
    // list or object gives none.
    if (value.isString() || value.isNumber())
        return value.string();
    return std::nullopt;
}

JSONValue toolUse(const QString &id, const QString &name, const QString &arguments)
{
    JSONValue::Object block{{"type", "tool_use"}, {"id", id}, {"name", name}};
    const QString trimmed = arguments.trimmed();
    // Set before parsing, so that "input" is an object on every return path. Only a parsed object
    // replaces it.
    block["input"] = JSONValue(JSONValue::Object{});
    if (trimmed.isEmpty())
        return JSONValue(std::move(block));
    try {
        JSONValue parsed = JSONValue::parse(trimmed);
        if (parsed.isObject()) {
            block["input"] = std::move(parsed);
            return JSONValue(std::move(block));
        }
    } catch (const JSONParseError &) {
    }
    // Reached when parsing throws, as for {"q": with its end cut off, and when the text is valid
    // JSON but not an object, as for [1]. The untrimmed argument is stored, and decode reads it
    // back as invalidInput.
    block["_invalid_input"] = arguments;
    return JSONValue(std::move(block));
}

namespace {

// A parsed value writes its members in document order; a rebuilt one in key order.
JSONValue sortedKeys(const JSONValue &value)
{
    // Rebuilds objects at every depth, while lists keep their element order:
    // {"b":1,"a":[{"d":2,"c":3}]} becomes {"a":[{"c":3,"d":2}],"b":1}.
    if (value.isObject()) {
        JSONValue::Object members;
        for (const auto &[key, member] : value.objectValue())
            members.emplace(key, sortedKeys(member));
        return JSONValue(std::move(members));
    }
    if (value.isArray()) {
        JSONValue::Array elements;
        for (const JSONValue &element : value.arrayValue())
            elements.push_back(sortedKeys(element));
        return JSONValue(std::move(elements));
    }
    return value;
}

} // namespace

QString argumentsJSON(const std::optional<JSONValue> &input)
{
    // Sorting first makes two inputs with the same members give the same text, whatever order they
    // arrived in.
    const JSONValue value = sortedKeys(input.value_or(JSONValue(JSONValue::Object{})));
    if (!value.isObject() && !value.isArray())
        return QStringLiteral("{}");
    // "/" can only occur inside strings.
    QString text = QString::fromUtf8(value.serialize());
    // Done on the finished text, after serializing; before that, the serializer would escape the
    // added backslash itself. "a/b" becomes "a\/b", which JSON parsers read back as "a/b".
    text.replace(QLatin1Char('/'), QLatin1String("\\/"));
    return text;
}

QString resultText(const JSONValue &block)
{
    const JSONValue content = block["content"];
    if (const std::optional<QString> value = text(content))
        return *value;
    if (!content.isArray())
        return {};
    QStringList pieces;
    for (const JSONValue &element : content.arrayValue()) {
        if (!element.isObject())
            continue;
        // Elements without a text, such as images, leave no blank line behind: "a", an image and
        // "b" give two lines.
        if (const std::optional<QString> value = text(element["text"]))
            pieces << *value;
    }
    return pieces.join(QLatin1Char('\n'));
}

std::vector<JSONValue>
userItems(const JSONValue &content,
          const std::function<JSONValue(const QString &callID, const QString &output)> &toolResult)
{
    std::vector<JSONValue> items;
    QStringList texts;
    bool hasText = false;
    for (const JSONValue &block : content.arrayValue()) {
        if (!block.isObject())
            continue;
        const QString type = block["type"].string().value_or(QString());
        if (type == QLatin1String("tool_result")) {
            QString output = resultText(block);
            // Compares an optional with true, so an absent or non-boolean "is_error" counts as no
            // error.
            if (block["is_error"].boolValue() == true)
                output.prepend(QStringLiteral("ERROR: "));
            // The caller's function decides the shape of the item. A block without a readable id
            // still produces one, with an empty call id.
            items.push_back(toolResult(text(block["tool_use_id"]).value_or(QString()), output));
        } else if (type == QLatin1String("text")) {
            if (const std::optional<QString> value = text(block["text"])) {
                texts << *value;
                // Set for an empty text too, so a turn whose only text is empty still yields a
                // user item.
                hasText = true;
            }
        }
    }
    // The user item comes after all the results, wherever its texts stood: text "a", a tool
    // result, text "b" gives the result first, then one item with "a" and "b" on two lines.
    if (hasText)
        items.push_back(JSONValue::object({{"role", "user"}, {"content", texts.join('\n')}}));
    return items;
}

JSONValue providerState(AIProviderID provider, const QString &model,
                        const std::vector<JSONValue> &items)
{
    // The model is recorded with the items, but providerItems matches on the provider alone.
    return JSONValue::object({{"type", "provider_state"},
                              {"provider", provider.rawValue()},
                              {"model", model},
                              {"items", JSONValue(items)}});
}

std::optional<std::vector<JSONValue>> providerItems(const JSONValue &message,
                                                    AIProviderID provider)
{
    if (!message.isObject())
        return std::nullopt;
    const JSONValue content = message["content"];
    if (!content.isArray())
        return std::nullopt;
    // The first matching block decides. A later block of the same provider is not looked at, even
    // when the first has no "items".
    for (const JSONValue &block : content.arrayValue()) {
        if (!block.isObject() || block["type"].string() != QStringLiteral("provider_state") ||
            block["provider"].string() != provider.rawValue())
            continue;
        const std::optional<JSONValue> items = block.find("items");
        if (!items)
            return std::nullopt;
        if (items->isArray())
            return items->arrayValue();
        return std::vector<JSONValue>{};
    }
    return std::nullopt;
}

JSONValue schema(const JSONValue &inputSchema)
{
    if (!inputSchema.isObject())
        return JSONValue::object({{"type", "object"}, {"properties", JSONValue(JSONValue::Object{})}});
    // Works on a copy and at the top level only; nested schemas keep their members.
    // {"required":["q"]} keeps "required" and gains "type" and an empty "properties", while a
    // "type" already there stays whatever its value.
    JSONValue::Object members = inputSchema.objectValue();
    members.erase(QStringLiteral("$schema"));
    if (!members.count(QStringLiteral("type")))
        members[QStringLiteral("type")] = "object";
    if (!members.count(QStringLiteral("properties")))
        members[QStringLiteral("properties")] = JSONValue(JSONValue::Object{});
    return JSONValue(std::move(members));
}

JSONValue ToolResultBlock::json() const
{
    // "is_error" is written even when false. A result decoded from a list of texts is written back
    // as one joined text, because resultText has already flattened it.
    return JSONValue(JSONValue::Object{{"type", "tool_result"},
                                       {"tool_use_id", toolUseID},
                                       {"content", content},
                                       {"is_error", JSONValue(isError)}});
}

Block decode(const JSONValue &block)
{
    const std::optional<QString> type = block["type"].string();
    if (type == QLatin1String("text") && block.isObject()) {
        TextBlock decoded{block["text"].string().value_or(QString()), std::nullopt};
        // Tests for presence, not for a text: a label of another kind gives an empty contextLabel,
        // so the block still counts as attached context and not as typed text.
        if (block.contains(QStringLiteral("_context_label")))
            decoded.contextLabel = block["_context_label"].string().value_or(QString());
        return decoded;
    }
    if (type == QLatin1String("tool_use")) {
        return ToolUseBlock{block["id"].string().value_or(QString()),
                            block["name"].string().value_or(QString()),
                            block["input"].objectValue(), block["_invalid_input"].string()};
    }
    if (type == QLatin1String("tool_result")) {
        return ToolResultBlock{block["tool_use_id"].string().value_or(QString()), resultText(block),
                               block["is_error"].boolValue().value_or(false)};
    }
    // Keeps the whole block, including one without a known "type" or one that is not an object.
    return OtherBlock{block};
}

std::vector<Block> blocks(const JSONValue &message)
{
    // Holds one entry per element, unknown blocks included, so positions match the stored content
    // list.
    std::vector<Block> decoded;
    for (const JSONValue &block : message["content"].arrayValue())
        decoded.push_back(decode(block));
    return decoded;
}

} // namespace Orvane::Canonical
