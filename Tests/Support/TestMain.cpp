// The main of every test program but the widget ones (Gui/GuiTestMain.cpp): the application
// exists before the first test, since a coroutine task starts at once and its timers, sockets
// and child processes need the application's event dispatcher.
#include "Support/TestSupport.h"

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    testing::InitGoogleTest(&argc, argv);
    Orvane::Testing::coreApplication();
    return RUN_ALL_TESTS();
}
