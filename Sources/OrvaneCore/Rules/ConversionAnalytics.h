#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace Orvane {

class JSONValue;
class StrictObject;

// The six figures of one period, day or group, each as the engine sent it. An absent figure
// is never zero.
struct ConversionMetrics {
    std::optional<double> impressions;        // not counting product-page views
    std::optional<double> productPageViews;
    std::optional<double> firstTimeDownloads;
    std::optional<double> redownloads;
    std::optional<double> totalDownloads;
    std::optional<double> downloadToPageViewRate; // percent

    static ConversionMetrics decode(const StrictObject &object);
    bool operator==(const ConversionMetrics &) const = default;
};

// One conversion report of one app over one date range, decoded strictly: a missing or
// mistyped required member fails the whole decode with a DecodingError.
struct ConversionAnalytics {
    struct Day {
        QString date;
        bool engagement = false; // the engagement report covered the day
        bool downloads = false;  // the download report covered the day
        bool provisional = false;
        ConversionMetrics metrics;

        const QString &id() const { return date; }
        bool operator==(const Day &) const = default;
    };

    struct Group {
        QString key;
        ConversionMetrics metrics;

        const QString &id() const { return key; }
        bool operator==(const Group &) const = default;
    };

    struct Coverage {
        std::int64_t daysWithData = 0;
        std::int64_t matchedDays = 0; // days with both reports
        std::int64_t requestedDays = 0;
        bool operator==(const Coverage &) const = default;
    };

    struct Sync {
        bool setupRequired = false;
        std::int64_t remainingInstances = 0; // above zero, another sync can fetch more
        QStringList errors;
        bool operator==(const Sync &) const = default;
    };

    QString appID;
    QString dataMode;
    QString status;
    ConversionMetrics totals;
    std::vector<Day> daily;
    std::vector<Group> groups;
    Coverage coverage;
    QStringList availableTerritories;
    QStringList availableSources;
    QStringList limitations;
    std::optional<QString> lastSyncedAt;
    std::optional<Sync> lastSync;

    // Throws DecodingError naming the failing member.
    static ConversionAnalytics decode(const JSONValue &value);

    bool isSample() const;
    // One row per day in the order of `daily`, with a header line.
    QString dailyCSV() const;

    bool operator==(const ConversionAnalytics &) const = default;
};

} // namespace Orvane
