#pragma once

#include "AI/ReviewAIProvider.h"

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace Orvane {

// A one-shot completion by running Claude Code once: no tools, no MCP servers, no saved session
// or user settings; the user text on standard input, the answer as one JSON result.
class ClaudeCodeReviewProvider final : public ReviewAIProvider {
public:
    static constexpr double timeout = 600;

    // Creating it does no I/O.
    ClaudeCodeReviewProvider(QString binary, QString model)
        : m_binary(std::move(binary)), m_model(std::move(model))
    {
    }

    const QString &binary() const { return m_binary; }
    const QString &model() const { return m_model; }

    // The shared working folder of the tools, created when missing.
    static QString workspace();
    // Claude Code's environment for `binary` (ClaudeCLI::toolEnvironment): nothing that would
    // take it off the user's account, no other provider's key.
    static QProcessEnvironment environment(const QString &binary);
    static QStringList arguments(const QString &model, const QString &system,
                                 const QString &schemaText);

    QString label() const override;
    int contextTokens() const override { return 200000; }
    QCoro::Task<ReviewAICompletion> completeJSON(QString system, QString user, JSONValue schema,
                                                 CancellationToken cancel = {}) const override;

    // The completion in the tool's JSON result; throws ReviewAnalysisError::provider.
    static ReviewAICompletion read(const QString &standardOutput, const QString &standardError,
                                   int status);

private:
    QString m_binary;
    QString m_model;
};

// A one-shot completion by running Codex once in "exec" mode: read-only sandbox, no tools of its
// own, the prompt on standard input, the agent's messages as the answer.
class CodexCompletionProvider final : public ReviewAIProvider {
public:
    static constexpr double timeout = 600;

    CodexCompletionProvider(QString binary, QString model)
        : m_binary(std::move(binary)), m_model(std::move(model))
    {
    }

    const QString &binary() const { return m_binary; }
    const QString &model() const { return m_model; }

    // Codex's environment for `binary` (ClaudeCLI::toolEnvironment).
    static QProcessEnvironment environment(const QString &binary);
    static QStringList arguments(const QString &model);
    static QByteArray input(const QString &system, const QString &user, const QString &schemaText);
    // The agents' messages of the event lines, one per line.
    static QString agentText(const QString &standardOutput);

    QString label() const override;
    int contextTokens() const override { return 128000; }
    QCoro::Task<ReviewAICompletion> completeJSON(QString system, QString user, JSONValue schema,
                                                 CancellationToken cancel = {}) const override;

private:
    QString m_binary;
    QString m_model;
};

} // namespace Orvane
