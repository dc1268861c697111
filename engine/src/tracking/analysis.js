// One keyword's analysis in one storefront: the search answer read through the
// estimates, with the keyword's place among the search field's suggestions.
// The figures (difficulty, demand, volume, opportunity) are the day's estimate
// of the keyword in that storefront (db/estimates.js): every tool that asks the
// same day reads the same figures, whatever depth it lists; the depth only
// decides how many of the top apps come back. The day's first estimate reads
// the suggestions of the keyword itself, the ones the suggestions panel shows,
// so it knows whether the search field suggests it.
import { normalizeKeyword } from '../db/watchlist.js';
import { keywordAnalysis, keywordFigures } from '../estimates.js';

// The top results every estimate looks at.
export const ESTIMATE_DEPTH = 10;

export function dayOf(date) {
  return date.toISOString().slice(0, 10);
}

// The best place each suggested term had across `lists` ({seed, terms}), noted
// for the volume estimates.
export function noteSuggestions(hints, lists, country, now) {
  const best = new Map();
  for (const { seed, terms } of lists) {
    terms.forEach((term, i) => {
      if (!best.has(term) || best.get(term).rank > i + 1) best.set(term, { rank: i + 1, seed });
    });
  }
  for (const [term, { rank, seed }] of best) hints.note(term, country, rank, seed, now);
}

// The day's figures for a keyword, worked out from `apps` (the search's rows in
// rank order) when there are none yet. Runs inside a write transaction.
export function dayEstimate({ estimates, hints, ranks }, { keywordNorm, country, apps, now }) {
  const day = dayOf(now);
  const kept = estimates.of(keywordNorm, country, day);
  if (kept) return kept;
  const hintRank = hints.rank(keywordNorm, country);
  const made = keywordFigures({ keyword: keywordNorm, apps, topN: ESTIMATE_DEPTH, hintRank });
  const estimate = {
    difficulty: made.difficulty,
    demand: made.demand,
    volume: made.volume,
    opportunity: made.opportunity,
    confidence: made.confidence,
    resultCount: made.resultCount,
    hintRank,
  };
  estimates.keep(keywordNorm, country, day, estimate, now.toISOString());
  // The volume goes with the keyword's history, as a rank check's does.
  ranks.setVolume(keywordNorm, country, estimate.volume, now.toISOString());
  return estimate;
}

// Reads the keyword's own suggestions; a failure leaves the estimate to what
// was seen before.
async function readOwnSuggestions(ctx, keywordNorm, country, signal) {
  let answer;
  try {
    answer = await ctx.store.hints(keywordNorm, country, { signal });
  } catch (err) {
    if (signal?.aborted) throw err;
    return;
  }
  const now = ctx.now().toISOString();
  await ctx.write(({ hints }) => noteSuggestions(hints, [{ seed: keywordNorm, terms: answer.terms }], country, now), { signal });
}

// How long an analysis is kept in memory (ctx.analyses): a batch that names a
// keyword twice, or a screen asking again, costs no store request and no
// database round.
export const ANALYSIS_TTL_MS = 30 * 60_000;

export function analysisKey(country, keywordNorm, topN, day) {
  return `${country}|${keywordNorm}|${topN}|${day}`;
}

export async function analyze(ctx, { keyword, country, topN = ESTIMATE_DEPTH, signal }) {
  const keywordNorm = normalizeKeyword(keyword);
  const day = dayOf(ctx.now());
  // The day is part of the key: a new day's first ask makes that day's estimate.
  const key = analysisKey(country, keywordNorm, topN, day);
  const kept = ctx.analyses.get(key);
  if (kept) return kept;
  const known = await ctx.read(({ estimates }) => estimates.of(keywordNorm, country, day) !== undefined, { signal });
  if (!known) await readOwnSuggestions(ctx, keywordNorm, country, signal);
  const apps = await ctx.store.search(keywordNorm, country, { signal });
  signal?.throwIfAborted();
  const estimate = await ctx.write((stores) => dayEstimate(stores, { keywordNorm, country, apps, now: ctx.now() }), { signal });
  // The top apps of this answer, as deep as the caller asked.
  const { top } = keywordAnalysis({ keyword: keywordNorm, apps, topN, hintRank: estimate.hintRank });
  const analysis = { ...estimate, top, keywordNorm, country, ranked: apps.map((app) => app.app_id) };
  ctx.analyses.set(key, analysis, ANALYSIS_TTL_MS);
  return analysis;
}

// The row a batch analysis returns for one keyword.
export function analysisRow(keyword, analysis) {
  return {
    keyword,
    country: analysis.country,
    estimated_difficulty: analysis.difficulty,
    demand_proxy_estimate: analysis.demand,
    volume: analysis.volume,
    opportunity_heuristic: analysis.opportunity,
    confidence: analysis.confidence,
    results_count: analysis.resultCount,
  };
}

// 1-based place of an app in the analysed search, or undefined.
export function placeOf(analysis, appId) {
  const index = analysis.ranked.indexOf(appId);
  return index >= 0 ? index + 1 : undefined;
}
