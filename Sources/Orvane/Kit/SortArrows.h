#pragma once

class QHeaderView;

namespace Orvane {

// Makes the header's sort arrow point the way of the order: up while the smallest value is on
// top (ascending), down while the largest is. Qt's header hands the style the opposite mark.
void pointSortArrowsWithTheOrder(QHeaderView *header);

} // namespace Orvane
