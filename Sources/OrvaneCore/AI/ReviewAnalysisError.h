#pragma once

#include "Support/OrvaneError.h"

#include <QString>

namespace Orvane {

// The one error of review analysis and the one-shot completion providers; its description is
// the user text. `provider` takes a message already meant for the user and keeps it unchanged.
class ReviewAnalysisError final : public OrvaneError {
public:
    enum class Kind { NotJSON, Schema, Provider, NoProvider, Refused, Truncated };

    static ReviewAnalysisError notJSON(const QString &detail) { return {Kind::NotJSON, detail}; }
    static ReviewAnalysisError schema(const QString &detail) { return {Kind::Schema, detail}; }
    static ReviewAnalysisError provider(const QString &message)
    {
        return {Kind::Provider, message};
    }
    static ReviewAnalysisError noProvider() { return {Kind::NoProvider, {}}; }
    static ReviewAnalysisError refused() { return {Kind::Refused, {}}; }
    static ReviewAnalysisError truncated() { return {Kind::Truncated, {}}; }

    Kind kind() const { return m_kind; }
    // Empty for the cases without a detail or message.
    const QString &text() const { return m_text; }
    const QString &errorDescription() const { return description(); }

    // Whether the analyzer may ask again for the same chunk.
    bool isRetryable() const
    {
        return m_kind == Kind::NotJSON || m_kind == Kind::Schema || m_kind == Kind::Truncated;
    }

    bool operator==(const ReviewAnalysisError &other) const
    {
        return m_kind == other.m_kind && m_text == other.m_text;
    }

private:
    ReviewAnalysisError(Kind kind, QString text);
    static QString describe(Kind kind, const QString &text);

    Kind m_kind;
    QString m_text;
};

} // namespace Orvane
