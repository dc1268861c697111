#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QAbstractScrollArea;

namespace Orvane {

// A column of many rows of which only those near the view are made: a row's widget is made when
// the row comes into what the scrolling viewports around the column show (those a screen away
// one per event-loop turn once the view has been painted), and then kept (with its focus,
// selection and expanded parts). Until then the row takes an estimated height, worked out once
// per width. Outside any scrolling viewport every row is
// made. When rows above the view are made or change height, the view is scrolled by as much, so
// what the user looks at stays put.
class LazyColumn final : public QWidget {
    Q_OBJECT

public:
    using Make = std::function<QWidget *(int row, QWidget *parent)>;
    using Estimate = std::function<int(int row, int width)>;
    // For an update: the row's index before it, whose widget it keeps, or -1 for a new row.
    using Previous = std::function<int(int row)>;

    LazyColumn(Make make, Estimate estimate, int spacing, QWidget *parent = nullptr);
    ~LazyColumn() override;

    void setRows(int count, const Previous &previous = {});
    // Places the rows again now (a made row's height changed) and makes those that came into view.
    void relayout();
    int count() const { return int(m_rows.size()); }
    // The row's widget, or nullptr while it has not been made.
    QWidget *widget(int row) const;
    // The made widgets, in row order.
    QList<QWidget *> madeWidgets() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    struct Row {
        QPointer<QWidget> widget;
        // The estimate and the width it was worked out for (-1: none yet).
        int estimate = 0;
        int estimatedFor = -1;
        // One more width's estimate: layouts ask the column's height at their hint widths too,
        // each time for every row.
        mutable int otherEstimate = 0;
        mutable int otherFor = -1;
        int top = 0;
        int height = 0;
    };

    int rowHeight(Row &row, int index, int width);
    int totalHeight(int width) const;
    // Places the rows at the current width; returns the column's height.
    int layOut();
    void make(Row &row, int index);
    // Lays the rows out and scrolls by what the row at the view's top moved.
    void layOutKeeping(int anchor);
    int firstInView(const QRect &view) const;
    // Makes the rows in the view now and keeps the view where it was.
    void fill();
    // Makes the nearest row not made yet within a screen of the view.
    void makeAhead();
    // The column's part shown by the scrolling viewports around it; none outside them.
    std::optional<QRect> shownArea() const;
    void watchScrollAreas();

    Make m_make;
    Estimate m_estimate;
    int m_spacing;
    std::vector<Row> m_rows;
    // The estimates of the rows not made, summed at one width (-1: none).
    mutable int m_estimatedTotal = 0;
    mutable int m_estimatedTotalFor = -1;
    int m_height = 0;
    bool m_filling = false;
    // Rows near the view are to be made after the next paint.
    bool m_aheadAfterPaint = false;
    QTimer m_ahead;
    QList<QPointer<QAbstractScrollArea>> m_watched;
};

} // namespace Orvane
