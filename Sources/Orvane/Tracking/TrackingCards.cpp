/*
 * Turns tracking figures into what the stat cards and filter chips display: texts, colours, arrows
 * and sparkline points. TrackingStatCard::cards() puts the list together and takes each badge from
 * the function that knows which direction is good for that figure. Nothing here keeps state or
 * touches a widget, so the results depend on the arguments and the chip's or card's own fields.
 */
#include "Tracking/TrackingCards.h"

#include <algorithm>
#include <cmath>

namespace Orvane {

namespace {

const QString arrowUp = QStringLiteral("arrow.up");
const QString arrowDown = QStringLiteral("arrow.down");

// Halves away from zero.
std::int64_t rounded(double value)
{
    return std::int64_t(std::round(value));
}

Tint opaque(ColorPair pair)
{
    return {pair, 1.0};
}

} // namespace

// Spreads the values evenly over the width and scales them between their least and greatest; y is
// turned over because it grows downwards. {2, 4, 3} in 100 x 20 gives (0, 20), (50, 0), (100, 10).
// Fewer than two values give no line, which also keeps n - 1 from being 0.
QList<QPointF> TrackingSparkline::points(const QList<double> &values, const QSizeF &size)
{
    QList<QPointF> line;
    const qsizetype n = values.size();
    if (n < 2)
        return line;
    const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
    const double low = *lo;
    const double high = *hi;
    line.reserve(n);
    for (qsizetype i = 0; i < n; ++i) {
        const double x = size.width() * double(i) / double(n - 1);
        // Equal values have no range to divide by and are drawn as a level line at half height.
        const double y = low < high ? size.height() * (1 - (values[i] - low) / (high - low))
                                    : size.height() * 0.5;
        line.append(QPointF(x, y));
    }
    return line;
}

QString TrackingStatCard::accessibilityLabel() const
{
    QStringList parts{title, value};
    if (badge)
        parts.append(badge->text);
    return parts.join(QStringLiteral(", "));
}

// No badge for an unknown or zero change. A loss is negated and given a typographic minus: -2
// reads "−2 this week".
std::optional<TrackingStatCard::Badge> TrackingStatCard::topTenBadge(std::optional<qsizetype> change)
{
    if (!change || *change == 0)
        return std::nullopt;
    if (*change > 0)
        return Badge{QStringLiteral("+%1 this week").arg(*change), std::nullopt, Theme::success};
    return Badge{QStringLiteral("\u2212%1 this week").arg(-*change), std::nullopt, Theme::danger};
}

std::optional<TrackingStatCard::Badge> TrackingStatCard::rankBadge(std::optional<double> change)
{
    if (!change)
        return std::nullopt;
    // Rounded before the sign is tested, so a change of 0.4 shows no badge instead of a "0" with
    // an arrow; 1.5 shows "2" with the down arrow.
    const std::int64_t value = rounded(*change);
    if (value == 0)
        return std::nullopt;
    // A larger average rank is worse.
    if (value > 0)
        return Badge{QString::number(value), arrowDown, Theme::danger};
    return Badge{QString::number(-value), arrowUp, Theme::success};
}

std::optional<TrackingStatCard::Badge> TrackingStatCard::visibilityBadge(std::optional<double> change)
{
    if (!change)
        return std::nullopt;
    // The change is a fraction, shown in percentage points: 0.034 gives "3 pts", and 0.004 rounds
    // to 0 and gives no badge.
    const std::int64_t points = rounded(*change * 100);
    if (points == 0)
        return std::nullopt;
    if (points > 0)
        return Badge{QStringLiteral("%1 pts").arg(points), arrowUp, Theme::success};
    return Badge{QStringLiteral("%1 pts").arg(-points), arrowDown, Theme::danger};
}

// The order is fixed and the visibility card, the only optional one, comes last; the view relies
// on this when it hides its last card.
QList<TrackingStatCard> TrackingStatCard::cards(const TrackingStats &stats,
                                                const TrackingSparklines &series)
{
    QList<TrackingStatCard> cards;
    cards.append({QStringLiteral("Tracked"), QString::number(stats.tracked), std::nullopt,
                  std::nullopt, series.trackedSeries, Theme::accent, std::nullopt});
    cards.append({QStringLiteral("In top 10"), QString::number(stats.inTop10),
                  topTenBadge(stats.inTop10Change), std::nullopt, series.inTop10Series,
                  Theme::success, QStringLiteral("Keywords where your app ranks in the top 10 now.")});
    cards.append({QStringLiteral("Avg. est. rank"),
                  stats.averageRank ? QStringLiteral("#%1").arg(rounded(*stats.averageRank))
                                    : QStringLiteral("\u2014"),
                  rankBadge(stats.averageRankChange), std::nullopt, series.averageRankSeries,
                  Theme::accent,
                  QStringLiteral("Average of keywords where your app appears in checked results.")});
    // Left out altogether when there is no estimate, not shown as a dash like the average rank. A
    // visibility of 0.237 reads "24%".
    if (stats.currentVisibility)
        cards.append({QStringLiteral("Est. search visibility"),
                      QStringLiteral("%1%").arg(rounded(*stats.currentVisibility * 100)),
                      visibilityBadge(stats.visibilityChange), QStringLiteral("estimate"),
                      series.visibilitySeries, Theme::success,
                      QStringLiteral("Estimate. \u03A3(volume \u00D7 rank weight) \u00F7 "
                                     "\u03A3(volume). Rank weight is 1.0 at #1, falling to 0 at "
                                     "#50. Volume is a relative score, not a search count.")});
    return cards;
}

// A selected chip is drawn on the accent colour and ignores its icon's own tint; unselected, that
// tint is used, or the foreground colour without an icon.
TrackingChip::Look TrackingChip::look() const
{
    if (selected)
        return {opaque(Theme::accent), Tint::clear(), opaque(Theme::surface),
                opaque(Theme::surface), {Theme::surface, 0.3}};
    return {opaque(Theme::surface), opaque(Theme::border), opaque(Theme::foreground),
            opaque(icon ? icon->tint : Theme::foreground), opaque(Theme::surfaceSecondary)};
}

QString TrackingChip::accessibilityLabel() const
{
    return title + QStringLiteral(", ") + countText();
}

} // namespace Orvane
