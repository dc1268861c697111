#pragma once

#include "EngineOnboarding/OnboardingModels.h"
#include "StoryArt/StoryArt.h"

#include <QPainterPath>

#include <array>

namespace Orvane {

// The listing check as a picture: a score ring, a phone showing the app's store page, and up
// to three findings, each linked by a thin line to the part of the page it is about.
class ListingArt final : public StoryArt {
    Q_OBJECT

public:
    static constexpr QSizeF design{940, 350};

    ListingArt(ListingStory story, QString name, std::optional<AppProfile> profile,
               std::optional<QString> icon, QWidget *parent = nullptr);

    // The page part a finding is about: "title", "subtitle", "meta" or "shots".
    static QString field(const ListingStory::Issue &issue);
    // The findings shown: the first three.
    int findings() const;
    // When finding k appears (its row, its line and its dot).
    static double findingTime(int k) { return 1.6 + 1.2 * k; }
    // The facts row's three (value, label) columns.
    std::array<std::pair<QString, QString>, 3> facts() const;
    QString subtitleLine() const;

    double duration() const override;
    QHash<QString, QRectF> anchors() const override;
    QString summary() const override;
    // The connector of finding k in design coordinates, whole; none when an anchor is missing.
    std::optional<QPainterPath> connectorPath(int k) const;

protected:
    void paintArt(QPainter &painter) override;

private:
    struct Layout {
        QRectF ring;
        QRectF phone;
        QRectF icon;
        QRectF name;
        QRectF subtitle;
        QRectF get;
        QRectF meta;
        QRectF shots;
        std::vector<QRectF> bullets;
        std::vector<QRectF> messages;
    };
    Layout layout() const;
    void paintRing(QPainter &painter, const QRectF &ring, double t);
    void paintPhone(QPainter &painter, const Layout &l);

    ListingStory m_story;
    QString m_name;
    std::optional<AppProfile> m_profile;
    std::optional<QString> m_icon;
    Layout m_layout;
};

} // namespace Orvane
