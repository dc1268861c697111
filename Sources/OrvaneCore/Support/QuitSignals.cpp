#include "Support/QuitSignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace Orvane {

namespace {

constexpr int quitSignals[] = {SIGTERM, SIGINT, SIGHUP};

// Read by the handler: set before any handler is installed, never changed after.
int pipeWriteEnd = -1;
pid_t ownProcess = 0;

extern "C" void askToQuit(int signal)
{
    const int savedErrno = errno;
    if (::getpid() != ownProcess) {
        // A child of ours that has not reached exec yet: the signal is meant for it, and it
        // ends as it would have without us. The action is already the default (reset on entry).
        ::raise(signal);
        errno = savedErrno;
        return;
    }
    const char byte = char(signal);
    // The pipe is non-blocking; a byte that finds it full adds nothing to those waiting.
    [[maybe_unused]] const ssize_t written = ::write(pipeWriteEnd, &byte, 1);
    errno = savedErrno;
}

const char *signalName(int signal)
{
    switch (signal) {
    case SIGTERM: return "SIGTERM";
    case SIGINT: return "SIGINT";
    case SIGHUP: return "SIGHUP";
    default: return "a signal";
    }
}

const char *signalReason(int signal)
{
    switch (signal) {
    case SIGTERM: return "a log-out, a service stop or a kill";
    case SIGINT: return "Ctrl-C in the terminal that started it";
    case SIGHUP: return "the terminal or session that started it ended";
    default: return "asked to quit";
    }
}

// Set on the application's thread before the handlers are installed.
std::function<void(int)> quitAction;
int firstSignal = 0;

} // namespace

int QuitSignals::received()
{
    return firstSignal;
}

QString QuitSignals::describe(int signal)
{
    return QStringLiteral("%1 came from outside the program (%2)")
        .arg(QLatin1String(signalName(signal)), QLatin1String(signalReason(signal)));
}

bool QuitSignals::install(std::function<void(int signal)> onQuit)
{
    quitAction = std::move(onQuit);
    return install();
}

bool QuitSignals::install()
{
    QCoreApplication *application = QCoreApplication::instance();
    Q_ASSERT(application && application->thread() == QThread::currentThread());
    if (!application)
        return false;
    static bool installed = false;
    if (installed)
        return true;

    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
        qWarning("Quit signals: no pipe (%s); a signal ends the program at once", std::strerror(errno));
        return false;
    }
    pipeWriteEnd = ends[1];
    ownProcess = ::getpid();
    const int readEnd = ends[0];
    auto *notifier = new QSocketNotifier(readEnd, QSocketNotifier::Read, application);
    QObject::connect(notifier, &QSocketNotifier::activated, application, [readEnd] {
        char bytes[16];
        ssize_t count = 0;
        int first = 0;
        while ((count = ::read(readEnd, bytes, sizeof bytes)) > 0) {
            if (first == 0)
                first = bytes[0];
        }
        // Said once, so an end that nobody asked for in the window can be told from a crash.
        static bool said = false;
        if (first != 0 && !said) {
            said = true;
            firstSignal = first;
            std::fprintf(stderr, "Orvane: quitting: %s came from outside the program (%s)\n",
                         signalName(first), signalReason(first));
            std::fflush(stderr);
            if (quitAction) {
                quitAction(first);
                return;
            }
        }
        if (!quitAction)
            QCoreApplication::quit();
    });

    bool complete = true;
    for (const int signal : quitSignals) {
        struct sigaction action {};
        action.sa_handler = askToQuit;
        ::sigemptyset(&action.sa_mask);
        // Caught once: the same signal again, while the quit is under way, ends the program.
        // Interrupted calls resume, so no read or wait elsewhere fails with EINTR.
        action.sa_flags = SA_RESETHAND | SA_RESTART;
        if (::sigaction(signal, &action, nullptr) != 0) {
            qWarning("Quit signals: signal %d not caught (%s)", signal, std::strerror(errno));
            complete = false;
        }
    }
    installed = true;
    return complete;
}

} // namespace Orvane
