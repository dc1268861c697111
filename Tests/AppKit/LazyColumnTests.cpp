/*
 * Checks when LazyColumn makes its row widgets, where it puts them and how it holds the view still
 * while heights change. Rows supplies the heights and the estimate and counts the widgets made;
 * Scrolled puts such a column in a 300 by 300 scroll area. The column does part of its work
 * through the event loop, so a test calls settle after a change and before it reads positions.
 */
#include "KitTestSupport.h"

#include "Kit/LazyColumn.h"

#include <QCoreApplication>
#include <QScrollArea>
#include <QScrollBar>

#include <memory>

using namespace Orvane;

namespace {

constexpr int spacing = 4;

// Rows of known heights that estimate `guess` each until made; the column counts what it made.
struct Rows {
    std::vector<int> heights;
    int guess;
    int made = 0;

    // Both callbacks hold this, so the Rows must stay in place and outlive the column; the tests
    // declare it first.
    LazyColumn *column()
    {
        return new LazyColumn(
            [this](int row, QWidget *parent) {
                ++made;
                auto *widget = new QWidget(parent);
                widget->setObjectName(QString::number(row));
                widget->setFixedHeight(heights[std::size_t(row)]);
                return widget;
            },
            [this](int, int) { return guess; }, spacing);
    }
};

void settle()
{
    // Handling an event may post another, a new layout after a resize for example, so one round
    // might not be enough.
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

struct Scrolled {
    std::unique_ptr<QScrollArea> area = std::make_unique<QScrollArea>();
    LazyColumn *column;

    Scrolled(Rows &rows, int count)
    {
        area->setWidgetResizable(true);
        column = rows.column();
        area->setWidget(column);
        column->setRows(count);
        area->resize(300, 300);
        area->show();
        settle();
    }

    QScrollBar &bar() const { return *area->verticalScrollBar(); }
    // Where row `row` sits in the viewport now.
    int viewTop(int row) const { return column->widget(row)->mapTo(area->viewport(), QPoint(0, 0)).y(); }
};

TEST(LazyColumnTest, OutsideAScrollingViewportEveryRowIsMadeAndStacked)
{
    Rows rows{{30, 50, 20}, 10};
    std::unique_ptr<LazyColumn> column(rows.column());
    column->setRows(3);
    column->resize(200, 10);
    column->show();
    settle();
    ASSERT_EQ(rows.made, 3);
    EXPECT_EQ(column->heightForWidth(200), 30 + 50 + 20 + 2 * spacing);
    EXPECT_EQ(column->widget(1)->geometry(), QRect(0, 30 + spacing, 200, 50));
    EXPECT_EQ(column->widget(2)->geometry(), QRect(0, 30 + 50 + 2 * spacing, 200, 20));

    // An update keeps the widgets of the rows it names and drops the others.
    QWidget *kept = column->widget(2);
    // The function gives the old index of a row, or -1 for a new one: row 0 takes over old row 2,
    // 20 high, and row 1 is made, 50 high, which gives 20 + 4 + 50 = 74.
    column->setRows(2, [](int row) { return row == 0 ? 2 : -1; });
    settle();
    EXPECT_EQ(column->widget(0), kept);
    EXPECT_EQ(column->madeWidgets().size(), 2);
    EXPECT_EQ(rows.made, 4) << "only the new row is made";
    EXPECT_EQ(column->heightForWidth(200), 20 + spacing + 50) << "the kept row, then a new second row";
}

TEST(LazyColumnTest, InAScrollAreaOnlyRowsNearTheViewAreMadeAndKept)
{
    Rows rows{std::vector<int>(400, 50), 50};
    Scrolled scrolled(rows, 400);
    // 20000 for the rows and 1596 for the gaps, 21596 together.
    const int full = 400 * 50 + 399 * spacing;
    EXPECT_EQ(scrolled.column->height(), full) << "rows not made take their estimate";
    // The 300-pixel view and a screen below it: about 600 / 54 rows.
    EXPECT_GT(rows.made, 5);
    EXPECT_LT(rows.made, 20);
    EXPECT_NE(scrolled.column->widget(0), nullptr);
    EXPECT_EQ(scrolled.column->widget(100), nullptr);

    QWidget *first = scrolled.column->widget(0);
    scrolled.bar().setValue(scrolled.bar().maximum());
    settle();
    EXPECT_NE(scrolled.column->widget(399), nullptr) << "the end, once scrolled to";
    EXPECT_EQ(scrolled.column->widget(200), nullptr) << "the middle was never near the view";
    EXPECT_EQ(scrolled.column->widget(0), first) << "made rows are kept";
    EXPECT_LT(rows.made, 40);
    EXPECT_EQ(scrolled.column->height(), full);
}

TEST(LazyColumnTest, RowsMadeAboveTheViewKeepWhatTheViewShows)
{
    // Every row is taller than its estimate, so making rows above the view moves the rest.
    Rows rows{std::vector<int>(200, 70), 40};
    Scrolled scrolled(rows, 200);
    scrolled.bar().setValue(scrolled.bar().maximum() / 2);
    settle();
    int row = 0;
    // Finds the first made row whose top is not above the view. widget is asked first because
    // viewTop needs a made row.
    while (row < 200 && !(scrolled.column->widget(row) && scrolled.viewTop(row) >= 0))
        ++row;
    ASSERT_LT(row, 200);
    const int top = scrolled.viewTop(row);

    // A screen up: the rows met there are made, each 30 pixels taller than reserved.
    scrolled.bar().setValue(scrolled.bar().value() - 300);
    settle();
    // A row made above adds 30 pixels over its estimate, so the scroll bar has to move by the same
    // sum; otherwise this row would shift by more than 300.
    EXPECT_EQ(scrolled.viewTop(row), top + 300) << "the row moved exactly with the scrolling";
}

TEST(LazyColumnTest, ARowThatChangesItsHeightMovesTheRowsBelow)
{
    Rows rows{{30, 30, 30}, 30};
    std::unique_ptr<LazyColumn> column(rows.column());
    column->setRows(3);
    column->resize(200, 10);
    column->show();
    settle();
    // The row is resized directly, without telling the column, and row 2 must still move from 68
    // to 30 + 80 + 8 = 118.
    column->widget(1)->setFixedHeight(80);
    settle();
    EXPECT_EQ(column->widget(2)->y(), 30 + 80 + 2 * spacing);
    EXPECT_EQ(column->heightForWidth(200), 30 + 80 + 30 + 2 * spacing);
}

} // namespace
