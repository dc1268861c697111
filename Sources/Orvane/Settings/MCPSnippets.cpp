/*
 * Builds the texts a user can paste to connect an AI client by hand: a shell command, a JSON
 * configuration and a TOML table. Each builder returns an empty string without an agent path, and
 * otherwise passes the path through the quoting or serializing its format needs. The functions
 * share no mutable state.
 */
#include "Settings/MCPSnippets.h"

#include "AI/ClaudeCLI.h"
#include "Support/JSONValue.h"

namespace Orvane::MCPSnippets {

QString shellQuote(const QString &text)
{
    static const QString safe = QStringLiteral("%+=:,./_-");
    bool plain = true;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // The ranges cover ASCII alone, so a path with an accented letter or a space counts as not
        // plain and gets quoted.
        const bool ascii = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9');
        if (!ascii && !safe.contains(c)) {
            plain = false;
            break;
        }
    }
    if (plain)
        return text;
    QString quoted = text;
    // A POSIX shell allows no escape inside single quotes, so a quote closes the string, adds an
    // escaped quote and opens it again: it's becomes 'it'\''s'.
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

QString tomlString(const QString &text)
{
    QString out = QStringLiteral("\"");
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '\\': out += QStringLiteral("\\\\"); break;
        case '"': out += QStringLiteral("\\\""); break;
        case '\b': out += QStringLiteral("\\b"); break;
        case '\t': out += QStringLiteral("\\t"); break;
        case '\n': out += QStringLiteral("\\n"); break;
        case '\f': out += QStringLiteral("\\f"); break;
        case '\r': out += QStringLiteral("\\r"); break;
        default:
            if (c.unicode() < 0x20 || c.unicode() == 0x7F)
                out += QStringLiteral("\\u") + QStringLiteral("%1").arg(int(c.unicode()), 4, 16, QLatin1Char('0')).toUpper();
            else
                out += c;
        }
    }
    return out + QLatin1Char('"');
}

QString command(const std::optional<QString> &agent)
{
    if (!agent)
        return {};
    return QStringLiteral("claude mcp add --transport stdio orvane --scope user -- ") + shellQuote(*agent) +
           QStringLiteral(" mcp");
}

QString jsonConfig(const std::optional<QString> &agent)
{
    if (!agent)
        return {};
    const JSONValue configuration = ClaudeCLI::mcpConfiguration(*agent, std::nullopt);
    return QString::fromUtf8(configuration.serialize(JSONValue::Layout{2, " : "}));
}

QString toml(const std::optional<QString> &agent)
{
    if (!agent)
        return {};
    return QStringLiteral("[mcp_servers.orvane]\ncommand = ") + tomlString(*agent) +
           QStringLiteral("\nargs = [\"mcp\"]");
}

} // namespace Orvane::MCPSnippets
