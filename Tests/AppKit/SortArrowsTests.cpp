/*
 * Checks two changes to the look of a table by reading grabbed pixels: the direction of the sort
 * arrow in the header and the fill of a selected row. The arrow test reduces the picture to the
 * width of each inked row and compares the last with the first. The selection test installs the
 * look once, then switches the appearance and grabs the same table again, so it also shows that
 * the fill follows the theme.
 */
#include "KitTestSupport.h"
#include "Kit/SelectionLook.h"
#include "Kit/SortArrows.h"
#include "Kit/Theme.h"

#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableView>

#include <gtest/gtest.h>

using namespace Orvane;
using namespace Orvane::Testing;

namespace {

// Rows of the arrow's ink, top to bottom, as their widths: an up arrow widens downwards.
QList<int> inkWidths(const QImage &image, QColor background)
{
    // Rows without ink are left out, so the list begins and ends with the arrow's own first and
    // last rows. An up arrow with rows of 1, 3 and 5 pixels gives {1, 3, 5}; a down arrow gives
    // the reverse.
    QList<int> widths;
    for (int y = 0; y < image.height(); ++y) {
        int ink = 0;
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // A pixel counts only when its lightness is more than 60 away from the background, so
            // faint smoothed edges do not add to a row's width.
            if (std::abs(c.lightness() - background.lightness()) > 60)
                ++ink;
        }
        if (ink > 0)
            widths.append(ink);
    }
    return widths;
}

} // namespace

class TableLookTest : public KitTest {};

TEST_F(TableLookTest, SortArrowsPointUpWhileAscendingAndDownWhileDescending)
{
    struct Case {
        Qt::SortOrder order;
        bool widensDownwards;
    };
    const Case cases[] = {{Qt::AscendingOrder, true}, {Qt::DescendingOrder, false}};
    for (const Case &c : cases) {
        QStandardItemModel model(2, 1);
        model.setHorizontalHeaderLabels({QString()});
        QTableView table;
        table.setModel(&model);
        QHeaderView *header = table.horizontalHeader();
        header->setSortIndicatorShown(true);
        header->setStretchLastSection(true);
        pointSortArrowsWithTheOrder(header);
        header->setSortIndicator(0, c.order);
        table.resize(200, 120);
        table.show();
        const QImage image = header->grab().toImage();
        // Sampled near the leading end at half height, away from the arrow and the borders.
        const QColor background = image.pixelColor(4, image.height() / 2);
        // The label is empty: the only ink besides the edges is the arrow, at the trailing end.
        const QImage arrow = image.copy(image.width() / 2, 3, image.width() / 2 - 3, image.height() - 6);
        const QList<int> widths = inkWidths(arrow, background);
        // At least three rows are needed to tell a direction. Stopping here also keeps
        // constFirst() and constLast() from being called on an empty list.
        ASSERT_GE(widths.size(), 3) << "no arrow drawn";
        EXPECT_EQ(widths.constLast() > widths.constFirst(), c.widensDownwards)
            << (c.order == Qt::AscendingOrder ? "ascending" : "descending");
        // A second call must leave things as they are: the header's style is still a child of the
        // header, and so is destroyed with it.
        pointSortArrowsWithTheOrder(header);
        EXPECT_EQ(header->style()->parent(), header) << "installed once";
    }
}

TEST_F(TableLookTest, ASelectedRowHasASoftFillThatFollowsTheAppearance)
{
    QStandardItemModel model(3, 1);
    for (int row = 0; row < 3; ++row)
        model.setItem(row, 0, new QStandardItem(QString()));
    QTableView table;
    table.setModel(&model);
    table.setSelectionBehavior(QAbstractItemView::SelectRows);
    table.horizontalHeader()->setStretchLastSection(true);
    // Called once, before the loop changes the appearance, so the second pass succeeds only if the
    // selection takes up the new colours by itself.
    useSoftSelection(&table);
    table.resize(240, 160);
    table.show();
    table.selectRow(1);
    const Theme &theme = Theme::shared();
    for (const Appearance appearance : {Appearance::Light, Appearance::Dark}) {
        setAppearance(appearance);
        const QImage image = table.viewport()->grab().toImage();
        // visualRect() gives viewport coordinates, which match the grab of the viewport. The items
        // have empty text, so the centre of the cell shows the fill.
        const QRect selected = table.visualRect(model.index(1, 0));
        const QColor fill = image.pixelColor(selected.center().x(), selected.center().y());
        // Fusion shades its fill a touch.
        const QColor soft = theme.color(Theme::accentSubtle);
        // The differences of the three channels are added up: being off by 2 in each gives 6 and
        // still passes.
        EXPECT_LE(std::abs(fill.red() - soft.red()) + std::abs(fill.green() - soft.green()) +
                      std::abs(fill.blue() - soft.blue()),
                  6)
            << fill.name().toStdString() << " for " << soft.name().toStdString();
        // The foreground reads on it as on the page: at least as much contrast as the strong
        // accent fill gives white text.
        const int contrast = std::abs(fill.lightness() - theme.color(Theme::foreground).lightness());
        // Lightness runs from 0 to 255, so text and fill must be almost half the scale apart.
        EXPECT_GT(contrast, 120);
        renderToPNG(table, appearance == Appearance::Dark ? "table-selection-dark" : "table-selection-light",
                    table.size());
    }
}
