#pragma once

#include "EngineOnboarding/OnboardingModels.h"
#include "StoryArt/StoryArt.h"

namespace Orvane {

// The similar apps laid out along an axis of shared listing words, fewest on the left, under
// the user's app; cards alternate above and below the axis and fly in one after another.
class CompetitorsArt final : public StoryArt {
    Q_OBJECT

public:
    static constexpr QSizeF design{940, 390};

    CompetitorsArt(std::vector<CompetitorStory::Competitor> competitors, OnboardingApp app,
                   std::optional<AppProfile> profile, QWidget *parent = nullptr);

    // Whether any competitor's shared words were measured.
    static bool measured(const std::vector<CompetitorStory::Competitor> &competitors);
    // Positions into the list in placement order: by shared words (none counts as -1), equal
    // counts in reverse list order; the list's own order when nothing was measured.
    static std::vector<std::size_t> placement(const std::vector<CompetitorStory::Competitor> &competitors);
    // The centre of position i of n on the plot's 700-wide axis.
    static qreal axisX(int i, int n);
    static QString ratingText(double rating);

    double duration() const override;
    QHash<QString, QRectF> anchors() const override;
    QString summary() const override;

protected:
    void paintArt(QPainter &painter) override;

private:
    QRectF plotRect() const;
    QRectF cardBox(int position, int n) const;

    std::vector<CompetitorStory::Competitor> m_competitors;
    OnboardingApp m_app;
    std::optional<AppProfile> m_profile;
};

} // namespace Orvane
