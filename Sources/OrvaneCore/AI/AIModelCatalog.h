#pragma once

#include "AI/AIChoice.h"
#include "AI/AIKeyStore.h"
#include "AI/AITransport.h"
#include "Support/CancellationToken.h"
#include "Support/JSONValue.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace Orvane {

// The choices of the settings screen's model picker: a built-in list per connection, shown at
// once, and a live list fetched on request from the provider's model listing (or the Codex
// tool), filtered to models that suit the chat and put in a fixed order. Nothing is cached.
namespace AIModelCatalog {

struct Model {
    QString id;
    QString name;

    explicit Model(QString id, std::optional<QString> name = std::nullopt)
        : id(std::move(id)), name(name.value_or(this->id))
    {
    }
    bool operator==(const Model &) const = default;
};

std::vector<Model> builtIn(const AIChoice &choice);

// The live list, never empty. Throws ReviewAnalysisError::provider ("Codex isn't installed.",
// "Save the API base URL first.", "The connection returned no models.", "Codex couldn't list
// its models. Update Codex and try again."), AIError, the JSON parser's error for a body that
// is not JSON, the tool's launch error and CancellationError.
QCoro::Task<std::vector<Model>> fetch(AIChoice choice, AIKeyStore keys,
                                      std::optional<QString> endpoint,
                                      std::optional<QString> codexBinary,
                                      std::shared_ptr<const AITransport> transport,
                                      CancellationToken cancel = {});

// The pieces of `fetch`, for tests.
AIHTTPRequest listRequest(AIProviderID provider, const QString &key,
                          const std::optional<QString> &endpoint);
std::vector<Model> apiModels(AIProviderID provider, const JSONValue &answer);
std::vector<Model> codexModels(const QByteArray &output);
// Runs the tool with the arguments and gives its standard output; stopped after 20 s.
QCoro::Task<QByteArray> run(QString executable, QStringList arguments,
                            CancellationToken cancel = {});
// Compares texts with runs of digits compared as numbers ("gemini-10" after "gemini-9").
int compareNumerically(const QString &a, const QString &b);

} // namespace AIModelCatalog

} // namespace Orvane
