/*
 * Keeps each bot's latest mood with a sequence number and announces it in two ways: the
 * `m_changed` callback runs at once on every call, while the `changed` signal goes through the
 * notifier, once per event-loop turn.
 */
#include "State/BotMoods.h"

#include <QString>

#include <cstdio>

namespace Orvane {

BotMoods::BotMoods(QObject *parent)
    : QObject(parent), m_notifier(this, [this] { emit changed(); })
{
}

void BotMoods::setMood(Bot bot, BotMood mood)
{
    const auto found = m_moods.find(bot);
    // A bot's first mood gets number 1, its next one 2, even if the mood is the same.
    const MoodEvent event{mood, found == m_moods.end() ? 1 : found->second.seq + 1};
    m_moods.insert_or_assign(bot, event);
    m_notifier.notify();
    if (m_changed)
        m_changed();
    if (Bot::debug()) {
        const QByteArray line = QStringLiteral("state mood %1 -> %2 #%3\n")
                                    .arg(bot.rawValue(), mood.rawValue())
                                    .arg(event.seq)
                                    .toUtf8();
        std::fputs(line.constData(), stderr);
    }
}

} // namespace Orvane
