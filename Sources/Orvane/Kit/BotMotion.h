#pragma once

#include "Mascots/Bot.h"
#include "Mascots/BotMood.h"

#include <QObject>
#include <QTimer>

#include <functional>
#include <map>
#include <optional>
#include <unordered_map>
#include <vector>

namespace Orvane {

enum class BotEyes { Open, Wide, Big, Focus, Half, Blink, Closed, Happy, Sad, X };

enum class BotReaction { Boing, Wobble, Squish, Nod, Spin, Dizzy };
// What a single click may play (never Dizzy, which takes five).
inline constexpr BotReaction botPokeReactions[] = {BotReaction::Boing, BotReaction::Wobble,
                                                   BotReaction::Squish, BotReaction::Nod,
                                                   BotReaction::Spin};

// A damped spring on one value, stepped semi-implicitly.
struct Spring {
    double x = 0;
    double v = 0;
    double k = 0;
    double c = 0;
    static Spring make(double stiffness, double dampingRatio);
    void step(double h, double target);
};

// Each bot's fixed character: how fast its rhythms run, how high it hops, where it leans.
struct Temperament {
    double tempo = 1;
    double hop = 1;
    double side = 1;
    static Temperament of(Bot bot);
};

// One frame of a bot, as the canvas draws it.
struct BotPose {
    double sq = 0;
    double lean = 0;
    double spin = 0;
    double y = 0;
    double dx = 0;
    double gx = 0;
    double gy = 0;
    BotEyes eyes = BotEyes::Open;
    std::optional<BotEyes> eyesRight;
    bool operator==(const BotPose &) const = default;
};

// One on-screen copy's choreography: moods and clicks become a per-frame spring-and-gravity
// simulation. It pauses itself (`paused`) as soon as nothing moves, so resting bots cost
// nothing; only the lead copy of a bot (BotCenter) plays a mood in full and blinks.
class BotMotion final : public QObject {
    Q_OBJECT

public:
    // Where time, chance and the reduce-motion setting come from; tests inject their own.
    struct Environment {
        std::function<double()> now;    // monotonic seconds
        std::function<double()> random; // uniform in [0, 1]
        std::optional<bool> reduceMotion; // none: the theme's setting, read once
    };
    static Environment systemEnvironment();

    BotMotion(Bot bot, double size, Environment environment = systemEnvironment(),
              QObject *parent = nullptr);
    ~BotMotion() override;

    Bot bot() const { return m_bot; }
    double size() const { return m_size; }

    void setMood(BotMood mood);
    // A click: dir -1 from the left, +1 from the right, 0 the bot's own side.
    void poke(double dir);
    void react(BotReaction kind, double dir);
    // Advances to now; called once per displayed frame while not paused.
    BotPose tick();
    // Resumes frames and drops a pending wake-up.
    void wake();
    // Forgets the pending wake-up (the view is going away).
    void cancelWake();

    bool paused() const { return m_paused; }
    BotMood mood() const { return m_mood; }
    double height() const { return m_y; }
    bool airborne() const { return m_air; }
    std::optional<BotReaction> reaction() const;
    // Bot time at which a pending wake-up fires; none when none is scheduled.
    std::optional<double> wakeAt() const;

    // ORVANE_BOT_DEBUG: frames drawn per "bot@size mood" since the last report.
    static bool debug() { return Bot::debug(); }
    static std::map<QString, int> &debugFrames();

signals:
    void pausedChanged(bool paused);

private:
    struct Reaction {
        BotReaction kind;
        double start;
        double dir;
        bool fired;
    };

    double now() const;
    double random(double a, double b) const;
    bool isLead() const;
    void show(BotMood mood);
    bool beat(const char *key, double time, double period);
    void startHop(double scale);
    void sleepFrames(std::optional<double> until);
    void setPaused(bool paused);

    Bot m_bot;
    double m_size;
    Environment m_env;
    Temperament m_temper;
    double m_born;
    BotMood m_baseMood = BotMood::Idle;
    BotMood m_mood = BotMood::Idle;
    double m_moodStart = 0;
    Spring m_sq = Spring::make(170, 0.22);
    Spring m_lean = Spring::make(110, 0.45);
    Spring m_gx = Spring::make(260, 0.9);
    Spring m_gy = Spring::make(260, 0.9);
    Spring m_dx = Spring::make(380, 0.18);
    double m_y = 0;
    double m_vy = 0;
    bool m_air = false;
    double m_crouch = 0;
    double m_hopH = 0;
    std::optional<double> m_lastPhysics;
    double m_blinkAt = 0;
    std::unordered_map<std::string, long long> m_beats;
    std::optional<Reaction> m_reaction;
    std::vector<double> m_taps;
    std::optional<BotReaction> m_lastPoke;
    QTimer m_wakeTimer;
    std::optional<double> m_wakeAt;
    bool m_reduceMotion = false;
    bool m_paused = false;
    // Counts wake-ups, so a pause posted before a wake-up in the same turn is dropped.
    quint64 m_wakes = 0;
};

} // namespace Orvane
