#include "Support/CancellationToken.h"
#include "Support/HTTPReply.h"

#include "Support/LocalHttpServer.h"
#include "Support/TestSupport.h"

#include <gtest/gtest.h>

using namespace Orvane;
using namespace Orvane::Testing;

namespace {

struct Outcome {
    int status = 0;
    bool answer = false;
    bool endedShort = false;
    QByteArray body;
};

// Reads the whole reply, waiting only through `progress`, as the clients do.
QCoro::Task<Outcome> exchange(QUrl url, CancellationToken cancel)
{
    HTTPRequest request;
    request.url = url;
    request.transferTimeoutMs = 30'000;
    const HTTPReply reply = HTTPReply::send(nullptr, request);
    const CancellationToken::Registration stop = reply.abortOnCancel(cancel);
    QByteArray body;
    for (;;) {
        if (reply->isOpen() && reply->bytesAvailable() > 0) {
            body += reply->readAll();
            continue;
        }
        if (reply->isFinished())
            break;
        QCoro::Task<> progress = reply.progress();
        co_await std::move(progress);
    }
    co_return Outcome{reply.status(), reply.isHttpAnswer(), reply.endedShort(body.size()), body};
}

TEST(HTTPReply, TellsAnswersFromFailures)
{
    LocalHttpServer server;
    LocalHttpServer::Response cut = LocalHttpServer::Response::text(200, "part");
    cut.cut = true;
    server.enqueue("/ok", LocalHttpServer::Response::text(200, "hello"));
    server.enqueue("/missing", LocalHttpServer::Response::text(404, "no such thing"));
    server.enqueue("/busy", LocalHttpServer::Response::text(503, "later"));
    server.enqueue("/empty", LocalHttpServer::Response::text(204, ""));
    server.enqueue("/cut", cut);

    struct Case {
        const char *name;
        QUrl url;
        int status;
        bool answer;
        QByteArray body;
    };
    const Case cases[] = {
        {"success", server.url("/ok"), 200, true, "hello"},
        // Every status the server sent is an answer for the caller to read, not a failure.
        {"client error", server.url("/missing"), 404, true, "no such thing"},
        {"server error", server.url("/busy"), 503, true, "later"},
        {"no content", server.url("/empty"), 204, true, ""},
        {"refused", refusedBase(), 0, false, ""},
    };
    for (const Case &c : cases) {
        const Outcome outcome = await(exchange(c.url, {}));
        EXPECT_EQ(outcome.status, c.status) << c.name;
        EXPECT_EQ(outcome.answer, c.answer) << c.name;
        EXPECT_FALSE(outcome.endedShort) << c.name;
        EXPECT_EQ(outcome.body, c.body) << c.name;
    }

    // A body that stops short of its announced length is never a whole answer.
    const Outcome shortened = await(exchange(server.url("/cut"), {}));
    EXPECT_TRUE(!shortened.answer || shortened.endedShort);
}

TEST(HTTPReply, HeadResumesBeforeTheBodyEndsAndCancellingAbortsTheReply)
{
    LocalHttpServer server;
    LocalHttpServer::Response held = LocalHttpServer::Response::text(200, "first piece");
    // More promised than sent, on a connection kept open: the body never ends by itself, even
    // when the head and the first piece arrive together.
    held.cut = true;
    held.hold = true;
    server.enqueue("/held", held);

    CancellationToken cancel;
    const Outcome outcome = await([](QUrl url, CancellationToken token) -> QCoro::Task<Outcome> {
        HTTPRequest request;
        request.url = url;
        const HTTPReply reply = HTTPReply::send(nullptr, request);
        const CancellationToken::Registration stop = reply.abortOnCancel(token);
        QCoro::Task<> head = reply.head();
        co_await std::move(head);
        EXPECT_FALSE(reply->isFinished());
        EXPECT_EQ(reply.status(), 200);
        token.cancel();
        while (!reply->isFinished()) {
            QCoro::Task<> progress = reply.progress();
            co_await std::move(progress);
        }
        EXPECT_EQ(reply->error(), NetworkFailure::OperationCanceledError);
        co_return Outcome{reply.status(), reply.isHttpAnswer(), false, {}};
    }(server.url("/held"), cancel));
    // A cancelled reply is not an answer, whatever head came before.
    EXPECT_FALSE(outcome.answer);
}

} // namespace
