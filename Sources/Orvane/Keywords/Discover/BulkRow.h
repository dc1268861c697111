#pragma once

#include "EngineAPI/KeywordsAPI.h"
#include "EngineAPI/TrackedKeyword.h"
#include "Support/JSONValue.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

namespace Orvane {

// One keyword of a bulk comparison, as the engine estimated it.
struct BulkRow {
    QString keyword;
    std::optional<double> difficulty;
    // Kept with the row; no column shows it.
    std::optional<double> demand;
    std::optional<KeywordVolume> volume;
    std::optional<double> opportunity;
    QString confidence;

    bool operator==(const BulkRow &) const = default;

    // Every element becomes a row: an element that is not an object, or lacks members, gives
    // an empty keyword and absent values.
    static BulkRow decode(const JSONValue &row);
    static BulkRow from(const KeywordsAPI::BulkKeyword &row);

    // Rows without a difficulty come after every real one in ascending order.
    double sortDifficulty() const { return difficulty.value_or(101); }
    std::int64_t sortVolume() const { return volume && volume->score ? *volume->score : -1; }
    double sortOpportunity() const { return opportunity.value_or(-1); }
};

// One key of the comparison table's sort order; the first key decides, later keys break ties,
// and rows equal under every key keep the engine's order.
struct BulkSort {
    enum class Key { Keyword, Opportunity, Difficulty, Volume, Confidence };
    Key key = Key::Opportunity;
    bool ascending = false;

    bool operator==(const BulkSort &) const = default;

    // A header click: the clicked key first (reversed when it already was first), the others
    // behind it in their order.
    static QList<BulkSort> clicked(QList<BulkSort> order, Key key);
    // Stable. Keywords compare case-insensitively with numbers in numeric order; confidences
    // as plain strings.
    static QList<BulkRow> sorted(QList<BulkRow> rows, const QList<BulkSort> &order);
};

} // namespace Orvane
