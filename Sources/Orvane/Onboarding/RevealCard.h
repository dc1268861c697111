#pragma once

#include "EngineOnboarding/AppProfile.h"
#include "Onboarding/OnboardingPieces.h"

namespace Orvane {

class AppIcon;
class ThemedLabel;

// The chosen app's store profile as a card: icon, name, subtitle, developer, rating and up to
// four screenshots. Updated in place as the profile story arrives.
class RevealCard final : public RoundedBox {
    Q_OBJECT

public:
    static constexpr int width = 520;
    explicit RevealCard(const AppProfile &profile, QWidget *parent = nullptr);

    void setProfile(const AppProfile &profile);
    const AppProfile &profile() const { return m_profile; }
    // "★ 4.7 · 12K ratings", or "No ratings yet" without a rating and a positive count.
    static QString ratingText(std::optional<double> rating, std::optional<double> count);
    ThemedLabel *ratingLabel() const { return m_rating; }
    QList<QWidget *> screenshots() const { return m_shots; }

private:
    AppProfile m_profile;
    AppIcon *m_icon = nullptr;
    ThemedLabel *m_name;
    ThemedLabel *m_subtitle;
    ThemedLabel *m_developer;
    ThemedLabel *m_rating;
    QWidget *m_strip;
    QList<QWidget *> m_shots;
};

} // namespace Orvane
