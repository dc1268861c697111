#pragma once

#include "EngineOnboarding/OnboardingModels.h"
#include "StoryArt/StoryArt.h"

namespace Orvane {

// A small scene: a bubble of what people like (with a quotation) and one of what they don't,
// either side of the reviews mascot; the bubbles pop in and their rows follow one by one.
class ReviewsArt final : public StoryArt {
    Q_OBJECT

public:
    static constexpr QSizeF design{840, 340};

    explicit ReviewsArt(ReviewStory story, QWidget *parent = nullptr);

    // 0.5, 0.35 per praise row shown, 0.5, 0.35 per complaint row shown.
    static std::vector<double> waits(const ReviewStory &story);
    int beat() const;
    int lastBeat() const;
    int praiseShown() const;
    int complaintsShown() const;

    double duration() const override;
    QHash<QString, QRectF> anchors() const override;
    QString summary() const override;

protected:
    void paintArt(QPainter &painter) override;

private:
    struct Bubble {
        QString title;
        std::vector<ReviewStory::Theme> themes;
        QString empty;
        std::optional<QString> quote;
    };
    qreal bubbleHeight(const Bubble &bubble) const;
    QRectF bubbleRect(const Bubble &bubble, bool praise) const;
    // `rowStep(i)`: the step at which row i comes in.
    void paintBubble(QPainter &painter, const Bubble &bubble, const QRectF &rect, int firstRowStep,
                     double t);
    Bubble praiseBubble() const;
    Bubble complaintBubble() const;

    ReviewStory m_story;
    ArtMotion::Beats m_beats;
    // Each bubble drawn upright, with the key of the state it shows.
    QImage m_bubbles[2];
};

} // namespace Orvane
