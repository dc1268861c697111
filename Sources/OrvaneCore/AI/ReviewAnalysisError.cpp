/*
 * Builds the error and the user text for each kind; only NotJSON, Schema and Provider put the
 * passed text into it.
 */
#include "AI/ReviewAnalysisError.h"

namespace Orvane {

// The base class is initialised first, so describe() reads text before it is moved into m_text.
ReviewAnalysisError::ReviewAnalysisError(Kind kind, QString text)
    : OrvaneError(describe(kind, text)), m_kind(kind), m_text(std::move(text))
{
}

QString ReviewAnalysisError::describe(Kind kind, const QString &text)
{
    switch (kind) {
    case Kind::NotJSON:
        return QStringLiteral("The AI didn't return valid JSON (") + text + QStringLiteral(").");
    case Kind::Schema:
        return QStringLiteral("The AI's answer didn't match the expected format: ") + text +
               QStringLiteral(".");
    case Kind::Provider:
        return text;
    case Kind::NoProvider:
        return QStringLiteral("No AI provider is connected. Connect one in Settings \u2192 AI "
                              "provider.");
    case Kind::Refused:
        return QStringLiteral("The AI declined to analyse these reviews.");
    case Kind::Truncated:
        return QStringLiteral("The AI's answer was cut off. Try again.");
    }
    // Reached only by a value outside the enumerators, as each of them returns above.
    return text;
}

} // namespace Orvane
