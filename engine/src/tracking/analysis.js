// One keyword's analysis in one storefront: the search answer read through the
// estimates, with the keyword's place among the search field's suggestions.
// Analyses are kept a while per storefront, keyword and depth, so a batch that
// names a keyword twice or a screen that asks again costs no second request;
// a keyword's difficulty is never taken from another storefront.
import { normalizeKeyword } from '../db/watchlist.js';
import { keywordAnalysis } from '../estimates.js';

export const ANALYSIS_TTL_MS = 30 * 60_000;

export function analysisKey(country, keywordNorm, topN, hintRank) {
  return `${country}|${keywordNorm}|${topN}|${hintRank ?? '-'}`;
}

export async function analyze(ctx, { keyword, country, topN = 10, signal }) {
  const keywordNorm = normalizeKeyword(keyword);
  const hintRank = await ctx.read(({ hints }) => hints.rank(keywordNorm, country), { signal });
  const key = analysisKey(country, keywordNorm, topN, hintRank);
  const kept = ctx.analyses.get(key);
  if (kept) return kept;
  const apps = await ctx.store.search(keywordNorm, country, { signal });
  signal?.throwIfAborted();
  // Every result's app id in rank order, for places beyond the top ones.
  const ranked = apps.map((app) => app.app_id);
  const analysis = { ...keywordAnalysis({ keyword: keywordNorm, apps, topN, hintRank }), keywordNorm, country, hintRank, ranked };
  const now = ctx.now().toISOString();
  // The volume goes with the keyword's history, as a rank check's does.
  await ctx.write(({ ranks }) => ranks.setVolume(keywordNorm, country, analysis.volume, now), { signal });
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
