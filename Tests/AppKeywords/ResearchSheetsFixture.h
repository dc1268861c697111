#pragma once

#include "Kit/ApplicationLook.h"
#include "Kit/SystemAppearance.h"
#include "ResearchFixture.h"
#include "Support/Gui/GuiTestSupport.h"

#include <QCoreApplication>

namespace Orvane::Testing {

// The comparison table's and the discovery sheet's tests: the research world, with the
// application's look installed once per program so the pictures show the real palette.
class ResearchSheetsTest : public ResearchTest {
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
