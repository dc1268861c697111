// The application as its own main runs it, with changes that only its end saves: once the
// window shows, a setting and a file on the shared background writer wait to be written, and
// "ready" is printed. With ORVANE_QUIT_STUCK_WRITE set, a second write never ends, so the end
// of the program hangs on it (it prints "writing" when it starts). With ORVANE_QUIT_GRAB set,
// the window is drawn into that PNG file before "ready".
#include "Shell/MainWindow.h"
#include "Shell/OrvaneApp.h"
#include "Storage/BackgroundWriter.h"
#include "Storage/UserDefaults.h"

#include <QFile>
#include <QProcessEnvironment>

#include <chrono>
#include <cstdio>
#include <unistd.h>

using namespace Orvane;
using namespace std::chrono_literals;

int main(int argc, char **argv)
{
    // No save falls due while the program runs.
    UserDefaults::setSaveDelay(24h);
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString file = environment.value("ORVANE_QUIT_FILE");
    const bool stuck = environment.contains("ORVANE_QUIT_STUCK_WRITE");
    const QString grab = environment.value("ORVANE_QUIT_GRAB");
    const int status = OrvaneApp::run(argc, argv, [file, stuck, grab](MainWindow &window) {
        if (!grab.isEmpty())
            window.grab().save(grab, "PNG");
        UserDefaults::standard()->set("quitSignalProbe", JSONValue("saved at the end"));
        // As the chat writes its draft: once typing has paused.
        BackgroundWriter::shared().write(
            file,
            [file] {
                QFile out(file);
                if (!out.open(QIODevice::WriteOnly) || out.write("draft kept") != 10)
                    throw std::runtime_error("not written");
            },
            BackgroundWriter::When{24h, true});
        if (stuck) {
            BackgroundWriter::shared().write(file + ".stuck", [] {
                std::fputs("writing\n", stdout);
                std::fflush(stdout);
                for (;;)
                    ::pause();
            }, BackgroundWriter::When{24h, true});
        }
        std::fputs("ready\n", stdout);
        std::fflush(stdout);
    });
    UserDefaults::finishSaving();
    return status;
}
