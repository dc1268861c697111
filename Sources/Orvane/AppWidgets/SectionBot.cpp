/*
 * Wraps a mascot view and, through follow(), hands it the mood and sequence number held for its
 * bot, once when built and again on each change of the moods.
 */
#include "AppWidgets/SectionBot.h"

#include "Kit/BotView.h"
#include "State/BotMoods.h"

#include <QBoxLayout>

namespace Orvane {

SectionBot::SectionBot(BotMoods &moods, Bot bot, double size, bool pokeable, bool nudge, QWidget *parent)
    : QWidget(parent), m_moods(&moods), m_bot(bot), m_view(new BotView(bot, size, this))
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
    connect(&moods, &BotMoods::changed, this, &SectionBot::follow);
}

void SectionBot::follow()
{
    if (!m_moods)
        return;
    // Another bot's change also leads here, so the same mood can be set again with an unchanged
    // seq.
    const auto &moods = m_moods->moods();
    const auto found = moods.find(m_bot);
    if (found == moods.end())
        m_view->setMood(BotMood::Idle, 0);
    else
        m_view->setMood(found->second.mood, found->second.seq);
}

} // namespace Orvane
