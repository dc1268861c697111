/*
 * Turns a bot's mood and reactions into one pose per tick. setMood, poke and react record what to
 * show and wake the copy; tick then picks targets for the mood, lets a running reaction override
 * them, adds a blink, and moves the springs and the hop in small time steps. A copy with nothing
 * left to animate pauses itself through sleepFrames, and wake ends the pause on new input, a timer
 * or a BotCenter change. Times are in seconds since construction.
 */
#include "Kit/BotMotion.h"

#include "Kit/BotCenter.h"
#include "Kit/Theme.h"

#include <QPointer>
#include <QRandomGenerator>

#include <chrono>
#include <cmath>
#include <cstdio>

namespace Orvane {

// Unit mass is assumed, so a ratio of 1 is critical damping and less lets the spring overshoot:
// stiffness 100 at ratio 0.5 gives a damping of 2 * 0.5 * 10 = 10.
Spring Spring::make(double stiffness, double dampingRatio)
{
    return {0, 0, stiffness, 2 * dampingRatio * std::sqrt(stiffness)};
}

void Spring::step(double h, double target)
{
    // The new velocity moves x in the same step. Using the old one would feed energy into the
    // swing and could make it grow.
    v += h * (-k * (x - target) - c * v);
    x += h * v;
}

Temperament Temperament::of(Bot bot)
{
    switch (Bot::Value(bot)) {
    case Bot::Scope:
        return {0.9, 0.9, +1};
    case Bot::Tune:
        return {1.12, 0.85, -1};
    case Bot::Watch:
        return {0.82, 0.7, +1};
    case Bot::Echo:
        return {1.0, 1.0, -1};
    case Bot::Scout:
        return {1.35, 1.05, +1};
    }
    return {};
}

namespace {

struct ReactionInfo {
    double length;
    bool mayBlink;
};

// Lengths are in seconds. Wobble's 0.7 and Dizzy's 1.8 appear again in tick as the divisors of
// their decay, so change both together: a longer length here would turn the decay negative and let
// the swing grow again.
ReactionInfo infoOf(BotReaction kind)
{
    switch (kind) {
    case BotReaction::Boing:
        return {0.85, true};
    case BotReaction::Wobble:
        return {0.7, true};
    case BotReaction::Squish:
        return {0.75, true};
    case BotReaction::Nod:
        return {0.65, true};
    case BotReaction::Spin:
        return {0.8, false};
    case BotReaction::Dizzy:
        return {1.8, false};
    }
    return {0, false};
}

QString copyKey(Bot bot, double size)
{
    return bot.rawValue() + QLatin1Char('@') + QString::number(static_cast<long long>(size));
}

// ⌊a⌋ mod n, never negative.
int wrapIndex(double a, int n)
{
    // The remainder of a negative number is negative or zero in C++, hence the second step: a =
    // -0.5 with n = 4 floors to -1, then (-1 + 4) % 4 = 3.
    const long long i = static_cast<long long>(std::floor(a));
    return int(((i % n) + n) % n);
}

} // namespace

BotMotion::Environment BotMotion::systemEnvironment()
{
    // The steady clock does not jump when the system time is changed. The empty last value leaves
    // the reduced motion choice to Theme.
    return {
        [] {
            using namespace std::chrono;
            return duration<double>(steady_clock::now().time_since_epoch()).count();
        },
        [] { return QRandomGenerator::global()->generateDouble(); },
        std::nullopt,
    };
}

std::map<QString, int> &BotMotion::debugFrames()
{
    static std::map<QString, int> frames;
    return frames;
}

BotMotion::BotMotion(Bot bot, double size, Environment environment, QObject *parent)
    : QObject(parent), m_bot(bot), m_size(size), m_env(std::move(environment)),
      m_temper(Temperament::of(bot))
{
    m_born = m_env.now();
    m_blinkAt = random(1.5, 4.0);
    m_reduceMotion = m_env.reduceMotion.value_or(Theme::shared().reduceMotion());
    m_wakeTimer.setSingleShot(true);
    m_wakeTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_wakeTimer, &QTimer::timeout, this, [this] { wake(); });
    connect(&BotCenter::shared(), &BotCenter::changed, this, [this] { wake(); });
}

BotMotion::~BotMotion() = default;

double BotMotion::now() const
{
    return m_env.now() - m_born;
}

double BotMotion::random(double a, double b) const
{
    return a + (b - a) * m_env.random();
}

bool BotMotion::isLead() const
{
    return BotCenter::shared().isLead(this);
}

std::optional<BotReaction> BotMotion::reaction() const
{
    if (!m_reaction)
        return std::nullopt;
    return m_reaction->kind;
}

std::optional<double> BotMotion::wakeAt() const
{
    return m_wakeTimer.isActive() ? m_wakeAt : std::nullopt;
}

void BotMotion::setMood(BotMood mood)
{
    if (debug()) {
        const QByteArray line = QStringLiteral("motion %1 setMood %2 (showing %3)\n")
                                    .arg(copyKey(m_bot, m_size), mood.rawValue(),
                                         m_mood.rawValue())
                                    .toUtf8();
        std::fputs(line.constData(), stderr);
    }
    // A transient mood falls back to Idle when it ends, not to the mood shown before it.
    m_baseMood = mood.isTransient() ? BotMood(BotMood::Idle) : mood;
    show(mood);
}

void BotMotion::show(BotMood mood)
{
    // Setting a lasting mood again keeps its cycle running, while a transient one restarts from
    // its beginning.
    if (!mood.isTransient() && mood == m_mood)
        return;
    m_mood = mood;
    m_moodStart = now();
    // Mood time restarts at zero, so an old beat count could equal a new one and swallow the first
    // beat.
    m_beats.clear();
    if (isLead() && !m_reduceMotion) {
        if (mood == BotMood::Surprised) {
            m_sq.v -= 2.5;
            if (!m_air)
                startHop(0.55);
        } else if (mood == BotMood::Done && !m_air) {
            startHop(1.0);
        }
    }
    wake();
}

void BotMotion::poke(double dir)
{
    const double t = now();
    // Taps count for 2.6 s. The fifth tap inside that window gives Dizzy and empties the list, so
    // the next Dizzy needs five fresh taps.
    std::erase_if(m_taps, [t](double tap) { return !(t - tap < 2.6); });
    m_taps.push_back(t);
    BotReaction choice = BotReaction::Dizzy;
    if (m_taps.size() < 5) {
        // Draws again until the reaction differs from the last poke's. An injected random source
        // therefore has to vary, as a constant one would never leave the loop on a second poke.
        do {
            const int i = std::min(4, int(m_env.random() * 5));
            choice = botPokeReactions[i];
        } while (choice == m_lastPoke);
        m_lastPoke = choice;
    } else {
        m_taps.clear();
    }
    react(choice, dir);
}

void BotMotion::react(BotReaction kind, double dir)
{
    // Zero means the caller has no direction, so the bot's own side decides.
    if (dir == 0)
        dir = m_temper.side;
    m_reaction = Reaction{kind, now(), dir, false};
    // A hop already in the air is left alone, but the reaction itself still replaces the running
    // one.
    if (!m_reduceMotion && !m_air) {
        if (kind == BotReaction::Boing)
            startHop(1.6);
        else if (kind == BotReaction::Spin)
            startHop(0.5);
    }
    wake();
}

bool BotMotion::beat(const char *key, double time, double period)
{
    // True once per period: the count of whole periods is remembered under the key. With time m -
    // 0.28 and period 2.6, m = 0.1 gives -1 and no beat, m = 0.3 gives 0 and fires, and the next
    // beat comes at m = 2.88. Periods skipped between two calls are not made up.
    const double n = std::floor(time / period);
    if (n < 0)
        return false;
    const auto value = static_cast<long long>(n);
    const auto found = m_beats.find(key);
    if (found != m_beats.end() && found->second == value)
        return false;
    m_beats[key] = value;
    return true;
}

void BotMotion::startHop(double scale)
{
    // The hop begins with a 0.07 s crouch that tick counts down before launching. A second request
    // during the crouch is ignored, so the height stays the first one's.
    if (m_crouch <= 0) {
        m_crouch = 0.07;
        m_hopH = m_temper.hop * scale * 0.2;
    }
}

void BotMotion::cancelWake()
{
    m_wakeTimer.stop();
    m_wakeAt.reset();
}

void BotMotion::wake()
{
    cancelWake();
    // Counted even when the copy is already awake, because a pause still queued by sleepFrames
    // compares this number and gives way if it moved.
    ++m_wakes;
    setPaused(false);
}

void BotMotion::setPaused(bool paused)
{
    if (m_paused == paused)
        return;
    m_paused = paused;
    emit pausedChanged(paused);
}

void BotMotion::sleepFrames(std::optional<double> until)
{
    if (m_paused)
        return;
    // Never inside the frame being drawn: the pause lands on the next turn of the event loop,
    // unless something woke the bot in between.
    const quint64 wakes = m_wakes;
    QMetaObject::invokeMethod(
        this,
        [this, until, wakes] {
            if (m_paused || m_wakes != wakes)
                return;
            setPaused(true);
            // No timer runs while the application is inactive; the activation signal wakes the
            // copy instead.
            if (until && BotCenter::shared().appActive()) {
                // The floor of 0.05 s keeps an overdue time from causing a wake at once, and
                // rounding up keeps the timer from being set short: 0.0503 s becomes 51 ms.
                const double delay = std::max(*until - now(), 0.05);
                m_wakeAt = *until;
                m_wakeTimer.start(int(std::ceil(delay * 1000)));
            }
        },
        Qt::QueuedConnection);
}

BotPose BotMotion::tick()
{
    const double t = now();
    const double e = t - m_moodStart;
    const double m = e * m_temper.tempo;
    const double side = m_temper.side;
    if (debug())
        ++debugFrames()[copyKey(m_bot, m_size) + QLatin1Char(' ') + m_mood.rawValue()];
    const bool lead = isLead();

    if (m_mood.isTransient() && e > *m_mood.playSeconds()) {
        m_mood = m_baseMood;
        m_moodStart = t;
        m_beats.clear();
    }

    const bool motion = !m_reduceMotion;
    const auto hop = [&](double scale) {
        if (motion && !m_air)
            startHop(scale);
    };
    const auto kick = [&](double dv) {
        if (motion)
            m_sq.v += dv;
    };

    // Names ending in T, and sqOff, are targets that the springs chase, so a sudden change here
    // still looks smooth. The spin and the eyes skip the springs and reach the pose directly.
    double leanT = 0, gxT = 0, gyT = 0, sqOff = 0, dxT = 0, spin = 0;
    BotEyes eyes = BotEyes::Open;
    std::optional<BotEyes> right;
    const double s1 = std::sin(1.4 * m);
    const double phase = std::fmod(m, 3.6);
    const double s2 = wrapIndex(m / 1.2, 2) == 1 ? -1 : 1;

    switch (BotMood::Value(m_mood)) {
    case BotMood::Idle:
        break;
    case BotMood::Listening:
        eyes = BotEyes::Wide;
        leanT = 0.12 * side;
        gxT = side;
        gyT = std::fmod(m, 2.6) < 0.6 ? 1 : 0;
        if (beat("a", m, 2.6))
            kick(1.5);
        // A second, weaker kick 0.28 after the first makes a double bounce.
        if (beat("b", m - 0.28, 2.6))
            kick(1.2);
        break;
    case BotMood::Thinking:
        leanT = 0.13 * side * s1;
        gxT = s1 > 0 ? side : -side;
        gyT = -1;
        sqOff = 0.03 + 0.03 * std::sin(2.8 * m);
        if (beat("h", m - 2, 4.5))
            hop(0.32);
        break;
    case BotMood::Working: {
        eyes = BotEyes::Focus;
        leanT = phase < 2 ? 0.1 * side : 0.03 * side;
        static constexpr double scan[4] = {-1, 0, 1, 0};
        // For the first 2 units of each 3.6 unit cycle the gaze steps through scan twice per unit,
        // then it glances to one side and the other. At m = 4.1 the phase is 0.5 and the index is
        // floor(8.2) mod 4 = 0, so the gaze target is -1.
        gxT = phase < 2 ? scan[wrapIndex(2 * m, 4)] : (phase < 2.8 ? -side : side);
        gyT = 1;
        if (phase < 2 && beat("k", m, 0.25))
            kick(0.7);
        // The period is two full cycles, so the hop falls in the last glance of every second one.
        if (beat("l", m - 2.9, 7.2))
            hop(0.4);
        break;
    }
    case BotMood::Searching: {
        static constexpr double look[4] = {1, 0, -1, 0};
        // Each look lasts 1.2 units and the lean follows it: m = 3 gives index 2, so gxT is -side
        // and the lean target is -0.08 * side.
        gxT = side * look[wrapIndex(m / 1.2, 4)];
        leanT = 0.08 * gxT;
        if (beat("s", m, 1.2))
            kick(-1.0);
        break;
    }
    case BotMood::Happy:
        eyes = BotEyes::Happy;
        leanT = 0.07 * std::sin(2.4 * m);
        if (beat("h", m, 2.6))
            hop(0.8);
        break;
    case BotMood::Done:
        eyes = e < 0.12 ? BotEyes::Open : BotEyes::Happy;
        break;
    case BotMood::Excited:
        eyes = m_air ? BotEyes::Big : BotEyes::Happy;
        if (beat("a", m, 2.4))
            hop(1.1);
        if (beat("b", m - 0.48, 2.4))
            hop(0.7);
        break;
    case BotMood::Surprised:
        eyes = BotEyes::Big;
        sqOff = e < 0.3 ? -0.18 : 0;
        break;
    case BotMood::Confused:
        // Only the right eye changes; when right is empty, both eyes share one shape. That is why
        // reactions with their own eyes reset it.
        right = BotEyes::Half;
        leanT = 0.16 * side * s2;
        gxT = -side * s2;
        gyT = -1;
        if (beat("c", m, 1.2))
            kick(1.1);
        break;
    case BotMood::Sad:
        eyes = BotEyes::Sad;
        leanT = -0.05 * side;
        gyT = 1;
        sqOff = std::min(0.4 * e, 0.12);
        break;
    }

    bool reactionMayBlink = true;
    if (m_reaction) {
        const double r = t - m_reaction->start;
        const ReactionInfo info = infoOf(m_reaction->kind);
        if (r >= info.length) {
            m_reaction.reset();
        } else {
            reactionMayBlink = info.mayBlink;
            dxT = 0;
            switch (m_reaction->kind) {
            case BotReaction::Boing:
                eyes = m_air ? BotEyes::Big : BotEyes::Happy;
                right.reset();
                break;
            case BotReaction::Wobble: {
                // The decay falls from 1 to 0 over the reaction, so it ends without a jump: at r =
                // 0.35 it is 0.5 and the lean target stays within 0.12.
                const double decay = 1 - r / 0.7, a = 20 * r;
                leanT = 0.24 * decay * std::sin(a);
                sqOff = 0.12 * decay * std::sin(a + 1.5);
                dxT = 0.8 * decay * std::sin(a);
                eyes = BotEyes::Happy;
                right.reset();
                break;
            }
            case BotReaction::Squish:
                if (r < 0.22) {
                    sqOff = 0.26;
                    eyes = BotEyes::Closed;
                } else {
                    // This branch runs on each tick until the reaction ends, so the flag limits
                    // the kick and the hop to one go.
                    if (!m_reaction->fired) {
                        m_reaction->fired = true;
                        kick(-2.5);
                        hop(0.6);
                    }
                    eyes = BotEyes::Big;
                }
                right.reset();
                break;
            case BotReaction::Nod:
                gyT = 1;
                leanT = 0.08;
                if (!m_reaction->fired) {
                    m_reaction->fired = true;
                    kick(1.5);
                }
                break;
            case BotReaction::Spin: {
                // Eases from 0 to 1 with no speed at either end, passing 0.5 at p = 0.5. It
                // arrives at 0.7 s and holds until the reaction ends at 0.8 s.
                const double p = std::min(r / 0.7, 1.0);
                spin = (m_reaction->dir < 0 ? -1 : 1) * (3 * p * p - 2 * p * p * p);
                break;
            }
            case BotReaction::Dizzy: {
                const double decay = 1 - r / 1.8, a = 6 * r;
                leanT = 0.26 * decay * std::sin(a);
                dxT = 2 * decay * std::sin(a - 1);
                sqOff = 0.05 * decay;
                eyes = BotEyes::X;
                right.reset();
                break;
            }
            }
        }
    }

    // A quiet copy keeps its mood's eyes but aims for rest, which lets it settle and sleep. A
    // reaction makes any copy lively, lead or not.
    const bool quiet = !m_reaction && (m_mood == BotMood::Idle || !lead);
    if (quiet) {
        leanT = gxT = sqOff = dxT = 0;
        // Listening raises its gaze on and off with time, so it is dropped here; the steady up or
        // down gaze of other moods may stay.
        if (m_mood == BotMood::Idle || m_mood == BotMood::Listening)
            gyT = 0;
    }

    // Blink.
    bool blinking = false;
    const bool openEyes = eyes == BotEyes::Open || eyes == BotEyes::Wide || eyes == BotEyes::Big
                          || eyes == BotEyes::Focus || eyes == BotEyes::Half;
    if (!quiet && !m_mood.isTransient() && reactionMayBlink && openEyes) {
        const double d = t - m_blinkAt;
        // Counting the last 0.1 s before a blink as blinking stops a copy with reduced motion from
        // falling asleep just ahead of it. The eyes then go half way for 0.05 s, shut until 0.12
        // s, and half way again until 0.17 s.
        if (d >= -0.1) {
            blinking = true;
            if (d >= 0 && d < 0.17) {
                eyes = (d >= 0.05 && d < 0.12) ? BotEyes::Closed : BotEyes::Blink;
                right.reset();
            } else if (d >= 0.17) {
                m_blinkAt = t + 3 + random(0, 3);
            }
        }
    } else if (t > m_blinkAt) {
        // A blink that came due while blinking was not allowed is put off, so the eyes do not
        // blink the moment they may again.
        m_blinkAt = t + 1.5 + random(0, 2);
    }

    // Physics.
    const double prev = m_lastPhysics.value_or(t - 1.0 / 60);
    m_lastPhysics = t;
    if (m_reduceMotion) {
        m_sq.x = m_lean.x = m_dx.x = 0;
        m_y = 0;
        m_air = false;
        m_crouch = 0;
        m_gx.x = gxT;
        m_gy.x = gyT;
    } else {
        // At most 0.05 s is simulated per tick, so a long pause does not throw the springs about.
        // Steps of 1/240 s keep them stable: a 1/60 s frame takes four.
        double remaining = std::min(t - prev, 0.05);
        while (remaining > 0.000001) {
            const double h = std::min(remaining, 1.0 / 240);
            remaining -= h;
            double sqT = sqOff;
            if (m_crouch > 0) {
                m_crouch -= h;
                sqT = sqOff + 0.1;
                if (m_crouch <= 0) {
                    m_air = true;
                    // Against the gravity of 14 below, this speed peaks at m_hopH, since v * v /
                    // (2 * 14) = m_hopH. A height of 0.2 needs a speed of about 2.37.
                    m_vy = std::sqrt(28 * m_hopH);
                    m_sq.v -= 2.5;
                }
            }
            if (m_air) {
                m_vy -= 14 * h;
                m_y += h * m_vy;
                sqT -= std::min(0.03 * std::abs(m_vy), 0.08);
                if (m_y <= 0) {
                    m_y = 0;
                    m_air = false;
                    // Landing squashes in proportion to the impact speed, capped at 4.0, which is
                    // reached at a speed of 2.5.
                    m_sq.v += std::min(1.6 * std::abs(m_vy), 4.0);
                    m_vy = 0;
                }
            }
            m_sq.step(h, sqT);
            m_lean.step(h, leanT);
            m_gx.step(h, gxT);
            m_gy.step(h, gyT);
            m_dx.step(h, dxT);
        }
    }

    // Settling and sleeping.
    const auto off = [](double value, double limit) { return std::abs(value) >= limit; };
    // A done bot's eyes turn happy at 0.12 s: a quiet copy stays awake until they have.
    const bool eyesDue = m_mood == BotMood::Done && t - m_moodStart < 0.12;
    // Both position and speed have to be small, because a spring crossing its rest point is still
    // moving. The gaze is measured from its target, as a quiet copy may look up or down; the
    // others rest at zero.
    const bool moving = eyesDue || m_air || m_crouch > 0 || blinking || off(m_sq.x, 0.006)
                        || off(m_sq.v, 0.05) || off(m_lean.x, 0.006) || off(m_lean.v, 0.05)
                        || off(m_dx.x, 0.006) || off(m_dx.v, 0.05) || off(m_gx.x - gxT, 0.006)
                        || off(m_gx.v, 0.05) || off(m_gy.x - gyT, 0.006) || off(m_gy.v, 0.05);
    // tick ends the mood only once its time is strictly exceeded, so the extra 0.01 s makes the
    // wake land after that point.
    const std::optional<double> moodEnd =
        m_mood.isTransient() ? std::optional(m_moodStart + *m_mood.playSeconds() + 0.01)
                             : std::nullopt;
    // Inactivity comes first and pauses even in mid-hop. With reduced motion there is nothing to
    // settle, so only a blink or its lead-in holds off the pause.
    if (!BotCenter::shared().appActive())
        sleepFrames(std::nullopt);
    else if (m_reduceMotion && !blinking)
        sleepFrames(moodEnd);
    else if (!quiet || moving)
        ;
    else
        sleepFrames(moodEnd);

    BotPose pose;
    // The limits apply to the drawn pose alone; the springs keep their full overshoot and swing
    // back naturally.
    pose.sq = std::clamp(m_sq.x, -0.3, 0.35);
    pose.lean = m_lean.x;
    pose.spin = spin;
    pose.y = m_y;
    pose.dx = m_dx.x;
    pose.gx = std::clamp(m_gx.x, -1.3, 1.3);
    pose.gy = std::clamp(m_gy.x, -1.3, 1.3);
    pose.eyes = eyes;
    pose.eyesRight = right.value_or(eyes);
    return pose;
}

} // namespace Orvane
