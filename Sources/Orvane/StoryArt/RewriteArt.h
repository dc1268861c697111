#pragma once

#include "EngineOnboarding/OnboardingModels.h"
#include "StoryArt/StoreListing.h"
#include "StoryArt/StoryArt.h"

namespace Orvane {

// The current and the suggested text side by side in two store listings: the words the
// rewrite drops are struck through, then the suggestion slides in and its new words light up.
class RewriteArt final : public StoryArt {
    Q_OBJECT

public:
    static constexpr QSizeF design{720, 360};

    RewriteArt(RewriteStory story, QString name, std::optional<QString> icon,
               std::optional<AppProfile> profile, QWidget *parent = nullptr);

    // The runs of letters and numbers of a text, as written.
    static QStringList words(const QString &text);
    // The words of `in` (in order, with repeats) whose lower case is not among `from`'s words.
    static QStringList missing(const QString &from, const QString &in);
    // The text as styled runs, the words among `highlights` marked when `on`: accent and
    // semibold on the suggested side, struck through in `struckColor` on the current side.
    static StyledText marked(const QString &text, const QStringList &highlights, bool suggested, bool on,
                             const QColor &accent, const QColor &struckColor);
    // The caption under a column.
    QString caption(bool suggested) const;
    // The listing as a column shows it at `step`.
    StoreListing listing(bool suggested, int step) const;

    int beat() const;
    double duration() const override;
    QHash<QString, QRectF> anchors() const override;
    QString summary() const override;

protected:
    void paintArt(QPainter &painter) override;

private:
    qreal columnHeight(bool suggested) const;
    QRectF columnRect(bool suggested) const;
    void paintColumn(QPainter &painter, const QRectF &rect, bool suggested, int step, double t);

    RewriteStory m_story;
    QString m_name;
    std::optional<QString> m_icon;
    std::optional<AppProfile> m_profile;
    ArtMotion::Beats m_beats{{0.9, 0.9, 0.8}};
    // The drawn listing cards by side, marks, appearance and pixel ratio.
    QHash<QString, QImage> m_cards;
};

} // namespace Orvane
