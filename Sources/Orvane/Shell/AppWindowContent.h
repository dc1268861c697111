#pragma once

#include "Kit/ErrorToastCenter.h"

#include <QPointer>
#include <QProcessEnvironment>
#include <QWidget>

#include <functional>
#include <memory>

class QStackedLayout;

namespace Orvane {

class AppState;
class RootView;
class UserDefaults;

// What fills the window, first match wins.
enum class WindowScreen { FirstRun, GuidedTour, BotShowcase, ControlsGallery, Main };

// The window's content: the first-run flow while it is due or asked for, the guided tour while
// one runs, the developer screens when their switch is set, otherwise the main view; with the
// upgrade problem posted as a banner over whichever is shown.
class AppWindowContent final : public QWidget {
    Q_OBJECT

public:
    static const QString tourCompleteKey;
    static const QString integrationOnboardingCompleteKey;
    static const QString appTourVisitedKey;

    // ORVANE_FORCE_TOUR=1 exactly, or the first-run flow not completed yet.
    static bool shouldAutoShowTour(const QProcessEnvironment &environment, bool tourComplete);
    static WindowScreen screen(bool showTour, bool appTourActive,
                               const QProcessEnvironment &environment);

    AppWindowContent(AppState &root, std::shared_ptr<UserDefaults> standard,
                     QProcessEnvironment environment = QProcessEnvironment::systemEnvironment(),
                     QWidget *parent = nullptr);

    WindowScreen current() const { return m_current; }
    bool tourActive() const { return m_tourActive; }
    bool showTour() const;
    // Marks the first-run flow completed and leaves it.
    void finishTour();
    // Ends the guided tour, which counts as visited.
    void finishAppTour();
    // The main view; none while another screen is shown.
    RootView *rootView() const;
    QWidget *currentWidget() const;
    // What builds the guided tour's demo state (tests give their own).
    void setTourDemo(std::function<std::unique_ptr<AppState>()> make) { m_makeDemo = std::move(make); }

private:
    void refresh();
    QWidget *make(WindowScreen screen);

    QPointer<AppState> m_root;
    std::shared_ptr<UserDefaults> m_standard;
    QProcessEnvironment m_environment;
    QStackedLayout *m_stack = nullptr;
    WindowScreen m_current = WindowScreen::Main;
    QWidget *m_widget = nullptr;
    bool m_tourActive = false;
    ErrorBanner m_upgradeBanner;
    std::function<std::unique_ptr<AppState>()> m_makeDemo;
};

} // namespace Orvane
