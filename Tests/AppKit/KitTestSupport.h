#pragma once

#include "Kit/SystemAppearance.h"
#include "Kit/Theme.h"
#include "Support/Gui/GuiTestSupport.h"
#include "Support/Gui/ManualTime.h"
#include "Support/TestSupport.h"

#include <QBoxLayout>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

namespace Orvane::Testing {

// A desktop whose appearance the test sets.
class FakeDesktopAppearance final : public SystemAppearanceSource {
public:
    DesktopAppearance current() const override { return value; }
    void set(DesktopAppearance next)
    {
        value = next;
        emit changed();
    }
    DesktopAppearance value;
};

// The program's one application with the kit's look, a fake desktop and hand-stepped animations.
struct KitEnvironment {
    static FakeDesktopAppearance &desktop();
    static ManualAnimationDriver &animations();
};

// Resets the shared theme and toast centre around every test.
class KitTest : public testing::Test {
public:
    static void setAppearance(Appearance appearance);
    static ManualAnimationDriver &animations() { return KitEnvironment::animations(); }

protected:
    void SetUp() override;
    void TearDown() override;
};

// Content on the window background, for pictures of controls: a column of rows.
class Stage final : public QWidget {
public:
    Stage();
    QHBoxLayout *addRow(int spacing = 10);
    QVBoxLayout *column() const { return m_column; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QVBoxLayout *m_column;
};

// Suspends until the event loop's next turn.
QCoro::Task<> nextTurn();

// The colour of `image` at `point`, as 0xRRGGBB.
QRgb rgbAt(const QImage &image, QPoint point);
// Whether two colours differ by at most `tolerance` in every channel.
bool near(QRgb a, QRgb b, int tolerance = 3);
// The picture of a widget as it is shown now, in its parent's coordinates when given.
QImage picture(QWidget &widget);
// Runs `each` once in the light and once in the dark appearance, with the name's suffix.
void inBothAppearances(const std::function<void(Appearance, const QString &suffix)> &each);

} // namespace Orvane::Testing
