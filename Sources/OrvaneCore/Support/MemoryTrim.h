#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>

namespace Orvane {

// Gives the allocator's free memory back to the system after a large transient use of the heap:
// a big engine answer parsed, or a long rank history read and decoded. glibc keeps what such a
// load freed (scattered between the blocks that stay) for later allocations, so the process stays
// several times its live heap; `malloc_trim` returns those pages. The trim runs on a worker thread
// a second after the release that asked for it (once the screen has drawn what it loaded), one at
// a time, and only after a release large enough to be worth its walk over the heap. It does
// nothing on other C libraries.
//
// The application's end drops a trim not started, whether or not its event loop ran: the
// program gives all its memory back as it exits. A trim already walking the heap holds the end
// only until its walk is over.
class MemoryTrim final {
public:
    // A release of at least this many bytes is worth a trim: an answer of a few megabytes.
    static constexpr std::size_t largeBytes = std::size_t(4) << 20;

    static constexpr bool worthTrimming(std::size_t releasedBytes) { return releasedBytes >= largeBytes; }

    // After about `releasedBytes` of transient memory were freed: asks for a trim when the
    // release is large. A release during a trim asks for one more once it ends.
    static void released(std::size_t releasedBytes);

    // Starts the trims asked for so far at once and waits for them to end (a benchmark reads the
    // resident size after them).
    static void waitForTrims();
    // The trims run so far in this process, and those asked for but dropped by an end.
    static std::int64_t trimsRun();
    static std::int64_t trimsDropped();
    // The application's end has begun: no trim starts any more.
    static bool ending();

    // How long a trim waits after the release that asked for it (a second; a test makes it
    // longer than its run, or none), and what a trim runs to walk the heap (malloc_trim; a
    // test's stand-in). Set before the first release.
    static void setSettleTime(std::chrono::milliseconds settle);
    static void setWalk(std::function<void()> walk);
};

} // namespace Orvane
