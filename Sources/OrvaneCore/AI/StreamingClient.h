#pragma once

#include "AI/AIProvider.h"
#include "AI/AITransport.h"

#include <QUrl>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace Orvane {

// What one line of a streamed answer did.
struct AIStreamStep {
    bool changed = false; // the visible answer changed, so it is reported
    bool done = false;    // the answer is complete: nothing more is read
};

// The provider's half of a streamed turn: it folds the body's lines into the answer.
class AIStreamDecoder {
public:
    virtual ~AIStreamDecoder() = default;
    // Folds one body line in; throws the failure the stream reports.
    virtual AIStreamStep line(const QString &line) = 0;
    // The answer so far, as reported while it streams.
    virtual std::vector<JSONValue> partial() const = 0;
    // The finished turn, also when the stream ended without its final event.
    virtual AITurn finish() const = 0;
};

// The half of every HTTP provider client that does not depend on the provider: the turn loop,
// the shape of its requests and the key test.
namespace StreamingClient {

using Headers = std::vector<std::pair<QByteArray, QByteArray>>;

// The transport and what classifies and redacts a failure of the provider's requests.
struct Connection {
    std::shared_ptr<const AITransport> transport;
    AIProviderID provider;
    QString model;
    QString key;
};

// A turn's streaming POST: the JSON body, the provider's headers, ten minutes of silence allowed.
AIHTTPRequest turnRequest(const QUrl &url, const JSONValue &body, const Headers &headers);
// A key test's GET with the provider's headers and a 20 s time-out.
AIHTTPRequest testRequest(const QUrl &url, const Headers &headers);
QByteArray bearer(const QString &key);
// The success text of a key test.
QString keyWorks(const QString &modelName);

// Opens the request through the shared retry policy, feeds every body line to the decoder,
// reports the answer after each line that changed it and gives the finished turn. Cancellation
// is checked before and after every line and once more at the end.
QCoro::Task<AITurn> stream(Connection connection, AIHTTPRequest request,
                           std::shared_ptr<AIStreamDecoder> decoder, AIEventHandler onEvent,
                           CancellationToken cancel);

// Opens the key-test request and names the model by the answer's `displayMember` when one is
// given and present (the body is read only then), else by its identifier. A request whose
// address could not be formed from the model fails as an unknown model.
QCoro::Task<QString> testKey(Connection connection, AIHTTPRequest request,
                             std::optional<QString> displayMember, CancellationToken cancel);

} // namespace StreamingClient

} // namespace Orvane
