#pragma once

#include "Support/CancellationToken.h"
#include "Support/HTTPConnection.h"
#include "Support/HTTPRequest.h"

#include <QCoro/QCoroTask>

#include <memory>

namespace Orvane {

class NetworkSession;

// A reply in flight, owned: aborted and deleted later when dropped before it finished. Every
// wait resumes from the reply's own event loop, so a reply that finishes inside abort() never
// runs its reader inside a cancellation callback.
class HTTPReply final {
public:
    // Sends on `session`, or on the calling thread's own session when null. Throws NetworkError
    // when the network module can't be loaded.
    static HTTPReply send(NetworkSession *session, const HTTPRequest &request);

    HTTPConnection *get() const { return m_connection.get(); }
    HTTPConnection *operator->() const { return m_connection.get(); }

    // Resumes at the reply's next sign of progress: its head, more data or its end.
    QCoro::Task<> progress() const;
    // Resumes once the head is here or the reply ended without one.
    QCoro::Task<> head() const;

    // Cancelling aborts the reply on its own thread, whichever thread cancels, for as long as
    // the registration lives.
    [[nodiscard]] CancellationToken::Registration abortOnCancel(const CancellationToken &cancel) const;

    bool hasStatus() const;
    int status() const;
    // Errors the network layer reports for an HTTP status it received: those are answers, not
    // failures.
    bool isHttpAnswer() const;
    // A reply at times finishes without error when the connection closes before the length
    // its head announced; an uncompressed body that came short of it is a cut, not an end.
    bool endedShort(qint64 receivedBytes) const;

private:
    explicit HTTPReply(std::unique_ptr<HTTPConnection> connection)
        : m_connection(std::move(connection))
    {
    }

    std::unique_ptr<HTTPConnection> m_connection;
};

} // namespace Orvane
