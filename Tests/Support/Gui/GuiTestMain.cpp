// The main of the widget test programs: their QApplication exists before the first test.
#include "Kit/ArtworkCache.h"
#include "Support/Gui/GuiTestSupport.h"
#include "Storage/UserDefaults.h"
#include "Support/NetworkModule.h"

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    testing::InitGoogleTest(&argc, argv);
    Orvane::Testing::testApplication();
    const int status = RUN_ALL_TESTS();
    // The application lives on, so its end would never save: settings the tests changed are
    // saved and the saver threads joined while everything a save uses is still there.
    Orvane::UserDefaults::finishSaving();
    // The application is never destroyed here, and the shared artwork cache lives for the
    // process: their network sessions' own threads would still run while the program's statics
    // are destroyed. Both go first, taking those threads with them; loads still waiting are
    // answered without an image.
    delete &Orvane::ArtworkCache::shared();
    Orvane::NetworkModule::endThreadSession();
    return status;
}
