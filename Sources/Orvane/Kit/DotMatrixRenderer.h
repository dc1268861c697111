#pragma once

#include <QColor>
#include <QImage>
#include <QRectF>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace Orvane {

// One segment colour of the dot-matrix bar, components 0-1.
struct DotHue {
    double red = 0;
    double green = 0;
    double blue = 0;
    bool operator==(const DotHue &) const = default;
};

// Draws the dot-matrix bar on the processor, one frame at a time: the dots, a soft glow under
// them (one pixel per dot) and an overlay with segment outlines, seams and sparks. It keeps
// per-dot state between frames (the segment a dot showed, a fading flash, rising sparks), so the
// picture reacts to changes. Geometry in points: a grid of 4-point cells, 14 rows, centred in a
// track `width` wide; the canvas is 20 points wider on each side and 146 tall, the track's top
// 70 points down. Everything is allocated when it is made. Main thread only.
class DotMatrixRenderer final {
public:
    static constexpr int rows = 14;
    static constexpr double pitch = 4;
    static constexpr double trackHeight = 56;
    static constexpr double margin = 20;
    static constexpr double canvasHeight = 146;
    static constexpr double trackTop = 70;
    static constexpr int glowSpare = 6;
    static constexpr int maxMotes = 1600;

    struct Frame {
        std::vector<double> sizes;
        std::vector<double> focus;
        double dim = 0;
        double scan = 0;
        int spill = -1;
        double disk = 1;
        double dt = 1.0 / 60.0;
        double t = 0;
    };

    struct Fill {
        // In track points, top-left origin.
        QRectF rect;
        QColor color;
    };

    struct Mote {
        float x = 0, y = 0, vx = 0, vy = 0, age = 0, life = 0;
        int kind = 0;
    };

    struct Output {
        // Premultiplied RGBA: cellsWidth x cellsHeight pixels.
        QImage cells;
        // glowWidth x 26 pixels, one per cell.
        QImage glow;
        // The canvas at `scale`; null when it could not be made.
        QImage overlay;
        std::vector<Fill> fills;
        // Something still fades or flies.
        bool busy = false;
    };

    // None when a bitmap cannot be made. `random` gives uniform numbers in [0, 1) for the sparks.
    static std::unique_ptr<DotMatrixRenderer> make(double width, double scale,
                                                   std::vector<DotHue> hues, bool isDark,
                                                   std::function<double()> random = {});

    Output draw(const Frame &frame);

    double width() const { return m_width; }
    double scale() const { return m_scale; }
    bool isDark() const { return m_isDark; }
    int cols() const { return m_cols; }
    float ox() const { return m_ox; }
    int cellCount() const { return int(m_cellIndex.size()); }
    int glowWidth() const { return m_glowWidth; }
    int glowHeight() const { return m_glowHeight; }
    int cellsWidth() const { return m_cellsWidth; }
    int cellsHeight() const { return m_cellsHeight; }
    const std::vector<Mote> &motes() const { return m_motes; }
    const std::vector<double> &edges() const { return m_edges; }

    // The value hash both the twinkle and the shimmer use, in [0, 1).
    static float hash(std::uint32_t s);
    static float noise(float x, float y);

private:
    struct RGB {
        float r = 0, g = 0, b = 0;
    };

    DotMatrixRenderer(double width, double scale, std::vector<DotHue> hues, bool isDark,
                      std::function<double()> random);

    void dot(int px, int py, int size, const RGB &color, float alpha);
    void blurGlow();
    QImage drawOverlay(double end, const std::vector<double> &keep, const std::vector<double> &focus,
                       double dim, double dt);
    void birth(int column, int row, bool release, int kind);

    double m_width;
    double m_scale;
    int m_cols;
    float m_ox;
    int m_count;
    std::vector<std::int32_t> m_cellIndex, m_cellColumn, m_cellRow;
    std::vector<float> m_threshold, m_edgeLight, m_flickerSeed;
    std::vector<std::int8_t> m_kind;
    std::vector<float> m_heat;
    std::vector<Mote> m_motes;
    std::vector<double> m_edges;
    std::vector<RGB> m_colors, m_hot;
    std::vector<QColor> m_colorRefs;
    int m_cellsWidth, m_cellsHeight;
    int m_glowWidth, m_glowHeight;
    QImage m_cells, m_glow, m_overlay;
    std::vector<std::uint8_t> m_glowScratch;
    bool m_isDark;
    RGB m_empty;
    float m_emptyAlpha;
    QColor m_seam;
    std::function<double()> m_random;
    // What the last overlay was drawn from: redrawn only when it changed or sparks fly.
    struct OverlayKey {
        std::vector<double> edges, keep, focus;
        double dim = -1;
        bool operator==(const OverlayKey &) const = default;
    };
    OverlayKey m_overlayKey;
    bool m_overlayDrawn = false;
};

} // namespace Orvane
