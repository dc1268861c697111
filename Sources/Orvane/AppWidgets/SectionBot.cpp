#include "AppWidgets/SectionBot.h"

#include "Kit/BotView.h"
#include "State/AppState.h"

#include <QBoxLayout>

namespace Orvane {

SectionBot::SectionBot(AppState &state, Bot bot, double size, bool pokeable, bool nudge, QWidget *parent)
    : QWidget(parent), m_state(&state), m_bot(bot), m_view(new BotView(bot, size, this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    m_view->setPokeable(pokeable);
    m_view->setNudge(nudge);
    m_view->setPriority(std::nullopt);
    m_view->setPokeToken(0);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    follow();
    connect(&state, &AppState::changed, this, [this](AppState::Changes what) {
        if (what.testFlag(AppState::Change::Moods))
            follow();
    });
}

void SectionBot::follow()
{
    if (!m_state)
        return;
    const auto &moods = m_state->botMoods();
    const auto found = moods.find(m_bot);
    if (found == moods.end())
        m_view->setMood(BotMood::Idle, 0);
    else
        m_view->setMood(found->second.mood, found->second.seq);
}

} // namespace Orvane
