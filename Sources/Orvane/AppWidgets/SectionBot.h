#pragma once

#include "Mascots/Bot.h"

#include <QPointer>
#include <QWidget>

namespace Orvane {

class BotMoods;
class BotView;

// A mascot whose mood follows the state's moods: it plays the latest mood event of its bot
// (a new event replays even the same mood), and idles until there is one.
class SectionBot final : public QWidget {
    Q_OBJECT

public:
    SectionBot(BotMoods &moods, Bot bot, double size, bool pokeable, bool nudge, QWidget *parent = nullptr);

    BotView *botView() const { return m_view; }

private:
    void follow();

    QPointer<BotMoods> m_moods;
    Bot m_bot;
    BotView *m_view;
};

} // namespace Orvane
