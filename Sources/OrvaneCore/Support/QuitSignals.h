#pragma once

#include <QString>

#include <functional>

namespace Orvane {

// SIGTERM, SIGINT and SIGHUP (a log-out, a service stop, Ctrl-C, a closed terminal) end the
// program as a quit from inside does: the event loop returns, so what runs after it (the
// background writers' last writes and joins) still runs. The handler only writes a byte to a
// pipe; a notifier on the application's thread reads it, says on standard error which signal
// ended the program, and calls QCoreApplication::quit().
//
// Each signal is caught once: the same signal again takes its default action, so a quit that
// hangs still ends on a second Ctrl-C or SIGTERM. A child between fork and exec that gets one of
// them takes the default action too instead of asking this process to quit. Nothing is blocked,
// so children and an exec inherit no mask; exec resets the handlers and the pipe does not
// survive it.
class QuitSignals final {
public:
    // Once the application object exists, on its thread, before its event loop runs; again is
    // harmless. False (with a warning) when the pipe or a handler could not be set up.
    static bool install();
    // The same, for a program that ends its own way: `onQuit` runs on the application's thread
    // with the signal, once, in place of QCoreApplication::quit().
    static bool install(std::function<void(int signal)> onQuit);

    // The first quit signal that came (0 while none has).
    static int received();
    // "SIGTERM came from outside the program (a log-out, a service stop or a kill)".
    static QString describe(int signal);
};

} // namespace Orvane
