#pragma once

#include "Support/TestSupport.h"

#include "Support/JSONValue.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

class QTcpServer;
class QTcpSocket;

namespace Orvane::Testing {

// A scripted HTTP/1.1 server on 127.0.0.1 that stands in for a web API in tests. It runs on
// the test's own thread, so it answers while the test spins the event loop (for example
// inside Testing::await).
//
//     LocalHttpServer server;                       // listens on a free port
//     server.enqueue("/v1/messages", LocalHttpServer::Response::json(429, body)
//                                        .header("retry-after-ms", "1"));
//     server.enqueue("/v1/messages", LocalHttpServer::Response::sse({"data: {...}"}, 20));
//     QUrl base = server.url();                     // http://127.0.0.1:<port>
//     ... run the client against base ...
//     server.requests("/v1/messages")[0].json()     // what the client sent
//
// Scripted answers are kept per path (without the query) and served in order; the last one of
// a path repeats until another is enqueued for that path. Requests no script covers go to the
// handler (by default a 404). Every request is recorded: method, path, query, headers (names in
// lower case), body. Each answer closes its connection ("connection: close").
//
// An answer can wait before its head (`headDelayMs`) and before each body piece
// (`chunkDelayMs`), send its pieces with chunked transfer encoding, stop after its pieces and
// close the connection with the body unfinished (`cut`: a content length it never reaches), keep
// the connection open after its pieces as if more were coming (`hold`), or never answer at all
// (`stall`).
class LocalHttpServer final : public QObject {
public:
    struct Request {
        QByteArray method;
        QString path;
        QString query;
        std::map<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;

        // The header's value, or empty; the name in any case.
        QByteArray header(const QByteArray &name) const;
        bool hasHeader(const QByteArray &name) const;
        // The body parsed as JSON; throws JSONParseError.
        JSONValue json() const;
    };

    struct Response {
        int status = 200;
        std::vector<std::pair<QByteArray, QByteArray>> headers;
        std::vector<QByteArray> chunks; // the body, written piece by piece
        int headDelayMs = 0;
        int chunkDelayMs = 0;
        bool chunked = false;
        bool cut = false;
        bool hold = false;
        bool stall = false;

        static Response json(int status, const JSONValue &body);
        static Response text(int status, const QByteArray &body,
                             const QByteArray &contentType = "text/plain");
        // Server-sent events: every line followed by "\n", one chunk per line, each after
        // `lineDelayMs`.
        static Response sse(const std::vector<QByteArray> &lines, int lineDelayMs = 0);
        // Same answer, one more header.
        Response header(const QByteArray &name, const QByteArray &value) const;
    };

    using Handler = std::function<Response(const Request &)>;

    LocalHttpServer();
    ~LocalHttpServer() override;

    quint16 port() const;
    // http://127.0.0.1:<port> followed by the path.
    QUrl url(const QString &path = {}) const;

    void enqueue(const QString &path, Response response);
    void setHandler(Handler handler);

    const std::vector<Request> &requests() const { return m_requests; }
    std::vector<Request> requests(const QString &path) const;
    // Connections the server accepted so far.
    int connectionCount() const { return m_connections; }

private:
    struct Connection;
    void accept();
    void readFrom(const std::shared_ptr<Connection> &connection);
    Response responseFor(const Request &request);
    void send(const std::shared_ptr<Connection> &connection, Response response);

    QTcpServer *m_server;
    struct Script {
        std::vector<Response> responses;
        bool lastServed = false; // the last one is being repeated; a new answer replaces it
    };
    std::map<QString, Script> m_scripts;
    Handler m_handler;
    std::vector<Request> m_requests;
    int m_connections = 0;
};

// A local base URL nothing listens on: connecting is refused. The port stays bound (never
// listening) for the whole run, so no other test's server can take it meanwhile.
QUrl refusedBase();

} // namespace Orvane::Testing
