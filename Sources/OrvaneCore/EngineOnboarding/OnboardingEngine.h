#pragma once

#include "Support/CancellationToken.h"
#include "Support/JSONValue.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>

namespace Orvane {

// What the first-run prefetch needs of the engine: one tool call, so tests can hand in a fake.
class OnboardingEngine {
public:
    virtual ~OnboardingEngine() = default;

    // May throw any error. Cancelling the token withdraws the call (the prefetch does so when
    // its time-out passes or the story is abandoned) and must end the task soon. Takes values:
    // the task may outlive the caller's temporaries.
    virtual QCoro::Task<JSONValue> call(QString tool, JSONValue::Object arguments,
                                        CancellationToken cancellation) = 0;
};

// Any call function as the prefetch's engine (the application state's gateway, for one).
class FunctionOnboardingEngine final : public OnboardingEngine {
public:
    using Function =
        std::function<QCoro::Task<JSONValue>(QString, JSONValue::Object, CancellationToken)>;
    explicit FunctionOnboardingEngine(Function function) : m_function(std::move(function)) {}

    QCoro::Task<JSONValue> call(QString tool, JSONValue::Object arguments,
                                CancellationToken cancellation) override
    {
        return m_function(std::move(tool), std::move(arguments), std::move(cancellation));
    }

private:
    Function m_function;
};

// For when there is no engine: fails every call at once, as if offline, and starts nothing.
class OfflineOnboardingEngine final : public OnboardingEngine {
public:
    QCoro::Task<JSONValue> call(QString tool, JSONValue::Object arguments,
                                CancellationToken cancellation) override;
};

} // namespace Orvane
