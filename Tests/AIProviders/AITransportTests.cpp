#include "AI/AITransport.h"
#include "AI/NetworkTransport.h"
#include "Support/LocalHttpServer.h"
#include "Support/NetworkModule.h"
#include "Support/NetworkSession.h"
#include "Support/NetworkStack.h"
#include "Support/TestSupport.h"

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

#include <gtest/gtest.h>

#include <QCoroTask>

#include <thread>

using namespace Orvane;
using Orvane::Testing::LocalHttpServer;

namespace {

// The real network transport, with waits recorded instead of slept.
class RecordingTransport final : public NetworkTransport {
public:
    QCoro::Task<void> backoff(double seconds, CancellationToken cancel) const override
    {
        waits->push_back(seconds);
        if (onBackoff)
            onBackoff();
        cancel.throwIfCancelled();
        co_return;
    }
    std::shared_ptr<std::vector<double>> waits = std::make_shared<std::vector<double>>();
    std::function<void()> onBackoff;
};

struct Outcome {
    std::optional<AIHTTPResponse> response;
    std::exception_ptr error;
    std::vector<AIEvent> events;
};

AIHTTPRequest post(const QUrl &url, double timeout = 10)
{
    AIHTTPRequest request;
    request.url = url;
    request.method = "POST";
    request.setHeader("content-type", "application/json");
    request.body = "{\"hello\":true}";
    request.timeout = timeout;
    return request;
}

Outcome openChecked(const AITransport &transport, AIHTTPRequest request, CancellationToken cancel = {},
                    AIProviderID provider = AIProviderID::Anthropic)
{
    Outcome outcome;
    auto events = std::make_shared<std::vector<AIEvent>>();
    AIEventHandler onEvent = [events](AIEvent event) -> QCoro::Task<void> {
        events->push_back(std::move(event));
        co_return;
    };
    auto task = [&]() -> QCoro::Task<void> {
        try {
            outcome.response = co_await transport.openChecked(
                request, provider, "claude-test", QString("sk-ant-secret-0000"), onEvent, cancel);
        } catch (...) {
            outcome.error = std::current_exception();
        }
    };
    Testing::await(task());
    outcome.events = *events;
    return outcome;
}

using Testing::errorAs;

std::vector<QString> readLines(const AIHTTPResponse &response, std::exception_ptr *error = nullptr)
{
    std::vector<QString> lines;
    auto task = [&]() -> QCoro::Task<void> {
        try {
            while (std::optional<QString> line = co_await response.lines->next())
                lines.push_back(*line);
        } catch (...) {
            if (error)
                *error = std::current_exception();
        }
    };
    Testing::await(task());
    return lines;
}

class AITransportTest : public testing::Test {
protected:
    LocalHttpServer server;
    RecordingTransport transport;
};

TEST_F(AITransportTest, SendsTheRequestAndReturnsHeadersWithoutReadingTheBody)
{
    server.enqueue("/v1/messages", LocalHttpServer::Response::text(200, "first\nsecond")
                                       .header("X-Request-Id", "abc"));
    const Outcome outcome = openChecked(transport, post(server.url("/v1/messages?beta=1")));
    ASSERT_FALSE(outcome.error);
    EXPECT_EQ(outcome.response->status, 200);
    EXPECT_EQ(outcome.response->headers.at("x-request-id"), "abc");
    ASSERT_EQ(server.requests().size(), 1u);
    const LocalHttpServer::Request &sent = server.requests()[0];
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.path, "/v1/messages");
    EXPECT_EQ(sent.query, "beta=1");
    EXPECT_EQ(sent.header("Content-Type"), "application/json");
    EXPECT_EQ(sent.json(), JSONValue::object({{"hello", true}}));
    EXPECT_EQ(readLines(*outcome.response), (std::vector<QString>{"first", "second"}));
    EXPECT_TRUE(outcome.events.empty());
}

TEST_F(AITransportTest, NoContentAnswerIsReturnedAsItIs)
{
    server.enqueue("/empty", LocalHttpServer::Response::text(204, ""));
    const Outcome outcome = openChecked(transport, post(server.url("/empty")));
    ASSERT_FALSE(outcome.error);
    EXPECT_EQ(outcome.response->status, 204);
    EXPECT_TRUE(readLines(*outcome.response).empty());
}

struct StatusCase {
    int status;
    const char *body;
    AIError::Kind kind;
};

class TransportStatus : public AITransportTest, public testing::WithParamInterface<StatusCase> {};

TEST_P(TransportStatus, NonSuccessIsClassifiedWithoutRetry)
{
    const StatusCase &c = GetParam();
    server.enqueue("/x", LocalHttpServer::Response::text(c.status, c.body, "application/json"));
    const Outcome outcome = openChecked(transport, post(server.url("/x")));
    const std::optional<AIError> error = errorAs<AIError>(outcome.error);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), c.kind) << error->description().toStdString();
    EXPECT_FALSE(error->description().contains("sk-ant-secret-0000"));
    EXPECT_EQ(server.requests().size(), 1u);
    EXPECT_TRUE(outcome.events.empty());
}

INSTANTIATE_TEST_SUITE_P(
    AITransport, TransportStatus,
    testing::Values(
        StatusCase{401, R"({"error":{"type":"authentication_error"}})", AIError::Kind::Unauthorized},
        StatusCase{402, "", AIError::Kind::NoCredits},
        StatusCase{429, R"({"error":{"code":"insufficient_quota"}})", AIError::Kind::NoCredits},
        StatusCase{404, R"({"error":{"message":"model: claude-test"}})",
                   AIError::Kind::ModelNotFound},
        StatusCase{500, R"({"error":{"message":"bad key sk-ant-secret-0000"}})",
                   AIError::Kind::Http}));

struct RetryCase {
    const char *name;
    int status;
    std::vector<std::pair<QByteArray, QByteArray>> headers;
    std::vector<double> waits;
};

class TransportRetry : public AITransportTest, public testing::WithParamInterface<RetryCase> {};

TEST_P(TransportRetry, RetriesThreeTimesWithClampedWaitsThenThrows)
{
    const RetryCase &c = GetParam();
    LocalHttpServer::Response refused = LocalHttpServer::Response::text(c.status, "busy");
    refused.headers.insert(refused.headers.end(), c.headers.begin(), c.headers.end());
    server.enqueue("/x", refused);
    const Outcome outcome = openChecked(transport, post(server.url("/x")));

    const std::optional<AIError> error = errorAs<AIError>(outcome.error);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), c.status == 429 ? AIError::Kind::RateLimited
                                             : AIError::Kind::Overloaded);
    EXPECT_EQ(server.requests().size(), 4u);
    EXPECT_EQ(*transport.waits, c.waits);
    std::vector<AIEvent> expected;
    for (size_t i = 0; i < c.waits.size(); ++i)
        expected.push_back(AIEvent::retrying(int(i) + 1, 3, c.waits[i]));
    EXPECT_EQ(outcome.events, expected);
}

INSTANTIATE_TEST_SUITE_P(
    AITransport, TransportRetry,
    testing::Values(RetryCase{"noHeader429", 429, {}, {2, 4, 8}},
                    RetryCase{"overloaded503", 503, {}, {2, 4, 8}},
                    RetryCase{"overloaded529", 529, {{"retry-after", "1"}}, {2, 4, 8}},
                    RetryCase{"longRetryAfter", 429, {{"retry-after", "120"}}, {60, 60, 60}},
                    RetryCase{"zeroRetryAfter", 429, {{"retry-after", "0"}}, {0.5, 0.5, 0.5}},
                    RetryCase{"milliseconds", 429, {{"retry-after-ms", "1500"}}, {1.5, 1.5, 1.5}},
                    RetryCase{"badMilliseconds", 429,
                              {{"retry-after-ms", "soon"}, {"retry-after", "7"}}, {7, 7, 7}}),
    [](const testing::TestParamInfo<RetryCase> &info) { return info.param.name; });

TEST_F(AITransportTest, RecoversWhenARetrySucceeds)
{
    server.enqueue("/x", LocalHttpServer::Response::text(429, "slow").header("retry-after-ms", "1"));
    server.enqueue("/x", LocalHttpServer::Response::sse({"data: ok"}));
    const Outcome outcome = openChecked(transport, post(server.url("/x")));
    ASSERT_FALSE(outcome.error);
    EXPECT_EQ(outcome.events, std::vector<AIEvent>{AIEvent::retrying(1, 3, 0.5)});
    EXPECT_EQ(readLines(*outcome.response), std::vector<QString>{"data: ok"});
    EXPECT_EQ(server.requests().size(), 2u);
    EXPECT_EQ(server.requests()[1].json(), JSONValue::object({{"hello", true}}));
}

TEST_F(AITransportTest, RealBackoffSleepsTheAskedWait)
{
    // The default backoff really waits; retry-after-ms clamps to the shortest wait.
    NetworkTransport sleeping;
    server.enqueue("/x", LocalHttpServer::Response::text(503, ""));
    server.enqueue("/x", LocalHttpServer::Response::text(200, "fine"));
    QElapsedTimer clock;
    clock.start();
    AIHTTPRequest request = post(server.url("/x"));
    const Outcome outcome = [&] {
        Outcome result;
        auto task = [&]() -> QCoro::Task<void> {
            try {
                co_await sleeping.backoff(0.5);
                result.response = co_await sleeping.open(request);
            } catch (...) {
                result.error = std::current_exception();
            }
        };
        Testing::await(task());
        return result;
    }();
    ASSERT_FALSE(outcome.error);
    EXPECT_GE(clock.elapsed(), 450);
    EXPECT_EQ(outcome.response->status, 503);
}

TEST_F(AITransportTest, CancellingDuringAWaitStopsWithoutAnotherAttempt)
{
    server.enqueue("/x", LocalHttpServer::Response::text(429, ""));
    CancellationToken cancel;
    transport.onBackoff = [cancel]() mutable { cancel.cancel(); };
    const Outcome outcome = openChecked(transport, post(server.url("/x")), cancel);
    EXPECT_TRUE(errorAs<CancellationError>(outcome.error));
    EXPECT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(transport.waits->size(), 1u);

    // The default backoff wakes up early when cancelled.
    NetworkTransport sleeping;
    CancellationToken stop;
    QTimer::singleShot(50, [stop]() mutable { stop.cancel(); });
    QElapsedTimer clock;
    clock.start();
    std::exception_ptr error;
    auto task = [&]() -> QCoro::Task<void> {
        try {
            co_await sleeping.backoff(30, stop);
        } catch (...) {
            error = std::current_exception();
        }
    };
    Testing::await(task());
    EXPECT_TRUE(errorAs<CancellationError>(error));
    EXPECT_LT(clock.elapsed(), 5000);
}

TEST_F(AITransportTest, TheDefaultBackoffWakesOnACancelFromEitherThread)
{
    // Woken from its own event loop, never inside the cancel call that ends it.
    for (const bool otherThread : {false, true}) {
        NetworkTransport sleeping;
        CancellationToken stop;
        std::thread canceller;
        bool ended = false;
        bool endedInsideCancel = false;
        std::exception_ptr error;
        auto task = [&]() -> QCoro::Task<void> {
            QTimer::singleShot(0, [&] {
                if (otherThread) {
                    canceller = std::thread([stop]() mutable { stop.cancel(); });
                } else {
                    stop.cancel();
                    endedInsideCancel = ended;
                }
            });
            try {
                co_await sleeping.backoff(60, stop);
            } catch (...) {
                error = std::current_exception();
            }
            ended = true;
        };
        Testing::await(task());
        if (canceller.joinable())
            canceller.join();
        EXPECT_FALSE(endedInsideCancel);
        EXPECT_TRUE(errorAs<CancellationError>(error)) << otherThread;
    }
}

TEST_F(AITransportTest, SlowStreamHandsOnEachLineAsItArrives)
{
    // The body stays unfinished while the test reads, so no line can have waited for its end.
    LocalHttpServer::Response stream =
        LocalHttpServer::Response::sse({"data: 1", "", "data: 2", "data: 3"});
    stream.hold = true;
    server.enqueue("/s", stream);
    const Outcome outcome = openChecked(transport, post(server.url("/s")));
    ASSERT_FALSE(outcome.error);
    std::vector<QString> seen;
    for (int i = 0; i < 4; ++i)
        seen.push_back(Testing::await(outcome.response->lines->next()).value_or("(the end)"));
    EXPECT_EQ(seen, (std::vector<QString>{"data: 1", "", "data: 2", "data: 3"}));
}

TEST_F(AITransportTest, StreamCutMidLineEndsOffline)
{
    LocalHttpServer::Response cut = LocalHttpServer::Response::sse({"data: whole"});
    cut.chunks.push_back("data: {\"ty");
    cut.cut = true;
    server.enqueue("/s", cut);
    const Outcome outcome = openChecked(transport, post(server.url("/s")));
    ASSERT_FALSE(outcome.error);
    std::exception_ptr error;
    EXPECT_EQ(readLines(*outcome.response, &error), std::vector<QString>{"data: whole"});
    const std::optional<AIError> failure = errorAs<AIError>(error);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind(), AIError::Kind::Offline);
}

TEST_F(AITransportTest, ALineWithoutEndIsRefusedOnceItPassesTheLimit)
{
    // Written without any line break: held whole, it would grow without bound. A transport
    // with a small limit takes the same path as the real one without moving 64 MB around.
    const NetworkTransport limited(nullptr, 64 * 1024);
    LocalHttpServer::Response endless;
    const QByteArray piece(16 * 1024, 'x');
    for (qsizetype sent = 0; sent <= 64 * 1024; sent += piece.size())
        endless.chunks.push_back(piece);
    endless.chunks.push_back("\n");
    server.enqueue("/s", endless);
    const Outcome outcome = openChecked(limited, post(server.url("/s")));
    ASSERT_FALSE(outcome.error);
    std::exception_ptr error;
    EXPECT_TRUE(readLines(*outcome.response, &error).empty());
    const std::optional<NetworkError> failure = errorAs<NetworkError>(error);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->code(), NetworkFailure::ProtocolFailure);
}

TEST_F(AITransportTest, AReaderThatComesLateStillMeetsTheLineLimit)
{
    // The whole answer has arrived before the second line is asked for: a line past the limit
    // is refused even though its end is already there, and one at the limit is handed on.
    struct Case {
        qsizetype length;
        bool handedOn;
    };
    for (const Case c : {Case{1024, true}, Case{1025, false}, Case{300 * 1024, false}}) {
        const std::shared_ptr<NetworkSession> session = NetworkModule::stack().newSession({}, 0);
        bool arrived = false;
        QObject::connect(qobject_cast<QNetworkAccessManager *>(session->object()),
                         &QNetworkAccessManager::finished, [&] { arrived = true; });
        const NetworkTransport limited(session, 1024);
        LocalHttpServer::Response answer;
        answer.chunks = {"data: first\n", QByteArray(c.length, 'x') + "\ndata: after\n"};
        server.enqueue("/late", answer);
        const Outcome outcome = openChecked(limited, post(server.url("/late")));
        ASSERT_FALSE(outcome.error);
        EXPECT_EQ(Testing::await(outcome.response->lines->next()), QString("data: first"));
        ASSERT_TRUE(Testing::waitUntil([&] { return arrived; }));

        std::exception_ptr error;
        const std::vector<QString> rest = readLines(*outcome.response, &error);
        if (c.handedOn) {
            EXPECT_FALSE(error);
            EXPECT_EQ(rest, (std::vector<QString>{QString(c.length, 'x'), "data: after"}));
        } else {
            EXPECT_TRUE(rest.empty()) << c.length;
            const std::optional<NetworkError> failure = errorAs<NetworkError>(error);
            ASSERT_TRUE(failure) << c.length;
            EXPECT_EQ(failure->code(), NetworkFailure::ProtocolFailure);
        }
    }
}

TEST_F(AITransportTest, CancellingFromAnotherThreadEndsARunningStream)
{
    // The head arrives at once, the body only after a minute: the reader is left waiting.
    server.enqueue("/s", LocalHttpServer::Response::sse({"data: late"}, 60000));
    CancellationToken cancel;
    const Outcome outcome = openChecked(transport, post(server.url("/s"), 120), cancel);
    ASSERT_FALSE(outcome.error);
    std::thread canceller;
    std::optional<QString> line;
    std::exception_ptr error;
    auto task = [&]() -> QCoro::Task<void> {
        // Runs once the reader below is suspended; the thread has no event loop of its own.
        QTimer::singleShot(0, [&] { canceller = std::thread([cancel]() mutable { cancel.cancel(); }); });
        try {
            line = co_await outcome.response->lines->next();
        } catch (...) {
            error = std::current_exception();
        }
    };
    Testing::await(task());
    canceller.join();
    EXPECT_FALSE(line);
    EXPECT_TRUE(errorAs<CancellationError>(error));
}

TEST_F(AITransportTest, ACancelledReaderResumesFromTheEventLoopNotInsideCancel)
{
    server.enqueue("/s", LocalHttpServer::Response::sse({"data: late"}, 60000));
    CancellationToken cancel;
    const Outcome outcome = openChecked(transport, post(server.url("/s"), 120), cancel);
    ASSERT_FALSE(outcome.error);
    bool ended = false;
    bool endedInsideCancel = false;
    std::exception_ptr error;
    auto task = [&]() -> QCoro::Task<void> {
        QTimer::singleShot(0, [&] {
            cancel.cancel();
            endedInsideCancel = ended;
        });
        try {
            co_await outcome.response->lines->next();
        } catch (...) {
            error = std::current_exception();
        }
        ended = true;
    };
    Testing::await(task());
    EXPECT_FALSE(endedInsideCancel);
    EXPECT_TRUE(errorAs<CancellationError>(error));
}

TEST_F(AITransportTest, SilentServerTimesOutAsOfflineNotAsCancellation)
{
    LocalHttpServer::Response silent;
    silent.stall = true;
    server.enqueue("/slow", silent);
    const Outcome outcome = openChecked(transport, post(server.url("/slow"), 0.3));
    const std::optional<AIError> error = errorAs<AIError>(outcome.error);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), AIError::Kind::Offline);

    // Silence in the middle of a body counts the same.
    LocalHttpServer::Response stalls = LocalHttpServer::Response::sse({"data: 1", "data: 2"}, 0);
    stalls.chunkDelayMs = 1500;
    server.enqueue("/stall", stalls);
    AIHTTPRequest request = post(server.url("/stall"), 0.3);
    const Outcome opened = openChecked(transport, request);
    if (!opened.error) { // the head arrives at once, the first line only after the time-out
        std::exception_ptr readError;
        readLines(*opened.response, &readError);
        ASSERT_TRUE(errorAs<AIError>(readError));
        EXPECT_EQ(errorAs<AIError>(readError)->kind(), AIError::Kind::Offline);
    }
}

TEST_F(AITransportTest, RefusedConnectionIsOffline)
{
    const QUrl closed = [] {
        LocalHttpServer gone;
        return gone.url("/x");
    }();
    const Outcome outcome = openChecked(transport, post(closed));
    const std::optional<AIError> error = errorAs<AIError>(outcome.error);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), AIError::Kind::Offline);
    // A server on this computer is not the internet: the words name the one that refused.
    EXPECT_TRUE(error->description().startsWith("http://127.0.0.1:" + QString::number(closed.port()) +
                                                " refused the connection."))
        << error->description().toStdString();
}

TEST_F(AITransportTest, CancellingWhileReadingEndsWithCancellation)
{
    // One line, then the connection stays open with nothing more: the cancel comes while the
    // next read waits, whatever the machine's load.
    LocalHttpServer::Response stream = LocalHttpServer::Response::sse({"data: 1"});
    stream.hold = true;
    server.enqueue("/s", stream);
    CancellationToken cancel;
    const Outcome outcome = openChecked(transport, post(server.url("/s")), cancel);
    ASSERT_FALSE(outcome.error);
    std::vector<QString> lines;
    std::exception_ptr error;
    auto task = [&]() -> QCoro::Task<void> {
        try {
            while (std::optional<QString> line = co_await outcome.response->lines->next()) {
                lines.push_back(*line);
                // Runs once the loop is back in the event loop, so once the next read waits.
                QTimer::singleShot(0, [cancel]() mutable { cancel.cancel(); });
            }
        } catch (...) {
            error = std::current_exception();
        }
    };
    Testing::await(task());
    EXPECT_EQ(lines, std::vector<QString>{"data: 1"});
    EXPECT_TRUE(errorAs<CancellationError>(error));
}

TEST(AIHTTPResponse, BodyStopsAfterTheLineThatPassesTheLimit)
{
    auto body = [](std::vector<QString> lines, int limit) {
        AIHTTPResponse response{200, {}, AILineStream::fromLines(std::move(lines))};
        return Testing::await(response.body(limit));
    };
    EXPECT_EQ(body({"abcdefghij", "k"}, 10), "abcdefghij\n");
    EXPECT_EQ(body({"abc", "def"}, 10), "abc\ndef\n");
    EXPECT_EQ(body({}, 10), "");
    EXPECT_EQ(body({"", ""}, 10), "\n\n");
}

TEST(AIRetry, RunHonoursItsLimitAndPassesOtherErrorsOn)
{
    int calls = 0;
    std::vector<std::pair<int, double>> reports;
    auto run = [&](int limit, std::function<AIError()> failure) {
        calls = 0;
        reports.clear();
        AIRetry::Sleep sleep = [](double) -> QCoro::Task<void> { co_return; };
        AIRetry::Report onRetry = [&](int attempt, double delay) -> QCoro::Task<void> {
            reports.emplace_back(attempt, delay);
            co_return;
        };
        std::function<QCoro::Task<int>()> operation = [&]() -> QCoro::Task<int> {
            ++calls;
            if (calls < 3)
                throw failure();
            co_return calls;
        };
        return Testing::await(AIRetry::run<int>(limit, sleep, onRetry, operation));
    };
    EXPECT_EQ(run(5, [] { return AIError::overloaded(AIProviderID::OpenAI); }), 3);
    EXPECT_EQ(reports, (std::vector<std::pair<int, double>>{{1, 2.0}, {2, 4.0}}));
    EXPECT_THROW(run(1, [] { return AIError::rateLimited(AIProviderID::OpenAI, 3.0); }), AIError);
    EXPECT_EQ(calls, 2);
    EXPECT_THROW(run(-2, [] { return AIError::overloaded(AIProviderID::OpenAI); }), AIError);
    EXPECT_EQ(calls, 1);
    EXPECT_THROW(run(3, [] { return AIError::unauthorized(AIProviderID::OpenAI); }), AIError);
    EXPECT_EQ(calls, 1);
}

} // namespace
