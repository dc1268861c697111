#pragma once

#include "Mascots/Bot.h"

#include <QObject>
#include <QTimer>

#include <unordered_map>
#include <utility>
#include <vector>

namespace Orvane {

class BotMotion;

// The one registry of on-screen bot copies: elects each bot's lead (highest priority of at
// least 0), follows whether the application is active, and wakes every copy (`changed`) when
// either changes. Main thread only; it stores identities and keeps no copy alive.
class BotCenter final : public QObject {
    Q_OBJECT

public:
    static BotCenter &shared();

    // Follows the application's activity (and prints the frame report under ORVANE_BOT_DEBUG);
    // later calls do nothing.
    void start();
    bool started() const { return m_started; }

    void registerCopy(const BotMotion *motion, double priority);
    void unregisterCopy(const BotMotion *motion);
    bool isLead(const BotMotion *motion) const;
    const BotMotion *lead(Bot bot) const;

    bool appActive() const { return m_appActive; }
    // What the activation handlers do; tests call it directly.
    void setAppActive(bool active);

    // "frames/5s: " and the counts of BotMotion::debugFrames, which it empties.
    static QString frameReport();

signals:
    void changed();

private:
    BotCenter() = default;
    void elect(Bot bot);

    bool m_appActive = true;
    bool m_started = false;
    std::unordered_map<Bot, std::vector<std::pair<const BotMotion *, double>>> m_copies;
    std::unordered_map<Bot, const BotMotion *> m_leads;
    QTimer m_reportTimer;
};

} // namespace Orvane
