#include "Support/HTTPReply.h"

#include "Support/Completion.h"
#include "Support/SharedNetworkManager.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

namespace Orvane {

namespace {

// Resolved by the first of the reply's progress signals while it lives.
class ReplySignals final {
public:
    explicit ReplySignals(QNetworkReply *reply)
    {
        const auto done = [state = m_done]() mutable { state.resolve(); };
        m_connections = {QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, done),
                         QObject::connect(reply, &QNetworkReply::readyRead, reply, done),
                         QObject::connect(reply, &QNetworkReply::finished, reply, done)};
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

QCoro::Task<> nextProgress(QNetworkReply *reply)
{
    const ReplySignals signal(reply);
    co_await signal.fired();
}

} // namespace

void HTTPReply::Deleter::operator()(QNetworkReply *reply) const
{
    if (!reply->isFinished())
        reply->abort();
    reply->deleteLater();
}

HTTPReply HTTPReply::send(QNetworkAccessManager *manager, const HTTPRequest &request)
{
    QNetworkAccessManager *sender = manager ? manager : sharedNetworkManager();
    QNetworkRequest prepared(request.url);
    for (const auto &[name, value] : request.headers)
        prepared.setRawHeader(name, value);
    prepared.setTransferTimeout(request.transferTimeoutMs);
    prepared.setAttribute(QNetworkRequest::RedirectPolicyAttribute, request.redirects);
    HTTPReply reply(request.method == "GET" && request.body.isEmpty()
                        ? sender->get(prepared)
                        : sender->sendCustomRequest(prepared, request.method, request.body));
    if (request.readBufferBytes > 0)
        reply->setReadBufferSize(request.readBufferBytes);
    return reply;
}

QCoro::Task<> HTTPReply::progress() const
{
    return nextProgress(m_reply.get());
}

QCoro::Task<> HTTPReply::head() const
{
    QNetworkReply *reply = m_reply.get();
    while (!reply->isFinished() && !hasStatus()) {
        QCoro::Task<> next = nextProgress(reply);
        co_await std::move(next);
    }
}

CancellationToken::Registration HTTPReply::abortOnCancel(const CancellationToken &cancel) const
{
    QNetworkReply *reply = m_reply.get();
    return cancel.onCancel(reply, [reply] {
        if (!reply->isFinished())
            reply->abort();
    });
}

bool HTTPReply::hasStatus() const
{
    return m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
}

int HTTPReply::status() const
{
    return m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

bool HTTPReply::isHttpAnswer() const
{
    if (!hasStatus())
        return false;
    const int code = m_reply->error();
    return code == QNetworkReply::NoError || (code >= 201 && code <= 299) ||
           (code >= 301 && code <= 399) || (code >= 401 && code <= 499);
}

bool HTTPReply::endedShort(qint64 receivedBytes) const
{
    const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
    const QByteArray encoding = m_reply->rawHeader("content-encoding");
    // A 204 has no body and a 304's length is that of the representation it did not resend.
    const int code = status();
    if (!length.isValid() || code == 204 || code == 304 ||
        (!encoding.isEmpty() && encoding.compare("identity", Qt::CaseInsensitive) != 0))
        return false;
    return receivedBytes < length.toLongLong();
}

} // namespace Orvane
