/*
 * Opens the main window offscreen, renders it to an image, and checks its title and that the
 * picture is 1200 pixels wide.
 */
#include "Shell/MainWindow.h"
#include "Support/Gui/GuiTestSupport.h"

#include <gtest/gtest.h>

namespace {

TEST(MainWindow, OpensTitledOrvaneAndRendersOffscreen)
{
    Orvane::MainWindow window;
    const QImage image = Orvane::Testing::renderToPNG(window, QStringLiteral("main-window"));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Orvane"));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.width(), 1200);
}

} // namespace
