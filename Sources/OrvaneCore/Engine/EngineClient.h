#pragma once

#include "Engine/EngineError.h"
#include "Engine/EngineLocator.h"
#include "Engine/EngineStub.h"
#include "Support/CancellationToken.h"
#include "Support/ChildProcess.h"
#include "Support/Completion.h"
#include "Support/JSONValue.h"
#include "Support/StderrTail.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace Orvane {

// A failure of the operating system under the engine connection: the runtime could not be
// started, or its input pipe could not be written.
class EngineProcessError final : public OrvaneError {
public:
    using OrvaneError::OrvaneError;
};

// The one connection to the engine's MCP server: one child process at a time, started by the
// first operation that needs it, spoken to in JSON-RPC, one JSON object per line over its
// standard input and output. Touched only on its own thread, like an actor; any number of calls
// may be in flight. Destroying it fails the waiting calls with "stopped" and ends the engine.
// A stub client (the guided tour) never starts a process and answers `call` from its stub.
class EngineClient final : public QObject {
    Q_OBJECT

public:
    // The extra environment of each launch, evaluated afresh every time.
    using ExtraEnvironment = std::function<EngineLocator::Environment()>;
    using Stub = EngineStub::Answer;
    // Progress of a tool call in flight; runs on the client's thread and must return quickly.
    using ProgressHandler = std::function<void(qint64 progress, qint64 total, const QString &message)>;

    struct CallOptions {
        // Seconds; none means the client's requestTimeout.
        std::optional<double> timeout;
        ProgressHandler progress;
        CancellationToken cancellation;
    };

    // A tool's result for an AI model: its text content, undecoded, and whether the tool
    // reported an error.
    struct TextResult {
        QString text;
        bool isError = false;
        bool operator==(const TextResult &) const = default;
    };

    EngineClient(EngineLocator locator, double requestTimeout, ExtraEnvironment extraEnv = {},
                 QObject *parent = nullptr);
    explicit EngineClient(Stub stub, QObject *parent = nullptr);
    ~EngineClient() override;

    const EngineLocator &locator() const { return m_locator; }
    double requestTimeout() const { return m_requestTimeout; }
    // The approval token that this client's tool calls carry; renewed at every launch.
    const QString &approvalCapability() const { return m_approvalCapability; }
    // The end of the error output of this client's engine processes, across restarts.
    const StderrTail &stderrTail() const { return *m_stderrTail; }
    bool isStub() const { return m_stub.has_value(); }
    bool isRetired() const { return m_retired; }
    // True while a handshaken engine process is running.
    bool isRunning() const;
    // The current engine process's id, or 0.
    qint64 processID() const;

    // Calls one tool and gives its decoded result (decodeToolResult).
    QCoro::Task<JSONValue> call(QString tool, JSONValue::Object arguments);
    QCoro::Task<JSONValue> call(QString tool, JSONValue::Object arguments, CallOptions options);
    // The names of the engine's tools, in its order.
    QCoro::Task<QStringList> listTools(CancellationToken cancellation = {});
    // The engine's tool definitions, unchanged.
    QCoro::Task<JSONValue::Array> toolDefinitions(CancellationToken cancellation = {});
    // Calls a tool for an AI model: no approval token, and a tool's own failure is returned
    // as a value rather than thrown.
    QCoro::Task<TextResult> callText(QString tool, JSONValue::Object arguments,
                                     CancellationToken cancellation = {});

    // Stops the process; the next operation starts a new one. Waiting calls fail with
    // "stopped".
    void stop();
    // Stops for good: every later operation fails with "This app was removed.".
    void shutdown();

    // The tool's own JSON out of a "tools/call" result; throws EngineError.
    static JSONValue decodeToolResult(const JSONValue &result);

    // How long a terminated engine gets to end before it is killed.
    static constexpr int terminationGraceMilliseconds = ChildProcess::defaultStopGraceMs;

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    struct Pending {
        Completion<JSONValue> completion;
        QString label;
        int timerID = 0;
    };

    QCoro::Task<> ensureReady();
    QCoro::Task<> launch(Completion<> attempt);
    QCoro::Task<JSONValue> request(QString method, JSONValue params, QString label,
                                   std::optional<double> timeout, CancellationToken cancellation);
    void cancel(qint64 id);
    void expire(qint64 id);
    void write(const JSONValue &message);
    void handle(const QByteArray &line);
    void resetAfterExit(const QString &reason);
    std::optional<Pending> takePending(qint64 id);

    void processFinished(ChildProcess *process, const ChildProcess::Exit &exit);
    static QString exitReason(const ChildProcess::Exit &exit, const StderrTail &tail);
    // Detaches the current process, if any, and ends it.
    void endProcess();
    // Ends one process that is no longer the client's: terminate, then kill after the grace.
    void terminate(ChildProcess *process);

    static QString freshToken();

    EngineLocator m_locator;
    std::optional<EngineStub> m_stub;
    ExtraEnvironment m_extraEnv;
    ChildProcess *m_process = nullptr;
    qint64 m_nextID = 1;
    QString m_approvalCapability;
    std::unordered_map<qint64, Pending> m_pending;
    std::unordered_map<int, qint64> m_timers;
    std::unordered_map<QString, ProgressHandler> m_progressHandlers;
    // The launch in progress, or the last one finished.
    std::optional<Completion<>> m_ready;
    std::shared_ptr<StderrTail> m_stderrTail = std::make_shared<StderrTail>();
    double m_requestTimeout = 240;
    bool m_retired = false;
};

} // namespace Orvane
