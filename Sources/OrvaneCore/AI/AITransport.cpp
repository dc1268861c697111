/*
 * Supplies what the transports share: header access, in-memory bodies, a cancellable wait and the
 * retried opening of a request. openChecked runs open through AIRetry::run, turns a non-2xx answer
 * into an AIError and lets isRetryable and wait decide whether and when to send again. Only the
 * opening is covered: once a 2xx head is returned, the caller reads the lines and no retry happens
 * here.
 */
#include "AI/AITransport.h"

#include "Support/Completion.h"

#include <QTimer>

#include <cmath>

namespace Orvane {

namespace {

class MemoryLineStream final : public AILineStream {
public:
    explicit MemoryLineStream(std::vector<QString> lines) : m_lines(std::move(lines)) {}

    QCoro::Task<std::optional<QString>> next() override
    {
        // The position never moves past the end, so further calls keep answering none.
        if (m_position >= m_lines.size())
            co_return std::nullopt;
        co_return m_lines[m_position++];
    }

private:
    std::vector<QString> m_lines;
    size_t m_position = 0;
};

QCoro::Task<QString> readBody(std::shared_ptr<AILineStream> lines, int limit)
{
    QString text;
    if (!lines)
        co_return text;
    while (std::optional<QString> line = co_await lines->next()) {
        // The limit is tested after a whole line is added, so the text can exceed it: with limit
        // 5, "abc" and "def" give all 8 characters, newlines included.
        text += *line;
        text += QLatin1Char('\n');
        if (text.size() > limit)
            break;
    }
    co_return text;
}

} // namespace

QByteArray AIHTTPRequest::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

void AIHTTPRequest::setHeader(const QByteArray &name, const QByteArray &value)
{
    for (auto &[key, existing] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) {
            // Only the value changes; the name keeps the spelling it was first stored with.
            existing = value;
            return;
        }
    }
    headers.emplace_back(name, value);
}

std::shared_ptr<AILineStream> AILineStream::fromLines(std::vector<QString> lines)
{
    return std::make_shared<MemoryLineStream>(std::move(lines));
}

QCoro::Task<QString> AIHTTPResponse::body(int limit) const { return readBody(lines, limit); }

QCoro::Task<void> AITransport::backoff(double seconds, CancellationToken cancel) const
{
    cancel.throwIfCancelled();
    QTimer timer;
    timer.setSingleShot(true);
    // Both the timer and a cancel resolve this, so waking alone does not tell which one happened;
    // the check after the wait does.
    Completion<> woken;
    QObject::connect(&timer, &QTimer::timeout, &timer, [woken]() mutable { woken.resolve(); });
    // The timer is the context: a cancel from another thread wakes the wait on this one.
    const CancellationToken::Registration stop =
        cancel.onCancel(&timer, [woken]() mutable { woken.resolve(); });
    // Negative waits become zero, and 0.5 seconds becomes 500 ms.
    timer.start(std::chrono::milliseconds(std::llround(std::max(seconds, 0.0) * 1000.0)));
    co_await woken;
    cancel.throwIfCancelled();
}

QCoro::Task<AIHTTPResponse> AITransport::openChecked(AIHTTPRequest request, AIProviderID provider,
                                                     QString model, std::optional<QString> key,
                                                     AIEventHandler onEvent,
                                                     CancellationToken cancel) const
{
    std::function<QCoro::Task<AIHTTPResponse>()> attempt =
        [this, request, provider, model, key, cancel]() -> QCoro::Task<AIHTTPResponse> {
        // The request is copied for each attempt, so a retry sends the same one again.
        AIHTTPResponse response = co_await open(request, cancel);
        if (response.status >= 200 && response.status <= 299)
            co_return response;
        QString body;
        try {
            body = co_await response.body(50000);
        } catch (const CancellationError &) {
            // Must come before the catch-all, which would otherwise swallow the cancel and report
            // an HTTP failure instead.
            throw;
        } catch (...) {
            // An unreadable error body is still classified from status and headers.
        }
        throw AIError::classify(provider, response.status, response.headers, body, model, key);
    };
    // Named, not written inline: closures built inside a co_await expression are destroyed
    // twice by the compiler this project uses.
    AIRetry::Sleep sleep = [this, cancel](double seconds) { return backoff(seconds, cancel); };
    AIRetry::Report onRetry = [onEvent](int number, double delay) {
        return report(onEvent, AIEvent::retrying(number, AIRetry::maxRetries, delay));
    };
    co_return co_await AIRetry::run<AIHTTPResponse>(AIRetry::maxRetries, std::move(sleep),
                                                    std::move(onRetry), std::move(attempt),
                                                    cancel);
}

namespace AIRetry {

double wait(const AIError &error, int counter)
{
    // Counters 0, 1 and 2 give 2, 4 and 8 seconds. A requested wait replaces this only for rate
    // limiting, and the clamp still applies: 0 becomes 0.5 and 120 becomes 60.
    double seconds = std::pow(2.0, counter + 1);
    if (error.kind() == AIError::Kind::RateLimited && error.retryAfter())
        seconds = *error.retryAfter();
    return std::clamp(seconds, 0.5, 60.0);
}

// Rethrows the stored exception to recover its type, so the pointer must not be null. `out` is
// written only when the answer is true.
bool isRetryable(const std::exception_ptr &error, AIError *out)
{
    try {
        std::rethrow_exception(error);
    } catch (const AIError &failure) {
        if (failure.kind() != AIError::Kind::RateLimited &&
            failure.kind() != AIError::Kind::Overloaded)
            return false;
        if (out)
            *out = failure;
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace AIRetry

} // namespace Orvane
