#pragma once

#include "Kit/ApplicationLook.h"
#include "Kit/SystemAppearance.h"
#include "Support/Gui/GuiTestSupport.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace Orvane::Testing {

// The comparison table's and the discovery sheet's tests: the application's look once per
// program, so the pictures show the real palette, and a way to deliver what is posted now.
class ResearchSheetsTest : public testing::Test {
protected:
    ResearchSheetsTest()
    {
        static const bool looked = [] {
            class Quiet final : public SystemAppearanceSource {
            public:
                DesktopAppearance current() const override { return {}; }
            };
            installApplicationLook(testApplication(), nullptr, new Quiet);
            return true;
        }();
        (void)looked;
    }

    // The coalesced change signals and the renders after them.
    static void flush()
    {
        for (int round = 0; round < 3; ++round) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }
};

} // namespace Orvane::Testing
