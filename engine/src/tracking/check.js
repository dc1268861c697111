// One rank check: search the store for the keyword, note where the app stands
// and record the point together with the keyword's volume estimate.
import { normalizeKeyword } from '../db/watchlist.js';
import { positionOf, topNames, estimateVolume } from './rank.js';

export async function checkKeyword(ctx, { appId, country, keyword, signal }) {
  const rows = await ctx.store.search(keyword, country, { signal });
  signal?.throwIfAborted();
  const keywordNorm = normalizeKeyword(keyword);
  const ts = ctx.now().toISOString();
  const position = positionOf(rows, appId);
  const top3 = topNames(rows);
  const { previous, volume } = await ctx.write(({ ranks, hints }) => {
    const before = ranks.latestPosition(appId, country, keywordNorm);
    const estimate = estimateVolume(rows, hints.rank(keywordNorm, country));
    ranks.addPoint({ appId, country, keywordNorm, checkedAt: ts, position, resultsChecked: rows.length, top3 });
    ranks.setVolume(keywordNorm, country, estimate, ts);
    return { previous: before, volume: estimate };
  }, { signal });
  return { ts, position, previous, results_checked: rows.length, top3, volume, rows };
}
