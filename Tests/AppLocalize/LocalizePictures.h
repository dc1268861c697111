#pragma once

#include <QColor>
#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

#include <vector>

namespace Orvane::Testing {

// What a screen's picture must show: a light or dark page as the theme asks (its top-left
// corner), and something drawn inside each of `drawn` (widgets of the screen), so a blank picture,
// one in the other theme or one missing a part fails.
inline void expectPicture(const QImage &image, QWidget &root, bool dark, const std::vector<QWidget *> &drawn)
{
    ASSERT_FALSE(image.isNull());
    const QColor page = image.pixelColor(2, 2);
    if (dark)
        EXPECT_LT(page.lightness(), 90) << "a dark page";
    else
        EXPECT_GT(page.lightness(), 200) << "a light page";
    const qreal scale = qreal(image.width()) / qMax(1, root.width());
    for (QWidget *widget : drawn) {
        ASSERT_NE(widget, nullptr);
        EXPECT_TRUE(widget->isVisibleTo(&root)) << widget->metaObject()->className();
        const QRect area(widget->mapTo(&root, QPoint(0, 0)) * scale, widget->size() * scale);
        const QRect inside = area.intersected(image.rect());
        int differing = 0;
        for (int y = inside.top(); y <= inside.bottom(); y += 2)
            for (int x = inside.left(); x <= inside.right(); x += 2) {
                const QColor pixel = image.pixelColor(x, y);
                if (qAbs(pixel.red() - page.red()) + qAbs(pixel.green() - page.green()) +
                        qAbs(pixel.blue() - page.blue()) > 24)
                    ++differing;
            }
        EXPECT_GT(differing, 20) << widget->metaObject()->className() << " "
                                 << widget->objectName().toStdString() << " draws nothing";
    }
}

} // namespace Orvane::Testing
