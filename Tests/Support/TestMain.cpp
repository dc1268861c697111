// The main of every test program but the widget ones (Gui/GuiTestMain.cpp): the application
// exists before the first test, since a coroutine task starts at once and its timers, sockets
// and child processes need the application's event dispatcher.
#include "Storage/UserDefaults.h"
#include "Support/NetworkModule.h"
#include "Support/TestSupport.h"

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    testing::InitGoogleTest(&argc, argv);
    Orvane::Testing::coreApplication();
    const int status = RUN_ALL_TESTS();
    // The application lives on, so its end would never save: settings the tests changed are
    // saved and the saver threads joined while everything a save uses is still there.
    Orvane::UserDefaults::finishSaving();
    // The application is never destroyed here, so the main thread's network session would not
    // be either, and its own thread would still run while the program's statics are destroyed.
    Orvane::NetworkModule::endThreadSession();
    return status;
}
