#pragma once

#include <QHash>
#include <QString>

#include <cstdint>

// Keyword difficulties known in this run, shared by every app (a keyword's difficulty in a
// storefront does not depend on the app) and never written to disk, so a keyword already
// looked up needs no engine call. Main thread only.
namespace Orvane::TrackingCache {

// "US|photo editor": the storefront upper-cased, "|", the keyword lower-cased.
QString key(const QString &storefront, const QString &keyword);

QHash<QString, std::int64_t> &difficulty();

} // namespace Orvane::TrackingCache
