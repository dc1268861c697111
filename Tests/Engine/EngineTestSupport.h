#pragma once

#include "Engine/EngineClient.h"

#include "Support/Printers.h"
#include "Support/TestSupport.h"

#include <gtest/gtest.h>

#include <optional>

namespace Orvane {

inline void PrintTo(const EngineError &error, std::ostream *out) { *out << error.what(); }

} // namespace Orvane

namespace Orvane::Testing {

// The error an awaited task fails with; a test failure when it succeeds or fails otherwise.
template <typename T>
std::optional<EngineError> engineErrorOf(QCoro::Task<T> &&task)
{
    try {
        await(std::move(task));
    } catch (const EngineError &error) {
        return error;
    } catch (const std::exception &error) {
        ADD_FAILURE() << "failed with another error: " << error.what();
        return std::nullopt;
    }
    ADD_FAILURE() << "succeeded where it should have failed";
    return std::nullopt;
}

} // namespace Orvane::Testing
