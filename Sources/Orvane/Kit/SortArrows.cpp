/*
 * Draws a header's sort arrow the other way up by swapping the mark in the style option just
 * before it is painted. The swap lives in a proxy style set on that one header, so the sort order
 * and other widgets are untouched.
 */
#include "Kit/SortArrows.h"

#include <QHeaderView>
#include <QProxyStyle>
#include <QStyleOptionHeader>

namespace Orvane {

namespace {

class SortArrowStyle final : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget) const override
    {
        if (element == PE_IndicatorHeaderArrow) {
            if (const auto *header = qstyleoption_cast<const QStyleOptionHeader *>(option)) {
                // The option arrives const, so the swap is made on a copy; a header without a sort
                // mark passes through unchanged.
                QStyleOptionHeader flipped(*header);
                if (header->sortIndicator == QStyleOptionHeader::SortDown)
                    flipped.sortIndicator = QStyleOptionHeader::SortUp;
                else if (header->sortIndicator == QStyleOptionHeader::SortUp)
                    flipped.sortIndicator = QStyleOptionHeader::SortDown;
                QProxyStyle::drawPrimitive(element, &flipped, painter, widget);
                return;
            }
        }
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
};

} // namespace

void pointSortArrowsWithTheOrder(QHeaderView *header)
{
    // A repeated call finds the proxy in place and does not build another.
    if (!header || dynamic_cast<SortArrowStyle *>(header->style()))
        return;
    auto *style = new SortArrowStyle(QStringLiteral("Fusion"));
    // setStyle() takes no ownership; the header as parent deletes the style.
    style->setParent(header);
    header->setStyle(style);
}

} // namespace Orvane
