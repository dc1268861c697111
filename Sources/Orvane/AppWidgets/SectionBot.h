#pragma once

#include "Mascots/Bot.h"

#include <QPointer>
#include <QWidget>

namespace Orvane {

class AppState;
class BotView;

// A mascot whose mood follows the application state: it plays the latest mood event of its bot
// (a new event replays even the same mood), and idles until there is one.
class SectionBot final : public QWidget {
    Q_OBJECT

public:
    SectionBot(AppState &state, Bot bot, double size, bool pokeable, bool nudge, QWidget *parent = nullptr);

    BotView *botView() const { return m_view; }

private:
    void follow();

    QPointer<AppState> m_state;
    Bot m_bot;
    BotView *m_view;
};

} // namespace Orvane
