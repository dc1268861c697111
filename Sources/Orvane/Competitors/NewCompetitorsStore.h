#pragma once

#include "Competitors/CompetitorStore.h"
#include "State/ScreenLoader.h"
#include "EngineAPI/CompetitorsAPI.h"
#include "Support/CancellationToken.h"

#include <QList>

#include <cstdint>
#include <optional>

namespace Orvane {

// Apps the syncs newly found around the selected app's keywords, charts and store page, with
// their threat scores and the alert threshold; the user tracks or dismisses each. It loads while
// its view is shown and again on every new sync or storefront. In preview (screen captures) it
// shows fixed data and never calls the engine.
class NewCompetitorsStore final : public CompetitorStore {
    Q_OBJECT

public:
    static constexpr int shown = 5;
    static constexpr std::int64_t defaultThreshold = 60;

    using Candidate = CompetitorsAPI::NewCompetitorCandidate;
    using Action = CompetitorsAPI::NewCompetitorAction;

    struct Preview {
        QList<Candidate> candidates;
        std::int64_t threshold = defaultThreshold;
    };

    enum class Body { Placeholder, Failure, Empty, Candidates };

    NewCompetitorsStore(AppState &state, std::optional<Preview> preview = std::nullopt,
                        QObject *parent = nullptr);

    bool isPreview() const { return m_preview; }
    const QList<Candidate> &candidates() const { return m_candidates; }
    // The rows on the card: the first five, in the engine's order.
    QList<Candidate> visibleCandidates() const { return m_candidates.mid(0, shown); }
    std::int64_t threshold() const { return m_threshold; }
    bool loading() const { return m_loader.loading(); }
    const std::optional<ScreenError> &error() const { return m_loader.error(); }
    // The app whose action started last, while any action runs.
    const std::optional<std::int64_t> &busy() const { return m_busy; }
    Body body() const;
    QString loadKey() const;

    void start();
    void stop();
    void reload();
    // Does nothing in preview or for a candidate without an app id.
    Completion<> act(Candidate candidate, Action action);
    // Opens the store-app detail sheet of the candidate (0 without an id).
    void viewApp(const Candidate &candidate);

private:
    struct Key {
        QString storefront;
        std::optional<QDateTime> sync;
        bool operator==(const Key &) const = default;
    };

    Key key() const;
    // Ends once the load has ended, whichever way.
    Completion<> load();
    static QCoro::Task<> perform(QPointer<NewCompetitorsStore> self, Candidate candidate, Action action);

    bool m_preview = false;
    QList<Candidate> m_candidates;
    std::int64_t m_threshold = defaultThreshold;
    std::optional<std::int64_t> m_busy;
    bool m_active = false;
    ScreenLoader<Key> m_loader{this, notifier()};
};

} // namespace Orvane
