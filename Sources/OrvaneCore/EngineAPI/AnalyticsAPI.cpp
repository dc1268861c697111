/*
 * Turns typed analytics requests into engine tool calls and the JSON answers back into typed
 * results. Each operation follows one path: arguments builds the JSON object, ask sends it under
 * the tool's name, and a decode step reads the answer. Building and decoding are plain functions
 * without a client, so they can be used apart from the coroutines. Nothing is caught here, so a
 * failure in any step reaches whoever awaits the operation.
 */
#include "EngineAPI/AnalyticsAPI.h"

#include "EngineAPI/EngineKeys.h"
#include "EngineAPI/EngineAnswer.h"

namespace Orvane::AnalyticsAPI {

namespace {

QCoro::Task<JSONValue> ask(EngineCaller engine, QString tool, JSONValue::Object arguments,
                           CancellationToken cancellation)
{
    QCoro::Task<JSONValue> asking =
        EngineAnswer::ask(std::move(engine), tool, std::move(arguments), std::move(cancellation));
    co_return co_await asking;
}

} // namespace

// MARK: Conversion

JSONValue::Object arguments(const ConversionRequest &request)
{
    JSONValue::Object out{{EngineKeys::appID, EngineAnswer::idText(request.appID)},
                          {QStringLiteral("start"), JSONValue(request.start)},
                          {QStringLiteral("end"), JSONValue(request.end)},
                          {QStringLiteral("by"), JSONValue(request.by)}};
    // Optional filters are left out when unset rather than sent as empty values, so the object has
    // between four and seven entries.
    if (request.sample)
        out[QStringLiteral("sample")] = JSONValue(*request.sample);
    if (!request.territory.isEmpty())
        out[QStringLiteral("territory")] = JSONValue(request.territory);
    if (!request.source.isEmpty())
        out[QStringLiteral("source")] = JSONValue(request.source);
    return out;
}

ConversionAnalytics decodeConversion(const JSONValue &answer)
{
    return ConversionAnalytics::decode(EngineAnswer::object(answer, ConversionRequest::tool));
}

QCoro::Task<ConversionAnalytics> conversionAnalytics(EngineCaller engine, ConversionRequest request,
                                                     CancellationToken cancellation)
{
    // The request was taken by value, so it sits in this coroutine's frame and the caller's own
    // may be gone before the answer arrives.
    QCoro::Task<JSONValue> asking =
        ask(std::move(engine), ConversionRequest::tool, arguments(request), std::move(cancellation));
    const JSONValue answer = co_await asking;
    co_return decodeConversion(answer);
}

JSONValue::Object arguments(const EnableReportsRequest &request)
{
    // The request has no field for the confirmation: it is sent as true every time, so any
    // question to the user has to come before this call.
    return {{EngineKeys::appID, EngineAnswer::idText(request.appID)},
            {QStringLiteral("confirmed"), JSONValue(true)}};
}

QCoro::Task<> enableConversionReports(EngineCaller engine, EnableReportsRequest request,
                                      CancellationToken cancellation)
{
    QCoro::Task<JSONValue> asking = ask(std::move(engine), EnableReportsRequest::tool,
                                        arguments(request), std::move(cancellation));
    // The answer is dropped; returning without an exception is the only sign of success.
    co_await asking;
}

JSONValue::Object arguments(const SyncRequest &request)
{
    return {{EngineKeys::appID, EngineAnswer::idText(request.appID)},
            {QStringLiteral("start"), JSONValue(request.start)},
            {QStringLiteral("end"), JSONValue(request.end)}};
}

SyncResult decodeSync(const JSONValue &answer)
{
    // A missing count comes out as none rather than zero, so callers can tell "not reported" from
    // "nothing left".
    const std::optional<JSONValue> remaining = answer.find(QStringLiteral("remaining_instances"));
    return SyncResult{remaining ? remaining->intValue() : std::nullopt};
}

QCoro::Task<SyncResult> syncConversionAnalytics(EngineCaller engine, SyncRequest request,
                                                CancellationToken cancellation)
{
    QCoro::Task<JSONValue> asking = ask(std::move(engine), SyncRequest::tool,
                                        arguments(request), std::move(cancellation));
    const JSONValue answer = co_await asking;
    co_return decodeSync(answer);
}

// MARK: Paywalls

QString tool(const PaywallRequest &request)
{
    // An empty grouping selects the totals tool and any other value the breakdown tool. The
    // arguments function below tests the same field, and the two must stay in step.
    return request.by.isEmpty() ? PaywallRequest::totalsTool : PaywallRequest::breakdownTool;
}

JSONValue::Object arguments(const PaywallRequest &request)
{
    JSONValue::Object out{{EngineKeys::appID, EngineAnswer::idText(request.appID)},
                          {QStringLiteral("start"), JSONValue(request.start)},
                          {QStringLiteral("end"), JSONValue(request.end)},
                          {QStringLiteral("environment"), JSONValue(request.environment)},
                          {QStringLiteral("refresh"), JSONValue(request.refresh)}};
    // The grouping and its limit go only to the breakdown tool. With an empty grouping the totals
    // tool gets the five entries above, and a limit set in the request is ignored; with one, seven
    // are sent.
    if (!request.by.isEmpty()) {
        out[QStringLiteral("by")] = JSONValue(request.by);
        out[QStringLiteral("limit")] = JSONValue(request.limit);
    }
    return out;
}

PaywallAnalytics decodePaywall(const JSONValue &answer)
{
    // No request is at hand here, so the totals tool's name is used; paywallAnalytics passes the
    // name it really called.
    return PaywallAnalytics::decode(EngineAnswer::object(answer, PaywallRequest::totalsTool));
}

QCoro::Task<PaywallAnalytics> paywallAnalytics(EngineCaller engine, PaywallRequest request,
                                               CancellationToken cancellation)
{
    // Chosen once and used for both the call and the decoding, so the two cannot name different
    // tools.
    const QString name = tool(request);
    QCoro::Task<JSONValue> asking = ask(std::move(engine), name, arguments(request), std::move(cancellation));
    const JSONValue answer = co_await asking;
    co_return PaywallAnalytics::decode(EngineAnswer::object(answer, name));
}

} // namespace Orvane::AnalyticsAPI
