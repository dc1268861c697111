#pragma once

#include "RankFigures/ListingText.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace Orvane {

// In which fields of the listing a keyword's words occur. A covered keyword has every word in
// some field (not necessarily one); a partial one some; notFound means none while all three
// fields are known.
struct ListingCoverage {
    enum class Kind { Covered, Partial, NotFound };

    Kind kind = Kind::NotFound;
    // Where at least one word occurs, in field order; empty exactly for NotFound.
    QList<ListingField> fields;

    bool operator==(const ListingCoverage &) const = default;
};

// Direction of a rank series: only its first and last ranks count (smaller is better).
enum class TrendDirection { Up, Down, Flat };

// The small judgements and figures of keyword tracking that need no tracked keyword.
namespace TrackingMetrics {

// Week-ago figures take the point nearest a week back within three days either side.
constexpr double week = 604800;
constexpr double weekTolerance = 259200;
constexpr double day = 86400;

// The point nearest `target` within `tolerance` either side (a point exactly that far counts),
// the earlier one on equal distance; `last` when none is. The points are ascending by the
// milliseconds that `msecsOf` reads, so the search starts at the window's first point.
template <typename Iterator, typename MsecsOf>
Iterator nearestPoint(Iterator first, Iterator last, std::int64_t target, std::int64_t tolerance,
                      MsecsOf msecsOf)
{
    Iterator point = std::lower_bound(first, last, target - tolerance,
                                      [&msecsOf](const auto &p, std::int64_t ms) {
                                          return msecsOf(p) < ms;
                                      });
    Iterator best = last;
    std::int64_t bestDistance = 0;
    for (; point != last; ++point) {
        const std::int64_t ms = msecsOf(*point);
        if (ms > target + tolerance)
            break;
        const std::int64_t distance = ms > target ? ms - target : target - ms;
        if (best == last || distance < bestDistance) {
            best = point;
            bestDistance = distance;
        }
    }
    return best;
}

// Up when the last rank is smaller than the first, down when larger, flat otherwise (also for
// fewer than two ranks).
TrendDirection trend(const QList<std::int64_t> &ranks);

// The wording of a changed listing field by its exact engine name ("whats_new" is "release
// notes"); none for any other name.
std::optional<QString> changeLabel(const QString &engineField);

// Lower-cased (locale-independent) and split at everything that is not a letter, mark or
// digit; repeats kept, accents kept.
QStringList words(const QString &text);

// None when the keyword has no words, or no known field holds one while a field is unknown.
std::optional<ListingCoverage> listingCoverage(const QString &keyword, const ListingText &listing);

// A listing's words by field, split once for judging many keywords against it.
class ListingWords final {
public:
    explicit ListingWords(const ListingText &listing);
    std::optional<ListingCoverage> coverage(const QString &keyword) const;

private:
    // Title, subtitle, keyword field; none while unknown.
    std::array<std::optional<QSet<QString>>, 3> m_fields;
};

// Five or more words, or " - " or ":" anywhere: a phrase people rarely type into search.
bool looksLikeAppTitle(const QString &keyword);

// Estimated search visibility from (rank, volume score) pairs: Σ(weight × score) ÷ Σ(score),
// the weight falling from 1 at rank 1 to 0 at rank 50 and beyond. Entries without a score
// count nowhere; none when no score is above zero in sum.
std::optional<double> visibility(const std::vector<std::pair<std::optional<std::int64_t>,
                                                             std::optional<std::int64_t>>> &entries);
// The rank weight of one position.
double rankWeight(std::optional<std::int64_t> rank);

// The two sums of visibility(), added to one entry at a time.
struct VisibilitySum {
    double weighted = 0;
    double total = 0;

    void add(std::optional<std::int64_t> rank, std::optional<std::int64_t> score)
    {
        if (!score)
            return;
        weighted += rankWeight(rank) * double(*score);
        total += double(*score);
    }
    std::optional<double> value() const
    {
        if (total > 0)
            return weighted / total;
        return std::nullopt;
    }
};

} // namespace TrackingMetrics

} // namespace Orvane
