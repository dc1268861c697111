#pragma once

#include "EngineAPI/AppRow.h"

#include <QList>

namespace Orvane {

// The sort order of the competitor tables: one column, one direction.
struct CompetitorSort {
    enum class Column { App, Rating, Ratings, Price, Version, Updated, Languages, Size };

    Column column = Column::Ratings;
    bool ascending = false;

    bool operator==(const CompetitorSort &) const = default;

    // A stable sort. Versions compare part by part as numbers ("2.10" after "2.9"); missing
    // figures sort as -1, a missing version or date below every other.
    QList<AppRow> sorted(QList<AppRow> rows) const;
    // A click on a column's header: the other direction for the sorted column, else that column
    // descending (by name, ascending).
    CompetitorSort clicked(Column clicked) const;
};

} // namespace Orvane
