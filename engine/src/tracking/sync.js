// The watch sync: fresh ranks for tracked keywords and fresh listings of watched
// competitors, with the changes found since the previous check.
import { ToolError, toToolError } from '../errors.js';
import { checkKeyword } from './check.js';
import { rankEvent, appEvents, snapshotOf } from './rank.js';
import { inBackground } from '../store/limiter.js';

const LOOKUP_CHUNK = 50;
// Once the store refuses or can't be reached, the remaining items fail at once
// instead of each waiting through its own back-off.
const STOPPING_CODES = new Set(['RATE_LIMITED', 'CONNECTION_FAILED']);

// Progress at most every 1% or every 250 ms, and always when forced.
export function progressThrottle(report, total) {
  let lastAt = 0;
  let lastDone = -1;
  const step = Math.max(1, Math.floor(total / 100));
  return (done, message, force = false) => {
    const now = Date.now();
    if (force || done - lastDone >= step || now - lastAt >= 250) {
      report(done, total, message);
      lastAt = now;
      lastDone = done;
    }
  };
}

// ownAppIds / country: null means every app / every storefront of the watch list.
// Its store requests queue behind those of interactive calls, which must not
// wait for a sync that can take many minutes.
export function runSync(ctx, options) {
  return inBackground(() => syncWatchList(ctx, options));
}

async function syncWatchList(ctx, { ownAppIds = null, country = null, signal, cancelSignal, report = () => {} }) {
  const owned = ownAppIds ? new Set(ownAppIds) : null;
  const list = await ctx.read(({ watch }) => ({ keywords: watch.keywords(), apps: watch.apps() }), { signal });
  const keywords = list.keywords.filter((k) => (!owned || owned.has(k.app_id)) && (!country || k.country === country));
  const watchedApps = list.apps.filter((a) => !country || a.country === country);
  const total = keywords.length + watchedApps.length;
  const progress = progressThrottle(report, Math.max(total, 1));

  const result = {
    started_at: ctx.now().toISOString(),
    // Apps that could not be checked are listed under not_found with the reason,
    // so the app counts them as failures.
    apps: { checked: 0, not_found: [] },
    keywords: { checked: 0, failed: [] },
    charts: { checked: 0, failed: [] },
    events: [],
  };
  let done = 0;
  let stopped = null;
  const cancelled = () => cancelSignal?.aborted || signal?.aborted;

  progress(0, `Checking ${keywords.length} keyword${keywords.length === 1 ? '' : 's'} and ${watchedApps.length} app${watchedApps.length === 1 ? '' : 's'}…`, true);

  for (const entry of keywords) {
    if (cancelled()) break;
    const item = { keyword: entry.keyword, country: entry.country, app_id: entry.app_id };
    if (stopped) {
      result.keywords.failed.push({ ...item, error: stopped.message });
    } else {
      try {
        const check = await checkKeyword(ctx, { appId: entry.app_id, country: entry.country, keyword: entry.keyword, signal });
        result.keywords.checked += 1;
        const event = rankEvent(entry.keyword, entry.country, entry.app_id, check.previous, check.position);
        if (event) result.events.push(event);
      } catch (err) {
        if (cancelled()) break;
        const failure = toToolError(err);
        result.keywords.failed.push({ ...item, error: failure.message });
        if (STOPPING_CODES.has(failure.code)) stopped = failure;
      }
    }
    done += 1;
    progress(done, `Checked “${entry.keyword}”`);
  }

  const byCountry = new Map();
  for (const app of watchedApps) {
    if (!byCountry.has(app.country)) byCountry.set(app.country, []);
    byCountry.get(app.country).push(app.app_id);
  }
  for (const [cc, ids] of byCountry) {
    for (let i = 0; i < ids.length && !cancelled(); i += LOOKUP_CHUNK) {
      const chunk = ids.slice(i, i + LOOKUP_CHUNK);
      let rows = null;
      if (stopped) {
        for (const id of chunk) result.apps.not_found.push({ app_id: id, country: cc, error: stopped.message });
      } else {
        try {
          rows = await ctx.store.lookup(chunk, cc, { signal });
        } catch (err) {
          if (cancelled()) break;
          const failure = toToolError(err);
          for (const id of chunk) result.apps.not_found.push({ app_id: id, country: cc, error: failure.message });
          if (STOPPING_CODES.has(failure.code)) stopped = failure;
        }
      }
      if (rows) {
        const now = ctx.now().toISOString();
        let found;
        try {
          // Counted only once written, so a step that is tried again counts nothing twice.
          found = await ctx.write(({ apps: appStore }) => chunk.map((id) => {
            const row = rows.get(id);
            if (!row) return { id, missing: true };
            const snapshot = snapshotOf(row);
            const events = appEvents(appStore.snapshot(id, cc), snapshot, cc);
            appStore.saveSnapshot(id, cc, snapshot, now);
            appStore.remember(row, cc, now);
            return { id, events };
          }), { signal });
        } catch (err) {
          if (cancelled()) break;
          throw err;
        }
        for (const item of found) {
          if (item.missing) {
            result.apps.not_found.push({ app_id: item.id, country: cc });
          } else {
            result.apps.checked += 1;
            result.events.push(...item.events);
          }
        }
      }
      done += chunk.length;
      progress(done, `Checked ${chunk.length} competitor app${chunk.length === 1 ? '' : 's'} in ${cc}`);
    }
  }

  if (signal?.aborted && !cancelSignal?.aborted) throw signal.reason ?? ToolError.cancelled('The sync');
  const finishedAt = ctx.now().toISOString();
  if (result.events.length > 0) {
    // Found changes are kept even when the batch was stopped, so no signal here.
    await ctx.write(({ events }) => {
      for (const event of result.events) events.add(event, finishedAt);
    });
  }
  if (cancelSignal?.aborted) result.cancelled = true;
  result.finished_at = finishedAt;
  progress(done, cancelSignal?.aborted ? 'Sync stopped' : 'Sync finished', true);
  return result;
}
