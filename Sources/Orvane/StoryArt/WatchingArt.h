#pragma once

#include "EngineOnboarding/OnboardingModels.h"
#include "StoryArt/StoryArt.h"

namespace Orvane {

// What watching a rival looks like: the watch mascot beside a small desktop into which an
// example alert slides, a made-up subtitle change built from one of the app's keywords.
class WatchingArt final : public StoryArt {
    Q_OBJECT

public:
    static constexpr QSizeF design{820, 330};

    WatchingArt(WatchStory story, std::optional<QString> keyword, QWidget *parent = nullptr);

    static QString beforeText(const std::optional<QString> &keyword);
    static QString afterText(const std::optional<QString> &keyword);
    // 0 to 3: the banner at 1, the before line at 2, the strike and the after line at 3.
    int step() const;
    static double stepTime(int step);

    double duration() const override { return stepTime(3) + 1.5; }
    QHash<QString, QRectF> anchors() const override;
    QString summary() const override;

protected:
    void paintArt(QPainter &painter) override;

private:
    QRectF desktopRect() const;
    qreal bannerHeight(double reveal) const;
    void paintMenuBar(QPainter &painter, const QRectF &bar);
    void paintBanner(QPainter &painter, const QRectF &banner, double t);
    const QImage &mascot(bool happy);

    WatchStory m_story;
    std::optional<QString> m_keyword;
    QImage m_mascots[2];
};

} // namespace Orvane
