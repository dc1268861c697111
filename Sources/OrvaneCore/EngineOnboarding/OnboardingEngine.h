#pragma once

#include "Support/JSONValue.h"

#include <QCoro/QCoroTask>
#include <QString>

namespace Orvane {

// What the first-run prefetch needs of the engine: one tool call, so tests can hand in a fake.
class OnboardingEngine {
public:
    virtual ~OnboardingEngine() = default;

    // May throw any error. Takes values: the task may outlive the caller's temporaries.
    virtual QCoro::Task<JSONValue> call(QString tool, JSONValue::Object arguments) = 0;
};

} // namespace Orvane
