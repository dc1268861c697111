#pragma once

#include "AI/AIKeyStore.h"
#include "Agent/AgentLog.h"
#include "Storage/UserDefaults.h"
#include "Support/CancellationToken.h"
#include "Support/JSONValue.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <exception>
#include <memory>
#include <optional>

namespace Orvane {

// The agent's AI words, run by the engine whenever it needs the user's AI connection: each
// takes standard input whole and gives one answer for standard output and the exit status.
// They reach the connection only through the AI layer, exactly as the application does.
namespace AICommands {

// What the commands take from where the agent runs.
struct Connection {
    std::shared_ptr<UserDefaults> settings;
    AIKeyStore keys;
    std::optional<QString> claudeBinary;
    std::optional<QString> codexBinary;
    // Cancelled when the command is stopped from outside: the AI request ends, a tool it
    // started with it.
    CancellationToken cancel;
};

struct Answer {
    QByteArray output;
    int status = 0;

    bool operator==(const Answer &) const = default;
};

// The fixed texts of the workflow request.
QString workflowSystemPrompt();
JSONValue workflowSchema();

// The active selection: {"id", "label", "selection"}.
Answer selection(const Connection &connection);

// One completion on the connection named by the input; a connection other than the user's
// own (another provider or compatible endpoint) is refused, so the user's key never goes to a
// host the caller picked. An answer that is empty or no JSON (code fences aside) is an error,
// not a completion; the answer passed on has its secrets hidden and is otherwise untouched.
QCoro::Task<Answer> complete(QByteArray input, Connection connection);

// The workflow's research turned into listing suggestions by the user's connection.
QCoro::Task<Answer> workflow(QByteArray input, Connection connection);

// The chunked review analysis, kept in the review-analysis cache under `dataDirectory` and
// noted in `log`.
QCoro::Task<Answer> analyzeReviews(QByteArray input, Connection connection,
                                   QString dataDirectory, AgentLog log);

// The error object of `word` for a failure outside its own contract.
Answer unexpected(const QString &word, const std::exception_ptr &failure);

// The error object of `word` stopped before its answer, `reason` saying by what.
Answer stopped(const QString &word, const QString &reason);

// A failure text as the commands write it: every stored integration credential, every
// registered AI key and every key- or token-shaped text hidden. Each command registers the AI
// keys of its connection when it starts.
QString redacted(const QString &text);

} // namespace AICommands

} // namespace Orvane
