#pragma once

#include "EngineOnboarding/OnboardingModels.h"
#include "StoryArt/StoryArt.h"

namespace Orvane {

// A search played on a store panel: the first keyword is typed, placeholder results fade in
// and the app's own result rises into place with its position; beside it, up to three more
// searches the app shows up for slide in.
class RanksArt final : public StoryArt {
    Q_OBJECT

public:
    static constexpr QSizeF design{780, 300};

    // The story holds at least one item (the frame shows a fallback otherwise).
    RanksArt(RankStory story, OnboardingApp app, std::optional<AppProfile> profile,
             QWidget *parent = nullptr);

    // The search's moments for a keyword of `characters` user-perceived characters.
    struct Timeline {
        int steps = 1;
        double lastCharacter = 0.5;
        double results = 0;
        double found = 0;
        static Timeline of(int characters);
    };
    // How many characters of the keyword show at `t`.
    int typedAt(double t) const;
    // The keyword's first `count` user-perceived characters.
    static QString prefix(const QString &text, int count);
    static int characters(const QString &text);

    double duration() const override;
    QHash<QString, QRectF> anchors() const override;
    QString summary() const override;

protected:
    void paintArt(QPainter &painter) override;

private:
    QRectF panelRect() const;
    qreal panelHeight() const;
    void paintSearch(QPainter &painter, const QRectF &panel, double t);
    void paintColumn(QPainter &painter, const QRectF &column, double t);

    RankStory m_story;
    RankStory::Item m_item;
    QString m_name;
    std::optional<QString> m_subtitle;
    std::optional<QString> m_icon;
    Timeline m_timeline;
};

} // namespace Orvane
