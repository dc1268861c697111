#include "AI/NetworkTransport.h"

#include "Support/Completion.h"
#include "Support/SharedNetworkManager.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QThread>

#include <algorithm>
#include <cmath>

namespace Orvane {

namespace {

// Transport failures become AIError::offline or stay NetworkError; a reply the caller
// cancelled ends as a cancellation, never as a failure.
[[noreturn]] void throwFailure(QNetworkReply *reply, const CancellationToken &cancel)
{
    if (cancel.isCancelled())
        throw CancellationError();
    std::rethrow_exception(AIError::map(
        std::make_exception_ptr(NetworkError(reply->error(), reply->errorString()))));
}

// Errors Qt reports for an HTTP status it received: those are answers, not failures.
bool isHttpAnswer(QNetworkReply *reply)
{
    if (!reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
        return false;
    const int code = reply->error();
    return code == QNetworkReply::NoError || (code >= 201 && code <= 299) ||
           (code >= 301 && code <= 399) || (code >= 401 && code <= 499);
}

// Cancelling aborts the reply on its own thread, whichever thread cancels.
CancellationToken::Registration abortOnCancel(const CancellationToken &cancel, QNetworkReply *reply)
{
    return cancel.onCancel(reply, [reply] {
        if (!reply->isFinished())
            reply->abort();
    });
}

// Resolved by the first of the reply's given signals. The waiter resumes from the event loop,
// so a reply that finishes inside abort() never runs the reader inside a cancellation callback.
class ReplySignals final {
public:
    template <typename... Signals>
    explicit ReplySignals(QNetworkReply *reply, Signals... signal)
    {
        (m_connections.push_back(QObject::connect(
             reply, signal, reply, [done = m_done]() mutable { done.resolve(); })),
         ...);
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
    Completion<> m_done;
    std::vector<QMetaObject::Connection> m_connections;
};

struct ReplyDeleter {
    void operator()(QNetworkReply *reply) const
    {
        if (!reply->isFinished())
            reply->abort();
        reply->deleteLater();
    }
};
using ReplyPointer = std::unique_ptr<QNetworkReply, ReplyDeleter>;

QByteArray withoutCarriageReturn(QByteArray line)
{
    if (line.endsWith('\r'))
        line.chop(1);
    return line;
}

class ReplyLineStream final : public AILineStream {
public:
    ReplyLineStream(ReplyPointer reply, CancellationToken cancel, qsizetype lineLimit)
        : m_reply(std::move(reply)), m_cancel(std::move(cancel)), m_lineLimit(lineLimit),
          m_stop(abortOnCancel(m_cancel, m_reply.get()))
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
                if (!isHttpAnswer(m_reply.get()))
                    throwFailure(m_reply.get(), m_cancel);
                if (endedShort())
                    std::rethrow_exception(AIError::map(std::make_exception_ptr(NetworkError(
                        QNetworkReply::RemoteHostClosedError,
                        QStringLiteral("The connection closed before the answer was complete.")))));
                if (m_buffer.isEmpty())
                    co_return std::nullopt;
                m_scanned = 0;
                co_return QString::fromUtf8(withoutCarriageReturn(std::exchange(m_buffer, {})));
            }
            const ReplySignals arrived(m_reply.get(), &QNetworkReply::readyRead,
                                       &QNetworkReply::finished);
            co_await arrived.fired();
        }
    }

private:
    // Qt at times finishes a reply without error when the connection closes before the length
    // its head announced; an uncompressed body that came short is a cut, not an end.
    bool endedShort() const
    {
        const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
        const QByteArray encoding = m_reply->rawHeader("content-encoding");
        const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (!length.isValid() || status == 204 || status == 304 ||
            (!encoding.isEmpty() && encoding.compare("identity", Qt::CaseInsensitive) != 0))
            return false;
        return m_received < length.toLongLong();
    }

    // The next whole line held, if any; fails once a line is longer than the limit, before
    // any more of it is read.
    std::optional<QByteArray> takeLine()
    {
        const qsizetype end = m_buffer.indexOf('\n', m_scanned);
        if (end > m_lineLimit || (end < 0 && m_buffer.size() > m_lineLimit)) {
            m_reply->abort();
            m_buffer.clear();
            m_scanned = 0;
            throw NetworkError(QNetworkReply::ProtocolFailure,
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

    ReplyPointer m_reply;
    CancellationToken m_cancel;
    qsizetype m_lineLimit;
    CancellationToken::Registration m_stop; // ends before the reply goes
    QByteArray m_buffer;
    qsizetype m_scanned = 0; // how far m_buffer is known to hold no line feed
    qint64 m_received = 0;   // body bytes read from the reply
};

QNetworkRequest networkRequest(const AIHTTPRequest &request)
{
    QNetworkRequest prepared(request.url);
    for (const auto &[name, value] : request.headers)
        prepared.setRawHeader(name, value);
    prepared.setTransferTimeout(int(std::llround(std::max(request.timeout, 0.001) * 1000.0)));
    prepared.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                          QNetworkRequest::NoLessSafeRedirectPolicy);
    return prepared;
}

} // namespace

QCoro::Task<AIHTTPResponse> NetworkTransport::open(AIHTTPRequest request, CancellationToken cancel) const
{
    cancel.throwIfCancelled();
    QNetworkAccessManager *manager = m_manager ? m_manager : sharedNetworkManager();
    const qsizetype lineLimit = m_lineLimit;
    ReplyPointer reply(request.method == "GET" && request.body.isEmpty()
                           ? manager->get(networkRequest(request))
                           : manager->sendCustomRequest(networkRequest(request), request.method,
                                                        request.body));
    {
        const ReplySignals head(reply.get(), &QNetworkReply::metaDataChanged,
                                &QNetworkReply::readyRead, &QNetworkReply::finished);
        const CancellationToken::Registration stop = abortOnCancel(cancel, reply.get());
        if (!reply->isFinished() &&
            !reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
            co_await head.fired();
    }
    cancel.throwIfCancelled();
    // Once the head is here the answer is handed on; a failure after it belongs to the body.
    if (reply->isFinished() &&
        !reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
        throwFailure(reply.get(), cancel);

    AIHTTPResponse response;
    response.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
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
