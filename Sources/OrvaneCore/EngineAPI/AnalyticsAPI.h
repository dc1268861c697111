#pragma once

#include "EngineAPI/EngineCall.h"
#include "Rules/ConversionAnalytics.h"
#include "Rules/PaywallAnalytics.h"

#include <QString>

#include <cstdint>
#include <optional>

// The typed calls of the analytics screens: the product page's conversion from App Store
// Connect's reports (read, enable, sync) and the paywalls' from Superwall. The two analytics
// answers are decoded strictly (Rules/ConversionAnalytics.h, Rules/PaywallAnalytics.h): a missing
// or mistyped member fails the call with a DecodingError, and a missing figure stays missing.
namespace Orvane::AnalyticsAPI {

// MARK: get_conversion_analytics

struct ConversionRequest {
    static inline const QString tool = QStringLiteral("get_conversion_analytics");
    // Sent as text; 0 (sent "0") only for sample data without a selected app.
    std::int64_t appID = 0;
    // "yyyy-MM-dd", UTC, both days included.
    QString start;
    QString end;
    // "source", "territory" or "device".
    QString by = QStringLiteral("source");
    // None leaves "sample" out (the previous-period request), which the engine reads as false.
    std::optional<bool> sample;
    // Sent only when not empty.
    QString territory;
    QString source;
    bool operator==(const ConversionRequest &) const = default;
};

QCoro::Task<ConversionAnalytics> conversionAnalytics(EngineCaller engine, ConversionRequest request,
                                                     CancellationToken cancellation = {});
JSONValue::Object arguments(const ConversionRequest &request);
ConversionAnalytics decodeConversion(const JSONValue &answer);

// MARK: enable_conversion_reports

// An approval tool: sent only after the user confirmed, always with "confirmed" true.
struct EnableReportsRequest {
    static inline const QString tool = QStringLiteral("enable_conversion_reports");
    std::int64_t appID = 0;
    bool operator==(const EnableReportsRequest &) const = default;
};

// The answer is not read.
QCoro::Task<> enableConversionReports(EngineCaller engine, EnableReportsRequest request,
                                      CancellationToken cancellation = {});
JSONValue::Object arguments(const EnableReportsRequest &request);

// MARK: sync_conversion_analytics

struct SyncRequest {
    static inline const QString tool = QStringLiteral("sync_conversion_analytics");
    std::int64_t appID = 0;
    QString start;
    QString end;
    bool operator==(const SyncRequest &) const = default;
};

struct SyncResult {
    // "remaining_instances" as a number or a text that reads as one (fraction cut off); none
    // otherwise.
    std::optional<std::int64_t> remainingInstances;
    bool operator==(const SyncResult &) const = default;
};

QCoro::Task<SyncResult> syncConversionAnalytics(EngineCaller engine, SyncRequest request,
                                                CancellationToken cancellation = {});
JSONValue::Object arguments(const SyncRequest &request);
SyncResult decodeSync(const JSONValue &answer);

// MARK: get_paywall_analytics, get_paywall_breakdown

struct PaywallRequest {
    static inline const QString totalsTool = QStringLiteral("get_paywall_analytics");
    static inline const QString breakdownTool = QStringLiteral("get_paywall_breakdown");
    std::int64_t appID = 0;
    QString start;
    QString end;
    // "production" or "sandbox".
    QString environment = QStringLiteral("production");
    // Re-read the source rather than a cached answer.
    bool refresh = false;
    // Empty: the totals ("get_paywall_analytics"); a dimension: its groups
    // ("get_paywall_breakdown", with "by" and "limit").
    QString by;
    int limit = 100;
    bool operator==(const PaywallRequest &) const = default;
};

QString tool(const PaywallRequest &request);
QCoro::Task<PaywallAnalytics> paywallAnalytics(EngineCaller engine, PaywallRequest request,
                                               CancellationToken cancellation = {});
JSONValue::Object arguments(const PaywallRequest &request);
PaywallAnalytics decodePaywall(const JSONValue &answer);

} // namespace Orvane::AnalyticsAPI
