#pragma once

#include "AI/AISelection.h"
#include "Support/EnumTable.h"
#include "Support/JSONValue.h"

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <optional>

namespace Orvane {

// How a conversation is run: the Claude Code tool, the Codex tool, or the in-app tool loop
// over a web API provider.
enum class ChatBackend { CLI, Codex, API };
inline constexpr auto chatBackends = enumTable<ChatBackend>(
    {{ChatBackend::CLI, "cli"}, {ChatBackend::Codex, "codex"}, {ChatBackend::API, "api"}});

QString chatBackendRawValue(ChatBackend backend);
// Exactly "cli", "codex" or "api".
std::optional<ChatBackend> chatBackendFromRawValue(const QString &rawValue);

// One chat conversation as the app's chats.json keeps it; messages are in the canonical form
// (objects with "role" and "content").
struct Conversation {
    QUuid id = QUuid::createUuid();
    QString title;
    // When the last message was appended.
    QDateTime updated;
    JSONValue::Array messages;
    ChatBackend backend = ChatBackend::API;
    // The command-line tool's session, to resume it.
    std::optional<QString> cliSession;
    // The connection the conversation was created with; absent in older conversations.
    std::optional<AISelection> aiSelection;

    bool operator==(const Conversation &) const = default;

    // "updated" as seconds since 1970, the id in upper case, optional members only when set.
    JSONValue json() const;
    // None without an "id" that parses as a UUID; every other member falls back leniently.
    static std::optional<Conversation> fromJSON(const JSONValue &json);
};

} // namespace Orvane
