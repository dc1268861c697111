#pragma once

#include "Kit/BotMotion.h"
#include "Kit/Clock.h"
#include "Support/CancellationToken.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class QLabel;

namespace Orvane {

class BotView;

// A developer screen: all five bots side by side, walked through every mood and through
// clicks in an endless loop, so the animation can be judged without the real screens.
class BotShowcase final : public QWidget {

public:
    struct Step {
        QString title;
        QString note;
        BotMood mood = BotMood::Idle;
        double seconds = 0;
        int pokes = 0;
    };
    static std::vector<Step> defaultSteps();

    explicit BotShowcase(QWidget *parent = nullptr, std::shared_ptr<Clock> clock = Clock::system(),
                         BotMotion::Environment environment = BotMotion::systemEnvironment());
    ~BotShowcase() override;

    int stepIndex() const { return m_index; }
    std::int64_t moodToken() const { return m_token; }
    std::int64_t pokeToken() const { return m_pokes; }
    const std::vector<BotView *> &bots() const { return m_bots; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void showStep(size_t index, CancellationToken token);
    void poke(size_t index, int done, CancellationToken token);
    void apply();

    std::vector<Step> m_steps = defaultSteps();
    std::shared_ptr<Clock> m_clock;
    int m_index = 0;
    std::int64_t m_token = 0;
    std::int64_t m_pokes = 0;
    QLabel *m_title;
    QLabel *m_note;
    std::vector<BotView *> m_bots;
    std::optional<CancellationToken> m_sequence;
};

} // namespace Orvane
