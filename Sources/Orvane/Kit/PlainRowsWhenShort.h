#pragma once

class QAbstractItemView;

namespace Orvane {

// Striped rows only for tables long enough to need them, and the pattern of a table fitted to
// its rows: min(max(n, 1), cap) rows tall plus the header, no scrolling while every row fits,
// clipped to rounded corners.
struct PlainRowsWhenShort {
    bool isShort = false;

    static constexpr int headerAllowance = 30;
    static constexpr double cornerRadius = 10;

    void apply(QAbstractItemView *view) const;

    static int tableHeight(int rows, int cap, int rowHeight);
    // Height, striping (plain while n < cap) and the rounded clip, for `rows` rows; past the cap
    // the rows scroll, by wheel and keys, with no scroll bar like every scroll view here. Call
    // again when the count changes.
    static void fit(QAbstractItemView *view, int rows, int cap, int rowHeight);
};

} // namespace Orvane
