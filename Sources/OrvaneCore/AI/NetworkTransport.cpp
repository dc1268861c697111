#include "AI/NetworkTransport.h"

#include "AI/AIWake.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QThread>

#include <cmath>

namespace Orvane {

namespace {

QNetworkAccessManager *sharedManager()
{
    static thread_local QPointer<QNetworkAccessManager> manager;
    if (!manager) {
        QCoreApplication *app = QCoreApplication::instance();
        const bool mainThread = app && app->thread() == QThread::currentThread();
        manager = new QNetworkAccessManager(mainThread ? app : nullptr);
        if (!mainThread) {
            QObject::connect(QThread::currentThread(), &QThread::finished, manager.data(),
                             &QObject::deleteLater);
        }
    }
    return manager;
}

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

struct ReplyDeleter {
    void operator()(QNetworkReply *reply) const
    {
        if (!reply->isFinished())
            reply->abort();
        reply->deleteLater();
    }
};
using ReplyPointer = std::unique_ptr<QNetworkReply, ReplyDeleter>;

class ReplyLineStream final : public AILineStream {
public:
    ReplyLineStream(ReplyPointer reply, CancellationToken cancel)
        : m_reply(std::move(reply)), m_cancel(std::move(cancel)),
          m_stop(m_cancel.onCancel(m_reply.get(), [reply = m_reply.get()] {
              if (!reply->isFinished())
                  reply->abort();
          }))
    {
    }

    QCoro::Task<std::optional<QString>> next() override
    {
        for (;;) {
            if (m_reply->isOpen())
                m_buffer += m_reply->readAll();
            const qsizetype end = m_buffer.indexOf('\n', m_scanned);
            if (end >= 0) {
                QByteArray line = m_buffer.left(end);
                m_buffer.remove(0, end + 1);
                m_scanned = 0;
                if (line.endsWith('\r'))
                    line.chop(1);
                co_return QString::fromUtf8(line);
            }
            m_scanned = m_buffer.size();
            if (m_buffer.size() > NetworkTransport::maxLineBytes) {
                m_reply->abort();
                m_buffer.clear();
                throw NetworkError(QNetworkReply::ProtocolFailure,
                                     QStringLiteral("The answer had a line too long to read."));
            }
            if (m_reply->isFinished()) {
                if (m_reply->isOpen())
                    m_buffer += m_reply->readAll();
                if (m_buffer.contains('\n'))
                    continue;
                // A body cut off by a failure never hands on its unfinished last line.
                if (!isHttpAnswer(m_reply.get()))
                    throwFailure(m_reply.get(), m_cancel);
                if (m_buffer.isEmpty())
                    co_return std::nullopt;
                QByteArray line = std::exchange(m_buffer, {});
                if (line.endsWith('\r'))
                    line.chop(1);
                co_return QString::fromUtf8(line);
            }
            AIWake wake;
            wake.on(m_reply.get(), &QNetworkReply::readyRead);
            wake.on(m_reply.get(), &QNetworkReply::finished);
            co_await wake;
        }
    }

private:
    ReplyPointer m_reply;
    CancellationToken m_cancel;
    CancellationToken::Registration m_stop; // ends before the reply goes
    QByteArray m_buffer;
    qsizetype m_scanned = 0;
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
    QNetworkAccessManager *manager = m_manager ? m_manager : sharedManager();
    ReplyPointer reply(request.method == "GET" && request.body.isEmpty()
                           ? manager->get(networkRequest(request))
                           : manager->sendCustomRequest(networkRequest(request), request.method,
                                                        request.body));
    {
        AIWake head;
        head.on(reply.get(), &QNetworkReply::metaDataChanged);
        head.on(reply.get(), &QNetworkReply::readyRead);
        head.on(reply.get(), &QNetworkReply::finished);
        const CancellationToken::Registration stop = cancel.onCancel(reply.get(), [raw = reply.get()] {
            if (!raw->isFinished())
                raw->abort();
        });
        if (!reply->isFinished() &&
            !reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
            co_await head;
    }
    cancel.throwIfCancelled();
    if (reply->isFinished() && !isHttpAnswer(reply.get()))
        throwFailure(reply.get(), cancel);

    AIHTTPResponse response;
    response.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    for (const auto &[name, value] : reply->rawHeaderPairs()) {
        const QString key = QString::fromLatin1(name).toLower();
        auto [slot, inserted] = response.headers.emplace(key, QString::fromUtf8(value));
        if (!inserted)
            slot->second += QStringLiteral(", ") + QString::fromUtf8(value);
    }
    response.lines = std::make_shared<ReplyLineStream>(std::move(reply), cancel);
    co_return response;
}

} // namespace Orvane
