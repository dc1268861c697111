#pragma once

class QAbstractItemView;

namespace Orvane {

// Gives a table's selected rows a soft accent fill under the rows' own text colours, in both
// appearances, so a selected row stays as readable as the others (the strong accent fill
// leaves dark text on blue).
void useSoftSelection(QAbstractItemView *view);

} // namespace Orvane
