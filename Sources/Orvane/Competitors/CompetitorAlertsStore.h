#pragma once

#include "Competitors/CompetitorStore.h"
#include "EngineAPI/CompetitorsAPI.h"
#include "State/OrderedWrites.h"
#include "State/ScreenLoader.h"

#include <cstdint>
#include <optional>

namespace Orvane {

// The threat score from which a newly found app raises a new-competitor alert. The engine holds
// the value; the store reads it when its view is shown and writes each of the user's steps at
// once. Every write names when it was chosen and its place in this run's order, so the engine
// keeps the user's last choice whatever order the writes arrive or finish in, and an answer to
// an older write never changes what is shown. The read goes through the screen loader, the
// writes side by side through the ordered writes.
class CompetitorAlertsStore final : public CompetitorStore {
    Q_OBJECT

public:
    static constexpr std::int64_t step = 5;
    static constexpr std::int64_t lowest = 5;
    static constexpr std::int64_t highest = 100;
    static constexpr std::int64_t defaultThreshold = 60;

    static std::int64_t lowered(std::int64_t threshold) { return std::max(threshold - step, lowest); }
    static std::int64_t raised(std::int64_t threshold) { return std::min(threshold + step, highest); }
    static bool canLower(std::int64_t threshold) { return threshold > lowest; }
    static bool canRaise(std::int64_t threshold) { return threshold < highest; }

    // A fixed `preview` value shows without the engine and is never written.
    CompetitorAlertsStore(AppState &state, std::optional<std::int64_t> preview = std::nullopt,
                          QObject *parent = nullptr);

    std::int64_t threshold() const { return m_threshold; }
    bool loaded() const { return m_loaded; }
    bool isPreview() const { return m_preview.has_value(); }
    // Writes sent and not yet answered.
    int writesInFlight() const { return m_writes.inFlight(); }

    void start();
    void lower() { choose(lowered(m_threshold)); }
    void raise() { choose(raised(m_threshold)); }

private:
    // The setting is one for the whole data folder.
    struct ReadKey {
        bool operator==(const ReadKey &) const = default;
    };

    void choose(std::int64_t threshold);
    void write();
    void read(std::optional<CompetitorsAPI::NewCompetitorSettings> answer);

    std::optional<std::int64_t> m_preview;
    std::int64_t m_threshold = defaultThreshold;
    bool m_loaded = false;
    // The user chose while the read ran: the read's value is older than the choice.
    bool m_choseDuringRead = false;
    ScreenLoader<ReadKey> m_reader{this, notifier()};
    OrderedWrites m_writes{this, notifier()};
};

} // namespace Orvane
