#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace Orvane {

// What one change of the watch list touched, so that a screen can tell whether it shows any of
// it: the storefront, the app whose keywords changed with those added and removed, and the
// watched apps added and removed. A change that failed part-way names everything it was asked
// to do: some of it may not have landed.
struct WatchListChange {
    QString storefront;
    std::optional<std::int64_t> appID;
    QStringList addedKeywords;
    QStringList removedKeywords;
    QList<std::int64_t> addedApps;
    QList<std::int64_t> removedApps;

    bool operator==(const WatchListChange &) const = default;

    // Whether `app`'s keywords in `country` may differ.
    bool changesKeywordsOf(std::int64_t app, const QString &country) const
    {
        return appID == app && (!addedKeywords.isEmpty() || !removedKeywords.isEmpty())
               && storefront.compare(country, Qt::CaseInsensitive) == 0;
    }
    // Whether the watched apps of `country` may differ.
    bool changesAppsIn(const QString &country) const
    {
        return (!addedApps.isEmpty() || !removedApps.isEmpty())
               && storefront.compare(country, Qt::CaseInsensitive) == 0;
    }
};

} // namespace Orvane
