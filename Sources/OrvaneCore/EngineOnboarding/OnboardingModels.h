#pragma once

#include "EngineOnboarding/AppProfile.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

// The first-run story about one app: plain values the prefetch builds and the first-run screens
// read. Nothing here is stored or sent anywhere.
namespace Orvane {

// The app the user picked, or the built-in sample.
struct OnboardingApp {
    // The sample uses 0.
    std::int64_t id = 0;
    QString name;
    QString developer;
    std::optional<QString> icon;
    // Always upper case.
    QString country;
    bool isSample = false;

    OnboardingApp() = default;
    OnboardingApp(std::int64_t id, QString name, QString developer, std::optional<QString> icon,
                  const QString &country, bool isSample);

    bool operator==(const OnboardingApp &) const = default;
};

// The deck's cards in deck order; the value is the position. The profile is not a card: the
// reveal shows it.
enum class OnboardingCard { Listing, Ranks, Competitors, Gaps, Rewrite, Reviews, Markets, Watching };

const std::array<OnboardingCard, 8> &allOnboardingCards();
// None outside 0 to 7.
std::optional<OnboardingCard> onboardingCard(int rawValue);
inline int rawValue(OnboardingCard card) { return static_cast<int>(card); }

enum class CardStatus { Loading, Ready, Fallback };

// One story's state: still fetching, ready with its story, or settled without one (the card then
// shows its fallback text). Loading equals loading and fallback equals fallback whatever T is.
template <typename T>
class CardState final {
public:
    CardState() = default;
    static CardState ready(T story)
    {
        CardState state;
        state.m_status = CardStatus::Ready;
        state.m_value = std::move(story);
        return state;
    }
    static CardState loading() { return {}; }
    static CardState fallback()
    {
        CardState state;
        state.m_status = CardStatus::Fallback;
        return state;
    }

    CardStatus status() const { return m_status; }
    bool isLoading() const { return m_status == CardStatus::Loading; }
    bool isReady() const { return m_status == CardStatus::Ready; }
    bool isFallback() const { return m_status == CardStatus::Fallback; }
    bool isSettled() const { return !isLoading(); }
    // Present only when ready.
    const std::optional<T> &value() const { return m_value; }

    bool operator==(const CardState &) const = default;

private:
    CardStatus m_status = CardStatus::Loading;
    std::optional<T> m_value;
};

struct ListingStory {
    struct Issue {
        QString message;
        // "Subtitle", "Keywords", "Title", ...
        QString fieldLabel;
        // "error", "warning" or "tip".
        QString level;
        bool operator==(const Issue &) const = default;
    };

    // Out of 100.
    std::int64_t score = 0;
    // "Healthy", "Needs work" or "Poor".
    QString grade;
    // The findings shown, in display order.
    std::vector<Issue> issues;
    // Counted over the whole check, not only the issues shown.
    std::int64_t errors = 0;
    std::int64_t warnings = 0;
    std::int64_t tips = 0;

    bool operator==(const ListingStory &) const = default;
};

// Searches where the app already shows up.
struct RankStory {
    struct Item {
        QString keyword;
        // From 1; smaller is better.
        std::int64_t position = 0;
        bool operator==(const Item &) const = default;
    };
    std::vector<Item> items;
    bool operator==(const RankStory &) const = default;
};

struct CompetitorStory {
    struct Competitor {
        std::int64_t id = 0;
        QString name;
        std::optional<QString> icon;
        // Listing words shared with the user's app; none until measured.
        std::optional<std::int64_t> sharedWords;
        std::optional<double> rating;
        std::optional<double> ratingCount;
        bool operator==(const Competitor &) const = default;
    };
    std::vector<Competitor> competitors;
    bool operator==(const CompetitorStory &) const = default;
};

// Keywords similar apps show up for and the user's app does not.
struct GapStory {
    // One store search result for the term.
    struct Result {
        std::int64_t id = 0;
        QString name;
        // The subtitle, else the developer, else empty.
        QString line;
        std::optional<QString> icon;
        std::optional<double> rating;
        std::optional<double> ratingCount;
        QStringList screenshots;
        bool operator==(const Result &) const = default;
    };
    struct Gap {
        QString keyword;
        // How many similar apps show up in the term's results.
        std::int64_t competitorsRanking = 0;
        std::optional<std::int64_t> bestPosition;
        std::int64_t score = 0;
        std::vector<Result> results;
        bool operator==(const Gap &) const = default;
    };
    std::vector<Gap> gaps;
    bool operator==(const GapStory &) const = default;
};

// A suggested rewrite of one listing field.
struct RewriteStory {
    // Lower case: "subtitle".
    QString field;
    QString before;
    QString after;
    QStringList addedTerms;
    bool operator==(const RewriteStory &) const = default;
};

struct ReviewStory {
    struct Theme {
        QString label;
        std::int64_t count = 0;
        bool operator==(const Theme &) const = default;
    };
    std::vector<Theme> complaints;
    std::vector<Theme> praise;
    std::int64_t reviewsRead = 0;
    std::optional<QString> quote;
    bool operator==(const ReviewStory &) const = default;
};

// Markets whose language the listing lacks.
struct MarketStory {
    struct Market {
        // Upper case: "JP".
        QString country;
        QString name;
        QString language;
        bool operator==(const Market &) const = default;
    };
    std::vector<Market> markets;
    bool operator==(const MarketStory &) const = default;
};

// An example alert about a competitor.
struct WatchStory {
    QString competitorName;
    std::optional<QString> competitorIcon;
    QString alert;
    bool operator==(const WatchStory &) const = default;
};

// Everything the first-run screens show at one moment; replaced whole, never edited by readers.
struct OnboardingSnapshot {
    CardState<AppProfile> profile;
    CardState<ListingStory> listing;
    CardState<RankStory> ranks;
    CardState<CompetitorStory> competitors;
    CardState<GapStory> gaps;
    CardState<RewriteStory> rewrite;
    // Why no rewrite is offered; the rewrite card shows it when the rewrite fell back.
    std::optional<QString> rewriteReason;
    CardState<ReviewStory> reviews;
    CardState<MarketStory> markets;
    CardState<WatchStory> watching;

    // Every state fallen back, no reason: every card's fallback at once.
    static const OnboardingSnapshot &allFallback();

    CardStatus status(OnboardingCard card) const;
    bool isLoading(OnboardingCard card) const { return status(card) == CardStatus::Loading; }
    // Ready, whatever the story holds (an empty list included).
    bool hasData(OnboardingCard card) const { return status(card) == CardStatus::Ready; }
    // Nothing loading: the profile and every card settled.
    bool isComplete() const;

    bool operator==(const OnboardingSnapshot &) const = default;
};

} // namespace Orvane
