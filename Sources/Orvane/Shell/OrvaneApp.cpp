#include "Shell/OrvaneApp.h"

#include "Agent/IntegrationVerification.h"
#include "Engine/EngineLocator.h"
#include "OnboardingStory/OnboardingWalk.h"
#include "Kit/ApplicationLook.h"
#include "Kit/BotCenter.h"
#include "Kit/Icons.h"
#include "Shell/AppUpdater.h"
#include "Shell/LaunchMode.h"
#include "Shell/MainWindow.h"
#include "Shell/ScreenCaptures.h"
#include "State/AppState.h"
#include "Storage/Paths.h"
#include "Storage/UserDefaults.h"
#include "Support/QuitSignals.h"

#include <QApplication>
#include <QBuffer>
#include <QDBusConnection>
#include <QEvent>
#include <QCoroTask>
#include <QIcon>
#include <QImageReader>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <thread>

namespace Orvane {

namespace {

// The application's half of the credential hand-over self-check: the check prints its own
// lines; the exit status says whether it held.
QCoro::Task<> seedVerification(QString token)
{
    const bool held = co_await IntegrationVerification::seed(std::move(token));
    std::fflush(stdout);
    QCoreApplication::exit(held ? 0 : 1);
}

// The onboarding walk prints its report and ends the process with status 0 whatever it found.
QCoro::Task<> walkOnboarding(OnboardingWalk::Options options)
{
    const QString resources = EngineLocator::installedResources();
    const std::optional<QString> bundle =
        EngineLocator::bundled(resources) ? std::optional<QString>(resources) : std::nullopt;
    QCoro::Task<> walking = OnboardingWalk::walk(std::move(options), bundle, stdout);
    co_await walking;
    std::fflush(stdout);
    QCoreApplication::exit(0);
}

// Asks every image-format plugin whether it reads a PNG, as the first image read from a file
// does (Qt 6.4 asks them all before its own PNG reader), so each plugin and its libraries
// (libjpeg among them) are loaded here once.
void loadImageFormatPlugins()
{
    static const char png[] = "\x89PNG\r\n\x1a\n";
    QBuffer buffer;
    buffer.setData(QByteArray::fromRawData(png, sizeof png - 1));
    buffer.open(QIODevice::ReadOnly);
    QImageReader(&buffer).format();
}

// The window's icon, and every later window's: the desktop's theme icon when it has one, else
// the drawing the program carries.
void setApplicationIcon()
{
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("app.orvane.Orvane"),
                                                 QIcon(QStringLiteral(":/app.orvane.Orvane.svg"))));
}

// Runs `then` once, on the turn after `window`'s first frame: the window is painted before its
// children in one pass, so a call queued from its first paint event runs after the whole frame.
class AfterFirstFrame final : public QObject {
public:
    AfterFirstFrame(QWidget &window, std::function<void()> then) : QObject(&window), m_then(std::move(then))
    {
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            QTimer::singleShot(0, watched, std::move(m_then));
            deleteLater();
        }
        return false;
    }

private:
    std::function<void()> m_then;
};

} // namespace

int OrvaneApp::run(int argc, char **argv, std::function<void(MainWindow &)> shown)
{
    // A capture draws offscreen unless a platform is named: read before the application exists.
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const bool capturing = std::any_of(LaunchMode::captureVariables().begin(), LaunchMode::captureVariables().end(),
                                       [&](const QString &variable) { return environment.contains(variable); });
    if (capturing && !environment.contains(QStringLiteral("QT_QPA_PLATFORM")))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Connecting to the session bus (loading libdbus, starting Qt's bus thread, the handshake)
    // took a few milliseconds on this thread before the first frame; begun on a helper it
    // overlaps the style and font set-up, and the appearance reader below finds it made.
    std::thread busConnecting([] { QDBusConnection::sessionBus(); });
    // The menu bar's extension icon is the first image read, while the window is made: loading
    // the image-format plugins for it held the main thread about 2 ms. Loaded on a helper they
    // are ready by then (Qt hands plugin objects to the main thread); the helper is joined when
    // the application ends.
    std::jthread imagePlugins(loadImageFormatPlugins);
    QApplication::setApplicationName(QStringLiteral("Orvane"));
    QApplication::setApplicationDisplayName(QStringLiteral("Orvane"));
    // The desktop matches the window to its applications-list entry by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral("app.orvane.Orvane"));
    const LaunchMode mode = LaunchMode::decide(QApplication::arguments(), environment);
    // Captures force their own appearance and neither read nor make the user's settings.
    const bool capture = mode.kind == LaunchMode::Kind::Capture;
    const std::shared_ptr<UserDefaults> standard = capture ? nullptr : UserDefaults::standard();
    installApplicationLook(app, standard);
    busConnecting.join();

    if (mode.kind != LaunchMode::Kind::Ordinary)
        setApplicationIcon();

    switch (mode.kind) {
    case LaunchMode::Kind::VerifyIntegrationStorage: {
        const QString token = mode.value;
        QTimer::singleShot(0, &app, [token] { seedVerification(token); });
        return QApplication::exec();
    }
    case LaunchMode::Kind::CleanupIntegrationVerification:
        return IntegrationVerification::cleanUp(mode.value) ? 0 : 1;
    case LaunchMode::Kind::OnboardingWalk: {
        const std::optional<OnboardingWalk::Options> options =
            OnboardingWalk::requested(QProcessEnvironment::systemEnvironment());
        QTimer::singleShot(0, &app, [options] { walkOnboarding(options.value_or(OnboardingWalk::Options{})); });
        return QApplication::exec();
    }
    case LaunchMode::Kind::Capture:
        ScreenCaptures::run(mode.value, environment);
        return 0;
    case LaunchMode::Kind::Ordinary:
        break;
    }

    // A log-out quits as the menu's Quit does, so what waits to be saved is saved. Caught from
    // here on: one that comes while the window is made is acted on once the event loop runs.
    QuitSignals::install();
    // The sidebar's and the top bar's icons as drawn on the last start: the first frame renders
    // no SVG when they are there.
    Icons::keepAcrossStarts(Paths::cacheDirectory() + QStringLiteral("/icons"));
    AppState::Host host = AppState::Host::running();
    host.updater = &AppUpdater::shared();
    const std::unique_ptr<AppState> root = AppState::makeRoot(std::move(host));
    MainWindow window(*root, standard);
    // Reading the icon loads Qt's SVG icon engine and, on X11, draws the icon at each size the
    // window manager is handed: none of it is in the first frame, so it waits for that frame.
    new AfterFirstFrame(window, setApplicationIcon);
    window.show();
    window.activateWindow();
    if (shown)
        shown(window);
    BotCenter::shared().start();
    AppUpdater::shared().start();
    return QApplication::exec();
}

} // namespace Orvane
