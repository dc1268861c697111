#pragma once

#include <QString>

#include <optional>

namespace Orvane {

// The set-up snippets for connecting an AI client by hand, all naming the agent executable
// with its "mcp" command; each is empty without an agent.
namespace MCPSnippets {

// A POSIX shell word: safe text as it stands, anything else in single quotes.
QString shellQuote(const QString &text);
// A TOML basic string, quotes included.
QString tomlString(const QString &text);

QString command(const std::optional<QString> &agent);
QString jsonConfig(const std::optional<QString> &agent);
QString toml(const std::optional<QString> &agent);

} // namespace MCPSnippets

} // namespace Orvane
