// One rank check: search the store for the keyword, note where the app stands
// and record the point together with the keyword's volume estimate.
import { normalizeKeyword } from '../db/watchlist.js';
import { positionOf, topNames } from './rank.js';
import { dayEstimate } from './analysis.js';

export async function checkKeyword(ctx, { appId, country, keyword, signal }) {
  const rows = await ctx.store.search(keyword, country, { signal });
  signal?.throwIfAborted();
  const keywordNorm = normalizeKeyword(keyword);
  const ts = ctx.now().toISOString();
  const position = positionOf(rows, appId);
  const top3 = topNames(rows);
  const { previous, volume } = await ctx.write((stores) => {
    const before = stores.ranks.latestPosition(appId, country, keywordNorm);
    // The day's estimate, the one the keyword tools report too.
    const estimate = dayEstimate(stores, { keywordNorm, country, apps: rows, now: new Date(ts) });
    stores.ranks.addPoint({ appId, country, keywordNorm, checkedAt: ts, position, resultsChecked: rows.length, top3 });
    return { previous: before, volume: estimate.volume };
  }, { signal });
  return { ts, position, previous, results_checked: rows.length, top3, volume, rows };
}
