// One rank check: search the store for the keyword, note where the app stands
// and record the point together with the keyword's volume estimate.
import { normalizeKeyword } from '../db/watchlist.js';
import { positionOf, topNames } from './rank.js';
import { dayEstimate } from './analysis.js';

// The store's part of a check; nothing is written yet.
export async function searchKeyword(ctx, { appId, country, keyword, signal }) {
  const rows = await ctx.store.search(keyword, country, { signal });
  signal?.throwIfAborted();
  return {
    appId,
    country,
    keywordNorm: normalizeKeyword(keyword),
    ts: ctx.now().toISOString(),
    position: positionOf(rows, appId),
    top3: topNames(rows),
    rows,
  };
}

// The database's part, inside the caller's transaction: the point and the
// day's estimate (the one the keyword tools report too), with the place before.
export function recordCheck(stores, searched) {
  const { appId, country, keywordNorm, ts, position, top3, rows } = searched;
  const previous = stores.ranks.latestPosition(appId, country, keywordNorm);
  const estimate = dayEstimate(stores, { keywordNorm, country, apps: rows, now: new Date(ts) });
  stores.ranks.addPoint({ appId, country, keywordNorm, checkedAt: ts, position, resultsChecked: rows.length, top3 });
  return { ts, position, previous, results_checked: rows.length, top3, volume: estimate.volume, rows };
}

export async function checkKeyword(ctx, options) {
  const searched = await searchKeyword(ctx, options);
  return ctx.write((stores) => recordCheck(stores, searched), { signal: options.signal });
}
