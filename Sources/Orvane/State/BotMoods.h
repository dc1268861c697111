#pragma once

#include "Mascots/Bot.h"
#include "Mascots/BotMood.h"
#include "State/ChangeNotifier.h"

#include <QObject>

#include <cstdint>
#include <functional>
#include <unordered_map>

namespace Orvane {

// Each mascot's latest mood, as events: setting the same mood twice plays it twice. Emits
// `changed()` once per event-loop turn after any mood was set. Main thread only.
class BotMoods final : public QObject {
    Q_OBJECT

public:
    struct MoodEvent {
        BotMood mood = BotMood::Idle;
        // Grows with every event of the bot, so the same mood set twice plays twice.
        std::int64_t seq = 0;
        bool operator==(const MoodEvent &) const = default;
    };

    explicit BotMoods(QObject *parent);

    const std::unordered_map<Bot, MoodEvent> &moods() const { return m_moods; }
    // The one way to set a mascot's mood; every call is a new event.
    void setMood(Bot bot, BotMood mood);

    // Called after every mood set.
    void setChanged(std::function<void()> changed) { m_changed = std::move(changed); }

signals:
    void changed();

private:
    ChangeNotifier m_notifier;
    std::function<void()> m_changed;
    std::unordered_map<Bot, MoodEvent> m_moods;
};

} // namespace Orvane
