/*
 * Chooses the one screen that fills the window and swaps it when the state changes. Signals from
 * the root state and its navigation, and the callbacks that end either tour, lead to refresh(),
 * which works out the wanted screen and builds a new widget only when it differs from the current
 * one. Stored flags decide whether the first-run flow opens by itself, and navigation can also ask
 * for it later.
 */
#include "Shell/AppWindowContent.h"

#include "Kit/BotShowcase.h"
#include "Kit/ControlsGallery.h"
#include "Onboarding/OnboardingFlow.h"
#include "Shell/AppTourScreen.h"
#include "Shell/RootView.h"
#include "State/AppState.h"
#include "Storage/UserDefaults.h"

#include <QGridLayout>
#include <QStackedLayout>

namespace Orvane {

const QString AppWindowContent::tourCompleteKey = QStringLiteral("meetYourAppTourComplete");
const QString AppWindowContent::integrationOnboardingCompleteKey =
    QStringLiteral("integrationOnboardingComplete");
const QString AppWindowContent::appTourVisitedKey = QStringLiteral("appTourVisited");

namespace {

// A missing store or key reads as false, so without a store the first-run flow is due at every
// launch.
bool storedFlag(const std::shared_ptr<UserDefaults> &defaults, const QString &key)
{
    if (!defaults)
        return false;
    const std::optional<JSONValue> value = defaults->value(key);
    return value && value->boolOr(false);
}

} // namespace

bool AppWindowContent::shouldAutoShowTour(const QProcessEnvironment &environment, bool tourComplete)
{
    // The switch outranks a stored completion. It is read only at construction, so finishing the
    // flow still leaves it for the rest of the run.
    if (environment.value(QStringLiteral("ORVANE_FORCE_TOUR")) == QStringLiteral("1"))
        return true;
    return !tourComplete;
}

// The order settles conflicts: with both tours wanted, the first-run flow shows, and the guided
// tour follows once it is finished. The two developer switches count by presence alone, so an
// empty value also turns them on.
WindowScreen AppWindowContent::screen(bool showTour, bool appTourActive,
                                      const QProcessEnvironment &environment)
{
    if (showTour)
        return WindowScreen::FirstRun;
    if (appTourActive)
        return WindowScreen::GuidedTour;
    if (environment.contains(QStringLiteral("ORVANE_BOT_SHOWCASE")))
        return WindowScreen::BotShowcase;
    if (environment.contains(QStringLiteral("ORVANE_CONTROLS_GALLERY")))
        return WindowScreen::ControlsGallery;
    return WindowScreen::Main;
}

AppWindowContent::AppWindowContent(AppState &root, std::shared_ptr<UserDefaults> standard,
                                   QProcessEnvironment environment, QWidget *parent)
    : QWidget(parent), m_root(&root), m_standard(std::move(standard)),
      m_environment(std::move(environment))
{
    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    // So a user who never completed the first-run flow sees it at every launch until it is done.
    m_tourActive = shouldAutoShowTour(m_environment, storedFlag(m_standard, tourCompleteKey));
    connect(&root, &AppState::problemsChanged, this, &AppWindowContent::refresh);
    connect(&root.navigation(), &AppNavigation::changed, this, &AppWindowContent::refresh);
    m_current = screen(showTour(), root.navigation().appTourActive(), m_environment);
    // The first widget is built here because refresh() returns early when the screen is unchanged
    // and otherwise replaces an existing widget. The call to refresh() below still posts an
    // upgrade problem that is already present.
    m_widget = make(m_current);
    m_stack->addWidget(m_widget);
    refresh();
}

bool AppWindowContent::showTour() const
{
    return m_tourActive || (m_root && m_root->navigation().tourRequested());
}

void AppWindowContent::finishTour()
{
    if (m_standard) {
        m_standard->set(tourCompleteKey, JSONValue(true));
        m_standard->set(integrationOnboardingCompleteKey, JSONValue(true));
    }
    // If the flow opened by itself, a refresh triggered by this change still sees m_tourActive set
    // and keeps the screen; the last line makes the swap. If it was only requested, that refresh
    // may already swap, and the last one finds nothing to do.
    if (m_root)
        m_root->navigation().setTourRequested(false);
    m_tourActive = false;
    refresh();
}

void AppWindowContent::finishAppTour()
{
    if (m_standard)
        m_standard->set(appTourVisitedKey, JSONValue(true));
    if (m_root)
        m_root->navigation().setAppTourActive(false);
    refresh();
}

RootView *AppWindowContent::rootView() const
{
    // The cast holds because make() returns a RootView for Main, and m_current and m_widget change
    // together.
    return m_current == WindowScreen::Main ? static_cast<RootView *>(m_widget) : nullptr;
}

QWidget *AppWindowContent::currentWidget() const
{
    return m_widget;
}

void AppWindowContent::refresh()
{
    if (!m_root)
        return;
    if (m_root->upgradeProblem())
        m_upgradeBanner.post(*m_root->upgradeProblem());
    const WindowScreen next =
        screen(showTour(), m_root->navigation().appTourActive(), m_environment);
    // Keeping the widget when the screen is the same preserves what it holds across unrelated
    // navigation changes.
    if (next == m_current)
        return;
    QWidget *old = m_widget;
    m_current = next;
    m_widget = make(next);
    m_stack->addWidget(m_widget);
    m_stack->setCurrentWidget(m_widget);
    m_stack->removeWidget(old);
    // Deleted later, not at once: the call may come from the old screen's own finish callback,
    // whose code still has to return.
    old->deleteLater();
}

QWidget *AppWindowContent::make(WindowScreen screen)
{
    switch (screen) {
    case WindowScreen::FirstRun:
        return new OnboardingFlow(*m_root, [this] { finishTour(); }, Clock::system(), this);
    case WindowScreen::GuidedTour:
        // An empty m_makeDemo selects the tour's own sample state. A replacement takes effect only
        // for tours built after it is set.
        return new AppTourScreen(m_makeDemo, [this] { finishAppTour(); }, this);
    case WindowScreen::BotShowcase:
        return new BotShowcase(this);
    case WindowScreen::ControlsGallery:
    {
        // The gallery has a fixed frame of its own: centred in the window.
        auto *frame = new QWidget(this);
        auto *layout = new QGridLayout(frame);
        layout->addWidget(new ControlsGallery(frame), 0, 0, Qt::AlignCenter);
        return frame;
    }
    case WindowScreen::Main:
        break;
    }
    return new RootView(*m_root, m_standard, this);
}

} // namespace Orvane
