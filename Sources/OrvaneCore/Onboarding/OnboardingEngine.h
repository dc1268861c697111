#pragma once

#include "Support/JSONValue.h"

#include <QCoro/QCoroTask>
#include <QString>

namespace Orvane {

// What the first-run prefetch needs of the engine: one tool call. EngineClient fulfils it;
// tests of the prefetch can hand in a fake.
class OnboardingEngine {
public:
    virtual ~OnboardingEngine() = default;

    // Calls the tool with an argument map and gives its decoded result; may fail with any
    // error. Arguments are taken by value: the task may outlive the caller's temporaries.
    virtual QCoro::Task<JSONValue> call(QString tool, JSONValue::Object arguments) = 0;
};

} // namespace Orvane
