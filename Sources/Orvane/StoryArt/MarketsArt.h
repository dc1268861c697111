#pragma once

#include "EngineOnboarding/OnboardingModels.h"
#include "StoryArt/StoryArt.h"

namespace Orvane {

// The app's listing on the left, dashed lines fanning out to one row per market whose
// language the listing lacks, each marked "Not translated"; drawn in beats.
class MarketsArt final : public StoryArt {
    Q_OBJECT

public:
    static constexpr QSizeF design{660, 250};

    // At most three markets are passed, at least one.
    MarketsArt(std::vector<MarketStory::Market> markets, OnboardingApp app,
               std::optional<AppProfile> profile, QWidget *parent = nullptr);

    int beat() const;
    int lastBeat() const { return 1 + int(m_markets.size()); }
    QString caption() const;
    QRectF connectorRect() const;

    double duration() const override;
    QHash<QString, QRectF> anchors() const override;
    QString summary() const override;

protected:
    void paintArt(QPainter &painter) override;

private:
    QRectF rowRect(int i) const;

    std::vector<MarketStory::Market> m_markets;
    OnboardingApp m_app;
    std::optional<AppProfile> m_profile;
    ArtMotion::Beats m_beats;
};

} // namespace Orvane
