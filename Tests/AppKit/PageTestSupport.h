#pragma once

#include "KitTestSupport.h"

#include "State/AppState.h"
#include "Storage/UserDefaults.h"
#include "Support/TestSupport.h"

#include <memory>

namespace Orvane::Testing {

// A root application state of its own for kit views that read it: private settings and data
// folders, no engine, and tool calls answered by `demo` when one is given.
class PageStateTest : public KitTest {
protected:
    std::unique_ptr<AppState> makeState(AppState::Demo demo = {})
    {
        return std::make_unique<AppState>(nullptr, std::nullopt, UserDefaults::atPath(m_config.file("standard.json")),
                                          m_data.path(), QStringLiteral("test.orvane.kit"), false, std::move(demo),
                                          AppState::Host{});
    }

    TempDir m_data;
    TempDir m_config;
    ScopedEnv m_dataEnv{"ORVANE_DATA_DIR", m_data.path().toUtf8()};
    ScopedEnv m_configEnv{"XDG_CONFIG_HOME", m_config.path().toUtf8()};
};

} // namespace Orvane::Testing
