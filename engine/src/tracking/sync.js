// The watch sync: fresh ranks for tracked keywords and fresh listings of watched
// competitors, with the changes found since the previous check.
import { ToolError, toToolError } from '../errors.js';
import { searchKeyword, recordCheck } from './check.js';
import { rankEvent, appEvents, snapshotOf } from './rank.js';
import { inBackground } from '../store/limiter.js';
import { snapshotValues, changeRecords, assessCandidate, KEYWORD_TOP, CHART_CLIMB, DEFAULT_ALERT_THRESHOLD, THRESHOLD_KEY } from './rivals.js';
import { genreIdOf } from '../store/genres.js';
import { CHART_FEEDS, OVERALL } from '../store/charts.js';
import { readListing } from '../integrations/asc.js';
import { isConfigured } from '../integrations/credentials.js';
import { liveTexts } from './listing.js';

const LOOKUP_CHUNK = 50;
// Checked keywords written in one transaction, and the longest a check waits for its batch.
const WRITE_BATCH = 50;
const WRITE_WAIT_MS = 100;
// Once the store refuses or can't be reached, the remaining items fail at once
// instead of each waiting through its own back-off.
const STOPPING_CODES = new Set(['RATE_LIMITED', 'CONNECTION_FAILED']);

// Progress at most every 1% or every 250 ms, each report above the one before.
// The last step is left to finish(), so the closing message ("Sync finished")
// is the one a client is left with, never a repeat of the same count.
export function progressThrottle(report, total) {
  let lastAt = 0;
  let lastDone = -1;
  const every = Math.max(1, Math.floor(total / 100));
  const send = (done, message) => {
    report(done, total, message);
    lastAt = Date.now();
    lastDone = done;
  };
  return {
    // `force`: the opening report, whatever the throttle says.
    step(done, message, force = false) {
      if (done <= lastDone || done >= total) return;
      if (force || done - lastDone >= every || Date.now() - lastAt >= 250) send(done, message);
    },
    finish(done, message) {
      if (done > lastDone) send(done, message);
    },
  };
}

// A long loop awaits this between items: work over recorded or cached answers
// never waits on I/O, and without it a ping or a cancel_batch would queue
// behind the whole batch.
export function yieldToEventLoop() {
  return new Promise((resolve) => setImmediate(resolve));
}

// ownAppIds / country: null means every app / every storefront of the watch list.
// Its store requests queue behind those of interactive calls, which must not
// wait for a sync that can take many minutes.
export function runSync(ctx, options) {
  return syncWatchList(inBackground(ctx), options);
}

async function syncWatchList(ctx, { ownAppIds = null, country = null, signal, cancelSignal, report = () => {} }) {
  const owned = ownAppIds ? new Set(ownAppIds) : null;
  const list = await ctx.read(({ watch }) => ({ keywords: watch.keywords(), apps: watch.apps() }), { signal });
  const keywords = list.keywords.filter((k) => (!owned || owned.has(k.app_id)) && (!country || k.country === country));
  const watchedApps = list.apps.filter((a) => !country || a.country === country);
  // The own apps whose surroundings are searched for new competitors: those
  // with tracked keywords, and those asked for by id.
  const contexts = new Map();
  for (const k of keywords) contexts.set(`${k.app_id}|${k.country}`, { ownAppId: k.app_id, country: k.country });
  for (const id of ownAppIds ?? []) {
    const cc = country ?? 'US';
    if (!contexts.has(`${id}|${cc}`)) contexts.set(`${id}|${cc}`, { ownAppId: id, country: cc });
  }
  const total = keywords.length + watchedApps.length + contexts.size;
  const progress = progressThrottle(report, Math.max(total, 1));

  const result = {
    started_at: ctx.now().toISOString(),
    // Apps that could not be checked are listed under not_found with the reason,
    // so the app counts them as failures.
    apps: { checked: 0, not_found: [] },
    keywords: { checked: 0, failed: [] },
    charts: { checked: 0, failed: [] },
    listings: { recorded: 0, failed: [] },
    events: [],
  };
  let done = 0;
  let stopped = null;
  // Every search answer of this sync, by storefront and keyword: app id -> place.
  const places = new Map();
  const placesOf = (cc) => {
    if (!places.has(cc)) places.set(cc, new Map());
    return places.get(cc);
  };
  const tops = new Map();
  const chartsRead = new Set();
  const cancelled = () => cancelSignal?.aborted || signal?.aborted;

  progress.step(0, `Checking ${keywords.length} keyword${keywords.length === 1 ? '' : 's'} and ${watchedApps.length} app${watchedApps.length === 1 ? '' : 's'}…`, true);

  // Checked keywords are written a batch at a time, in one transaction: over
  // quick answers a commit per keyword cost more than the checks. A batch is
  // written once it is full or its first check has waited long enough, so over
  // slow live answers every keyword is still written soon after its search.
  let pending = [];
  let pendingSince = 0;
  const accept = ({ entry, searched }, check) => {
    result.keywords.checked += 1;
    placesOf(entry.country).set(searched.keywordNorm, new Map(check.rows.map((row, i) => [row.app_id, i + 1])));
    const key = `${entry.app_id}|${entry.country}`;
    if (!tops.has(key)) tops.set(key, []);
    tops.get(key).push({ keyword: entry.keyword, norm: searched.keywordNorm, rows: check.rows.slice(0, KEYWORD_TOP) });
    const event = rankEvent(entry.keyword, entry.country, entry.app_id, check.previous, check.position);
    if (event) result.events.push(event);
  };
  const failed = ({ entry }, err) => {
    const failure = toToolError(err);
    result.keywords.failed.push({ keyword: entry.keyword, country: entry.country, app_id: entry.app_id, error: failure.message });
    if (STOPPING_CODES.has(failure.code)) stopped = failure;
  };
  // Returns false when the sync was stopped meanwhile; what is left unwritten
  // then waits for the last flush, which takes no signal.
  const flush = async (writeSignal) => {
    const batch = pending;
    pending = [];
    if (batch.length === 0) return true;
    try {
      const checks = await ctx.write((stores) => batch.map((item) => recordCheck(stores, item.searched)), { signal: writeSignal });
      batch.forEach((item, i) => accept(item, checks[i]));
      return true;
    } catch (err) {
      if (writeSignal?.aborted) {
        pending = batch;
        return false;
      }
      if (batch.length === 1) {
        failed(batch[0], err);
        return true;
      }
    }
    // One keyword's failure is its own: the rest are written one by one.
    for (let i = 0; i < batch.length; i += 1) {
      try {
        accept(batch[i], await ctx.write((stores) => recordCheck(stores, batch[i].searched), { signal: writeSignal }));
      } catch (err) {
        if (writeSignal?.aborted) {
          pending = batch.slice(i);
          return false;
        }
        failed(batch[i], err);
      }
    }
    return true;
  };

  for (const entry of keywords) {
    await yieldToEventLoop();
    if (cancelled()) break;
    if (stopped) {
      failed({ entry }, stopped);
    } else {
      let searched = null;
      try {
        searched = await searchKeyword(ctx, { appId: entry.app_id, country: entry.country, keyword: entry.keyword, signal });
      } catch (err) {
        if (cancelled()) break;
        failed({ entry }, err);
      }
      if (searched) {
        if (pending.length === 0) pendingSince = Date.now();
        pending.push({ entry, searched });
        if ((pending.length >= WRITE_BATCH || Date.now() - pendingSince >= WRITE_WAIT_MS) && !(await flush(signal))) break;
      }
    }
    done += 1;
    progress.step(done, `Checked “${entry.keyword}”`);
  }
  // What was checked before a stop is kept, as it was when every keyword was
  // written on its own: one short transaction of at most one batch.
  await flush(signal?.aborted ? undefined : signal);

  const byCountry = new Map();
  for (const app of watchedApps) {
    if (!byCountry.has(app.country)) byCountry.set(app.country, []);
    byCountry.get(app.country).push(app.app_id);
  }
  for (const [cc, ids] of byCountry) {
    for (let i = 0; i < ids.length; i += LOOKUP_CHUNK) {
      await yieldToEventLoop();
      if (cancelled()) break;
      const chunk = ids.slice(i, i + LOOKUP_CHUNK);
      let rows = null;
      if (stopped) {
        for (const id of chunk) result.apps.not_found.push({ app_id: id, country: cc, error: stopped.message });
      } else {
        try {
          rows = await ctx.store.lookup(chunk, cc, { signal, pageData: true });
        } catch (err) {
          if (cancelled()) break;
          const failure = toToolError(err);
          for (const id of chunk) result.apps.not_found.push({ app_id: id, country: cc, error: failure.message });
          if (STOPPING_CODES.has(failure.code)) stopped = failure;
        }
      }
      if (rows) {
        // The web page adds subtitle and in-app purchases; without it those
        // fields are left as they were, never taken as removed.
        const pages = new Map();
        for (const id of chunk) {
          if (!rows.has(id) || stopped) continue;
          await yieldToEventLoop();
          if (cancelled()) continue;
          try {
            pages.set(id, await ctx.store.page(id, cc, { signal }));
          } catch (err) {
            if (cancelled()) break;
            const failure = toToolError(err);
            if (STOPPING_CODES.has(failure.code)) stopped = failure;
          }
        }
        const now = ctx.now().toISOString();
        const ranked = places.get(cc) ?? new Map();
        let found;
        try {
          // Counted only once written, so a step that is tried again counts nothing twice.
          found = await ctx.write(({ apps: appStore, rivals }) => chunk.map((id) => {
            const row = rows.get(id);
            if (!row) return { id, missing: true };
            const snapshot = snapshotOf(row);
            const events = appEvents(appStore.snapshot(id, cc), snapshot, cc);
            appStore.saveSnapshot(id, cc, snapshot, now);
            appStore.remember(row, cc, now);
            const values = snapshotValues(row, pages.get(id) ?? null);
            for (const [norm, byApp] of ranked) values[`rank:${norm}`] = byApp.get(id) ?? null;
            const { changed } = rivals.snapshot(id, cc, values, now);
            for (const record of changeRecords(changed, { appId: id, country: cc, ts: now })) rivals.addChange(record);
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
      progress.step(done, `Checked ${chunk.length} competitor app${chunk.length === 1 ? '' : 's'} in ${cc}`);
    }
  }

  const watchedIn = new Set(list.apps.map((a) => `${a.app_id}|${a.country}`));
  for (const context of contexts.values()) {
    await yieldToEventLoop();
    if (cancelled()) break;
    if (!stopped) {
      try {
        const found = await discoverCandidates(ctx, { ...context, tops: tops.get(`${context.ownAppId}|${context.country}`) ?? [], watchedIn, chartsRead, signal });
        result.charts.checked += found.chartsChecked;
        result.events.push(...found.events);
      } catch (err) {
        if (cancelled()) break;
        const failure = toToolError(err);
        result.charts.failed.push({ app_id: context.ownAppId, country: context.country, error: failure.message });
        if (STOPPING_CODES.has(failure.code)) stopped = failure;
      }
    }
    done += 1;
    progress.step(done, `Looked for new competitors in ${context.country}`);
  }

  // The own apps' listings as App Store Connect holds them, kept as a new
  // version wherever they differ from the last one saved: the listing history
  // grows with every sync, as it does with every reading of the listing.
  if (isConfigured(ctx.config.env, 'asc')) {
    for (const appId of new Set([...contexts.values()].map((c) => c.ownAppId))) {
      await yieldToEventLoop();
      if (cancelled() || stopped) break;
      try {
        const raw = await readListing(ctx.config, appId, { signal });
        const now = ctx.now().toISOString();
        const rows = await ctx.write(({ listings }) => [...liveTexts(raw)]
          .map(([locale, { fields, versionString }]) => listings.record(appId, locale, fields, { versionString, now }))
          .filter(Boolean), { signal });
        result.listings.recorded += rows.length;
      } catch (err) {
        if (cancelled()) break;
        // The rest of the sync stands; the listing is read again next time.
        result.listings.failed.push({ app_id: appId, error: toToolError(err).message });
      }
    }
  }

  // The whole store's charts in every storefront the sync covers, saved as
  // readings for the chart places by country. A chart read above for new
  // competitors is not read twice.
  const storefronts = new Set([...keywords.map((k) => k.country), ...watchedApps.map((a) => a.country), ...[...contexts.values()].map((c) => c.country)]);
  for (const cc of storefronts) {
    for (const [chart, feed] of Object.entries(CHART_FEEDS)) {
      await yieldToEventLoop();
      if (cancelled() || stopped) break;
      if (chartsRead.has(`${cc}|${chart}|${OVERALL}`)) continue;
      try {
        const rows = await ctx.store.chart(cc, { feed, signal });
        if (rows.length > 0) {
          const now = ctx.now().toISOString();
          await ctx.write(({ rivals }) => rivals.recordChart(cc, chart, OVERALL, rows, now), { signal });
        }
        result.charts.checked += 1;
      } catch (err) {
        if (cancelled()) break;
        const failure = toToolError(err);
        // A chart the storefront doesn't have is no failure.
        if (failure.code === 'RESOURCE_NOT_FOUND') continue;
        if (STOPPING_CODES.has(failure.code)) stopped = failure;
        ctx.log(`could not read the ${chart} chart of ${cc}: ${failure.message}`);
      }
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
  // A sync that ran to its end is all done, even one with nothing to check.
  progress.finish(cancelSignal?.aborted ? done : Math.max(total, 1), cancelSignal?.aborted ? 'Sync stopped' : 'Sync finished');
  return result;
}

// The competitor alert threshold, shared by every engine of the data folder.
export async function alertThreshold(ctx, signal) {
  const stored = await ctx.readShared(({ settings }) => settings.read(THRESHOLD_KEY), { signal });
  return Number.isInteger(stored?.value) ? stored.value : DEFAULT_ALERT_THRESHOLD;
}

function appLabel(appId, name) {
  return name ? `${appId} ${name}` : String(appId);
}

// New competitors around one own app in one storefront: apps newly in the top
// results of its tracked keywords, newly on its page's similar-apps list,
// entering or climbing its category's chart, or released lately there. The
// first reading of each source only sets what later readings compare with.
async function discoverCandidates(ctx, { ownAppId, country, tops, watchedIn, chartsRead, signal }) {
  const seen = new Map();
  const note = (appId) => {
    if (!seen.has(appId)) seen.set(appId, { keywords: [] });
    return seen.get(appId);
  };
  const now = ctx.now().toISOString();
  const own = (await ctx.store.lookup([ownAppId], country, { signal })).get(ownAppId) ?? {};
  let page = {};
  try {
    page = await ctx.store.page(ownAppId, country, { signal });
  } catch (err) {
    if (signal?.aborted) throw err;
    ctx.log(`could not read the store page of app ${ownAppId}: ${err?.message ?? err}`);
  }
  const genre = genreIdOf(own.category);
  let chartRows = [];
  let chartsChecked = 0;
  const chartName = own.category ? `${own.category} top free` : 'top free';
  try {
    chartRows = await ctx.store.chart(country, { feed: 'topfreeapplications', genre, signal });
    chartsChecked = 1;
  } catch (err) {
    if (signal?.aborted) throw err;
    if (toToolError(err).code !== 'RESOURCE_NOT_FOUND') throw err;
  }

  const fresh = await ctx.write(({ rivals }) => {
    const entered = new Set();
    for (const { norm, rows } of tops) {
      const newIds = rivals.sightAll(ownAppId, country, `keyword:${norm}`, rows.map((row) => row.app_id), now);
      for (const appId of newIds ?? []) entered.add(`${norm}|${appId}`);
    }
    const similarNew = new Set();
    if (page.similar) {
      for (const appId of rivals.sightAll(ownAppId, country, 'similar', page.similar.map((app) => app.app_id), now) ?? []) similarNew.add(appId);
    }
    const chart = chartRows.length > 0 ? rivals.recordChart(country, 'top_free', genre ?? OVERALL, chartRows, now) : null;
    if (chart) chartsRead.add(`${country}|top_free|${genre ?? OVERALL}`);
    return { entered, similarNew, chart };
  }, { signal });

  for (const { keyword, norm, rows } of tops) {
    rows.forEach((row, i) => {
      const s = note(row.app_id);
      s.keywords.push({ keyword, position: i + 1, entered: fresh.entered.has(`${norm}|${row.app_id}`) });
      s.seen ??= row;
    });
  }
  for (const app of page.similar ?? []) Object.assign(note(app.app_id), { similar: true, similarNew: fresh.similarNew.has(app.app_id) });
  for (const row of chartRows) {
    const before = fresh.chart?.previous.get(row.app_id);
    const climb = before === undefined ? 0 : Math.max(0, before - row.position);
    const entered = !fresh.chart?.firstReading && before === undefined;
    const s = note(row.app_id);
    Object.assign(s, { chart: { position: row.position, climb, entered, chart: chartName }, released: row.released });
    s.seen ??= row;
  }

  // Only apps that something new points at become candidates; the rest of
  // what was seen only feeds their scores.
  const pointed = [...seen.entries()].filter(([appId, s]) => appId !== ownAppId && !watchedIn.has(`${appId}|${country}`) &&
    (s.keywords.some((k) => k.entered) || s.similarNew || s.chart?.entered || (s.chart?.climb ?? 0) >= CHART_CLIMB || s.released));
  const events = [];
  if (pointed.length === 0) return { chartsChecked, events };
  const rows = new Map();
  const ids = pointed.map(([appId]) => appId);
  for (let i = 0; i < ids.length; i += LOOKUP_CHUNK) {
    for (const [id, row] of await ctx.store.lookup(ids.slice(i, i + LOOKUP_CHUNK), country, { signal, pageData: true })) rows.set(id, row);
  }
  const threshold = await alertThreshold(ctx, signal);
  await ctx.write(({ rivals, apps }) => {
    for (const [appId, s] of pointed) {
      const closed = rivals.candidate(appId, country);
      if (closed && closed.state !== 'new') continue;
      const row = rows.get(appId) ?? {};
      const assessed = assessCandidate({ ...s, row: { released: s.released, ...row } }, { own, trackedKeywords: tops.length, now });
      if (assessed.signals.length === 0) continue;
      const earlier = closed?.data?.signals ?? [];
      const data = {
        ...assessed,
        signals: [...new Set([...assessed.signals, ...earlier])],
        name: row.name ?? s.seen?.name ?? closed?.data?.name,
        icon: row.icon_small ?? row.icon ?? s.seen?.icon_small ?? s.seen?.icon ?? closed?.data?.icon,
        position: s.keywords[0]?.position ?? s.chart?.position,
      };
      const saved = rivals.saveCandidate({ app_id: appId, country, own_app_id: ownAppId, score: assessed.score, data, now });
      if (row.app_id) apps.remember(row, country, now);
      if (assessed.score >= threshold && !saved.alerted_at) {
        rivals.alerted(appId, country, now);
        const detail = { score: assessed.score };
        if (data.position !== undefined) detail.position = data.position;
        events.push({ type: 'new_competitor', country, subject: appLabel(appId, data.name), app_id: appId, detail });
      }
    }
  }, { signal });
  return { chartsChecked, events };
}
