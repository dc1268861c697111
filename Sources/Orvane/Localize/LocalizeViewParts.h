#pragma once

#include <QLatin1String>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <initializer_list>

// What the Localize workspace, its summary and its step modal share.
namespace Orvane::LocalizeViewParts {

inline bool statusIn(const QString &status, std::initializer_list<const char *> list)
{
    return std::any_of(list.begin(), list.end(), [&](const char *one) { return status == QLatin1String(one); });
}

inline QString shortlistKey(std::int64_t appID) { return QStringLiteral("localize.shortlist.") + QString::number(appID); }

} // namespace Orvane::LocalizeViewParts
