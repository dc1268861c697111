/*
 * Builds every engine error and the text it shows. The static factories are the way in: each
 * passes its kind and the fields that kind uses to the private constructor, which has describe
 * turn them into the base class's description. The fields are stored beside that text, so callers
 * can test the kind or the code without parsing it.
 */
#include "Engine/EngineError.h"

#include "Support/JSONValue.h"

namespace Orvane {

// The base class is initialised first, so describe reads the arguments before the member
// initialisers move them away. It takes them by reference for the same reason.
EngineError::EngineError(Kind kind, QString message, QString code, std::optional<QString> hint,
                         std::optional<QString> operationID)
    : OrvaneError(describe(kind, message, code, hint, operationID)),
      m_kind(kind),
      m_message(std::move(message)),
      m_code(std::move(code)),
      m_hint(std::move(hint)),
      m_operationID(std::move(operationID))
{
}

EngineError EngineError::tool(QString message, std::optional<QString> hint)
{
    return EngineError(Kind::Tool, std::move(message), {}, std::move(hint), std::nullopt);
}

EngineError EngineError::toolFailure(QString code, QString message, std::optional<QString> hint,
                                     std::optional<QString> operationID, std::optional<QString> detail)
{
    EngineError error(Kind::ToolFailure, std::move(message), std::move(code), std::move(hint),
                      std::move(operationID));
    // Set only after construction, when the description is already built, which keeps the detail
    // out of it.
    error.m_detail = std::move(detail);
    return error;
}

EngineError EngineError::protocolError(QString text)
{
    return EngineError(Kind::ProtocolError, std::move(text), {}, std::nullopt, std::nullopt);
}

EngineError EngineError::processExited(QString text)
{
    return EngineError(Kind::ProcessExited, std::move(text), {}, std::nullopt, std::nullopt);
}

EngineError EngineError::timeout(QString label)
{
    return EngineError(Kind::Timeout, std::move(label), {}, std::nullopt, std::nullopt);
}

std::optional<QString> EngineError::toolMessage() const
{
    // For the other kinds m_message holds a label or a reason, not a tool's words, so it is
    // withheld here.
    if (m_kind == Kind::Tool || m_kind == Kind::ToolFailure)
        return m_message;
    return std::nullopt;
}

QString EngineError::describe(Kind kind, const QString &message, const QString &code,
                              const std::optional<QString> &hint,
                              const std::optional<QString> &operationID)
{
    switch (kind) {
    case Kind::Tool:
        // Message "No app" with hint "Add one" gives two lines; without a hint the message stands
        // alone.
        return hint ? message + u'\n' + *hint : message;
    case Kind::ToolFailure: {
        // The same shape as the engine's error body, so the user-facing mapping can read it.
        const JSONValue body = JSONValue::object({
            {"error", JSONValue::object({{"code", code},
                                         {"message", message},
                                         {"hint", hint.value_or(QString())}})},
            {"operation_id", operationID.value_or(QString())},
        });
        // An absent hint or operation ID is written as an empty string, so both keys are present
        // either way.
        return QString::fromUtf8(body.serialize());
    }
    case Kind::ProtocolError:
        return QStringLiteral("Engine protocol error: ") + message;
    case Kind::ProcessExited:
        return QStringLiteral("The engine stopped unexpectedly. ") + message;
    case Kind::Timeout:
        return message
               + QStringLiteral(" took too long. Check operation activity before retrying; a sent "
                                "change may still need verification.");
    }
    return message;
}

} // namespace Orvane
