#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

namespace Orvane {

class JSONValue;
class StrictObject;

// The three paywall figures of one period, day or group, as the engine sent them; an absent
// figure is never zero.
struct PaywallMetrics {
    std::optional<double> paywallUsers;   // approximate unique users who saw a paywall
    std::optional<double> convertedUsers; // approximate users who converted through the SDK
    std::optional<double> conversionRate; // percent

    static PaywallMetrics decode(const StrictObject &object);
    bool operator==(const PaywallMetrics &) const = default;
};

// One paywall analytics answer for one app over one UTC date range, decoded strictly: every
// top-level member is required, and the first missing or mistyped one fails the decode.
struct PaywallAnalytics {
    struct Day {
        QString date;
        bool provisional = false; // late events can still revise the day
        PaywallMetrics metrics;

        const QString &id() const { return date; }
        bool operator==(const Day &) const = default;
    };

    struct Group {
        QString key;
        PaywallMetrics metrics; // users can belong to several groups

        const QString &id() const { return key; }
        bool operator==(const Group &) const = default;
    };

    // Against the previous period of equal length.
    struct Comparison {
        QString start;
        QString end;
        PaywallMetrics change;            // percent change of each figure
        std::optional<double> rateChange; // percentage points
        bool operator==(const Comparison &) const = default;
    };

    QString appID;
    QString organizationID;
    QString applicationID;
    QString environment;
    QString dataMode;
    QString start;
    QString end;
    QString status;
    QString freshness;
    QString collectedAt;
    bool partialPeriod = false;
    bool provisional = false;
    PaywallMetrics totals;
    PaywallMetrics previous;
    Comparison comparison;
    std::vector<Day> daily;
    std::vector<Group> groups;
    QStringList supportedDimensions;
    QStringList limitations;
    bool breakdownTruncated = false;

    // Throws DecodingError naming the failing member.
    static PaywallAnalytics decode(const JSONValue &value);

    // The `days` whole UTC days that end with the last complete UTC day before `now`, as
    // yyyy-MM-dd texts (start, end), whatever the local time zone. `days` is at least 1.
    static std::pair<QString, QString> bounds(int days, const QDateTime &now);

    // Day rows, then group rows, under one header.
    QString csv() const;

    bool operator==(const PaywallAnalytics &) const = default;
};

} // namespace Orvane
