#pragma once

#include "AppState/StateTestSupport.h"
#include "Kit/ApplicationLook.h"
#include "Kit/ErrorToastCenter.h"
#include "Kit/SystemAppearance.h"
#include "Support/Gui/GuiTestSupport.h"
#include "Support/Gui/ManualTime.h"

#include <QCoreApplication>

#include <memory>
#include <vector>

namespace Orvane::Testing {

// The comparison table's and the discovery sheet's tests: the application's look once per
// program (so the pictures show the real palette), a toast centre and a hand-moved clock of
// their own, and the selected own app's state over the project's engine with the recorded store
// answers, or over an in-process answerer for cases the engine cannot give.
class ResearchSheetsTest : public StateTest {
protected:
    static constexpr std::int64_t ownApp = 100000001;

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
        storeApps({ownApp});
    }

    // The own app's state; `answer` stands in for the engine when given.
    AppState &makeApp(AppState::Demo answer = {})
    {
        m_root = answer ? makeRoot(false, std::nullopt, std::move(answer)) : makeRoot(true);
        m_app = m_root->appContext();
        return *m_app;
    }

    // The states go first, and their engines are waited for, so no engine writes into the
    // data folder while it is removed.
    void TearDown() override
    {
        std::vector<qint64> engines;
        if (m_root) {
            std::vector<AppState *> states{m_root.get()};
            for (const auto &[id, child] : m_root->contexts())
                states.push_back(child);
            for (AppState *state : states) {
                if (EngineClient *engine = state->existingEngine(); engine && engine->processID())
                    engines.push_back(engine->processID());
            }
        }
        m_app = nullptr;
        m_root.reset();
        for (qint64 pid : engines)
            EXPECT_TRUE(waitUntil([pid] { return !processExists(pid_t(pid)); })) << pid;
    }

    AppState &app() { return *m_app; }

    // The coalesced change signals and the renders after them.
    static void flush()
    {
        for (int round = 0; round < 3; ++round) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }

    ErrorToastCenter m_toasts;
    std::shared_ptr<ManualClock> m_clock = std::make_shared<ManualClock>();
    std::unique_ptr<AppState> m_root;
    AppState *m_app = nullptr;
};

} // namespace Orvane::Testing
