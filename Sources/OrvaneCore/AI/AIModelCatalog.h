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

// The settings screen's model picker: a built-in list per connection, shown at once, and a live
// list fetched on request from the provider (or the Codex tool), filtered to chat models and put
// in a fixed order. Nothing is cached.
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

// Never empty. Throws ReviewAnalysisError::provider with a user message, AIError, the JSON
// parser's error, the tool's launch error or CancellationError.
QCoro::Task<std::vector<Model>> fetch(AIChoice choice, AIKeyStore keys,
                                      std::optional<QString> endpoint,
                                      std::optional<QString> codexBinary,
                                      std::shared_ptr<const AITransport> transport,
                                      CancellationToken cancel = {});

// The pieces of fetch(), exposed for tests.
AIHTTPRequest listRequest(AIProviderID provider, const QString &key,
                          const std::optional<QString> &endpoint);
std::vector<Model> apiModels(AIProviderID provider, const JSONValue &answer);
std::vector<Model> codexModels(const QByteArray &output);
// The tool's standard output; the tool is stopped after 20 s.
QCoro::Task<QByteArray> run(QString executable, QStringList arguments,
                            CancellationToken cancel = {});
// Runs of digits compare as numbers: "gemini-10" after "gemini-9".
int compareNumerically(const QString &a, const QString &b);

} // namespace AIModelCatalog

} // namespace Orvane
