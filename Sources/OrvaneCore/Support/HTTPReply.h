#pragma once

#include "Support/CancellationToken.h"

#include <QByteArray>
#include <QNetworkRequest>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <memory>
#include <utility>
#include <vector>

class QNetworkAccessManager;
class QNetworkReply;

namespace Orvane {

// One request to a web API, as the AI clients and the account checks send them.
struct HTTPRequest {
    QUrl url;
    QByteArray method = "GET";
    std::vector<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;
    // How long the request may go without any data before it fails as timed out.
    int transferTimeoutMs = 60'000;
    QNetworkRequest::RedirectPolicy redirects = QNetworkRequest::NoLessSafeRedirectPolicy;
    // What Qt may buffer ahead of the reader; 0 for no bound.
    qint64 readBufferBytes = 0;
};

// A reply in flight, owned: aborted and deleted later when dropped before it finished. Every
// wait resumes from the reply's own event loop, so a reply that finishes inside abort() never
// runs its reader inside a cancellation callback.
class HTTPReply final {
public:
    // Sends on `manager`, or on the calling thread's shared manager when null.
    static HTTPReply send(QNetworkAccessManager *manager, const HTTPRequest &request);

    QNetworkReply *get() const { return m_reply.get(); }
    QNetworkReply *operator->() const { return m_reply.get(); }

    // Resumes at the reply's next sign of progress: its head, more data or its end.
    QCoro::Task<> progress() const;
    // Resumes once the head is here or the reply ended without one.
    QCoro::Task<> head() const;

    // Cancelling aborts the reply on its own thread, whichever thread cancels, for as long as
    // the registration lives.
    [[nodiscard]] CancellationToken::Registration abortOnCancel(const CancellationToken &cancel) const;

    bool hasStatus() const;
    int status() const;
    // Errors Qt reports for an HTTP status it received: those are answers, not failures.
    bool isHttpAnswer() const;
    // Qt at times finishes a reply without error when the connection closes before the length
    // its head announced; an uncompressed body that came short of it is a cut, not an end.
    bool endedShort(qint64 receivedBytes) const;

private:
    struct Deleter {
        void operator()(QNetworkReply *reply) const;
    };
    explicit HTTPReply(QNetworkReply *reply) : m_reply(reply) {}

    std::unique_ptr<QNetworkReply, Deleter> m_reply;
};

} // namespace Orvane
