#pragma once

#include <QCoroTask>

#include <functional>

namespace Orvane {

// What the root state hands the update integration, which lives in the shell above it: how to
// stop every engine before the application is relaunched.
class UpdaterLink {
public:
    using StopEngine = std::function<QCoro::Task<>()>;

    virtual ~UpdaterLink() = default;
    virtual void setStopEngine(StopEngine hook) = 0;
};

} // namespace Orvane
