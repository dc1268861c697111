#pragma once

#include <functional>
#include <memory>

namespace Orvane::Bench {

// Runs `cleanUp` at the end of main, after the benchmarks and before the application object
// goes; the last registered runs first.
void atEnd(std::function<void()> cleanUp);

// An object the benchmarks of a program share: made on first use, destroyed at the end of main
// while the application still exists (never by a static destructor).
template <typename T> T &shared()
{
    static T *const made = [] {
        auto owned = std::make_shared<T>();
        atEnd([owned]() mutable { owned.reset(); });
        return owned.get();
    }();
    return *made;
}

} // namespace Orvane::Bench
