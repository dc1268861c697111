/*
 * Wraps a QNetworkReply behind a guarded pointer that turns null when the reply is destroyed
 * elsewhere. Methods that need the reply test that pointer first and otherwise give a fixed
 * ending: finished, not open, cancelled, no bytes. The address is copied at construction, so it
 * can be read after the reply is gone.
 */
#include "Network/QtHTTPConnection.h"

#include <QNetworkRequest>

namespace Orvane {

// error() converts Qt's code with a plain cast that keeps the number, so these names must have
// equal values in both enums. A mismatch stops the build instead of reporting the wrong failure at
// run time.
#define ORVANE_SAME_FAILURE(name)                                                                    \
    static_assert(int(NetworkFailure::name) == int(QNetworkReply::name), #name " differs");
ORVANE_SAME_FAILURE(NoError)
ORVANE_SAME_FAILURE(ConnectionRefusedError)
ORVANE_SAME_FAILURE(RemoteHostClosedError)
ORVANE_SAME_FAILURE(HostNotFoundError)
ORVANE_SAME_FAILURE(TimeoutError)
ORVANE_SAME_FAILURE(OperationCanceledError)
ORVANE_SAME_FAILURE(SslHandshakeFailedError)
ORVANE_SAME_FAILURE(TemporaryNetworkFailureError)
ORVANE_SAME_FAILURE(NetworkSessionFailedError)
ORVANE_SAME_FAILURE(BackgroundRequestNotAllowedError)
ORVANE_SAME_FAILURE(TooManyRedirectsError)
ORVANE_SAME_FAILURE(InsecureRedirectError)
ORVANE_SAME_FAILURE(UnknownNetworkError)
ORVANE_SAME_FAILURE(ProxyConnectionRefusedError)
ORVANE_SAME_FAILURE(ProxyConnectionClosedError)
ORVANE_SAME_FAILURE(ProxyNotFoundError)
ORVANE_SAME_FAILURE(ProxyTimeoutError)
ORVANE_SAME_FAILURE(ProxyAuthenticationRequiredError)
ORVANE_SAME_FAILURE(UnknownProxyError)
ORVANE_SAME_FAILURE(ContentAccessDenied)
ORVANE_SAME_FAILURE(ContentOperationNotPermittedError)
ORVANE_SAME_FAILURE(ContentNotFoundError)
ORVANE_SAME_FAILURE(AuthenticationRequiredError)
ORVANE_SAME_FAILURE(ContentReSendError)
ORVANE_SAME_FAILURE(ContentConflictError)
ORVANE_SAME_FAILURE(ContentGoneError)
ORVANE_SAME_FAILURE(UnknownContentError)
ORVANE_SAME_FAILURE(ProtocolUnknownError)
ORVANE_SAME_FAILURE(ProtocolInvalidOperationError)
ORVANE_SAME_FAILURE(ProtocolFailure)
ORVANE_SAME_FAILURE(InternalServerError)
ORVANE_SAME_FAILURE(OperationNotImplementedError)
ORVANE_SAME_FAILURE(ServiceUnavailableError)
ORVANE_SAME_FAILURE(UnknownServerError)
#undef ORVANE_SAME_FAILURE

QtHTTPConnection::QtHTTPConnection(QNetworkReply *reply) : m_reply(reply), m_url(reply->url()) {}

QtHTTPConnection::~QtHTTPConnection()
{
    if (!m_reply)
        return;
    // abort() makes the reply emit finished(), so handlers from onProgress() can still run during
    // this destructor.
    if (!m_reply->isFinished())
        m_reply->abort();
    // Never at once: this may run inside one of the reply's own signals.
    m_reply->deleteLater();
}

// One handler serves three signals and isn't told which one fired, so it has to read the state
// itself: headers, two chunks of body and the end can call it four times. The reply is also the
// context, so the connections end with it. With no reply the list is empty and the handler never
// runs.
std::vector<QMetaObject::Connection> QtHTTPConnection::onProgress(std::function<void()> handler) const
{
    if (!m_reply)
        return {};
    QNetworkReply *reply = m_reply.data();
    return {QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, handler),
            QObject::connect(reply, &QNetworkReply::readyRead, reply, handler),
            QObject::connect(reply, &QNetworkReply::finished, reply, handler)};
}

// A lost reply counts as finished, since it will send no further signal to wait for.
bool QtHTTPConnection::isFinished() const
{
    return !m_reply || m_reply->isFinished();
}

bool QtHTTPConnection::isOpen() const
{
    return m_reply && m_reply->isOpen();
}

void QtHTTPConnection::abort()
{
    if (m_reply)
        m_reply->abort();
}

// A lost reply gives the code Qt also uses after abort(), so callers handle both as one case.
NetworkFailure QtHTTPConnection::error() const
{
    return m_reply ? NetworkFailure(int(m_reply->error())) : NetworkFailure::OperationCanceledError;
}

QString QtHTTPConnection::errorString() const
{
    return m_reply ? m_reply->errorString() : QStringLiteral("Operation canceled");
}

// Stays the address seen at construction, even if the reply later follows a redirect.
QUrl QtHTTPConnection::url() const
{
    return m_url;
}

// Empty until the response headers are in, and for failures with no HTTP answer, such as a refused
// connection. A 404 answer still gives 404.
std::optional<int> QtHTTPConnection::status() const
{
    const QVariant status =
        m_reply ? m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute) : QVariant();
    return status.isValid() ? std::optional<int>(status.toInt()) : std::nullopt;
}

// Empty means the length is unknown, as with a chunked answer, and differs from a stated length of
// 0.
std::optional<qint64> QtHTTPConnection::contentLength() const
{
    const QVariant length = m_reply ? m_reply->header(QNetworkRequest::ContentLengthHeader) : QVariant();
    return length.isValid() ? std::optional<qint64>(length.toLongLong()) : std::nullopt;
}

QByteArray QtHTTPConnection::rawHeader(const QByteArray &name) const
{
    return m_reply ? m_reply->rawHeader(name) : QByteArray();
}

QList<std::pair<QByteArray, QByteArray>> QtHTTPConnection::rawHeaderPairs() const
{
    return m_reply ? m_reply->rawHeaderPairs() : QList<std::pair<QByteArray, QByteArray>>();
}

qint64 QtHTTPConnection::bytesAvailable() const
{
    return m_reply ? m_reply->bytesAvailable() : 0;
}

// An empty result can mean that nothing has arrived yet, so only isFinished() tells whether more
// may come.
QByteArray QtHTTPConnection::read(qint64 maxBytes)
{
    return m_reply ? m_reply->read(maxBytes) : QByteArray();
}

QByteArray QtHTTPConnection::readAll()
{
    return m_reply ? m_reply->readAll() : QByteArray();
}

} // namespace Orvane
