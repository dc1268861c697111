#pragma once

#include "Engine/EngineClient.h"

#include "Support/TestSupport.h"

#include <QElapsedTimer>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace Orvane {

// Readable failure messages.
inline void PrintTo(const EngineError &error, std::ostream *out) { *out << error.what(); }
inline void PrintTo(const JSONValue &value, std::ostream *out)
{
    *out << value.serialize().left(2000).toStdString();
}

} // namespace Orvane

namespace Orvane::Testing {

inline QString nodeRuntime()
{
    const QString found = QStandardPaths::findExecutable("node");
    return found.isEmpty() ? QStringLiteral("/usr/bin/node") : found;
}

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
