#include "Engine/EngineClient.h"

#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QTimerEvent>
#include <QUuid>

#include <climits>
#include <cmath>

Q_LOGGING_CATEGORY(lcEngineClient, "orvane.engine.client")

namespace Orvane {

namespace {

const QString stoppedReason = QStringLiteral("stopped");

EngineError stopped() { return EngineError::processExited(stoppedReason); }

int timerMilliseconds(double seconds)
{
    const double milliseconds = std::ceil(seconds * 1000.0);
    if (!(milliseconds > 0))
        return 0;
    return milliseconds >= double(INT_MAX) ? INT_MAX : int(milliseconds);
}

// A call's progress token, in the form of the other tokens (an upper-case random UUID). It only
// has to differ from the tokens of other calls, so it comes from the shared seeded generator:
// the system generator behind QUuid::createUuid asks the processor for every token, which on a
// virtual machine cost more than the rest of a call's own work. The approval token stays on it.
QString freshProgressToken()
{
    quint32 words[4];
    QRandomGenerator::global()->fillRange(words);
    unsigned char bytes[16];
    for (int word = 0; word < 4; ++word) {
        for (int byte = 0; byte < 4; ++byte)
            bytes[word * 4 + byte] = static_cast<unsigned char>(words[word] >> (8 * byte));
    }
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40); // version 4
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80); // the RFC 4122 variant
    static constexpr char16_t hex[] = u"0123456789ABCDEF";
    QString token(36, Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(token.data());
    for (int index = 0; index < 16; ++index) {
        if (index == 4 || index == 6 || index == 8 || index == 10)
            *out++ = u'-';
        *out++ = hex[bytes[index] >> 4];
        *out++ = hex[bytes[index] & 15];
    }
    return token;
}

JSONValue cancelledNotification(qint64 id, const char *reason)
{
    return JSONValue::object({
        {"jsonrpc", "2.0"},
        {"method", "notifications/cancelled"},
        {"params", JSONValue::object({{"requestId", id}, {"reason", reason}})},
    });
}

} // namespace

EngineClient::EngineClient(EngineLocator locator, double requestTimeout, ExtraEnvironment extraEnv,
                           QObject *parent)
    : QObject(parent),
      m_locator(std::move(locator)),
      m_extraEnv(std::move(extraEnv)),
      m_approvalCapability(freshToken() + freshToken()),
      m_requestTimeout(requestTimeout)
{
}

EngineClient::EngineClient(Stub stub, QObject *parent)
    : QObject(parent),
      m_locator(EngineStub::locator()),
      m_stub(EngineStub(std::move(stub))),
      m_approvalCapability(freshToken() + freshToken()),
      m_requestTimeout(240)
{
}

EngineClient::~EngineClient()
{
    // Waiting callers still get their answer; their coroutines resume from the event loop
    // and never touch this object again.
    resetAfterExit(stoppedReason);
    // Processes still ending go with this object; each is stopped and reaped in the background.
}

bool EngineClient::isRunning() const
{
    return m_process && m_process->isRunning() && m_ready && m_ready->isDone() &&
           !m_ready->isFailed();
}

qint64 EngineClient::processID() const { return m_process ? m_process->processId() : 0; }

QString EngineClient::freshToken()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

// MARK: Tool operations

QCoro::Task<JSONValue> EngineClient::call(QString tool, JSONValue::Object arguments)
{
    return call(std::move(tool), std::move(arguments), CallOptions{});
}

QCoro::Task<JSONValue> EngineClient::call(QString tool, JSONValue::Object arguments,
                                          CallOptions options)
{
    if (m_stub)
        co_return m_stub->call(tool, arguments);

    QPointer<EngineClient> self(this);
    co_await ensureReady();
    if (!self)
        throw stopped();
    options.cancellation.throwIfCancelled();

    const QString progressToken = freshProgressToken();
    if (options.progress)
        m_progressHandlers.emplace(progressToken, std::move(options.progress));
    // The keys are literals: a key made from a C string is an allocation each time.
    const JSONValue params = JSONValue::object({
        {QStringLiteral("name"), tool},
        {QStringLiteral("arguments"), JSONValue(std::move(arguments))},
        {QStringLiteral("_meta"), JSONValue::object({{QStringLiteral("progressToken"), progressToken},
                                                     {QStringLiteral("approvalCapability"), m_approvalCapability}})},
    });

    const QString method = QStringLiteral("tools/call");
    JSONValue result;
    std::exception_ptr failure;
    try {
        result = co_await request(method, params, tool, options.timeout, options.cancellation);
    } catch (...) {
        failure = std::current_exception();
    }
    // The receiver goes with the call, so a late report reaches nobody.
    if (self)
        m_progressHandlers.erase(progressToken);
    if (failure)
        std::rethrow_exception(failure);
    co_return decodeToolResult(result);
}

QCoro::Task<JSONValue::Array> EngineClient::toolDefinitions(CancellationToken cancellation)
{
    QPointer<EngineClient> self(this);
    co_await ensureReady();
    if (!self)
        throw stopped();
    cancellation.throwIfCancelled();
    const QString method = QStringLiteral("tools/list");
    const JSONValue params(JSONValue::Object{});
    const JSONValue result = co_await request(method, params, method, std::nullopt, cancellation);
    co_return result["tools"].arrayValue();
}

QCoro::Task<QStringList> EngineClient::listTools(CancellationToken cancellation)
{
    const JSONValue::Array tools = co_await toolDefinitions(cancellation);
    QStringList names;
    for (const JSONValue &tool : tools) {
        if (!tool.isObject())
            continue;
        if (auto name = tool["name"].string())
            names << *name;
    }
    co_return names;
}

QCoro::Task<EngineClient::TextResult> EngineClient::callText(QString tool,
                                                             JSONValue::Object arguments,
                                                             CancellationToken cancellation)
{
    QPointer<EngineClient> self(this);
    co_await ensureReady();
    if (!self)
        throw stopped();
    cancellation.throwIfCancelled();
    // No "_meta": a call for an AI model carries no approval token.
    const JSONValue params = JSONValue::object({
        {"name", tool},
        {"arguments", JSONValue(std::move(arguments))},
    });
    const QString method = QStringLiteral("tools/call");
    const JSONValue result = co_await request(method, params, tool, std::nullopt, cancellation);
    QStringList texts;
    for (const JSONValue &item : result["content"].arrayValue()) {
        if (!item.isObject())
            continue;
        if (auto text = item["text"].string())
            texts << *text;
    }
    const JSONValue isError = result["isError"];
    co_return TextResult{texts.join(u'\n'), isError.isBool() && isError.boolOr(false)};
}

JSONValue EngineClient::decodeToolResult(const JSONValue &result)
{
    const JSONValue content = result[QStringLiteral("content")];
    if (!content.isArray() || content.count() == 0)
        throw EngineError::protocolError(QStringLiteral("tool result had no text content"));
    const std::optional<QString> text = content[0][QStringLiteral("text")].string();
    if (!text)
        throw EngineError::protocolError(QStringLiteral("tool result had no text content"));

    JSONValue value;
    try {
        value = JSONValue::parse(*text);
    } catch (const JSONParseError &) {
        value = JSONValue(*text);
    }

    const JSONValue truncated = value[QStringLiteral("meta")][QStringLiteral("truncated")];
    if (truncated.isBool() && truncated.boolOr(false)
        && (value.contains(QStringLiteral("change")) || value.contains(QStringLiteral("batch")))) {
        throw EngineError::protocolError(QStringLiteral(
            "Proposal exceeded the response limit. Request a smaller batch before approving."));
    }

    const JSONValue isError = result[QStringLiteral("isError")];
    if (!(isError.isBool() && isError.boolOr(false)))
        return value;

    const JSONValue error = value["error"];
    const QString message = error["message"].string().value_or(*text);
    const std::optional<QString> hint = error["hint"].string();
    if (const std::optional<QString> code = error["code"].string())
        throw EngineError::toolFailure(*code, message, hint, value["operation_id"].string(),
                                       error["detail"].string());
    throw EngineError::tool(message, hint);
}

// MARK: Lifecycle

void EngineClient::stop() { resetAfterExit(stoppedReason); }

void EngineClient::shutdown()
{
    m_retired = true;
    stop();
}

QCoro::Task<> EngineClient::ensureReady()
{
    // A stub stays a stub even when retired: the tour never had an engine.
    if (m_stub)
        throw EngineStub::unavailable();
    QPointer<EngineClient> self(this);
    for (;;) {
        if (m_retired)
            throw EngineError::processExited(QStringLiteral("This app was removed."));
        if (!m_ready)
            break;
        const Completion<> current = *m_ready;
        if (current.isDone()) {
            if (!current.isFailed() && m_process && m_process->isRunning())
                co_return;
            // An earlier failure is not reported again: this operation tries afresh.
            break;
        }
        // A launch in progress is joined, and its failure is this operation's failure too.
        co_await current;
        if (!self)
            throw stopped();
        // Look again: the process may have ended, or the client been stopped, meanwhile.
    }

    Completion<> attempt;
    m_ready = attempt;
    std::exception_ptr failure;
    try {
        co_await launch(attempt);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        attempt.fail(failure);
        std::rethrow_exception(failure);
    }
    attempt.resolve();
}

QCoro::Task<> EngineClient::launch(Completion<> attempt)
{
    QPointer<EngineClient> self(this);

    EngineLocator::Environment extra = m_extraEnv ? m_extraEnv() : EngineLocator::Environment{};
    m_approvalCapability = freshToken() + freshToken();
    // Only a process of the application's own channel may approve user-only actions.
    extra.erase(QStringLiteral("ASO_APPROVAL_CAPABILITY"));
    if (auto channel = extra.find(QStringLiteral("ASO_APP_CHANNEL"));
        channel != extra.end() && channel->second == QStringLiteral("1")) {
        extra[QStringLiteral("ASO_APPROVAL_CAPABILITY")] = m_approvalCapability;
    }

    auto *process = new ChildProcess(this);
    process->setProgram(m_locator.node, {m_locator.server});
    process->setEnvironment(EngineLocator::environment(extra));
    process->setInput(ChildProcess::Input::Piped);
    process->setStopGrace(terminationGraceMilliseconds);
    // The tail outlives the process: it belongs to the client across restarts.
    process->setErrorTail(m_stderrTail);
    connect(process, &ChildProcess::outputLine, this, [this, process](const QByteArray &line) {
        if (process == m_process)
            handle(line);
    });
    connect(process, &ChildProcess::done, this,
            [this, process](const ChildProcess::Exit &exit) { processFinished(process, exit); });
    process->start();

    std::exception_ptr failure;
    try {
        co_await process->started();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        throw stopped();
    if (failure) {
        const QString reason = process->exit().errorText;
        process->deleteLater();
        throw EngineProcessError(QStringLiteral("Could not start the engine: ") + reason);
    }
    // Stopped or retired while the runtime was starting: this launch is no longer wanted. A
    // newer launch may already own m_process, so only this launch's own process is ended.
    if (!m_ready || !(*m_ready == attempt)) {
        terminate(process);
        throw m_retired ? EngineError::processExited(QStringLiteral("This app was removed."))
                        : stopped();
    }
    m_process = process;
    if (process->isFinished()) {
        // Ended before this launch got back to it; its end was ignored then.
        const QString reason = exitReason(process->exit(), *m_stderrTail);
        processFinished(process, process->exit());
        throw EngineError::processExited(reason);
    }

    const JSONValue initialize = JSONValue::object({
        {"protocolVersion", "2025-06-18"},
        {"capabilities", JSONValue(JSONValue::Object{})},
        {"clientInfo", JSONValue::object({{"name", "Orvane"}, {"version", "0.1.0"}})},
    });
    const QString method = QStringLiteral("initialize");
    const QString label = QStringLiteral("Engine start");
    const CancellationToken never;
    try {
        co_await request(method, initialize, label, std::nullopt, never);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        throw stopped();
    if (failure) {
        // A process that failed its handshake is of no further use.
        if (m_process == process)
            endProcess();
        std::rethrow_exception(failure);
    }
    write(JSONValue::object({{"jsonrpc", "2.0"}, {"method", "notifications/initialized"}}));
}

// MARK: Requests

QCoro::Task<JSONValue> EngineClient::request(QString method, JSONValue params, QString label,
                                             std::optional<double> timeout,
                                             CancellationToken cancellation)
{
    const qint64 id = m_nextID++;
    const double seconds = timeout.value_or(m_requestTimeout);
    // Cancelled before anything was written: the engine is told nothing.
    cancellation.throwIfCancelled();

    Completion<JSONValue> reply;
    m_pending.emplace(id, Pending{reply, label, 0});
    try {
        write(JSONValue::object({
            {QStringLiteral("jsonrpc"), QStringLiteral("2.0")},
            {QStringLiteral("id"), id},
            {QStringLiteral("method"), method},
            {QStringLiteral("params"), params},
        }));
    } catch (...) {
        m_pending.erase(id);
        throw;
    }
    const int timerID = startTimer(timerMilliseconds(seconds), Qt::PreciseTimer);
    m_pending.at(id).timerID = timerID;
    m_timers.emplace(timerID, id);

    const CancellationToken::Registration onCancel =
        cancellation.onCancel(this, [this, id] { cancel(id); });
    co_return co_await reply;
}

std::optional<EngineClient::Pending> EngineClient::takePending(qint64 id)
{
    auto entry = m_pending.find(id);
    if (entry == m_pending.end())
        return std::nullopt;
    Pending pending = std::move(entry->second);
    m_pending.erase(entry);
    if (pending.timerID) {
        killTimer(pending.timerID);
        m_timers.erase(pending.timerID);
    }
    return pending;
}

void EngineClient::timerEvent(QTimerEvent *event)
{
    const auto entry = m_timers.find(event->timerId());
    if (entry == m_timers.end()) {
        QObject::timerEvent(event);
        return;
    }
    expire(entry->second);
}

void EngineClient::expire(qint64 id)
{
    std::optional<Pending> pending = takePending(id);
    if (!pending)
        return;
    try {
        write(cancelledNotification(id, "request timed out; reconcile any sent writes"));
    } catch (const std::exception &) {
    }
    pending->completion.fail(EngineError::timeout(pending->label));
}

void EngineClient::cancel(qint64 id)
{
    std::optional<Pending> pending = takePending(id);
    if (!pending)
        return;
    try {
        write(cancelledNotification(id, "cancelled by user"));
    } catch (const std::exception &) {
    }
    pending->completion.fail(CancellationError());
}

void EngineClient::write(const JSONValue &message)
{
    if (!m_process)
        throw EngineError::processExited(QStringLiteral("not running"));
    QByteArray line = message.serialize();
    line.append('\n');
    // Handed to the pipe at once, so the engine starts on a burst of calls while the rest is
    // still being made; output read meanwhile is handled after this write returns.
    if (!m_process->write(line)) {
        throw EngineProcessError(QStringLiteral("Could not write to the engine: ") +
                                 m_process->errorString());
    }
}

// MARK: Output

void EngineClient::handle(const QByteArray &line)
{
    JSONValue message;
    try {
        message = JSONValue::parse(line);
    } catch (const JSONParseError &) {
        return;
    }

    const std::optional<JSONValue> method = message.find(QStringLiteral("method"));
    if (method && method->string() == QStringLiteral("notifications/progress")) {
        if (const std::optional<JSONValue> params = message.find(QStringLiteral("params"))) {
            if (const std::optional<QString> token = (*params)["progressToken"].string()) {
                const auto handler = m_progressHandlers.find(*token);
                if (handler != m_progressHandlers.end()) {
                    const ProgressHandler receiver = handler->second;
                    receiver((*params)["progress"].intOr(0), (*params)["total"].intOr(0),
                             (*params)["message"].stringOr(QString()));
                }
                return;
            }
        }
    }

    const std::optional<JSONValue> idValue = message.find(QStringLiteral("id"));
    // A request from the engine is never the answer to one of ours, even though it carries
    // an id; it gets no answer.
    if (idValue && method) {
        qCWarning(lcEngineClient).noquote()
            << "Ignored a request from the engine:" << method->stringOr(QString());
        return;
    }
    if (!idValue)
        return;
    const std::optional<std::int64_t> id = idValue->intValue();
    if (!id)
        return;
    std::optional<Pending> pending = takePending(*id);
    if (!pending)
        return;
    const std::optional<JSONValue> error = message.find(QStringLiteral("error"));
    if (error && !error->isNull()) {
        pending->completion.fail(EngineError::protocolError(
            (*error)["message"].string().value_or(QStringLiteral("unknown error"))));
        return;
    }
    pending->completion.resolve(message.find(QStringLiteral("result")).value_or(JSONValue()));
}

// MARK: Ending

QString EngineClient::exitReason(const ChildProcess::Exit &exit, const StderrTail &tail)
{
    // The termination status: the exit code, or the signal that ended it.
    return QStringLiteral("exit code ") + QString::number(exit.status()) + QStringLiteral(". ") +
           tail.text();
}

void EngineClient::processFinished(ChildProcess *process, const ChildProcess::Exit &exit)
{
    if (process != m_process)
        return;
    resetAfterExit(exitReason(exit, *m_stderrTail));
}

void EngineClient::resetAfterExit(const QString &reason)
{
    std::unordered_map<qint64, Pending> pending;
    pending.swap(m_pending);
    for (const auto &[timerID, id] : m_timers)
        killTimer(timerID);
    m_timers.clear();
    endProcess();
    m_ready.reset();
    for (auto &[id, entry] : pending)
        entry.completion.fail(EngineError::processExited(reason));
}

void EngineClient::endProcess()
{
    if (ChildProcess *process = std::exchange(m_process, nullptr))
        terminate(process);
}

void EngineClient::terminate(ChildProcess *process)
{
    // From now on its output and its end concern nobody. It may be ending right now, inside
    // one of its own signals, so it goes from the event loop.
    disconnect(process, nullptr, this, nullptr);
    process->stop();
    process->deleteLater();
}

} // namespace Orvane
