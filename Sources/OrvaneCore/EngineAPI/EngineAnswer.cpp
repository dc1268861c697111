/*
 * Sends typed calls to the engine and checks what comes back, then supplies the converters that
 * read members and build arguments. Both ask overloads pack an EngineCall, await the EngineCaller
 * and pass the answer through object, so one that is not an object throws before any decoder sees
 * it. Readers instead give none or skip the element when a type does not fit.
 */
#include "EngineAPI/EngineAnswer.h"

#include "Engine/EngineError.h"

namespace Orvane::EngineAnswer {

QCoro::Task<JSONValue> ask(EngineCaller engine, QString tool, JSONValue::Object arguments,
                           CancellationToken cancellation, std::optional<QString> batchKey)
{
    // The call and its task are named: a temporary inside a co_await is destroyed twice by the
    // compiler we build with.
    EngineCall call{tool, std::move(arguments), std::move(cancellation), std::move(batchKey)};
    QCoro::Task<JSONValue> asking = engine(std::move(call));
    const JSONValue answer = co_await asking;
    // object hands back a reference to the local answer; co_return copies it into the task's
    // result before that local is destroyed.
    co_return object(answer, tool);
}

QCoro::Task<JSONValue> ask(EngineCaller engine, QString tool, JSONValue::Object arguments,
                           CancellationToken cancellation, double timeout)
{
    EngineCall call{tool, std::move(arguments), std::move(cancellation)};
    call.timeout = timeout;
    QCoro::Task<JSONValue> asking = engine(std::move(call));
    const JSONValue answer = co_await asking;
    co_return object(answer, tool);
}

namespace {

// Takes both parameters by value, so the coroutine frame owns them while it is suspended.
QCoro::Task<JSONValue> overClient(QPointer<EngineClient> client, EngineCall call)
{
    // Tested when the call starts, not when the caller was made: QPointer turns null once the
    // client is deleted.
    if (!client)
        throw CancellationError();
    EngineClient::CallOptions options;
    options.cancellation = call.cancellation;
    options.progress = std::move(call.progress);
    options.timeout = call.timeout;
    QCoro::Task<JSONValue> calling = client->call(call.tool, call.arguments, options);
    co_return co_await calling;
}

} // namespace

EngineCaller clientCaller(QPointer<EngineClient> client)
{
    // A plain lambda that returns overClient's task, not a coroutine itself, so a running call
    // does not depend on the lambda's capture staying alive.
    return [client](EngineCall call) { return overClient(client, std::move(call)); };
}

// Returns the very reference it was given, so the caller must keep the answer alive while using
// the result.
const JSONValue &object(const JSONValue &answer, const QString &tool)
{
    if (!answer.isObject())
        throw EngineError::protocolError(
            QStringLiteral("The engine's answer to %1 could not be read.").arg(tool));
    return answer;
}

std::vector<JSONValue> objects(const JSONValue &value, const QString &key)
{
    std::vector<JSONValue> out;
    for (JSONValue &element : value[key].arrayValue()) {
        if (element.isObject())
            out.push_back(std::move(element));
    }
    return out;
}

std::optional<std::int64_t> appID(const JSONValue &value)
{
    if (value.isNumber())
        return value.intValue();
    if (const std::optional<QString> text = value.string(); text && value.isString()) {
        bool ok = false;
        // The whole trimmed text must be a decimal number that fits 64 bits: " 123 " gives 123,
        // while "12a" and an empty text give none.
        const qlonglong id = text->trimmed().toLongLong(&ok);
        if (ok)
            return std::int64_t(id);
    }
    return std::nullopt;
}

QStringList texts(const JSONValue &value)
{
    QStringList out;
    for (const JSONValue &element : value.arrayValue()) {
        if (element.isString())
            out.append(*element.string());
        else if (element.isNumber())
            out.append(JSONValue::numberText(*element.doubleValue()));
    }
    return out;
}

std::optional<QString> text(const JSONValue &value, const QString &key)
{
    const JSONValue member = value[key];
    // The type test is needed because string() also reads a number as text; a member of 42 gives
    // none here, not "42".
    return member.isString() ? member.string() : std::nullopt;
}

JSONValue array(const QStringList &texts)
{
    JSONValue::Array out;
    out.reserve(std::size_t(texts.size()));
    for (const QString &text : texts)
        out.emplace_back(text);
    return JSONValue(std::move(out));
}

JSONValue idText(std::int64_t id)
{
    return JSONValue(QString::number(id));
}

JSONValue idTexts(const QList<std::int64_t> &ids)
{
    JSONValue::Array out;
    out.reserve(std::size_t(ids.size()));
    for (std::int64_t id : ids)
        out.push_back(idText(id));
    return JSONValue(std::move(out));
}

JSONValue idInteger(std::int64_t id)
{
    return JSONValue(id);
}

JSONValue idIntegers(const QList<std::int64_t> &ids)
{
    JSONValue::Array out;
    out.reserve(std::size_t(ids.size()));
    for (std::int64_t id : ids)
        out.push_back(idInteger(id));
    return JSONValue(std::move(out));
}

JSONValue id(std::int64_t id, EngineKeys::IDForm form)
{
    // For id 123, Integer gives the JSON number 123 and any other form the text "123".
    return form == EngineKeys::IDForm::Integer ? idInteger(id) : idText(id);
}

} // namespace Orvane::EngineAnswer
