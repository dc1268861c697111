#pragma once

#include "KeywordOverlap/AppTerms.h"
#include "KeywordOverlap/PriorityTerm.h"
#include "Support/JSONValue.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace Orvane {

// What the keyword overlap makes of the engine's answers: the compared apps' words, the
// candidate list, its enrichment by the demand check and its order, and the words on a row
// (levels, tones, advice). Pure functions; the screen maps tones and tints to its colours.
class KeywordOverlap final {
public:
    KeywordOverlap() = delete;

    // One word's figures from the demand check.
    struct DemandEstimate {
        QString keyword;
        std::optional<std::int64_t> demand;
        std::optional<std::int64_t> competition;
        std::optional<std::int64_t> opportunity;
        bool operator==(const DemandEstimate &) const = default;
    };

    static constexpr int analysedWords = 16;
    static constexpr int shownPriorities = 12;

    // Changes whenever the tracked ids or the sync time change.
    static QString loadKey(const QList<std::int64_t> &trackedIDs, std::int64_t syncSeconds);

    // The "per_app" entries with an integer id, in order.
    static QList<AppTerms> apps(const JSONValue &overlap);
    // Missing words, then shared words that are not spelled exactly like a missing one.
    static QList<PriorityTerm> candidates(const JSONValue &overlap);

    // The words sent to the demand check: the first 16 terms.
    static QStringList analysisWords(const QList<PriorityTerm> &list);
    // The demand check's estimates on every entry whose word (in any case) it scored, a later
    // estimate of a word replacing an earlier one; then ordered.
    static QList<PriorityTerm> enrich(QList<PriorityTerm> list, const QList<DemandEstimate> &estimates);
    // Opportunity first (none counting as -1), then usage, then the word.
    static void order(QList<PriorityTerm> &list);
    // The note under the list after a demand check: none unless some words went unscored.
    static std::optional<QString> analysisNote(std::int64_t unscored);
    static QString analysisFailedNote();

    enum class Level { Low, Medium, High };
    enum class Tone { Good, Mixed, Bad };
    struct Badge {
        QString label;
        std::int64_t value = 0;
        Level level = Level::Low;
        Tone tone = Tone::Mixed;
        // The symbol table's name of the level's arrow.
        QString symbol;
        QString detail;
        QString help;
        QString accessibility;
        bool operator==(const Badge &) const = default;
    };
    static QString levelName(Level level);
    static Level level(std::int64_t value);
    static Badge metric(const QString &label, std::int64_t value, bool higherIsBetter);

    enum class Tint { Success, Warning, Muted };
    struct Advice {
        QString text;
        Tint tint = Tint::Muted;
        QString detail;
        bool operator==(const Advice &) const = default;
    };
    // Only for a missing word with both estimates.
    static std::optional<Advice> advice(const PriorityTerm &term);
};

} // namespace Orvane
