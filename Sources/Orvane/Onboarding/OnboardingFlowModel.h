#pragma once

#include "EngineAPI/AppRow.h"
#include "EngineOnboarding/AppProfile.h"
#include "EngineOnboarding/OnboardingModels.h"
#include "EngineOnboarding/OnboardingPlan.h"
#include "Kit/Clock.h"
#include "State/ActionRunner.h"
#include "State/AppState.h"
#include "State/EngineRequests.h"
#include "State/ScreenLoader.h"
#include "Support/CancellationToken.h"
#include "Support/Completion.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>

namespace Orvane {

class OnboardingEngine;
class OnboardingPrefetch;

// The first run from the picked app to the saved plan: the stage shown, the search behind the
// picker, the story of the chosen app as the prefetch streams it, the deck's place, the plan's
// ticks and the save. Main thread only; the views read it and call it, `changed` tells them.
class OnboardingFlowModel final : public QObject {
    Q_OBJECT

public:
    enum class Stage { Pick, Reveal, Deck, Finale, Setup };

    // Per story fetch; slow calls get four times as long.
    static constexpr double fetchTimeout = 20.0;
    // The reveal ends by itself after this long at the latest.
    static constexpr std::chrono::milliseconds revealCap{10000};
    static constexpr int cardCount = 8;

    explicit OnboardingFlowModel(std::shared_ptr<Clock> clock = Clock::system(),
                                 QObject *parent = nullptr);
    ~OnboardingFlowModel() override;

    // Binds the state (held weakly) and makes the prefetch over its engine, or over an engine
    // that fails every call when it has none (or over `engine` when given). Only the first
    // binding counts.
    void attach(AppState &state, std::shared_ptr<OnboardingEngine> engine = nullptr);
    bool attached() const { return bool(m_state); }
    OnboardingPrefetch *prefetch() const { return m_prefetch.get(); }

    Stage stage() const { return m_stage; }
    void setStage(Stage stage);

    const QString &query() const { return m_query; }
    void setQuery(QString query);
    const QList<AppRow> &results() const { return m_results; }
    bool searching() const { return m_searches.loading(); }
    const std::optional<QString> &searchProblem() const { return m_searchProblem; }

    const std::optional<OnboardingApp> &app() const { return m_app; }
    const OnboardingSnapshot &snapshot() const { return m_snapshot; }
    // The ready profile, else one made from the chosen app alone.
    AppProfile revealProfile() const;

    int deckIndex() const { return m_deckIndex; }
    void setDeckIndex(int index);
    const QSet<OnboardingCard> &seenCards() const { return m_seenCards; }
    void markSeen(OnboardingCard card);

    const OnboardingPlan &plan() const { return m_plan; }
    const QSet<QString> &pickedKeywords() const { return m_pickedKeywords; }
    const QSet<QString> &pickedCompetitors() const { return m_pickedCompetitors; }
    void setKeywordPicked(const QString &id, bool picked);
    void setCompetitorPicked(const QString &id, bool picked);
    bool saving() const { return m_saves.busy(); }
    std::optional<QString> saveProblem() const { return errorText(m_saves.error()); }
    // Tells failed saves apart, so the same text shows again as a new toast.
    std::uint64_t saveProblemOccurrence() const { return m_saves.error() ? m_saves.error()->occurrence : 0; }

    // Looks the current query up; a newer search makes this one's answer count for nothing.
    Completion<> search();
    void choose(const AppRow &row);
    void begin(OnboardingApp app);
    void enterDeck();
    void changeApp();
    void next();
    void enterFinale();
    // Saves the choice and starts tracking; true when the flow may move on. A press while a
    // save runs does nothing and answers false.
    Completion<bool> startTracking();

    // The user's text for a failed lookup in a storefront.
    static QString lookupFailure(const std::exception_ptr &failure, const QString &storefront);
    // What a save could not add, by name (an app's title, else its id), each with its reason.
    static QString unsavedWords(const EngineRequests::Unsaved &unsaved, const QHash<std::int64_t, QString> &names);

    // Takes a snapshot as the prefetch hands it over: the plan follows it in the finale, and
    // the reveal ends once the profile and the listing have settled.
    void apply(const OnboardingSnapshot &snapshot);

signals:
    void changed();

private:
    void notify() { emit changed(); }
    void updatePlan();
    AppState *prepareTracking();
    QCoro::Task<bool> startingTracking();
    void stopTasks();
    static QString describeSaveFailure(const std::exception_ptr &failure);

    std::shared_ptr<Clock> m_clock;
    QPointer<AppState> m_state;
    // The story's way to the engine once attached: its calls end with the model.
    std::optional<EngineRequests::Sender> m_engine;
    std::unique_ptr<OnboardingPrefetch> m_prefetch;
    CancellationToken m_revealCap;
    QMetaObject::Connection m_listener;

    Stage m_stage = Stage::Pick;
    QString m_query;
    QList<AppRow> m_results;
    std::optional<QString> m_searchProblem;
    // The app search: a newer search (or one that ends early) drops an older one's answer.
    struct Search {
        QString text;
        QString storefront;
        bool operator==(const Search &) const = default;
    };
    struct Found {
        QList<AppRow> rows;
        std::exception_ptr failure;
    };
    ScreenLoader<Search> m_searches{this, [this] { notify(); }};
    std::optional<OnboardingApp> m_app;
    OnboardingSnapshot m_snapshot;
    int m_deckIndex = 0;
    QSet<OnboardingCard> m_seenCards;
    QSet<QString> m_pickedKeywords;
    QSet<QString> m_pickedCompetitors;
    OnboardingPlan m_plan;
    ActionRunner m_saves{this, [this] { notify(); }, &OnboardingFlowModel::describeSaveFailure};
};

} // namespace Orvane
