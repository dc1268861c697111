#pragma once

#include "Support/JSONValue.h"

#include <QHash>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace Orvane {

// One row of the chat transcript, made from the stored messages and the running turn's blocks.
// Rows carry no identity of their own: the transcript keys them by position.
struct ChatItem {
    enum class Kind { User, Context, Text, Tool };

    Kind kind = Kind::Text;
    // The user's text, the context's label or the assistant's Markdown.
    QString text;
    // Tool calls only.
    QString id;
    QString name;
    // None while no result is stored; an empty text is a finished call with an empty result.
    std::optional<QString> result;
    bool isError = false;

    bool operator==(const ChatItem &) const = default;

    static ChatItem user(QString text) { return {Kind::User, std::move(text), {}, {}, {}, false}; }
    static ChatItem context(QString label) { return {Kind::Context, std::move(label), {}, {}, {}, false}; }
    static ChatItem markdown(QString text) { return {Kind::Text, std::move(text), {}, {}, {}, false}; }
    static ChatItem tool(QString id, QString name, std::optional<QString> result, bool isError)
    {
        return {Kind::Tool, {}, std::move(id), std::move(name), std::move(result), isError};
    }

    // The rows of a conversation in display order: the stored messages, then the running turn's
    // blocks. Tool calls take their outcome from the tool results stored in user messages.
    static std::vector<ChatItem> build(const JSONValue::Array &messages, const JSONValue::Array &live);

    // What a stored tool result tells of its call.
    struct Outcome {
        QString text;
        bool failed = false;
    };
    using Outcomes = QHash<QString, Outcome>;
    // The outcomes the tool results of one stored message carry, by call id, in their order.
    static std::vector<std::pair<QString, Outcome>> outcomes(const JSONValue &message);
    // Appends the rows of one stored message; its calls take their outcomes from `outcomes`.
    static void appendMessage(const JSONValue &message, const Outcomes &outcomes, std::vector<ChatItem> &items);
    // Appends the rows of the running turn's blocks.
    static void appendLive(const JSONValue::Array &live, const Outcomes &outcomes, std::vector<ChatItem> &items);

    // Whether the failed call at `index` failed for the same presented reason as the failed call
    // just before it, so it can be shown in short.
    static bool repeatsFailure(const std::vector<ChatItem> &items, size_t index);
};

} // namespace Orvane
