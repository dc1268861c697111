// The engine's own keyword estimates, from what the public store shows: the
// apps a search returns (their rating counts, ratings and names), how many it
// returns, and where the store's search field suggests the keyword.
//
// Every function here is pure: the same input gives the same output, with no
// clock, no storage and no requests. Scores are whole numbers from 0 to 100.
// engine/README.md explains the formulas.

// The search returns at most this many apps; a search this full counts as broad.
export const FULL_SEARCH = 200;
// A million ratings is as strong as an app gets.
const STRONG_RATINGS = 1_000_000;
// How many top results stand for the keyword's popularity.
const POPULARITY_SLOTS = 5;

function clamp01(x) {
  return Number.isFinite(x) ? Math.min(1, Math.max(0, x)) : 0;
}

function count(value) {
  return Number.isFinite(value) && value > 0 ? value : 0;
}

function score(fraction) {
  return Math.round(100 * clamp01(fraction));
}

function mean(values) {
  return values.length === 0 ? 0 : values.reduce((a, b) => a + b, 0) / values.length;
}

// The first `slots` places of a result list; a place without an app counts as nothing.
function places(apps, slots) {
  return Array.from({ length: Math.max(1, Math.trunc(slots)) }, (_, i) => apps[i] ?? null);
}

// Ratings on a log scale: 0 for none, 1 for a million or more.
export function ratingStrength(ratingCount) {
  return clamp01(Math.log10(1 + count(ratingCount)) / Math.log10(1 + STRONG_RATINGS));
}

// How full the search is: 0 for no results, 1 for a full answer of 200.
export function searchBreadth(resultCount) {
  return clamp01(Math.log10(1 + count(resultCount)) / Math.log10(1 + FULL_SEARCH));
}

// Where the search field suggests the keyword: 1 for the first suggestion,
// 1/2 for the fifth, falling further; 0 when it is not suggested (or unknown).
export function hintStrength(hintRank) {
  if (!Number.isFinite(hintRank) || hintRank < 1) return 0;
  return 1 / (1 + (Math.trunc(hintRank) - 1) / 4);
}

const WORD = /[\p{L}\p{N}]+/gu;

function words(text) {
  return typeof text === 'string' ? text.toLowerCase().match(WORD) ?? [] : [];
}

// Whether an app's name carries the keyword: "exact" when its words appear in
// the name in order and side by side, "partial" when some of them do, "none"
// otherwise. Case and punctuation don't matter.
export function titleMatch(keyword, name) {
  return matchOfWords(words(keyword), words(name));
}

// titleMatch of the keyword's words and a name's words, the keyword split once
// for every name it is held against.
function matchOfWords(wanted, have) {
  if (wanted.length === 0 || have.length === 0) return 'none';
  for (let i = 0; i + wanted.length <= have.length; i += 1) {
    if (wanted.every((word, j) => have[i + j] === word)) return 'exact';
  }
  return wanted.some((word) => have.includes(word)) ? 'partial' : 'none';
}

const MATCH_WEIGHT = { exact: 1, partial: 0.5, none: 0 };

// Difficulty: how hard it is to rank among the top results for `keyword`.
// Inputs: the search's apps in rank order (rating_count, rating, name) and how
// many places count (`topN`, 10 by default). Over each of the topN places:
//   strength  the app's ratings on a log scale (ratingStrength)  weight 0.55
//   match     its name carries the keyword: exact 1, partial 0.5  weight 0.30
//   quality   its average rating / 5                              weight 0.15
// An empty place (fewer results than topN) adds nothing. 0 = nobody to beat,
// 100 = every place held by a million-rating, five-star app named for the keyword.
export function difficulty({ keyword, apps = [], topN = 10 }) {
  const top = places(apps, topN);
  const wanted = words(keyword);
  const strength = mean(top.map((app) => (app ? ratingStrength(app.rating_count) : 0)));
  const match = mean(top.map((app) => (app ? MATCH_WEIGHT[matchOfWords(wanted, words(app.name))] : 0)));
  const quality = mean(top.map((app) => (app ? clamp01(count(app.rating) / 5) : 0)));
  return score(0.55 * strength + 0.30 * match + 0.15 * quality);
}

// Demand: how much use the need behind the keyword sees, told by the apps that
// answer it. Inputs: the search's apps in rank order and the result count.
//   popularity  the ratings of the top 5 places on a log scale   weight 0.7
//   breadth     how full the search is (searchBreadth)           weight 0.3
// 0 = no app answers; 100 = a full search led by million-rating apps.
export function demand({ apps = [], resultCount = apps.length }) {
  const popularity = mean(places(apps, POPULARITY_SLOTS).map((app) => (app ? ratingStrength(app.rating_count) : 0)));
  return score(0.7 * popularity + 0.3 * searchBreadth(resultCount));
}

export function volumeBand(value) {
  if (value >= 70) return 'high';
  if (value >= 40) return 'medium';
  if (value >= 15) return 'low';
  return 'minimal';
}

// Made once: toLocaleString builds a new formatter on every call.
const GROUPED = new Intl.NumberFormat('en-US');

function ordinal(n) {
  const tens = n % 100;
  if (tens >= 11 && tens <= 13) return `${n}th`;
  return `${n}${({ 1: 'st', 2: 'nd', 3: 'rd' })[n % 10] ?? 'th'}`;
}

// Volume: how often people search for the keyword's text itself.
// Inputs: the demand score (above) and the keyword's place among the search
// field's suggestions (`hintRank`, 1 = first; absent when not seen there).
//   suggestion  hintStrength(hintRank)   weight 0.5
//   demand      demand / 100             weight 0.5
// So a keyword never seen among the suggestions scores at most 50. The band
// is high from 70, medium from 40, low from 15, else minimal. Confidence is
// "medium" when the suggestion place is known and the search had at least 5
// results, else "low": these are proxies, never Apple's own counts.
export function volume({ demand: demandScore, hintRank, resultCount = 0, apps = [] }) {
  const value = score(0.5 * hintStrength(hintRank) + 0.5 * clamp01(count(demandScore) / 100));
  const known = hintStrength(hintRank) > 0;
  const rated = places(apps, POPULARITY_SLOTS).filter(Boolean).map((app) => count(app.rating_count));
  const parts = [
    known ? `suggested ${ordinal(Math.trunc(hintRank))} in the search field` : 'not seen among the search suggestions',
    `${resultCount} result${resultCount === 1 ? '' : 's'}`,
  ];
  if (rated.length > 0) parts.push(`top apps average ${GROUPED.format(Math.round(mean(rated)))} ratings`);
  return {
    score: value,
    band: volumeBand(value),
    confidence: known && resultCount >= 5 ? 'medium' : 'low',
    explanation: `Estimated from public App Store data: ${parts.join(', ')}.`,
  };
}

// Opportunity: demand that is within reach. The geometric mean of demand and
// (100 - difficulty): 0 when either there is no demand or no way in, 100 for
// full demand with nobody to beat.
export function opportunity({ difficulty: difficultyScore, demand: demandScore }) {
  return score(Math.sqrt(clamp01(count(demandScore) / 100) * clamp01(1 - count(difficultyScore) / 100)));
}

const DIFFICULTY_LABELS = [[80, 'very_hard'], [60, 'hard'], [40, 'moderate'], [20, 'easy'], [0, 'very_easy']];
const DEMAND_LABELS = [[80, 'very_high'], [60, 'high'], [40, 'moderate'], [20, 'low'], [0, 'very_low']];

function labelOf(table, value) {
  return table.find(([from]) => value >= from)[1];
}

export function difficultyLabel(value) {
  return labelOf(DIFFICULTY_LABELS, value);
}

export function demandLabel(value) {
  return labelOf(DEMAND_LABELS, value);
}

// Confidence of a whole analysis: "medium" with at least 5 results analysed and
// a known suggestion place, "low" otherwise.
export function confidence({ resultsAnalyzed, hintRank }) {
  return resultsAnalyzed >= 5 && hintStrength(hintRank) > 0 ? 'medium' : 'low';
}

// keywordAnalysis without its list of top apps: the figures a rank check keeps
// for the day, a thousand keywords at a time.
export function keywordFigures({ keyword, apps = [], topN = 10, hintRank }) {
  const resultCount = apps.length;
  const difficultyScore = difficulty({ keyword, apps, topN });
  const demandScore = demand({ apps, resultCount });
  return {
    difficulty: difficultyScore,
    demand: demandScore,
    volume: volume({ demand: demandScore, hintRank, resultCount, apps }),
    opportunity: opportunity({ difficulty: difficultyScore, demand: demandScore }),
    confidence: confidence({ resultsAnalyzed: Math.min(resultCount, Math.max(1, Math.trunc(topN))), hintRank }),
    resultCount,
  };
}

// Everything the tools report about one keyword, from its search answer.
// `apps`: the search's app rows in rank order; `hintRank` as for volume.
export function keywordAnalysis({ keyword, apps = [], topN = 10, hintRank }) {
  const top = apps.slice(0, Math.max(1, Math.trunc(topN)));
  const wanted = words(keyword);
  return {
    ...keywordFigures({ keyword, apps, topN, hintRank }),
    top: top.map((app, i) => ({ position: i + 1, app, title_match: matchOfWords(wanted, words(app.name)) })),
  };
}

// Competitor keyword score: how promising a term found in competitors' listings
// is for your app. Inputs: how many competitors' texts mention it
// (`competitorsMentioning`) out of `competitorCount` listings read, how many of
// the competitors rank for it in the search (`competitorsRanked`), the best of
// their places (`bestCompetitorPosition`), your own place (`ownPosition`,
// absent when not ranked) and the keyword's demand score.
//   shared     competitorsMentioning / competitorCount        weight 0.35
//   proven     competitorsRanked / competitorCount            weight 0.25
//   reach      1 for a competitor first, falling to 0 at 50   weight 0.15
//   demand     demand / 100                                   weight 0.25
// then times the room left for you: 1 when you don't rank, falling to 0.2
// when you are first already (there is little to win on a term you own).
export function competitorKeywordScore({ competitorsMentioning = 0, competitorsRanked = 0, competitorCount = 1, bestCompetitorPosition, ownPosition, demand: demandScore = 0 }) {
  const of = Math.max(1, count(competitorCount));
  const reach = Number.isFinite(bestCompetitorPosition) && bestCompetitorPosition >= 1 ? clamp01(1 - (bestCompetitorPosition - 1) / 50) : 0;
  const base = 0.35 * clamp01(count(competitorsMentioning) / of) + 0.25 * clamp01(count(competitorsRanked) / of) + 0.15 * reach + 0.25 * clamp01(count(demandScore) / 100);
  const room = Number.isFinite(ownPosition) && ownPosition >= 1 ? 0.2 + 0.8 * clamp01((ownPosition - 1) / 50) : 1;
  return score(base * room);
}

// Threat score of a newly found app: how much of a competitor it looks like
// for your app. Inputs, each optional:
//   keywordsRanked / keywordsTracked  how many of your tracked keywords it is in
//                                     the top 10 for, out of how many you track
//   bestKeywordPosition               its best place among them (1-10)
//   chartPosition                     its best place in your category's chart (1-200)
//   chartClimb                        places it gained there since the last reading
//   similar                           it is on your store page's similar-apps list
//   ratingsPerDay                     how fast its ratings grow
//   daysSinceRelease                  how new the app is
//   sameCategory                      it is in your app's category
// The parts, each 0..1:
//   keywords   0.5 × ranked/tracked + 0.5 × (1 − (best − 1)/10)   weight 0.30
//   chart      0.7 × (1 − (position − 1)/200) + 0.3 × min(1, climb/25)  weight 0.20
//   similar    1 when listed                                     weight 0.15
//   growth     log10(1 + ratings a day) / log10(1 + 1000)         weight 0.15
//   fresh      1 − days since release / 365                      weight 0.10
//   category   1 in your category                                weight 0.10
// A part without its input counts 0, so an app seen by one signal alone scores
// at most its weight. The score is 100 × the weighted sum, rounded.
export function threatScore({
  keywordsRanked = 0, keywordsTracked = 0, bestKeywordPosition, chartPosition, chartClimb = 0,
  similar = false, ratingsPerDay = 0, daysSinceRelease, sameCategory = false,
} = {}) {
  const ranked = count(keywordsRanked);
  const share = ranked > 0 ? clamp01(ranked / Math.max(ranked, count(keywordsTracked), 1)) : 0;
  const best = Number.isFinite(bestKeywordPosition) && bestKeywordPosition >= 1 ? clamp01(1 - (Math.trunc(bestKeywordPosition) - 1) / 10) : 0;
  const keywords = ranked > 0 ? 0.5 * share + 0.5 * best : 0;
  const inChart = Number.isFinite(chartPosition) && chartPosition >= 1;
  const chart = inChart ? 0.7 * clamp01(1 - (Math.trunc(chartPosition) - 1) / 200) + 0.3 * clamp01(count(chartClimb) / 25) : 0;
  const growth = clamp01(Math.log10(1 + count(ratingsPerDay)) / Math.log10(1 + 1000));
  const fresh = Number.isFinite(daysSinceRelease) && daysSinceRelease >= 0 ? clamp01(1 - daysSinceRelease / 365) : 0;
  return score(0.30 * keywords + 0.20 * chart + 0.15 * (similar === true ? 1 : 0) + 0.15 * growth + 0.10 * fresh + 0.10 * (sameCategory === true ? 1 : 0));
}

// A big app of another kind (a social network, a browser) shows up for many
// keywords without being a rival. Such an app is flagged, not hidden.
export const GENERIC_RATINGS = 500_000;

export function genericApp({ ratingCount, sameCategory }) {
  return count(ratingCount) >= GENERIC_RATINGS && sameCategory !== true;
}
