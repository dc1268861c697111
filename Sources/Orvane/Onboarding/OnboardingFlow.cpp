/*
 * Shows one screen for each stage of the onboarding model it owns. A screen moves the flow on by
 * calling the model, whose change comes back to refresh(), and that swaps the screen only if the
 * stage really differs. The app state is held weakly and handed to the model when the window is
 * first shown.
 */
#include "Onboarding/OnboardingFlow.h"

#include "Onboarding/FinaleView.h"
#include "Onboarding/FirstRunAppPicker.h"
#include "Onboarding/OnboardingMotion.h"
#include "Onboarding/OptionalSetupView.h"
#include "Onboarding/RevealView.h"
#include "Onboarding/StoryDeck.h"
#include "State/AppState.h"

#include <QPainter>
#include <QVBoxLayout>

namespace Orvane {

// The model takes m_clock, not the moved-from parameter, so m_clock must stay declared before
// m_model in the class.
OnboardingFlow::OnboardingFlow(AppState &root, std::function<void()> onFinish,
                               std::shared_ptr<Clock> clock, QWidget *parent)
    : QWidget(parent), m_root(&root), m_onFinish(std::move(onFinish)), m_clock(std::move(clock)),
      m_model(m_clock)
{
    Theme::repaintOnChange(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_host = new BlurFadeHost(this);
    layout->addWidget(m_host);
    connect(&m_model, &OnboardingFlowModel::changed, this, &OnboardingFlow::refresh);
    refresh();
}

QWidget *OnboardingFlow::screen() const
{
    return m_host->current();
}

void OnboardingFlow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Runs at every show, but attach() returns at once when the model already has a state.
    if (m_root)
        m_model.attach(*m_root);
}

void OnboardingFlow::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), Theme::shared().color(Theme::background));
}

void OnboardingFlow::refresh()
{
    const OnboardingFlowModel::Stage stage = m_model.stage();
    // m_shown is empty at first, so the constructor's call always builds a screen. Later changes
    // within a stage leave the current screen and its state untouched.
    if (m_shown == stage)
        return;
    m_shown = stage;
    // The fade paints over the window's background colour.
    QPalette palette = m_host->palette();
    palette.setColor(QPalette::Window, Theme::shared().color(Theme::background));
    m_host->setPalette(palette);
    m_host->setPage(make(stage));
}

QWidget *OnboardingFlow::make(OnboardingFlowModel::Stage stage)
{
    const auto finish = [this] {
        if (m_onFinish)
            m_onFinish();
    };
    switch (stage) {
    case OnboardingFlowModel::Stage::Pick:
        return new FirstRunAppPicker(m_model, finish, m_clock);
    case OnboardingFlowModel::Stage::Reveal:
        return new RevealView(m_model);
    case OnboardingFlowModel::Stage::Deck:
    {
        StoryDeck::Options options;
        options.clock = m_clock;
        return new StoryDeck(m_model, [this] { m_model.enterFinale(); }, options);
    }
    case OnboardingFlowModel::Stage::Finale:
        return new FinaleView(m_model, [this] { m_model.setStage(OnboardingFlowModel::Stage::Setup); });
    case OnboardingFlowModel::Stage::Setup:
        if (m_root)
            return new OptionalSetupView(*m_root, finish);
        break;
    }
    // Keeps setPage() supplied with a widget when the app state is gone before the set-up.
    return new QWidget;
}

} // namespace Orvane
