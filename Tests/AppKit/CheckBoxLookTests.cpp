#include "KitTestSupport.h"

#include "Kit/ApplicationStyle.h"
#include "Kit/Theme.h"

#include <QCheckBox>
#include <QImage>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOptionButton>

#include <gtest/gtest.h>

using namespace Orvane;
using namespace Orvane::Testing;

namespace {

// The tick box alone as the style draws it, on the window colour of `appearance`.
QImage drawnBox(QStyle &style, Appearance appearance, bool checked)
{
    QStyleOptionButton option;
    option.rect = QRect(2, 2, 14, 14);
    option.palette = Theme::palette(appearance);
    option.state = QStyle::State_Enabled | (checked ? QStyle::State_On : QStyle::State_Off);
    QImage image(18, 18, QImage::Format_ARGB32);
    image.fill(option.palette.window().color());
    QPainter painter(&image);
    style.drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, &painter);
    return image;
}

// The largest difference in lightness between the box's left edge and the window around it.
int edgeContrast(const QImage &image, QColor window)
{
    int most = 0;
    for (int y = 4; y < 14; ++y)
        most = std::max(most, std::abs(image.pixelColor(2, y).lightness() - window.lightness()));
    return most;
}

} // namespace

class CheckBoxLook : public KitTest {};

// On a dark window an unticked box has an edge that can be seen; on a light one it is Fusion's.
TEST_F(CheckBoxLook, AnUntickedBoxHasAVisibleEdgeOnEitherWindow)
{
    ApplicationStyle style;
    std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    for (const bool checked : {false, true}) {
        const QImage dark = drawnBox(style, Appearance::Dark, checked);
        const QColor darkWindow = Theme::palette(Appearance::Dark).window().color();
        EXPECT_GE(edgeContrast(dark, darkWindow), 25) << "checked " << checked;
        EXPECT_LT(edgeContrast(drawnBox(*fusion, Appearance::Dark, checked), darkWindow), 25)
            << "Fusion alone leaves the dark box without an edge";
        EXPECT_EQ(drawnBox(style, Appearance::Light, checked), drawnBox(*fusion, Appearance::Light, checked))
            << "the light look is unchanged";
    }
}
