/*
 * Builds case-insensitive cache keys and holds the one table, made on first use, they look up.
 */
#include "Tracking/TrackingCache.h"

namespace Orvane::TrackingCache {

QString key(const QString &storefront, const QString &keyword)
{
    return storefront.toUpper() + QLatin1Char('|') + keyword.toLower();
}

QHash<QString, std::int64_t> &difficulty()
{
    static QHash<QString, std::int64_t> cache;
    return cache;
}

} // namespace Orvane::TrackingCache
