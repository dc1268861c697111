// The first-run story cards' pictures: one frame of each art at twice the pixel density, at a
// moment while it animates (cards flying in, lines drawing, bubbles popping), drawn from the
// sample story. Goal: the busiest art within 4 ms per frame.
#include "EngineOnboarding/OnboardingSample.h"
#include "StoryArt/StoryArt.h"
#include "StoryArt/StoryArts.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <memory>

using namespace Orvane;

namespace {


// Ten competitors make the competitors card its busiest; the rest is the sample story.
OnboardingSnapshot busySnapshot()
{
    OnboardingSnapshot snapshot = OnboardingSample::snapshot();
    CompetitorStory many;
    for (int i = 0; i < 10; ++i)
        many.competitors.push_back({i, QStringLiteral("Rival app %1").arg(i), std::nullopt, i % 4, 4.2 + i * 0.05,
                                    1000.0 * i});
    snapshot.competitors = CardState<CompetitorStory>::ready(many);
    return snapshot;
}

void BM_ArtFrame(benchmark::State &state)
{
    const auto card = *onboardingCard(int(state.range(0)));
    std::unique_ptr<StoryArt> art(qobject_cast<StoryArt *>(
        StoryArts::make(card, busySnapshot(), OnboardingSample::app())));
    if (!art) {
        state.SkipWithError("no art for this card");
        return;
    }
    art->setReduceMotion(false);
    const qreal scale = 2;
    // A 2x screen: the device carries the density, as a window's backing store does.
    QImage image((art->designSize() * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    // Mid-animation moments, stepped a frame at a time.
    double t = state.range(1) / 100.0;
    for (auto _ : state) {
        // Clearing the backing store is the window's cost, not the art's.
        state.PauseTiming();
        image.fill(Qt::transparent);
        state.ResumeTiming();
        art->setTime(t);
        QPainter painter(&image);
        art->paintDesign(painter);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
        t += 1.0 / 600;
    }
}
// Card (deck position), start time in hundredths of a second.
BENCHMARK(BM_ArtFrame)
    ->Args({0, 160})  // listing: ring counting, first line drawing
    ->Args({1, 120})  // ranks: typing
    ->Args({2, 40})   // competitors: ten cards flying in
    ->Args({4, 180})  // rewrite: the suggestion sliding in
    ->Args({5, 60})   // reviews: the praise bubble popping in
    ->Args({6, 100})  // markets: lines and the first row
    ->Args({7, 100})  // watching: the banner sliding in
    ->Unit(benchmark::kMicrosecond);

} // namespace
