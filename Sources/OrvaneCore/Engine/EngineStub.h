#pragma once

#include "Engine/EngineError.h"
#include "Engine/EngineLocator.h"
#include "Support/JSONValue.h"

#include <QString>

#include <functional>

namespace Orvane {

// The guided tour's stand-in for the engine: tool calls are answered by a function, and
// nothing that needs a real engine process is available.
class EngineStub final {
public:
    using Answer = std::function<JSONValue(const QString &tool, const JSONValue::Object &arguments)>;

    explicit EngineStub(Answer answer) : m_answer(std::move(answer)) {}

    JSONValue call(const QString &tool, const JSONValue::Object &arguments) const;

    // A stub client's locator: "/dev/null" for all three files.
    static EngineLocator locator();
    // The failure of every operation that needs an engine process.
    static EngineError unavailable();

private:
    Answer m_answer;
};

} // namespace Orvane
