#pragma once

#include "Support/LocalHttpServer.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <QCoroTask>

#include <exception>
#include <optional>

namespace Orvane::Testing {

namespace Detail {

template <typename T>
QCoro::Task<void> collect(QCoro::Task<T> task, std::optional<T> &value, std::exception_ptr &error,
                          bool &done)
{
    try {
        value.emplace(co_await task);
    } catch (...) {
        error = std::current_exception();
    }
    done = true;
}

inline QCoro::Task<void> collect(QCoro::Task<void> task, std::exception_ptr &error, bool &done)
{
    try {
        co_await task;
    } catch (...) {
        error = std::current_exception();
    }
    done = true;
}

inline void spinUntil(const bool &done)
{
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

} // namespace Detail

// Runs the event loop until the task has finished and gives its result or throws its error.
// Unlike QCoro::waitFor, it also returns for a task that finished before it was called.
template <typename T> T waitFor(QCoro::Task<T> task)
{
    coreApplication();
    std::optional<T> value;
    std::exception_ptr error;
    bool done = false;
    QCoro::Task<void> running = Detail::collect(std::move(task), value, error, done);
    Detail::spinUntil(done);
    if (error)
        std::rethrow_exception(error);
    return std::move(*value);
}

inline void waitFor(QCoro::Task<void> task)
{
    coreApplication();
    std::exception_ptr error;
    bool done = false;
    QCoro::Task<void> running = Detail::collect(std::move(task), error, done);
    Detail::spinUntil(done);
    if (error)
        std::rethrow_exception(error);
}

} // namespace Orvane::Testing
