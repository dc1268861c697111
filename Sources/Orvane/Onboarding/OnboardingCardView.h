#pragma once

#include "EngineOnboarding/OnboardingModels.h"
#include "Kit/Clock.h"
#include "Mascots/Bot.h"
#include "Support/CancellationToken.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace Orvane {

class CardShell;
class GapsStage;

// One story card: its heading, its honest note and what fills the art area for the card's
// state: the staged analysis the first time a gated card is shown, then the loading line, the
// fallback text or the art's place.
class OnboardingCardView final : public QWidget {
    Q_OBJECT

public:
    // What fills the art area now.
    enum class Filling { Studying, Loading, Fallback, Art };

    struct Options {
        // Plays the staged analysis the first time the card is shown.
        bool gated = true;
        QString nextTitle = QStringLiteral("Continue");
        std::function<void()> next;
        // The cards already shown once, and how this one joins them.
        std::function<bool(OnboardingCard)> seen;
        std::function<void(OnboardingCard)> markSeen;
        std::shared_ptr<Clock> clock = Clock::system();
    };

    static constexpr std::chrono::milliseconds studyTime{1600};
    static constexpr std::chrono::milliseconds reducedStudyTime{500};
    static constexpr int shownCompetitors = 10;
    static constexpr int shownMarkets = 3;

    OnboardingCardView(OnboardingCard card, const OnboardingSnapshot &snapshot,
                       const OnboardingApp &app, Options options, QWidget *parent = nullptr);
    ~OnboardingCardView() override;

    OnboardingCard card() const { return m_card; }
    void setSnapshot(const OnboardingSnapshot &snapshot);
    bool studying() const;
    Filling filling() const { return m_filling; }
    CardShell *shell() const { return m_shell; }
    // The gaps card once its story is shown: it stands in for the whole shell.
    GapsStage *gapsStage() const { return m_stage; }

    // The card's words for a snapshot.
    static QString title(OnboardingCard card);
    static QString subtitle(OnboardingCard card, const OnboardingSnapshot &snapshot);
    // Only for a ready story.
    static std::optional<QString> note(OnboardingCard card, const OnboardingSnapshot &snapshot);
    // The fallback line, or none when the card has its story to show.
    static std::optional<QString> fallbackLine(OnboardingCard card, const OnboardingSnapshot &snapshot);
    static QStringList studySteps(OnboardingCard card, const QString &name);
    static Bot mascot(OnboardingCard card);
    // The profile's name once ready, else the chosen app's.
    static QString displayName(const OnboardingSnapshot &snapshot, const OnboardingApp &app);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void refresh();
    void showStage(GapsStage *stage);

    OnboardingCard m_card;
    OnboardingSnapshot m_snapshot;
    OnboardingApp m_app;
    Options m_options;
    bool m_warm = false;
    bool m_started = false;
    CancellationToken m_studying;
    Filling m_filling = Filling::Loading;
    std::optional<Filling> m_built;
    CardShell *m_shell = nullptr;
    GapsStage *m_stage = nullptr;
};

} // namespace Orvane
