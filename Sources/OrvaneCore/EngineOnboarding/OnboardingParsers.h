#pragma once

#include "EngineOnboarding/AppProfile.h"
#include "EngineOnboarding/OnboardingModels.h"
#include "Support/JSONValue.h"

#include <cstdint>
#include <map>
#include <optional>
#include <utility>

// Engine answers read into the first-run story records. Pure and lenient: a member of the wrong
// kind makes its field absent or skips its element, numbers may come as numeric text, and a
// missing required member makes the result absent (the card then falls back). Sorts are stable.
namespace Orvane::OnboardingParsers {

// Of a "get_app_details" answer; none without an "app" object holding a "name" text.
std::optional<AppProfile> profile(const JSONValue &answer);

// Of a "lint_listing" answer: the three findings that matter most (tips dropped when there are
// four findings or more), the grade and the counts over every finding.
std::optional<ListingStory> listing(const JSONValue &answer);

// Up to four search phrases from the name's and subtitle's pieces: four characters or more,
// three words at most, no repeats.
QStringList rankSeeds(const QString &name, const std::optional<QString> &subtitle);

// The 1-based place of `appID` in a "search_apps" answer; none when it is not among the results.
std::optional<std::int64_t> position(std::int64_t appID, const JSONValue &answer);

// The keywords of a "discover_competitor_keywords" answer where the app has a position.
std::vector<RankStory::Item> rankItems(const JSONValue &answer);

// Of a "get_similar_apps" answer: without the user's app and repeats, at most `limit`; none when
// no competitor is left.
std::optional<CompetitorStory> competitors(const JSONValue &answer, std::int64_t excluding,
                                           std::int64_t limit);

// Of a "compare_keyword_overlap" answer: competitor id to the number of words it shares with
// `appID`.
std::map<std::int64_t, std::int64_t> sharedWords(const JSONValue &answer, std::int64_t appID);

// The first competitor as an example alert; none without a competitor.
std::optional<WatchStory> watching(const std::optional<CompetitorStory> &story);

// The keywords of a "discover_competitor_keywords" answer that two or more similar apps show up
// for and the app does not, best score first, at most `limit`; none without one.
std::optional<GapStory> gaps(const JSONValue &answer, std::int64_t limit);

// The subtitle rewrite of a "suggest_metadata" answer; none unless it is ready and changes the
// subtitle.
std::optional<RewriteStory> rewrite(const JSONValue &answer);

// Why no rewrite is offered, by the answer's rewrite status; always a text (the generic one
// without an answer).
QString rewriteReason(const std::optional<JSONValue> &answer);

// Praise themes (at most three, most mentioned first) in the "reviews" elements of a positive
// reviews answer, and one quoted sentence that shows the top theme.
std::pair<std::vector<ReviewStory::Theme>, std::optional<QString>> praise(const JSONValue::Array &reviews);

// Of the answers for negative and for positive reviews, either possibly missing; none with
// fewer than three reviews in all, or with nothing to say.
std::optional<ReviewStory> reviews(const std::optional<JSONValue> &negative,
                                   const std::optional<JSONValue> &positive);

// Markets whose language the listing lacks, leaving out the home storefront; none when the
// languages are unknown (an empty list).
std::optional<MarketStory> markets(const QStringList &languages, const QString &homeCountry,
                                   std::int64_t limit);

} // namespace Orvane::OnboardingParsers
