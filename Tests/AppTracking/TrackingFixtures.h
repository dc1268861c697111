#pragma once

#include "EngineAPI/TrackedKeyword.h"

#include <QDateTime>
#include <QTimeZone>

#include <initializer_list>
#include <optional>

namespace Orvane::Testing {

// A fixed reference instant, midday UTC, and small tracked keywords around it.
inline QDateTime reference()
{
    return QDateTime(QDate(2026, 6, 5), QTime(12, 0), Qt::UTC);
}

// The zone of the checks a test writes in local time.
inline QTimeZone here()
{
    return QTimeZone::systemTimeZone();
}

// Two checks near midnight, UTC instants, that fall on one calendar day in some zones and on
// two in others; the later one ranks 9, the earlier 5.
inline TrackedKeyword aroundMidnight(const QDateTime &first, const QDateTime &second)
{
    return TrackedKeyword{"night", "US", 1, {{first, 5, std::nullopt, {}}, {second, 9, std::nullopt, {}}},
                          std::nullopt, std::nullopt};
}

inline QDateTime daysFrom(double days, const QDateTime &from = reference())
{
    return from.addMSecs(qint64(days * 86400 * 1000));
}

struct Point {
    double day; // relative to reference()
    std::optional<std::int64_t> position;
    std::optional<std::int64_t> resultsChecked = std::nullopt;
    QStringList topNames = {};
};

inline TrackedKeyword keyword(const QString &text, std::initializer_list<Point> points,
                              std::optional<std::int64_t> score = std::nullopt,
                              std::optional<std::int64_t> difficulty = std::nullopt,
                              const QString &country = "US", std::int64_t appID = 1)
{
    TrackedKeyword tracked{text, country, appID, {}, std::nullopt, difficulty};
    for (const Point &point : points)
        tracked.points.append(RankPoint{daysFrom(point.day), point.position, point.resultsChecked, point.topNames});
    if (score)
        tracked.volume = KeywordVolume{score, "medium", "high", ""};
    return tracked;
}

} // namespace Orvane::Testing
