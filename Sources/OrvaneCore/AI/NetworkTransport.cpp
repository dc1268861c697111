#include "AI/NetworkTransport.h"

#include "Support/HTTPReply.h"
#include "Support/NetworkError.h"

#include <algorithm>
#include <cmath>

namespace Orvane {

namespace {

// Transport failures become AIError::offline (a refused local server is named) or stay
// NetworkError; a reply the caller cancelled ends as a cancellation, never as a failure.
[[noreturn]] void throwFailure(const HTTPReply &reply, const CancellationToken &cancel)
{
    if (cancel.isCancelled())
        throw CancellationError();
    if (reply->error() == NetworkFailure::ConnectionRefusedError)
        throw AIError::refused(reply->url());
    std::rethrow_exception(AIError::map(
        std::make_exception_ptr(NetworkError(reply->error(), reply->errorString()))));
}

QByteArray withoutCarriageReturn(QByteArray line)
{
    if (line.endsWith('\r'))
        line.chop(1);
    return line;
}

class ReplyLineStream final : public AILineStream {
public:
    ReplyLineStream(HTTPReply reply, CancellationToken cancel, qsizetype lineLimit)
        : m_reply(std::move(reply)), m_cancel(std::move(cancel)), m_lineLimit(lineLimit),
          m_stop(m_reply.abortOnCancel(m_cancel))
    {
    }

    QCoro::Task<std::optional<QString>> next() override
    {
        for (;;) {
            if (std::optional<QByteArray> line = takeLine())
                co_return QString::fromUtf8(*line);
            if (m_reply->isOpen() && m_reply->bytesAvailable() > 0) {
                // Never more than a line may still hold: a reader that comes late must not
                // find an endless line waiting whole in its buffer.
                const qint64 room = m_lineLimit + 1 - m_buffer.size();
                const QByteArray piece =
                    m_reply->read(std::min<qint64>(m_reply->bytesAvailable(), room));
                m_received += piece.size();
                m_buffer += piece;
                continue;
            }
            if (m_reply->isFinished()) {
                // A body cut off by a failure never hands on its unfinished last line.
                if (!m_reply.isHttpAnswer())
                    throwFailure(m_reply, m_cancel);
                if (m_reply.endedShort(m_received))
                    std::rethrow_exception(AIError::map(std::make_exception_ptr(NetworkError(
                        NetworkFailure::RemoteHostClosedError,
                        QStringLiteral("The connection closed before the answer was complete.")))));
                if (m_buffer.isEmpty())
                    co_return std::nullopt;
                m_scanned = 0;
                co_return QString::fromUtf8(withoutCarriageReturn(std::exchange(m_buffer, {})));
            }
            QCoro::Task<> arrived = m_reply.progress();
            co_await std::move(arrived);
        }
    }

private:
    // The next whole line held, if any; fails once a line is longer than the limit, before
    // any more of it is read.
    std::optional<QByteArray> takeLine()
    {
        const qsizetype end = m_buffer.indexOf('\n', m_scanned);
        if (end > m_lineLimit || (end < 0 && m_buffer.size() > m_lineLimit)) {
            m_reply->abort();
            m_buffer.clear();
            m_scanned = 0;
            throw NetworkError(NetworkFailure::ProtocolFailure,
                                 QStringLiteral("The answer had a line too long to read."));
        }
        if (end < 0) {
            m_scanned = m_buffer.size();
            return std::nullopt;
        }
        QByteArray line = m_buffer.left(end);
        m_buffer.remove(0, end + 1);
        m_scanned = 0;
        return withoutCarriageReturn(std::move(line));
    }

    HTTPReply m_reply;
    CancellationToken m_cancel;
    qsizetype m_lineLimit;
    CancellationToken::Registration m_stop; // ends before the reply goes
    QByteArray m_buffer;
    qsizetype m_scanned = 0; // how far m_buffer is known to hold no line feed
    qint64 m_received = 0;   // body bytes read from the reply
};

HTTPRequest networkRequest(const AIHTTPRequest &request)
{
    HTTPRequest prepared;
    prepared.url = request.url;
    prepared.method = request.method;
    prepared.headers = request.headers;
    prepared.body = request.body;
    prepared.transferTimeoutMs = int(std::llround(std::max(request.timeout, 0.001) * 1000.0));
    prepared.redirects = HTTPRequest::Redirects::NoLessSafe;
    return prepared;
}

} // namespace

QCoro::Task<AIHTTPResponse> NetworkTransport::open(AIHTTPRequest request, CancellationToken cancel) const
{
    cancel.throwIfCancelled();
    const qsizetype lineLimit = m_lineLimit;
    HTTPReply reply = HTTPReply::send(m_session.get(), networkRequest(request));
    {
        const CancellationToken::Registration stop = reply.abortOnCancel(cancel);
        QCoro::Task<> head = reply.head();
        co_await std::move(head);
    }
    cancel.throwIfCancelled();
    // Once the head is here the answer is handed on; a failure after it belongs to the body.
    if (reply->isFinished() && !reply.hasStatus())
        throwFailure(reply, cancel);

    AIHTTPResponse response;
    response.status = reply.status();
    for (const auto &[name, value] : reply->rawHeaderPairs()) {
        const QString key = QString::fromLatin1(name).toLower();
        auto [slot, inserted] = response.headers.emplace(key, QString::fromUtf8(value));
        if (!inserted)
            slot->second += QStringLiteral(", ") + QString::fromUtf8(value);
    }
    response.lines = std::make_shared<ReplyLineStream>(std::move(reply), cancel, lineLimit);
    co_return response;
}

} // namespace Orvane
