#pragma once

#include "Kit/DotMatrixRenderer.h"

#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

namespace Orvane {

// The animated, segmented capacity meter: square dots in a rounded track, one colour per
// segment, laid end to end from the left and cut at the capacity. It can highlight a segment,
// glow at the fill front while its owner is busy (scanning) and let one segment spill sparks.
// The widget is the whole canvas (the track plus 20 points each side and 70 above, 20 below) so
// the glow and sparks have room. It runs a 16 ms precise timer only while something moves and
// stops once two frames in a row were still, or when nothing can be drawn; every change of its
// inputs, a resize and being shown start it again. It takes no clicks.
class DotMatrixBar final : public QWidget {
    Q_OBJECT

public:
    static constexpr int canvasHeight = 146;

    struct Inputs {
        // Per segment, in the capacity's unit; index i goes with hues[i].
        std::vector<double> sizes;
        double capacity = 1;
        // -1: none.
        int hover = -1;
        bool scanning = false;
        // -1: none.
        int spill = -1;
        bool reduceMotion = false;
        bool operator==(const Inputs &) const = default;
    };

    // `hues` fixes the number of segments for the widget's life.
    explicit DotMatrixBar(std::vector<DotHue> hues, QWidget *parent = nullptr);
    ~DotMatrixBar() override;

    // Copies the inputs and wakes the clock (nothing is compared).
    void setInputs(Inputs inputs);
    const Inputs &inputs() const { return m_inputs; }

    // Seconds on a monotonic clock; tests give their own.
    void setTimeSource(std::function<double()> now) { m_now = std::move(now); }
    // The renderer's random source for its sparks, taken by the next renderer built.
    void setRandomSource(std::function<double()> random) { m_random = std::move(random); }

    // One animation frame; the timer calls it.
    void tick();
    void wake();
    bool isRunning() const { return m_timer.isActive(); }
    const DotMatrixRenderer *renderer() const { return m_renderer.get(); }
    // The springs' current segment sizes.
    std::vector<double> shownSizes() const;
    // The scale renderers are built at: the screen's pixel ratio, at most 2 (tests may force one).
    void setScaleOverride(std::optional<double> scale);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    struct Spring {
        double x = 0;
        double v = 0;
    };

    void rebuildIfNeeded();
    double scale() const;

    std::vector<DotHue> m_hues;
    Inputs m_inputs;
    std::unique_ptr<DotMatrixRenderer> m_renderer;
    DotMatrixRenderer::Output m_output;
    QTimer m_timer;
    std::function<double()> m_now;
    std::function<double()> m_random;
    std::optional<double> m_scaleOverride;
    double m_last = 0;
    double m_clock = 0;
    int m_settledFrames = 0;
    std::vector<Spring> m_sizes;
    std::vector<Spring> m_focus;
    Spring m_dim;
    Spring m_scanGlow;
};

} // namespace Orvane
