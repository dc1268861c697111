/*
 * Builds the list of messages for a request from a longer conversation. The conversation is cut
 * into turns at the user's own messages; older turns are reduced to text, measured, and kept from
 * the newest backwards until one does not fit. The result is a notice, the kept turns in their old
 * order and the newest turn unchanged. Only older turns count against the budget, so the notice
 * and the newest turn are sent whatever their size.
 */
#include "AI/ChatContext.h"

#include <limits>

namespace Orvane::ChatContext {

namespace {

bool isNonEmptyObject(const JSONValue &value)
{
    return value.isObject() && value.count() > 0;
}

bool isTextBlock(const JSONValue &block)
{
    return isNonEmptyObject(block) && block["type"].string() == QStringLiteral("text");
}

// A message of the user's own words; the tool loop's messages of tool results are not one.
bool isTurnStart(const JSONValue &message)
{
    if (message["role"].string() != QStringLiteral("user"))
        return false;
    const JSONValue content = message["content"];
    if (content.string())
        return true;
    // One text block is enough, even beside tool results; a list of tool results alone belongs to
    // the turn already running.
    for (const JSONValue &block : content.arrayValue()) {
        if (block.isObject() && block["type"].string() == QStringLiteral("text"))
            return true;
    }
    return false;
}

// An older message reduced to its text blocks, or none when nothing of it is kept.
std::optional<JSONValue> reduced(const JSONValue &message)
{
    // A message with plain text content is kept with all its members, while one with a list is
    // rebuilt below from role and content only.
    if (message.isObject() && message["content"].string())
        return message;
    if (!isNonEmptyObject(message))
        return std::nullopt;
    const std::optional<JSONValue> content = message.find(QStringLiteral("content"));
    if (!content)
        return std::nullopt;
    JSONValue::Array texts;
    for (const JSONValue &block : content->arrayValue()) {
        if (isTextBlock(block))
            texts.push_back(block);
    }
    // A message holding only tool calls or results disappears entirely, so no empty message is
    // sent.
    if (texts.empty())
        return std::nullopt;
    return JSONValue::object({
        {QStringLiteral("role"),
         message.find(QStringLiteral("role")).value_or(JSONValue(QStringLiteral("user")))},
        {QStringLiteral("content"), JSONValue(std::move(texts))},
    });
}

qint64 serializedSize(const JSONValue::Array &turn)
{
    try {
        return JSONValue(turn).serialize().size();
    } catch (...) {
        // A turn that cannot be serialized counts as too large for any budget, which ends the walk
        // in messages instead of failing the request.
        return std::numeric_limits<qint64>::max();
    }
}

} // namespace

QString omissionNotice()
{
    return QStringLiteral("Earlier chat context was compacted: old tool payloads and reasoning are "
                          "omitted. Re-read tools for exact values before proposing changes; ask "
                          "the user if an earlier detail is missing.");
}

std::vector<JSONValue> messages(const std::vector<JSONValue> &conversation, int budget)
{
    std::vector<size_t> starts;
    for (size_t i = 0; i < conversation.size(); ++i) {
        if (isTurnStart(conversation[i]))
            starts.push_back(i);
    }
    // With no turn start, or only one at index 0, there is nothing older to compact, and the
    // conversation goes out whole without a notice.
    if (starts.empty() || starts.back() == 0)
        return conversation;

    // Older turns, reduced, oldest first; whatever precedes the first turn start is dropped.
    std::vector<JSONValue::Array> older;
    // Starts at 0, 3 and 5 give the older turns 0 to 2 and 3 to 4; the turn from 5 on is the
    // newest and is not reduced.
    for (size_t t = 0; t + 1 < starts.size(); ++t) {
        JSONValue::Array turn;
        for (size_t i = starts[t]; i < starts[t + 1]; ++i) {
            if (std::optional<JSONValue> message = reduced(conversation[i]))
                turn.push_back(std::move(*message));
        }
        older.push_back(std::move(turn));
    }

    // Newest first while each fits; the first that does not fit ends the walk.
    const qint64 limit = std::max(budget, 0);
    qint64 used = 0;
    size_t firstKept = older.size();
    while (firstKept > 0) {
        const qint64 size = serializedSize(older[firstKept - 1]);
        // Subtracting avoids the overflow that used + size would have with the maximum size. With
        // a budget of 100 and sizes 30, 80 and 40, oldest first, 40 is kept, 80 exceeds the
        // remaining 60, and 30 is never tried, so the kept history has no gap.
        if (limit - used < size)
            break;
        used += size;
        --firstKept;
    }

    std::vector<JSONValue> result;
    result.push_back(JSONValue::object({
        {QStringLiteral("role"), QStringLiteral("user")},
        {QStringLiteral("content"), omissionNotice()},
    }));
    for (size_t t = firstKept; t < older.size(); ++t)
        result.insert(result.end(), older[t].begin(), older[t].end());
    result.insert(result.end(), conversation.begin() + qsizetype(starts.back()),
                  conversation.end());
    return result;
}

} // namespace Orvane::ChatContext
