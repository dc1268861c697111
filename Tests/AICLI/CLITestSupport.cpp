#include "CLITestSupport.h"

#include <gtest/gtest.h>

namespace {

// Coroutine tasks start at once, so the application (and its timers) must exist before any test.
class ApplicationEnvironment final : public ::testing::Environment {
public:
    void SetUp() override { Orvane::CLITesting::application(); }
};

[[maybe_unused]] ::testing::Environment *const environment =
    ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment);

} // namespace
