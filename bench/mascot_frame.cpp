// One frame of all five mascots at their largest size (the showcase's 120 points, at twice
// the pixel density): each busy lead simulates its step and is painted with its shadows.
#include "Kit/BotCanvas.h"
#include "Kit/BotCenter.h"
#include "Kit/BotMotion.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

using namespace Orvane;

namespace {


void BM_FiveMascotsOneFrame(benchmark::State &state)
{
    double now = 0;
    BotMotion::Environment env{[&now] { return now; }, [] { return 0.42; }, false};
    const double size = 120;
    std::vector<std::unique_ptr<BotMotion>> bots;
    for (Bot bot : Bot::allCases()) {
        bots.push_back(std::make_unique<BotMotion>(bot, size, env));
        BotCenter::shared().registerCopy(bots.back().get(), size);
        bots.back()->setMood(BotMood::Working);
    }
    const double ratio = state.range(0);
    QImage image(int(5 * 1.5 * size * ratio), int(1.55 * size * ratio),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    for (auto _ : state) {
        now += 1.0 / 60;
        image.fill(Qt::transparent);
        QPainter painter(&image);
        for (size_t i = 0; i < bots.size(); ++i) {
            const BotPose pose = bots[i]->tick();
            BotCanvas::paint(painter, bots[i]->bot(), size, pose, QPointF(i * 1.5 * size, 0));
        }
        benchmark::DoNotOptimize(image.constBits());
    }
    for (auto &bot : bots)
        BotCenter::shared().unregisterCopy(bot.get());
}

} // namespace

BENCHMARK(BM_FiveMascotsOneFrame)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
