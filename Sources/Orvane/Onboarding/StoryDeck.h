#pragma once

#include "Kit/Clock.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;

namespace Orvane {

class BlurFadeHost;
class HButton;
class OnboardingCardView;
class OnboardingFlowModel;

// The deck of story cards, one at a time, under a bar with the progress, the counter, Back
// and "Skip tour". Right, Space, a click on the card or its button move on (to the finale
// after the last card), Left goes back, Escape skips. The place lives in the model.
class StoryDeck final : public QWidget {
    Q_OBJECT

public:
    static constexpr int advanceMilliseconds = 12000;
    static constexpr int tickMilliseconds = 50;

    struct Options {
        // Moves on by itself 12 s after a card's story has settled, while the pointer is away.
        bool autoAdvance = false;
        std::shared_ptr<Clock> clock = Clock::system();
        // Milliseconds on a steady clock, for the auto-advance; none: a monotonic timer.
        std::function<qint64()> now;
    };

    StoryDeck(OnboardingFlowModel &model, std::function<void()> onSkip, Options options,
              QWidget *parent = nullptr);
    StoryDeck(OnboardingFlowModel &model, std::function<void()> onSkip)
        : StoryDeck(model, std::move(onSkip), Options())
    {
    }
    ~StoryDeck() override;

    HButton *backButton() const { return m_back; }
    HButton *skipButton() const { return m_skip; }
    QLabel *counter() const { return m_counter; }
    QWidget *progressBar() const { return m_bar; }
    QWidget *cardArea() const { return m_area; }
    // None without an app.
    OnboardingCardView *card() const;
    double progress() const { return m_progress; }
    // How full each segment is drawn.
    QList<double> segmentFills() const;
    bool autoActive() const;
    const QTimer &timer() const { return m_timer; }
    void back();
    // One step of the auto-advance timer.
    void tick();

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void refresh();
    void restartTimer();
    qint64 now() const;

    QPointer<OnboardingFlowModel> m_model;
    std::function<void()> m_onSkip;
    Options m_options;
    HButton *m_back = nullptr;
    HButton *m_skip = nullptr;
    QLabel *m_counter = nullptr;
    QWidget *m_bar = nullptr;
    QWidget *m_area = nullptr;
    BlurFadeHost *m_host = nullptr;
    int m_shownIndex = -1;
    bool m_hovering = false;
    double m_progress = 0;
    QTimer m_timer;
    qint64 m_started = 0;
    // What the timer run was started for: a change of either restarts it.
    std::pair<int, bool> m_timerKey{-1, false};
    friend class DeckCardArea;
};

} // namespace Orvane
