#pragma once

#include "Support/OrvaneError.h"

#include <QString>

#include <optional>

namespace Orvane {

// Every failure of an engine call. A ToolFailure's description is the tool's own error JSON,
// rebuilt so that UserFacingError can read it back.
class EngineError final : public OrvaneError {
public:
    enum class Kind {
        Tool,          // a tool reported an error without a code
        ToolFailure,   // a tool reported an error with a code
        ProtocolError, // a JSON-RPC error reply, or a tool result that could not be used
        ProcessExited, // not running, ended, stopped, or the client may not start one
        Timeout,       // no reply in time; the payload is the request's label
    };

    static EngineError tool(QString message, std::optional<QString> hint = std::nullopt);
    static EngineError toolFailure(QString code, QString message,
                                   std::optional<QString> hint = std::nullopt,
                                   std::optional<QString> operationID = std::nullopt,
                                   std::optional<QString> detail = std::nullopt);
    static EngineError protocolError(QString text);
    static EngineError processExited(QString text);
    static EngineError timeout(QString label);

    Kind kind() const { return m_kind; }
    // A tool's message, or the payload text of the other kinds.
    const QString &message() const { return m_message; }
    const QString &code() const { return m_code; }
    const std::optional<QString> &hint() const { return m_hint; }
    const std::optional<QString> &operationID() const { return m_operationID; }
    // What the tool adds for its callers to tell one case of a code from another (a saved key
    // refused, say); not part of the description, so never shown.
    const std::optional<QString> &detail() const { return m_detail; }

    // None for the kinds that are not tool errors.
    std::optional<QString> toolMessage() const;

    bool operator==(const EngineError &other) const
    {
        return m_kind == other.m_kind && m_message == other.m_message && m_code == other.m_code
               && m_hint == other.m_hint && m_operationID == other.m_operationID
               && m_detail == other.m_detail;
    }

private:
    EngineError(Kind kind, QString message, QString code, std::optional<QString> hint,
                std::optional<QString> operationID);
    static QString describe(Kind kind, const QString &message, const QString &code,
                            const std::optional<QString> &hint,
                            const std::optional<QString> &operationID);

    Kind m_kind;
    QString m_message;
    QString m_code;
    std::optional<QString> m_hint;
    std::optional<QString> m_operationID;
    std::optional<QString> m_detail;
};

} // namespace Orvane
