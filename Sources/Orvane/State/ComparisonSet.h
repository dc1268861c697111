#pragma once

#include "EngineAPI/AppRow.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <optional>

namespace Orvane {

class AppState;

// The apps one of the user's apps is compared against: its tracked competitors of the same
// category when there are at least two, else the store's similar apps for it. Made afresh by
// each call; the screens that keep it keep it themselves.
struct ComparisonSet {
    enum class Basis { Watched, AppleSimilar };

    Basis basis = Basis::Watched;
    // The app's own category; empty when the engine gave no row for it.
    QString category;
    QList<AppRow> apps;
    // Tracked competitors left out for another category.
    QList<AppRow> skipped;

    bool operator==(const ComparisonSet &) const = default;

    // One sentence saying why the set is what it is; none when nothing needs explaining.
    std::optional<QString> explanation() const;
    // Up to three names cut at their first ":", "-" or "–", then "and n more".
    static QString shortNames(const QList<AppRow> &rows);

    // For the state's storefront at the call. Every request reads the state's storefront, so
    // a set that would mix two storefronts (the storefront changed on the way) is abandoned
    // with CancellationError, as is one whose state went away. Engine failures pass through.
    static QCoro::Task<ComparisonSet> of(QPointer<AppState> state, std::int64_t appID, int limit);
};

} // namespace Orvane
