// The dot-matrix bar of the search-metadata card: one frame of its renderer at twice the pixel
// density (dots, glow blur, washes and the overlay with its outline), the widget's whole frame
// (springs, renderer and paint), and how often a still bar wakes up (it should not).
#include "Kit/DotMatrixBar.h"
#include "Kit/DotMatrixRenderer.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QPainter>
#include <QTimer>

#include <benchmark/benchmark.h>

using namespace Orvane;

namespace {


const std::vector<DotHue> hues{{0.349, 0.612, 1.0}, {0.639, 0.449, 1.0}, {0.436, 0.855, 0.453},
                               {0.982, 0.558, 0.233}};

// The card's bar is about 560 points wide: a track of 520.
void BM_RendererFrame(benchmark::State &state)
{
    auto renderer = DotMatrixRenderer::make(520, double(state.range(0)), hues, true);
    DotMatrixRenderer::Frame frame;
    frame.sizes = {24, 22, 64, 8};
    frame.focus = {0, 0, 0, 0};
    frame.disk = 160;
    frame.scan = state.range(1) ? 1.0 : 0.0;
    frame.spill = state.range(1) ? 3 : -1;
    for (auto _ : state) {
        frame.t += frame.dt;
        const DotMatrixRenderer::Output out = renderer->draw(frame);
        benchmark::DoNotOptimize(out.cells.constBits());
    }
    state.counters["motes"] = double(renderer->motes().size());
}
BENCHMARK(BM_RendererFrame)->Args({2, 0})->Args({2, 1})->Args({1, 0})->Unit(benchmark::kMicrosecond);

// The widget's tick and paint into a 2x image, as one screen frame.
void BM_BarFrame(benchmark::State &state)
{
    DotMatrixBar bar(hues);
    double now = 1;
    bar.setTimeSource([&now] { return now; });
    bar.setScaleOverride(2);
    bar.resize(560, DotMatrixBar::canvasHeight);
    bar.setInputs({{24, 22, 64, 8}, 160, -1, true, -1, false});
    QImage image(1120, 2 * DotMatrixBar::canvasHeight, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    for (auto _ : state) {
        now += 1.0 / 60.0;
        bar.tick();
        image.fill(Qt::black);
        bar.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_BarFrame)->Unit(benchmark::kMicrosecond);

// A shown bar that has settled: the frames its own timer runs during a second of idle event
// loop (each frame reads the clock once, so the clock counts them).
void BM_IdleWakeUps(benchmark::State &state)
{
    DotMatrixBar bar(hues);
    QElapsedTimer clock;
    clock.start();
    int frames = 0;
    bar.setTimeSource([&] {
        ++frames;
        return 1.0 + double(clock.nsecsElapsed()) / 1e9;
    });
    bar.resize(560, DotMatrixBar::canvasHeight);
    bar.show();
    bar.setInputs({{24, 22, 64, 8}, 160, -1, false, -1, false});
    while (bar.isRunning() && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    state.counters["frames_to_settle"] = frames;
    double idle = 0;
    for (auto _ : state) {
        frames = 0;
        QEventLoop loop;
        QTimer::singleShot(1000, &loop, &QEventLoop::quit);
        loop.exec();
        idle = frames;
    }
    state.counters["wakeups_per_s_idle"] = idle;
}
BENCHMARK(BM_IdleWakeUps)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
