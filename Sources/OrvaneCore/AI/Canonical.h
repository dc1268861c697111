#pragma once

#include "AI/AIProviderID.h"
#include "Support/JSONValue.h"

#include <QString>

#include <functional>
#include <optional>
#include <variant>
#include <vector>

namespace Orvane {

// The shared helpers of the canonical message form (role plus typed content blocks) that every
// provider client converts to and from. All pure; none fails.
namespace Canonical {

// A "tool_use" block from streamed argument text: "input" is the text parsed as a JSON object,
// an empty object when blank, and an empty object plus "_invalid_input" holding the text as
// received when it is not an object.
JSONValue toolUse(const QString &id, const QString &name, const QString &arguments);

// A block's "input" as compact JSON text with sorted keys and "/" written as "\/"; "{}" for
// none or for anything that is not an object or a list.
QString argumentsJSON(const std::optional<JSONValue> &input);

// The text of a "tool_result" block: a text content as it is, a list's text members joined
// with line feeds, the empty text otherwise.
QString resultText(const JSONValue &block);

// A user turn's content blocks as chat items: one `toolResult(call id, output)` per
// "tool_result" block, in order, its output led by "ERROR: " when the block is an error; then,
// when there are "text" blocks, one {"role": "user", "content"} item with their texts joined by
// line feeds. Anything else in the content is skipped.
std::vector<JSONValue>
userItems(const JSONValue &content,
          const std::function<JSONValue(const QString &callID, const QString &output)> &toolResult);

// {"type": "provider_state", "provider", "model", "items"}.
JSONValue providerState(AIProviderID provider, const QString &model,
                        const std::vector<JSONValue> &items);

// The items of the message's first "provider_state" block of this provider: none when there is
// no such block or it has no "items", an empty list when "items" is not a list.
std::optional<std::vector<JSONValue>> providerItems(const JSONValue &message,
                                                    AIProviderID provider);

// A tool's input schema as providers accept it: top-level "$schema" removed, "type" and
// "properties" filled in when missing; anything but an object becomes an empty object schema.
JSONValue schema(const JSONValue &inputSchema);

// Text of a JSON text or number field, as the converters read role and text fields.
std::optional<QString> text(const JSONValue &value);

// The content blocks the chat acts on, read from the stored JSON in one place. The JSON stays
// what is stored and sent; these are views of it.
struct TextBlock {
    QString text;
    // Set on context attached to a message rather than typed ("_context_label").
    std::optional<QString> contextLabel;
    bool operator==(const TextBlock &) const = default;
};
struct ToolUseBlock {
    QString id;
    QString name;
    // Always an object: an empty one when the block has none or another kind.
    JSONValue::Object input;
    // The argument text as received when it did not parse ("_invalid_input").
    std::optional<QString> invalidInput;
    bool operator==(const ToolUseBlock &) const = default;
};
struct ToolResultBlock {
    QString toolUseID;
    QString content;
    bool isError = false;
    bool operator==(const ToolResultBlock &) const = default;
    // {"type": "tool_result", "tool_use_id", "content" (text), "is_error" (boolean)}.
    JSONValue json() const;
};
// "thinking", "provider_state" and anything unknown: carried along, never acted on.
struct OtherBlock {
    JSONValue json;
    bool operator==(const OtherBlock &) const = default;
};
using Block = std::variant<TextBlock, ToolUseBlock, ToolResultBlock, OtherBlock>;

// By "type"; a text or tool block missing its members reads them as empty.
Block decode(const JSONValue &block);
// The message's "content" list decoded; empty for anything else.
std::vector<Block> blocks(const JSONValue &message);

} // namespace Canonical

} // namespace Orvane
