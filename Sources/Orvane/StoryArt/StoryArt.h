#pragma once

#include "Kit/Theme.h"

#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QRectF>
#include <QSet>
#include <QString>
#include <QTimer>
#include <QTransform>
#include <QWidget>

#include <optional>
#include <vector>

namespace Orvane {

// How far a change has come at time `t`, for pictures that are a pure function of their clock.
// Every curve is 0 before `start` and exactly 1 once it has settled, also for an infinite `t`.
namespace ArtMotion {
double easeOut(double start, double seconds, double t);
double easeInOut(double start, double seconds, double t);
double spring(double start, double response, double damping, double t);
// The spring of the beat sequencer (0.6 s, damping 0.82).
double beatSpring(double start, double t);
// From `from` to `to` by `progress` (not clamped: a spring may overshoot).
double mix(double from, double to, double progress);

// A list of waits: step k is reached after the sum of the first k waits.
class Beats final {
public:
    explicit Beats(std::vector<double> waits) : m_waits(std::move(waits)) {}
    int last() const { return int(m_waits.size()); }
    // The step at `t` (the last one for an infinite `t`).
    int step(double t) const;
    // When step k is reached (0 for k <= 0).
    double at(int k) const;
    // The spring that carries a change made on reaching step k: 0 before, 1 once settled.
    double toward(int k, double t) const;
    double settled() const { return at(last()) + 1.5; }

private:
    std::vector<double> m_waits;
};
} // namespace ArtMotion

// A story card's picture: painted in a fixed design box and scaled down (never up) about its
// centre into whatever room the widget has, so the frame can give it any size. The picture is a
// function of `time()`, the seconds since the art first came on screen; a clock runs while it
// is shown and still moving. Under reduce motion the final picture shows at once.
class StoryArt : public QWidget {
    Q_OBJECT

public:
    explicit StoryArt(QSizeF designSize, QWidget *parent = nullptr);
    ~StoryArt() override;

    QSizeF designSize() const { return m_design; }
    // The uniform scale and placement of the design box in the widget.
    qreal fitScale() const;
    QTransform designToWidget() const;

    double time() const { return m_time; }
    // Stops the clock at `seconds` (tests and benchmarks draw a chosen moment).
    void setTime(double seconds);
    bool clockRunning() const { return m_frames.isActive(); }

    bool reduceMotion() const { return m_reduceMotion; }
    void setReduceMotion(bool reduce);
    // The dark card surface draws its arts dark whatever the window's appearance; none follows
    // the theme.
    void setAppearance(std::optional<Appearance> appearance);
    QColor color(const ColorPair &pair) const;
    bool isDark() const;

    // When nothing moves any more.
    virtual double duration() const = 0;
    // Named rectangles of the picture, in design coordinates.
    virtual QHash<QString, QRectF> anchors() const { return {}; }
    // The one spoken description of the whole picture.
    virtual QString summary() const = 0;

    // The image at an address when it is in memory; otherwise starts loading it once and
    // repaints when it arrives. None for no address or one that gives no image.
    const QImage *image(const std::optional<QString> &url);

    // Draws the design box at the painter's current transform (the widget paints through it).
    void paintDesign(QPainter &painter);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {0, 0}; }

signals:
    // After each clock tick, for companions drawn from the same clock.
    void ticked();

protected:
    // The moment to draw: the clock, or past the end under reduce motion.
    double now() const;
    // Whether each showing replays the picture from its start; otherwise it goes on from
    // where it was.
    void setReplaysOnShow(bool replays) { m_replays = replays; }
    // Runs the clock again after a change that moves the picture (a press), when shown.
    void wake();
    virtual void paintArt(QPainter &painter) = 0;
    // A press at a point of the design box.
    virtual void pressAt(QPointF) {}

    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void tick();
    void startClock();
    void load(const QString &url);

    QSizeF m_design;
    double m_time = 0;
    double m_base = 0;
    bool m_frozen = false;
    bool m_replays = false;
    bool m_reduceMotion;
    bool m_reduceChosen = false;
    std::optional<Appearance> m_appearance;
    QElapsedTimer m_clock;
    QTimer m_frames;
    QHash<QString, QImage> m_images;
    QSet<QString> m_requested;
};

} // namespace Orvane
