/*
 * Answers HTTP requests with scripted responses over Qt sockets, driven by the event loop.
 * accept() gives each socket a shared Connection; readFrom() gathers bytes until head and body are
 * complete, records the request, gets an answer from responseFor() and passes it to send(), which
 * schedules the writing with timers. Scripts, handler and recorded requests are plain members
 * without locking, so they must be used on the server's own thread. refusedBase() stands apart and
 * needs no server object.
 */
#include "Support/LocalHttpServer.h"
#include "Support/TestSupport.h"

#include "Support/TestSupport.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <stdexcept>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace Orvane::Testing {

// State of one accepted socket, kept alive by the readyRead handler that captures it. The QPointer
// turns null when the socket is deleted, and `answered` limits a connection to one request.
struct LocalHttpServer::Connection {
    QPointer<QTcpSocket> socket;
    QByteArray buffer;
    bool answered = false;
};

namespace {

// A status not listed here still gets a non-empty phrase, "Status".
QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 402: return "Payment Required";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 422: return "Unprocessable Entity";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

} // namespace

QByteArray LocalHttpServer::Request::header(const QByteArray &name) const
{
    // readFrom() stores names in lower case, so lowering the argument is what makes the lookup
    // ignore case.
    const auto found = headers.find(name.toLower());
    return found == headers.end() ? QByteArray() : found->second;
}

bool LocalHttpServer::Request::hasHeader(const QByteArray &name) const
{
    // Tells a header sent with an empty value from one not sent at all, which header() cannot.
    return headers.count(name.toLower()) > 0;
}

JSONValue LocalHttpServer::Request::json() const { return JSONValue::parse(body); }

LocalHttpServer::Response LocalHttpServer::Response::json(int status, const JSONValue &body)
{
    return text(status, body.serialize(), "application/json");
}

LocalHttpServer::Response LocalHttpServer::Response::text(int status, const QByteArray &body,
                                                          const QByteArray &contentType)
{
    Response response;
    response.status = status;
    response.headers.emplace_back("content-type", contentType);
    // An empty body adds no piece, and send() then announces a content length of 0.
    if (!body.isEmpty())
        response.chunks.push_back(body);
    return response;
}

LocalHttpServer::Response LocalHttpServer::Response::sse(const std::vector<QByteArray> &lines,
                                                         int lineDelayMs)
{
    Response response;
    response.headers.emplace_back("content-type", "text/event-stream");
    for (const QByteArray &line : lines)
        response.chunks.push_back(line + '\n');
    // The length is not announced up front, so the client has to take the events as they come.
    response.chunked = true;
    response.chunkDelayMs = lineDelayMs;
    return response;
}

LocalHttpServer::Response LocalHttpServer::Response::header(const QByteArray &name,
                                                            const QByteArray &value) const
{
    // Headers are appended, not replaced: adding "content-type" to a json() answer sends that
    // header twice.
    Response copy = *this;
    copy.headers.emplace_back(name, value);
    return copy;
}

LocalHttpServer::LocalHttpServer()
{
    m_server = new QTcpServer(this);
    // Port 0 lets the system pick a free port, so servers in parallel tests do not collide; port()
    // tells which one it became.
    if (!m_server->listen(QHostAddress::LocalHost, 0))
        throw std::runtime_error("cannot listen on 127.0.0.1");
    connect(m_server, &QTcpServer::newConnection, this, [this] { accept(); });
}

LocalHttpServer::~LocalHttpServer() = default;

quint16 LocalHttpServer::port() const { return m_server->serverPort(); }

QUrl LocalHttpServer::url(const QString &path) const
{
    // The path is appended as it is and needs its leading slash.
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path));
}

void LocalHttpServer::enqueue(const QString &path, Response response)
{
    Script &script = m_scripts[path];
    // An answer already served as the last one is only being repeated, so the new one takes its
    // place. After A was served, adding B leaves just B; if A was still unserved, the queue
    // becomes A, B.
    if (script.lastServed) {
        script.responses.clear();
        script.lastServed = false;
    }
    script.responses.push_back(std::move(response));
}

void LocalHttpServer::setHandler(Handler handler) { m_handler = std::move(handler); }

std::vector<LocalHttpServer::Request> LocalHttpServer::requests(const QString &path) const
{
    std::vector<Request> matching;
    for (const Request &request : m_requests) {
        if (request.path == path)
            matching.push_back(request);
    }
    return matching;
}

void LocalHttpServer::accept()
{
    // One newConnection signal can stand for several waiting sockets, so the queue is emptied.
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        ++m_connections;
        socket->setParent(this);
        auto connection = std::make_shared<Connection>();
        connection->socket = socket;
        connect(socket, &QTcpSocket::readyRead, this, [this, connection] { readFrom(connection); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        // Bytes may have arrived before readyRead was connected, and no further signal is certain
        // to come for them. With nothing there yet the call simply returns.
        readFrom(connection);
    }
}

void LocalHttpServer::readFrom(const std::shared_ptr<Connection> &connection)
{
    // Bytes that arrive after the answer was chosen are left alone.
    if (!connection->socket || connection->answered)
        return;
    connection->buffer += connection->socket->readAll();
    // Runs again on every arrival and parses the buffer from its start, so an incomplete request
    // needs no saved parser state.
    const qsizetype headEnd = connection->buffer.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return;

    Request request;
    const QList<QByteArray> lines = connection->buffer.left(headEnd).split('\n');
    // "GET /v1/items?limit=5 HTTP/1.1" gives method GET, path /v1/items and query limit=5. value()
    // yields an empty text for a missing part, so a malformed line does not fail here.
    const QList<QByteArray> start = lines.value(0).trimmed().split(' ');
    request.method = start.value(0);
    const QByteArray target = start.value(1);
    const qsizetype question = target.indexOf('?');
    request.path = QString::fromUtf8(question < 0 ? target : target.left(question));
    request.query = question < 0 ? QString() : QString::fromUtf8(target.mid(question + 1));
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0)
            request.headers[lines[i].left(colon).trimmed().toLower()] =
                lines[i].mid(colon + 1).trimmed();
    }
    // A missing or unreadable length converts to 0, and the request then counts as complete with
    // an empty body.
    const qsizetype length = request.header("content-length").toLongLong();
    if (connection->buffer.size() < headEnd + 4 + length)
        return; // the body is still on its way
    request.body = connection->buffer.mid(headEnd + 4, length);
    connection->answered = true;
    // Recorded before the answer is chosen, so a handler already finds this request in requests(),
    // and a stalled one is listed too.
    m_requests.push_back(request);
    send(connection, responseFor(request));
}

LocalHttpServer::Response LocalHttpServer::responseFor(const Request &request)
{
    auto script = m_scripts.find(request.path);
    if (script != m_scripts.end() && !script->second.responses.empty()) {
        // With A and B queued, the requests get A, B, B and so on: the last answer stays in the
        // vector and is only marked, which lets enqueue() replace it later.
        std::vector<Response> &responses = script->second.responses;
        Response response = responses.front();
        if (responses.size() > 1)
            responses.erase(responses.begin());
        else
            script->second.lastServed = true;
        return response;
    }
    if (m_handler)
        return m_handler(request);
    return Response::text(404, "{\"error\":{\"message\":\"no script for this path\"}}",
                          "application/json");
}

void LocalHttpServer::send(const std::shared_ptr<Connection> &connection, Response response)
{
    // Nothing is scheduled, so the socket stays open until the client gives up or the server is
    // destroyed.
    if (response.stall)
        return;
    // A cut body promises a length it never reaches: a chunked body that just stops is not
    // always reported as cut off by every client.
    if (response.cut)
        response.chunked = false;
    // The steps below run later, when the client may have gone and the socket been deleted. Each
    // one holds this guarded pointer and checks it first.
    QPointer<QTcpSocket> socket = connection->socket;
    auto writeHead = [socket, response] {
        if (!socket)
            return;
        QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' +
                          reasonPhrase(response.status) + "\r\n";
        for (const auto &[name, value] : response.headers)
            head += name + ": " + value + "\r\n";
        // Pieces of 10 and 5 bytes announce 15, or 79 when the body is cut.
        qsizetype total = 0;
        for (const QByteArray &chunk : response.chunks)
            total += chunk.size();
        if (response.chunked)
            head += "transfer-encoding: chunked\r\n";
        else // a cut body promises more than it sends
            head += "content-length: " + QByteArray::number(total + (response.cut ? 64 : 0)) +
                    "\r\n";
        head += "connection: close\r\n\r\n";
        socket->write(head);
    };
    auto finish = [socket, response] {
        if (!socket)
            return;
        // The zero-sized chunk marks a chunked body as complete.
        if (response.chunked && !response.cut)
            socket->write("0\r\n\r\n");
        // Closes only after the bytes still waiting have been written.
        socket->disconnectFromHost();
    };
    auto writeChunk = [socket, chunked = response.chunked](const QByteArray &chunk) {
        if (!socket)
            return;
        // The size goes out in hexadecimal, 26 bytes as "1a". An empty piece would read as the
        // closing chunk; sse() cannot make one, since each piece ends in a newline.
        if (chunked)
            socket->write(QByteArray::number(chunk.size(), 16) + "\r\n" + chunk + "\r\n");
        else
            socket->write(chunk);
        // Pushes the piece out now, so that it is not held back and joined with the next.
        socket->flush();
    };

    // Every step runs after the delays before it, on the event loop.
    int at = response.headDelayMs;
    // Delays add up: a head delay of 10 and a chunk delay of 20 put the head at 10 ms, two pieces
    // at 30 and 50, and the close at 50. With `this` as context, steps still pending are dropped
    // when the server is destroyed.
    QTimer::singleShot(at, this, writeHead);
    for (const QByteArray &chunk : response.chunks) {
        at += response.chunkDelayMs;
        QTimer::singleShot(at, this, [writeChunk, chunk] { writeChunk(chunk); });
    }
    if (!response.hold)
        QTimer::singleShot(at, this, finish);
}

QUrl refusedBase()
{
    // Computed once per process, so every call returns the same port. The descriptor is
    // deliberately not closed, as closing it would free the port.
    static const quint16 port = [] {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // The zeroed port asks the system for a free one, and getsockname() reads back which it
        // chose. If a call fails, the port is 0.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
            || ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) != 0)
            return quint16(0);
        return quint16(ntohs(address.sin_port));
    }();
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port));
}

} // namespace Orvane::Testing
