/*
 * Sends a request through a session and lets coroutines wait on the reply, then judges how it
 * ended. Waiting is built on one-shot progress signals, so a waiter checks the connection's state
 * again after each one. The status, error and announced length are read from the connection on
 * demand, not stored here.
 */
#include "Support/HTTPReply.h"

#include "Support/Completion.h"
#include "Support/NetworkModule.h"
#include "Support/NetworkSession.h"
#include "Support/NetworkStack.h"

namespace Orvane {

namespace {

// Resolved by the first of the reply's progress signals while it lives.
class ReplySignals final {
public:
    explicit ReplySignals(const HTTPConnection &reply)
        : m_connections(reply.onProgress([state = m_done]() mutable { state.resolve(); }))
    {
    }
    ~ReplySignals()
    {
        for (const QMetaObject::Connection &connection : m_connections)
            QObject::disconnect(connection);
    }
    ReplySignals(const ReplySignals &) = delete;
    ReplySignals &operator=(const ReplySignals &) = delete;

    const Completion<> &fired() const { return m_done; }

private:
    // Must stay declared before m_connections, whose initializer copies it into the progress
    // handler.
    Completion<> m_done;
    std::vector<QMetaObject::Connection> m_connections;
};

QCoro::Task<> nextProgress(const HTTPConnection *reply)
{
    const ReplySignals signal(*reply);
    co_await signal.fired();
}

} // namespace

HTTPReply HTTPReply::send(NetworkSession *session, const HTTPRequest &request)
{
    NetworkSession &sender = session ? *session : NetworkModule::stack().threadSession();
    return HTTPReply(sender.send(request));
}

QCoro::Task<> HTTPReply::progress() const
{
    return nextProgress(m_connection.get());
}

QCoro::Task<> HTTPReply::head() const
{
    const HTTPConnection *reply = m_connection.get();
    // Progress may be something other than the head, so the state is tested each time. A reply
    // that fails early ends the loop without a status, which callers must check for.
    while (!reply->isFinished() && !hasStatus()) {
        QCoro::Task<> next = nextProgress(reply);
        co_await std::move(next);
    }
}

CancellationToken::Registration HTTPReply::abortOnCancel(const CancellationToken &cancel) const
{
    HTTPConnection *reply = m_connection.get();
    return cancel.onCancel(reply->context(), [reply] {
        // A cancel that arrives after the end leaves the finished reply as it is.
        if (!reply->isFinished())
            reply->abort();
    });
}

bool HTTPReply::hasStatus() const
{
    return m_connection->status().has_value();
}

int HTTPReply::status() const
{
    return m_connection->status().value_or(0);
}

bool HTTPReply::isHttpAnswer() const
{
    if (!hasStatus())
        return false;
    // A status alone isn't enough, as the transfer can still fail after the head. Error codes in
    // these ranges count as an answer; others, such as 5 or 300, don't.
    const int code = int(m_connection->error());
    return code == int(NetworkFailure::NoError) || (code >= 201 && code <= 299) ||
           (code >= 301 && code <= 399) || (code >= 401 && code <= 499);
}

bool HTTPReply::endedShort(qint64 receivedBytes) const
{
    const std::optional<qint64> length = m_connection->contentLength();
    const QByteArray encoding = m_connection->rawHeader("content-encoding");
    // A 204 has no body and a 304's length is that of the representation it did not resend.
    const int code = status();
    // With another encoding, the announced length counts encoded bytes, which may differ from the
    // bytes received. Otherwise 600 bytes of an announced 1000 are short, while an unknown length
    // never is.
    if (!length || code == 204 || code == 304 ||
        (!encoding.isEmpty() && encoding.compare("identity", Qt::CaseInsensitive) != 0))
        return false;
    return receivedBytes < *length;
}

} // namespace Orvane
