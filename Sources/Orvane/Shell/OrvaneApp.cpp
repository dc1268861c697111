#include "Shell/OrvaneApp.h"

#include "Kit/ApplicationLook.h"
#include "Kit/BotCenter.h"
#include "Shell/AppUpdater.h"
#include "Shell/LaunchMode.h"
#include "Shell/MainWindow.h"
#include "State/AppState.h"
#include "Storage/UserDefaults.h"

#include <QApplication>

#include <cstdio>

namespace Orvane {

int OrvaneApp::run(int argc, char **argv, std::function<void(MainWindow &)> shown)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orvane"));
    QApplication::setApplicationDisplayName(QStringLiteral("Orvane"));
    const std::shared_ptr<UserDefaults> standard = UserDefaults::standard();
    installApplicationLook(app, standard);

    const LaunchMode mode =
        LaunchMode::decide(QApplication::arguments(), QProcessEnvironment::systemEnvironment());
    if (const std::optional<QString> message = mode.unavailableMessage()) {
        std::fprintf(stderr, "%s\n", message->toLocal8Bit().constData());
        return LaunchMode::unavailableExitStatus;
    }

    const std::unique_ptr<AppState> root = AppState::makeRoot();
    MainWindow window(*root, standard);
    window.show();
    window.activateWindow();
    if (shown)
        shown(window);
    BotCenter::shared().start();
    AppUpdater::shared().start();
    return QApplication::exec();
}

} // namespace Orvane
