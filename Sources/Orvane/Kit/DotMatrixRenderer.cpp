/*
 * Paints a segmented bar as a grid of dots and hands back three images plus flat fills. The
 * constructor fixes the grid and its per-cell tables; draw() then turns sizes into segment edges,
 * walks the live cells, compares a brightness level with each cell's dither threshold, and writes
 * dots and glow pixels. Cell state carries over: m_kind shows which cells changed segment, m_heat
 * holds their fading flash, and both feed the sparks in m_motes. Within a frame the cell walk
 * comes before blurGlow() and drawOverlay(), since it fills what they process.
 */
#include "Kit/DotMatrixRenderer.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>

namespace Orvane {

namespace {

// The 4 x 4 ordered-dither matrix, each entry b as (b + 0.5) / 16.
constexpr float bayerEntry(int b) { return (float(b) + 0.5f) / 16.0f; }
// Entries run from 0.03125 to 0.96875 and are looked up by row % 4, then column % 4. Neighbouring
// cells therefore get well-spread thresholds, and a smooth brightness turns into an even scatter
// of lit dots.
constexpr float bayer[16] = {bayerEntry(0),  bayerEntry(8),  bayerEntry(2),  bayerEntry(10),
                             bayerEntry(12), bayerEntry(4),  bayerEntry(14), bayerEntry(6),
                             bayerEntry(3),  bayerEntry(11), bayerEntry(1),  bayerEntry(9),
                             bayerEntry(15), bayerEntry(7),  bayerEntry(13), bayerEntry(5)};

// Two different odd multipliers fold a pair of numbers into one hash input, so (1, 2) and (2, 1)
// give different sums. The unsigned arithmetic may wrap.
constexpr std::uint32_t hashA = 374761393u;
constexpr std::uint32_t hashB = 668265263u;

float clamp01(double v) { return float(std::clamp(v, 0.0, 1.0)); }
// Clamps before narrowing, because converting an out-of-range float to an 8-bit integer is
// undefined. Fractions are cut off, not rounded.
std::uint8_t byte(float v) { return std::uint8_t(std::clamp(v, 0.0f, 255.0f)); }

QColor withAlpha(const QColor &color, double alpha)
{
    QColor copy = color;
    copy.setAlphaF(float(std::clamp(alpha, 0.0, 1.0)));
    return copy;
}

} // namespace

// Mixes the bits, then keeps the low 24 of them. A float holds 24 bits exactly, so dividing by
// 2^24 cannot round up to 1.
float DotMatrixRenderer::hash(std::uint32_t s)
{
    std::uint32_t h = s ^ (s >> 13);
    h = h * 1274126177u;
    h = h ^ (h >> 16);
    return float(h & 0xFFFFFFu) / 16777216.0f;
}

// Value noise: hashes the four lattice corners around the point and blends them with smoothstep
// weights, so the result stays continuous across lattice lines.
float DotMatrixRenderer::noise(float x, float y)
{
    const float fxFloor = std::floor(x);
    const float fyFloor = std::floor(y);
    // Goes through a signed integer because the coordinates turn negative as time runs, and
    // converting a negative float straight to unsigned is undefined.
    const auto ix = std::uint32_t(std::int32_t(fxFloor));
    const auto iy = std::uint32_t(std::int32_t(fyFloor));
    const float fx = x - fxFloor;
    const float fy = y - fyFloor;
    const float sx = fx * fx * (3 - 2 * fx);
    const float sy = fy * fy * (3 - 2 * fy);
    const float h00 = hash(ix * hashA + iy * hashB);
    const float h10 = hash((ix + 1) * hashA + iy * hashB);
    const float h01 = hash(ix * hashA + (iy + 1) * hashB);
    const float h11 = hash((ix + 1) * hashA + (iy + 1) * hashB);
    // Bilinear blend in expanded form. With sx = sy = 1 the terms cancel down to h11, with both at
    // 0 only h00 is left.
    return h00 + sx * (h10 - h00) + sy * (h01 - h00) + sx * sy * (h00 - h10 - h01 + h11);
}

std::unique_ptr<DotMatrixRenderer> DotMatrixRenderer::make(double width, double scale,
                                                           std::vector<DotHue> hues, bool isDark,
                                                           std::function<double()> random)
{
    // The constructor is private, so std::make_unique cannot reach it.
    std::unique_ptr<DotMatrixRenderer> renderer(
        new DotMatrixRenderer(width, scale, std::move(hues), isDark, std::move(random)));
    if (renderer->m_cells.isNull() || renderer->m_glow.isNull() || renderer->m_overlay.isNull())
        return nullptr;
    return renderer;
}

// The width is floored and held to at least 40 points. A width of 403.7 becomes 403, which gives
// 100 columns and a left offset of 1.5. m_cols and m_ox are computed from m_width, so the members
// must stay declared in that order.
DotMatrixRenderer::DotMatrixRenderer(double width, double scale, std::vector<DotHue> hues,
                                     bool isDark, std::function<double()> random)
    : m_width(std::max(std::floor(width), 40.0)), m_scale(std::clamp(scale, 1.0, 2.0)),
      m_cols(int(float(m_width) * 0.25f)), m_ox(float((m_width - m_cols * pitch) / 2)),
      m_count(int(hues.size())), m_isDark(isDark), m_random(std::move(random))
{
    if (!m_random) {
        // The fixed seed gives each renderer without its own source the same sequence. The engine
        // sits behind a shared pointer so that copies of the std::function advance one common
        // state.
        auto engine = std::make_shared<std::mt19937>(0x5eed);
        m_random = [engine] { return std::uniform_real_distribution<double>(0, 1)(*engine); };
    }
    for (const DotHue &hue : hues) {
        const RGB color{float(hue.red * 255), float(hue.green * 255), float(hue.blue * 255)};
        m_colors.push_back(color);
        // Flashes and young sparks head for this colour: white on a dark background, the segment
        // colour at 45 % on a light one.
        m_hot.push_back(isDark ? RGB{255, 255, 255}
                               : RGB{color.r * 0.45f, color.g * 0.45f, color.b * 0.45f});
        m_colorRefs.push_back(QColor::fromRgbF(float(hue.red), float(hue.green), float(hue.blue)));
    }
    m_empty = isDark ? RGB{255, 255, 255} : RGB{0, 0, 0};
    m_emptyAlpha = isDark ? 18 : 22;
    m_seam = isDark ? QColor::fromRgbF(1, 1, 1, 0.62f) : QColor::fromRgbF(0, 0, 0, 0.22f);
    // Segment i spans m_edges[i] to m_edges[i + 1], hence one entry more than there are segments.
    m_edges.assign(std::size_t(m_count) + 1, 0.0);
    // -1 marks a cell outside the segments. Starting there makes the cells filled by the first
    // frame count as changed, so they flash.
    m_kind.assign(std::size_t(m_cols) * rows, std::int8_t(-1));
    m_heat.assign(std::size_t(m_cols) * rows, 0.0f);

    // The grid cut to a rounded rectangle: centres within 9 points of the inner rectangle.
    for (int c = 0; c < m_cols; ++c) {
        for (int r = 0; r < rows; ++r) {
            const double x = m_ox + (c + 0.5) * pitch;
            const double y = (r + 0.5) * pitch;
            const double dx = std::max({10 - x, x - (m_width - 10), 0.0});
            const double dy = std::max({10 - y, y - 46, 0.0});
            // With an offset of 0, the corner cell's centre (2, 2) lies 8 points out both ways:
            // 128 > 81, so it is cut. The next cell at (6, 2) gives 16 + 64 = 80 and stays.
            if (dx * dx + dy * dy > 81)
                continue;
            // Cells are stored column by column, and draw() depends on that to look up the segment
            // once per column. The stored index itself is row-major and addresses m_kind and
            // m_heat.
            m_cellIndex.push_back(r * m_cols + c);
            m_cellColumn.push_back(c);
            m_cellRow.push_back(r);
            m_threshold.push_back(bayer[(r % 4) * 4 + (c % 4)]);
            // Distance to the nearer long edge. The outermost rows have d = 2 and a light of 1,
            // the next ones d = 6 and about 0.45, and the middle is close to 0.
            const double d = std::min(y, trackHeight - y);
            m_edgeLight.push_back(float(std::exp(-(d - 2) / 5)));
            m_flickerSeed.push_back(7 * hash(std::uint32_t(c) * hashA + std::uint32_t(r) * hashB));
        }
    }

    m_cellsWidth = int(std::round(m_width * m_scale));
    m_cellsHeight = int(std::round(trackHeight * m_scale));
    // The spare border on each side takes the spill of the blur: three passes reaching 2 pixels
    // each make 6, which is glowSpare.
    m_glowWidth = m_cols + 2 * glowSpare;
    m_glowHeight = rows + 2 * glowSpare;
    // This format stores bytes as R, G, B, A on any machine, which lets dot() and draw() write
    // pixels directly.
    m_cells = QImage(m_cellsWidth, m_cellsHeight, QImage::Format_RGBA8888_Premultiplied);
    m_glow = QImage(m_glowWidth, m_glowHeight, QImage::Format_RGBA8888_Premultiplied);
    m_overlay = QImage(int(std::round(m_scale * (m_width + 2 * margin))),
                       int(std::round(m_scale * canvasHeight)), QImage::Format_ARGB32_Premultiplied);
    m_glowScratch.assign(std::size_t(m_glowWidth) * m_glowHeight * 4, 0);
}

// Overwrites a square of pixels without blending. Squares are trimmed at the right and bottom
// edges, while one starting left of or above the image is dropped whole. Alpha runs from 0 to 255.
void DotMatrixRenderer::dot(int px, int py, int size, const RGB &color, float alpha)
{
    if (px < 0 || py < 0 || size <= 0)
        return;
    const int right = std::min(px + size, m_cellsWidth);
    const int bottom = std::min(py + size, m_cellsHeight);
    if (right <= px || bottom <= py)
        return;
    const float a = std::clamp(alpha, 0.0f, 255.0f);
    // Premultiplied: white at alpha 18 is stored as 18, 18, 18, 18.
    const std::uint8_t pixel[4] = {byte(color.r * a / 255), byte(color.g * a / 255),
                                   byte(color.b * a / 255), byte(a)};
    const qsizetype stride = m_cells.bytesPerLine();
    uchar *bits = m_cells.bits();
    for (int y = py; y < bottom; ++y) {
        uchar *row = bits + y * stride + px * 4;
        for (int x = px; x < right; ++x, row += 4)
            std::memcpy(row, pixel, 4);
    }
}

// Adds one spark at a cell's centre, in canvas points, and does nothing once maxMotes are in
// flight. Sparks released by a vanishing cell rise faster and live slightly longer than those shed
// by a lit one.
void DotMatrixRenderer::birth(int column, int row, bool release, int kind)
{
    if (int(m_motes.size()) >= maxMotes)
        return;
    const auto u1 = float(m_random());
    const auto u2 = float(m_random());
    const auto u3 = float(m_random());
    Mote mote;
    mote.x = float(m_ox + margin + (column + 0.5) * pitch);
    mote.y = float(trackTop + (row + 0.5) * pitch);
    mote.kind = kind;
    if (release) {
        // Sideways speed runs from -12 to 18, so sparks tend to drift right. The vertical speed is
        // negative because y grows downwards.
        mote.vx = (u1 - 0.4f) * 30;
        mote.vy = -(u2 * 70 + 24);
        mote.life = u3 * 0.9f + 0.7f;
    } else {
        mote.vx = (u1 - 0.4f) * 22;
        mote.vy = -(u2 * 46 + 14);
        mote.life = u3 * 0.9f + 0.6f;
    }
    m_motes.push_back(mote);
}

// Advances the kept state by frame.dt and renders the result, so each call moves flashes and
// sparks on. Missing sizes or focus values count as 0.
DotMatrixRenderer::Output DotMatrixRenderer::draw(const Frame &frame)
{
    const auto sizeAt = [&](int i) { return i < int(frame.sizes.size()) ? frame.sizes[i] : 0.0; };
    std::vector<double> focus(std::size_t(m_count), 0.0);
    for (int i = 0; i < m_count && i < int(frame.focus.size()); ++i)
        focus[i] = frame.focus[i];

    // 1. Segment boundaries; whatever exceeds the capacity is cut at the track's right end.
    double sum = 0;
    m_edges[0] = 0;
    for (int i = 0; i < m_count; ++i) {
        sum += std::max(sizeAt(i), 0.0);
        // For a width of 400, a disk of 100 and sizes 30, 50 and 40, the edges become 0, 120, 320
        // and 400, the last one capped. Negative sizes were raised to 0 above, so edges do not run
        // backwards.
        m_edges[i + 1] = frame.disk <= 0 ? 0 : m_width * std::min(sum / frame.disk, 1.0);
    }
    const double end = m_edges[m_count];

    // 2. Per-frame values.
    const double decay = std::exp(-frame.dt / 0.42);
    const double pixelPitch = pitch * m_scale;
    // Dot sizes and insets are whole pixels, which keeps the squares sharp. At scale 2 a cell is 8
    // pixels wide and a big dot takes 6 of them, inset by 1.
    const int big = std::max(int(std::round(3 * m_scale)), 2);
    const int small = std::max(int(std::round(1.5 * m_scale)), 1);
    const int bigInset = int(std::round((pixelPitch - big) / 2));
    const int smallInset = int(std::round((pixelPitch - small) / 2));
    std::vector<double> keep(static_cast<std::size_t>(m_count), 1.0);
    for (int i = 0; i < m_count; ++i)
        keep[i] = 1 - 0.68 * frame.dim * (1 - focus[i]);

    // 3. Clear.
    m_cells.fill(Qt::transparent);
    // Filling detaches the image if an earlier Output still shares its pixels, so the raw pointer
    // below has to be fetched afterwards.
    m_glow.fill(Qt::transparent);
    uchar *glowBits = m_glow.bits();
    const qsizetype glowStride = m_glow.bytesPerLine();

    // 4. The live cells, column by column.
    int previousColumn = -1;
    // Column centres only grow during the walk, so the cursor moves forward and is not reset.
    int cursor = 0;
    int segment = -1;
    double front = 0;
    const float t = float(frame.t);
    for (std::size_t i = 0; i < m_cellIndex.size(); ++i) {
        const int column = m_cellColumn[i];
        const int row = m_cellRow[i];
        const int g = m_cellIndex[i];
        if (column != previousColumn) {
            previousColumn = column;
            const double x = m_ox + (column + 0.5) * pitch;
            // Steps past segments that end at or before this centre, including empty ones, and
            // stops at the last segment.
            while (cursor < m_count - 1 && m_edges[cursor + 1] <= x)
                ++cursor;
            segment = (m_count > 0 && x < end && m_edges[cursor] <= x && x < m_edges[cursor + 1])
                          ? cursor
                          : -1;
            // A highlight trailing back from the filled end, down to about 37 % of frame.scan 22
            // points behind it.
            front = x >= end ? 0 : frame.scan * std::exp(-(end - x) / 22);
        }
        const int s = segment;

        // A cell that kept its segment just cools. Tiny heat is set to 0 so that it settles.
        if (m_kind[g] == s) {
            if (m_heat[g] > 0) {
                m_heat[g] = float(m_heat[g] * decay);
                if (m_heat[g] < 0.001f)
                    m_heat[g] = 0;
            }
        } else {
            const int old = m_kind[g];
            // The random number is drawn last, so the generator advances only for cells leaving
            // the spilling segment. Three in four of those throw a spark.
            if (old >= 0 && old == frame.spill && m_random() < 0.75)
                birth(column, row, true, old);
            // A cell that joined a segment starts a full flash, one that was emptied goes dark at
            // once.
            m_kind[g] = std::int8_t(s);
            m_heat[g] = s >= 0 ? 1.0f : 0.0f;
        }

        const int px = int(m_ox * m_scale + pixelPitch * column);
        const int py = int(pixelPitch * row);
        if (s < 0) {
            dot(px + smallInset, py + smallInset, small, m_empty, m_emptyAlpha);
            continue;
        }
        // Two noise layers drift against each other: as t grows, the broad one moves right and the
        // fine one left, which hides the repetition of a single moving pattern.
        const float broad = noise(0.045f * column - 0.32f * t, 0.11f * row + 0.096f * t);
        const float fine = noise(0.13f * column + 0.192f * t, 0.3f * row);
        // Stretches the middle of the noise to the full range: 0.42 and below gives 0, 0.8 and
        // above gives 1.
        const float n = std::clamp((0.65f * broad + 0.35f * fine - 0.42f) / 0.38f, 0.0f, 1.0f);
        const float shimmer = n * n * (3 - 2 * n);
        // The step number changes each time t grows by 0.625, and about 6 in 1000 hashes pass the
        // limit, so a glint is rare and holds for one step.
        const auto k = std::int64_t(std::floor(1.6 * frame.t) + m_flickerSeed[i]);
        const float glint =
            hash(std::uint32_t(g) * hashA + std::uint32_t(k) * hashB) > 0.994f ? 1.0f : 0.0f;
        // An edge row without shimmer, heat, focus, front or glint reaches 0.62. In the top row,
        // whose thresholds are about 0.03, 0.53, 0.16 and 0.66, that lights three of every four
        // cells.
        const double level = 0.66 * m_edgeLight[i] - 0.04 + 0.44 * shimmer + 0.6 * m_heat[g] +
                             0.22 * focus[s] + 0.55 * front + glint;
        if (level > m_threshold[i]) {
            const float mix =
                float(std::min(0.95 * m_heat[g] + 0.1 * focus[s] + 0.85 * front + 0.6 * glint, 1.0));
            const RGB &base = m_colors[s];
            const RGB &hot = m_hot[s];
            const RGB color{base.r + mix * (hot.r - base.r), base.g + mix * (hot.g - base.g),
                            base.b + mix * (hot.b - base.b)};
            dot(px + bigInset, py + bigInset, big, color, float(keep[s] * 242));
            // The chance scales with dt to keep the rate steady across frame rates: at 1/60 it is
            // about 3.7 % per lit cell. The new spark also reheats its cell.
            if (s == frame.spill && int(m_motes.size()) < maxMotes && m_random() < 2.2 * frame.dt) {
                birth(column, row, false, s);
                m_heat[g] = std::max(m_heat[g], 0.7f);
            }
            const float glowAlpha = std::min(float(keep[s] * 255 * (0.55 + 0.45 * mix)), 255.0f);
            // One glow pixel per cell, shifted by the spare border. Unlit cells leave theirs
            // transparent.
            uchar *pixel = glowBits + (row + glowSpare) * glowStride + (column + glowSpare) * 4;
            pixel[0] = byte(color.r * glowAlpha / 255);
            pixel[1] = byte(color.g * glowAlpha / 255);
            pixel[2] = byte(color.b * glowAlpha / 255);
            pixel[3] = byte(glowAlpha);
        } else {
            // Below the threshold the cell still shows a small faint dot in its segment's colour,
            // so the filled part stays readable.
            dot(px + smallInset, py + smallInset, small, m_colors[s], float(keep[s] * 70));
        }
    }

    // 5. The soft glow.
    blurGlow();

    // 6. The washes behind the segments.
    Output out;
    for (int i = 0; i < m_count; ++i) {
        const double w = m_edges[i + 1] - m_edges[i];
        if (w < 0.25)
            continue;
        out.fills.push_back({QRectF(m_edges[i], 0, w, trackHeight),
                             withAlpha(m_colorRefs[i], 0.12 * keep[i] + 0.06 * focus[i])});
    }

    // 7. Outline, seams and sparks.
    out.overlay = drawOverlay(end, keep, focus, frame.dim, frame.dt);

    // 8. Still alive?
    out.busy = !m_motes.empty();
    // Asked after drawOverlay(), which has already removed expired sparks. A full flash keeps this
    // true for about 1.6 seconds. Shimmer and glints do not count.
    for (std::size_t i = 0; !out.busy && i < m_cellIndex.size(); ++i)
        out.busy = m_heat[m_cellIndex[i]] > 0.02f;

    // QImage shares its pixels on copy, so handing out the images costs little until the next
    // frame writes to them.
    out.cells = m_cells;
    out.glow = m_glow;
    return out;
}

// Filters premultiplied channels alike, so transparent pixels do not darken the colour around
// them.
void DotMatrixRenderer::blurGlow()
{
    // Three passes of a 5 x 5 box filter with edge extension, each done as two 5-tap runs.
    const int w = m_glowWidth;
    const int h = m_glowHeight;
    uchar *glow = m_glow.bits();
    const qsizetype stride = m_glow.bytesPerLine();
    std::uint8_t *scratch = m_glowScratch.data();
    const auto at = [](int v, int most) { return std::clamp(v, 0, most); };
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < h; ++y) {
            const uchar *src = glow + y * stride;
            // The scratch rows are packed without padding, whereas the image rows follow its own
            // stride.
            std::uint8_t *dst = scratch + std::size_t(y) * w * 4;
            for (int x = 0; x < w; ++x)
                for (int ch = 0; ch < 4; ++ch) {
                    int total = 0;
                    for (int d = -2; d <= 2; ++d)
                        total += src[at(x + d, w - 1) * 4 + ch];
                    // Adding 2 before dividing rounds to the nearest value: 13 gives 3, 12 gives
                    // 2. A lone 255 spreads to 51 across and then to 10 in the vertical run.
                    dst[x * 4 + ch] = std::uint8_t((total + 2) / 5);
                }
        }
        for (int y = 0; y < h; ++y) {
            uchar *dst = glow + y * stride;
            for (int x = 0; x < w; ++x)
                for (int ch = 0; ch < 4; ++ch) {
                    int total = 0;
                    for (int d = -2; d <= 2; ++d)
                        total += scratch[(std::size_t(at(y + d, h - 1)) * w + x) * 4 + ch];
                    dst[x * 4 + ch] = std::uint8_t((total + 2) / 5);
                }
        }
    }
}

// Moves and paints the sparks as well as the outlines, so it must run once per frame.
QImage DotMatrixRenderer::drawOverlay(double end, const std::vector<double> &keep,
                                      const std::vector<double> &focus, double dim, double dt)
{
    OverlayKey key{m_edges, keep, focus, dim};
    // Sparks are checked before they age. The frame that retires the last one therefore still
    // redraws, and the cached image ends up without it.
    if (m_overlayDrawn && m_motes.empty() && key == m_overlayKey)
        return m_overlay;
    m_overlayKey = std::move(key);
    m_overlayDrawn = true;
    m_overlay.fill(Qt::transparent);
    QPainter painter(&m_overlay);
    if (!painter.isActive())
        return {};
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(m_scale, m_scale);

    if (end > 0.5) {
        // The rectangle is inset by 0.75 on each side, so the 1.5-point stroke stays inside the
        // track. The width is held to at least 18.5, exactly two left corner radii, to keep the
        // arcs from overlapping.
        const double x = 20.75, y = 70.75, w = std::max(end, 20.0) - 1.5, h = 54.5;
        const double left = 9.25, right = 3;
        QPainterPath outline;
        outline.moveTo(x + left, y);
        outline.lineTo(x + w - right, y);
        outline.arcTo(QRectF(x + w - 2 * right, y, 2 * right, 2 * right), 90, -90);
        outline.lineTo(x + w, y + h - right);
        outline.arcTo(QRectF(x + w - 2 * right, y + h - 2 * right, 2 * right, 2 * right), 0, -90);
        outline.lineTo(x + left, y + h);
        outline.arcTo(QRectF(x, y + h - 2 * left, 2 * left, 2 * left), 270, -90);
        outline.lineTo(x, y + left);
        outline.arcTo(QRectF(x, y, 2 * left, 2 * left), 180, -90);
        outline.closeSubpath();
        for (int i = 0; i < m_count; ++i) {
            const double segmentWidth = m_edges[i + 1] - m_edges[i];
            if (segmentWidth < 0.25)
                continue;
            painter.save();
            // Each segment strokes the whole outline but shows just its own slice, so the colour
            // changes exactly at the edge. The clip also hides the surplus when the filled part is
            // narrower than the minimum outline.
            painter.setClipRect(QRectF(margin + m_edges[i], 66, segmentWidth, 64));
            painter.setBrush(Qt::NoBrush);
            // Wide and faint first, narrow and strong last, which layers into a glowing line.
            const std::pair<double, double> strokes[] = {{6, 0.12}, {3.5, 0.28}, {1.5, 0.95}};
            for (const auto &[lineWidth, alpha] : strokes) {
                painter.setPen(QPen(withAlpha(m_colorRefs[i], alpha * keep[i]), lineWidth));
                painter.drawPath(outline);
            }
            painter.restore();
        }
        for (int j = 0; j + 1 < m_count; ++j) {
            // No seam where either neighbour is under 2 points wide, as the line would cover most
            // of it.
            if (m_edges[j + 1] - m_edges[j] < 2 || m_edges[j + 2] - m_edges[j + 1] < 2)
                continue;
            QColor seam = m_seam;
            // Full dimming halves the seam, unless one of its two segments is in focus.
            seam.setAlphaF(float(seam.alphaF() *
                                 (1 - 0.5 * dim * (1 - std::max(focus[j], focus[j + 1])))));
            painter.fillRect(QRectF(std::round(m_edges[j + 1]) + margin - 0.5, 71, 1, 54), seam);
        }
    }

    // Sparks: rise faster, cool from white-hot to their segment's colour, shrink and fade.
    for (std::size_t i = 0; i < m_motes.size();) {
        Mote &mote = m_motes[i];
        mote.age += float(dt);
        if (mote.age >= mote.life) {
            // The last spark fills the gap and i stays put, so the moved one is still handled in
            // this frame.
            mote = m_motes.back();
            m_motes.pop_back();
            continue;
        }
        mote.vx = float(mote.vx * std::exp(-1.5 * dt));
        mote.x += float(dt) * mote.vx;
        mote.vy = float(mote.vy - 26 * dt);
        mote.y += float(dt) * mote.vy;
        const float p = mote.age / mote.life;
        // Sparks are born with the kind of an existing segment, so m_count is at least 1 here, as
        // std::clamp needs.
        const RGB &base = m_colors[std::clamp(mote.kind, 0, m_count - 1)];
        const RGB &hot = m_hot[std::clamp(mote.kind, 0, m_count - 1)];
        // The hot tint is gone at about 56 % of the lifetime. Halfway through, heat is 0.1,
        // opacity about 0.38 and the side 2.4 points.
        const float heat = std::max(1 - 1.8f * p, 0.0f);
        const QColor color = QColor::fromRgbF((base.r + heat * (hot.r - base.r)) / 255,
                                              (base.g + heat * (hot.g - base.g)) / 255,
                                              (base.b + heat * (hot.b - base.b)) / 255,
                                              clamp01(std::pow(1 - p, 1.4)));
        const double side = 3 * (1 - 0.4 * p);
        const double cx = std::round(2 * mote.x) / 2;
        const double cy = std::round(2 * mote.y) / 2;
        painter.fillRect(QRectF(cx - side / 2, cy - side / 2, side, side), color);
        ++i;
    }
    painter.end();
    return m_overlay;
}

} // namespace Orvane
