#pragma once

#include "Kit/Clock.h"
#include "Onboarding/OnboardingFlowModel.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace Orvane {

class AppState;
class BlurFadeHost;

// What the window shows a new user instead of its main content: the picker, the reveal, the
// deck, the finale and the set-up, one screen per stage of its own model, changing with the
// blur-fade. `onFinish` leaves it.
class OnboardingFlow final : public QWidget {
    Q_OBJECT

public:
    OnboardingFlow(AppState &root, std::function<void()> onFinish,
                   std::shared_ptr<Clock> clock = Clock::system(), QWidget *parent = nullptr);

    OnboardingFlowModel &model() { return m_model; }
    // The screen of the current stage.
    QWidget *screen() const;

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();
    QWidget *make(OnboardingFlowModel::Stage stage);

    QPointer<AppState> m_root;
    std::function<void()> m_onFinish;
    std::shared_ptr<Clock> m_clock;
    OnboardingFlowModel m_model;
    BlurFadeHost *m_host = nullptr;
    std::optional<OnboardingFlowModel::Stage> m_shown;
};

} // namespace Orvane
