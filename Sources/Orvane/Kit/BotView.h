#pragma once

#include "Kit/BotMotion.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <optional>

namespace Orvane {

class BotCanvasWidget;

// The one way a screen shows a mascot: a square of `size` in which the bot stands, with a
// larger canvas over it (hops and leans reach beyond the square) that takes no clicks. It owns
// the copy's motion, registers it with BotCenter while shown and draws a frame from a precise
// 60 Hz timer only while the motion is not paused.
class BotView final : public QWidget {
    Q_OBJECT

public:
    struct MoodKey {
        BotMood mood = BotMood::Idle;
        std::int64_t token = 0;
        bool operator==(const MoodKey &) const = default;
    };

    BotView(Bot bot, double size, QWidget *parent = nullptr,
            BotMotion::Environment environment = BotMotion::systemEnvironment());
    ~BotView() override;

    // A new token replays the mood even when it is unchanged; while hidden it is kept for the
    // next show (transient moods then start as idle).
    void setMood(BotMood mood, std::int64_t token);
    void setPokeable(bool pokeable) { m_pokeable = pokeable; }
    // Each change from false to true plays a boing.
    void setNudge(bool nudge);
    // Lead priority; none: the size when at least 28, else -1.
    void setPriority(std::optional<double> priority);
    // Each change pokes the bot once from its own side.
    void setPokeToken(std::int64_t token);
    void setBot(Bot bot);
    void setSize(double size);

    Bot bot() const { return m_bot; }
    double botSize() const { return m_size; }
    BotMotion &motion() { return *m_motion; }
    bool frameClockRunning() const { return m_frames.isActive(); }
    const BotPose &pose() const { return m_pose; }
    QWidget *canvas() const;
    // One frame, as the frame clock draws it.
    void frame();

    QSize sizeHint() const override;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    double registeredPriority() const;
    void placeCanvas();
    void updateClock();

    Bot m_bot;
    double m_size;
    std::unique_ptr<BotMotion> m_motion;
    MoodKey m_mood;
    bool m_pokeable = false;
    bool m_nudge = false;
    std::optional<double> m_priority;
    std::int64_t m_pokeToken = 0;
    bool m_registered = false;
    BotPose m_pose;
    QTimer m_frames;
    QPointer<BotCanvasWidget> m_canvas;
};

// A loading line: a 32-point bot that always leads its bot, and a caption.
class BotLoading final : public QWidget {
    Q_OBJECT

public:
    BotLoading(Bot bot, const QString &text, BotMood mood, QWidget *parent = nullptr);
    BotView *botView() const { return m_view; }

private:
    BotView *m_view;
};

} // namespace Orvane
