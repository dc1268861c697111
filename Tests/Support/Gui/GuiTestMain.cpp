// The main of the widget test programs: their QApplication exists before the first test.
#include "Support/Gui/GuiTestSupport.h"

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    testing::InitGoogleTest(&argc, argv);
    Orvane::Testing::testApplication();
    return RUN_ALL_TESTS();
}
