// A program that asks for a memory trim and ends, printing what happened, one line each, in
// order. "pending": the trim is asked for and the program ends before it starts (it would not
// start for a day). "walking": the program ends while the trim walks the heap, with one more
// trim asked for meanwhile; the walk lasts until the end has begun. With "loop" the event loop
// runs and quits first; without it main returns with the loop never run.
#include "Support/MemoryTrim.h"

#include <QCoreApplication>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <mutex>
#include <semaphore>
#include <thread>

using namespace Orvane;
using namespace std::chrono_literals;

namespace {

void say(const char *line)
{
    static std::mutex lock;
    const std::lock_guard locked(lock);
    std::printf("%s\n", line);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    const QStringList words = [&] {
        QStringList given;
        for (int index = 1; index < argc; ++index)
            given.append(QString::fromLocal8Bit(argv[index]));
        return given;
    }();
    const bool walking = words.contains("walking");
    std::binary_semaphore started{0};
    MemoryTrim::setSettleTime(walking ? 0ms : 24h);
    MemoryTrim::setWalk([&started] {
        say("walk started");
        started.release();
        // Ends only once the application's end has begun (and so decided about the trim asked
        // for during this walk).
        while (!MemoryTrim::ending())
            std::this_thread::yield();
        say("walk ended");
    });
    {
        QCoreApplication application(argc, argv);
        MemoryTrim::released(MemoryTrim::largeBytes);
        if (walking) {
            started.acquire();
            MemoryTrim::released(MemoryTrim::largeBytes);
        }
        if (words.contains("loop")) {
            QTimer::singleShot(0, &application, &QCoreApplication::quit);
            application.exec();
        }
        say("application ending");
    }
    std::printf("application gone: %lld run, %lld dropped\n", static_cast<long long>(MemoryTrim::trimsRun()),
                static_cast<long long>(MemoryTrim::trimsDropped()));
    return 0;
}
