#pragma once

#include "Support/CancellationToken.h"
#include "AI/AIError.h"
#include "AI/AIProvider.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace Orvane {

// A prepared HTTP request, as a provider client builds it.
struct AIHTTPRequest {
    QUrl url;
    QByteArray method = "GET";
    std::vector<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;
    double timeout = 60; // seconds without any data before the request fails as offline

    // The value of a header (names compared without case), or empty.
    QByteArray header(const QByteArray &name) const;
    void setHeader(const QByteArray &name, const QByteArray &value);

    bool operator==(const AIHTTPRequest &) const = default;
};

// The body of a response as text lines without their terminators, handed on as they arrive.
class AILineStream {
public:
    virtual ~AILineStream() = default;
    // The next line, or none at the end; throws the mapped read error or CancellationError.
    virtual QCoro::Task<std::optional<QString>> next() = 0;

    // A finished body held in memory, for fake transports.
    static std::shared_ptr<AILineStream> fromLines(std::vector<QString> lines);
};

// One response being received: its head, and the body as a stream of lines.
struct AIHTTPResponse {
    int status = 0; // 0 when the answer was not an HTTP response
    AIHeaders headers;
    std::shared_ptr<AILineStream> lines;

    // Each line followed by "\n", stopping after the line that passes `limit` characters.
    QCoro::Task<QString> body(int limit) const;
};

// The HTTP layer under every provider client and the model lists.
class AITransport {
public:
    virtual ~AITransport() = default;

    // Answers once the response head has arrived; throws the mapped transport failure
    // (AIError::map) or CancellationError.
    virtual QCoro::Task<AIHTTPResponse> open(AIHTTPRequest request, CancellationToken cancel = {}) const = 0;
    // Waits that many seconds, ending early with CancellationError when cancelled.
    virtual QCoro::Task<void> backoff(double seconds, CancellationToken cancel = {}) const;

    // `open` with the shared policy: a non-2xx answer becomes a classified AIError; rate
    // limiting and overload are retried (AIRetry), each wait announced through `onEvent`.
    // Provider, model and key serve only the classification and redaction of a failure. The
    // caller keeps the transport alive while it runs.
    QCoro::Task<AIHTTPResponse> openChecked(AIHTTPRequest request, AIProviderID provider,
                                            QString model, std::optional<QString> key,
                                            AIEventHandler onEvent = {},
                                            CancellationToken cancel = {}) const;
};

// The retry policy of the transport, for any operation.
namespace AIRetry {

inline constexpr int maxRetries = 3;

// The wait before retry number `counter + 1` after a retryable failure: the wait the answer
// asked for, else 2, 4, 8 seconds, always clamped to 0.5 to 60 seconds.
double wait(const AIError &error, int counter);
// Whether the failure is one that is sent again (rate limiting or overload).
bool isRetryable(const std::exception_ptr &error, AIError *out = nullptr);

using Sleep = std::function<QCoro::Task<void>(double seconds)>;
using Report = std::function<QCoro::Task<void>(int attempt, double delay)>;

// Runs the operation, running it again after a reported wait on rate limiting or overload
// while fewer than max(maxRetries, 0) retries were made; every other failure is thrown.
template <typename T>
QCoro::Task<T> run(int maxRetries, Sleep sleep, Report onRetry,
                   std::function<QCoro::Task<T>()> operation, CancellationToken cancel = {})
{
    const int limit = std::max(maxRetries, 0);
    for (int counter = 0;; ++counter) {
        cancel.throwIfCancelled();
        std::exception_ptr failure;
        try {
            co_return co_await operation();
        } catch (...) {
            failure = std::current_exception();
        }
        AIError error = AIError::offline();
        if (counter >= limit || !isRetryable(failure, &error))
            std::rethrow_exception(failure);
        const double delay = wait(error, counter);
        if (onRetry)
            co_await onRetry(counter + 1, delay);
        cancel.throwIfCancelled();
        if (sleep)
            co_await sleep(delay);
        cancel.throwIfCancelled();
    }
}

} // namespace AIRetry

} // namespace Orvane
