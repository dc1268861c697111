#pragma once

#include "Engine/EngineClient.h"
#include "EngineAPI/EngineCall.h"
#include "EngineAPI/EngineKeys.h"
#include "Support/JSONValue.h"

#include <QCoro/QCoroTask>

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace Orvane {

// The one way the typed calls read an engine answer:
// - an answer that is not a JSON object fails the call (EngineError::protocolError naming the
//   tool), as does a missing member the caller cannot do without;
// - a member that is missing or of another type than the one expected reads as absent, and
//   takes the fallback its record names;
// - an element of a list without the members that make it what it is (a keyword without its
//   text, an app without its id) is skipped, the rest are kept;
// - members the app does not know are ignored, so a newer engine answers an older app.
namespace EngineAnswer {

// Sends one call and gives its answer, checked to be an object: every typed call goes this way.
QCoro::Task<JSONValue> ask(EngineCaller engine, QString tool, JSONValue::Object arguments,
                           CancellationToken cancellation = {},
                           std::optional<QString> batchKey = std::nullopt);
// The same, with its own time-out in seconds in place of the client's.
QCoro::Task<JSONValue> ask(EngineCaller engine, QString tool, JSONValue::Object arguments,
                           CancellationToken cancellation, double timeout);
// A caller straight over a client, for programs without an application state (the agent):
// a client gone meanwhile fails the call with CancellationError.
EngineCaller clientCaller(QPointer<EngineClient> client);
// The answer itself, checked to be an object.
const JSONValue &object(const JSONValue &answer, const QString &tool);
// The object elements of an array member; other elements are skipped.
std::vector<JSONValue> objects(const JSONValue &value, const QString &key);
// An app id, as the engine gives it: an integer or decimal text.
std::optional<std::int64_t> appID(const JSONValue &value);
// The text elements of an array; numbers become their text, other elements are skipped.
QStringList texts(const JSONValue &value);
// A text member, or none when missing or not a text.
std::optional<QString> text(const JSONValue &value, const QString &key);

// Arguments: a list of texts as a JSON array.
JSONValue array(const QStringList &texts);
// Arguments: an app id as decimal text (the engine answers with numbers, which appID reads back).
JSONValue idText(std::int64_t id);
// Arguments: a list of app ids, each as idText.
JSONValue idTexts(const QList<std::int64_t> &ids);
// Arguments: an app id as a JSON integer.
JSONValue idInteger(std::int64_t id);
// Arguments: a list of app ids, each as idInteger.
JSONValue idIntegers(const QList<std::int64_t> &ids);
// Arguments: an app id in the form given.
JSONValue id(std::int64_t id, EngineKeys::IDForm form);

} // namespace EngineAnswer

} // namespace Orvane
