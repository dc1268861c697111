#pragma once

#include "Mascots/Bot.h"
#include "Mascots/BotMood.h"
#include "Kit/Clock.h"
#include "Kit/Icons.h"
#include "Support/CancellationToken.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace Orvane {

class BotView;
class HButton;
class ThemedLabel;

// What a screen shows in place of content it does not have: a symbol or a mascot, a title, a
// message and, with both a title and an action, a primary button. A mascot given a mood
// replays it as soon as it is shown and every six seconds while it stays on screen.
class EmptyState final : public QWidget {
    Q_OBJECT

public:
    struct Content {
        std::optional<Bot> bot;
        std::optional<BotMood> botMood;
        // Shown when there is no mascot.
        Icon symbol = Icon::Magnifyingglass;
        QString title;
        QString message;
        std::optional<QString> actionTitle;
        std::function<void()> action;
    };

    static constexpr int spacing = 12;
    static constexpr int padding = 32;
    static constexpr int symbolExtent = 28;
    static constexpr double botSize = 72;
    static constexpr int titleSize = 15;
    static constexpr int messageSize = 13;
    static constexpr int messageMaxWidth = 420;
    static constexpr std::chrono::milliseconds replayInterval{6000};

    explicit EmptyState(Content content, QWidget *parent = nullptr,
                        std::shared_ptr<Clock> clock = Clock::system());
    ~EmptyState() override;

    const Content &content() const { return m_content; }
    // A new mood replays at once and restarts the six-second rhythm.
    void setBotMood(std::optional<BotMood> mood);

    // Grows with every replay; 0 until the first.
    std::int64_t moodToken() const { return m_moodToken; }
    bool isReplaying() const { return m_replay.has_value(); }
    BotView *botView() const { return m_bot; }
    HButton *actionButton() const { return m_button; }
    ThemedLabel *titleLabel() const { return m_title; }
    ThemedLabel *messageLabel() const { return m_message; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void startReplay();
    void stopReplay();
    void replayMood();
    void replayStep(CancellationToken token);

    Content m_content;
    std::shared_ptr<Clock> m_clock;
    std::int64_t m_moodToken = 0;
    std::optional<CancellationToken> m_replay;
    BotView *m_bot = nullptr;
    HButton *m_button = nullptr;
    ThemedLabel *m_title;
    ThemedLabel *m_message;
};

} // namespace Orvane
