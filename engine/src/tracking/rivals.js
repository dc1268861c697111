// Watched competitors between syncs: what a snapshot holds, how two of them
// differ, and how apps that are not watched yet come to be new-competitor
// candidates. The functions above `discoverCandidates` are pure.
import { threatScore, genericApp } from '../estimates.js';

// The listing fields the change timeline offers, in its order.
export const TIMELINE_FIELDS = ['name', 'subtitle', 'description', 'release_notes', 'screenshots', 'ipad_screenshots', 'icon', 'price', 'iap', 'languages', 'developer', 'category', 'currency', 'version'];
const TIMELINE = new Set(TIMELINE_FIELDS);
const SCREENSHOT_FIELDS = new Set(['screenshots', 'ipad_screenshots']);

export const KEYWORD_TOP = 10;
// Places gained in a chart between two readings that count as a climb.
export const CHART_CLIMB = 10;
export const NEW_RELEASE_DAYS = 30;
export const DEFAULT_ALERT_THRESHOLD = 60;
export const THRESHOLD_KEY = 'competitor_alert_threshold';
const DAY_MS = 86_400_000;

// What one sync records of a watched app: its lookup row (read with page
// data) and what its web page adds. A value the store didn't give is left out
// and so never counts as a change; rating and rating count are kept for the
// change context and the growth signal but are not timeline fields.
export function snapshotValues(row, page = null) {
  const values = {
    name: row.name,
    description: row.description,
    release_notes: row.release_notes,
    version: row.version,
    price: row.price,
    currency: row.currency,
    rating: row.rating,
    rating_count: row.rating_count,
    icon: row.icon,
    screenshots: row.screenshots,
    ipad_screenshots: row.ipad_screenshots,
    languages: row.languages,
    developer: row.developer,
    category: row.category,
  };
  if (page) {
    values.subtitle = page.subtitle ?? '';
    if (page.iap) values.iap = page.iap;
  }
  return values;
}

// How two screenshot sets differ: what was added and removed, how many places
// now show another image, and whether the kept images changed order.
export function screenshotDiff(before, after) {
  const was = Array.isArray(before) ? before : [];
  const now = Array.isArray(after) ? after : [];
  const added = now.filter((url) => !was.includes(url));
  const removed = was.filter((url) => !now.includes(url));
  let replaced = 0;
  for (let i = 0; i < Math.min(was.length, now.length); i += 1) {
    if (was[i] !== now[i] && !now.includes(was[i]) && !was.includes(now[i])) replaced += 1;
  }
  const keptBefore = was.filter((url) => now.includes(url));
  const keptAfter = now.filter((url) => was.includes(url));
  const reordered = keptBefore.some((url, i) => keptAfter[i] !== url);
  return { added, removed, replaced, reordered };
}

// The timeline's change records from the fields a snapshot found changed.
export function changeRecords(changed, { appId, country, ts }) {
  return changed.filter((c) => TIMELINE.has(c.field)).map((c) => {
    const record = { app_id: appId, country, field: c.field, ts, before: c.before ?? null, after: c.after ?? null };
    if (SCREENSHOT_FIELDS.has(c.field)) record.diff = screenshotDiff(c.before, c.after);
    return record;
  });
}

// Value of a series ({ts, value} oldest first) as it stood at `ts`, and the
// first value seen at or after `ts`.
export function valueAt(series, ts) {
  let found;
  for (const point of series) {
    if (point.ts > ts) break;
    found = point.value;
  }
  return found;
}

export function valueFrom(series, ts) {
  return series.find((point) => point.ts >= ts)?.value;
}

// Rating growth between syncs from the rating counts seen ({ts, value} oldest
// first): "recent" is the growth a day from the last sync at least a day
// before the latest one up to the latest; "prior" the same one step earlier.
// It accelerates when recent is at least a fifth above prior and half a rating
// a day more. Fewer than two readings a day apart: "insufficient_data".
export function ratingGrowth(points) {
  const series = points.filter((p) => Number.isFinite(p.value));
  const latest = series.at(-1);
  const before = (point) => {
    const limit = Date.parse(point.ts) - DAY_MS;
    return [...series].reverse().find((p) => Date.parse(p.ts) <= limit);
  };
  const rate = (from, to) => Math.round(((to.value - from.value) / ((Date.parse(to.ts) - Date.parse(from.ts)) / DAY_MS)) * 100) / 100;
  const middle = latest && before(latest);
  if (!middle) {
    return { status: 'insufficient_data', note: 'Needs snapshots from at least two syncs on different days.' };
  }
  const out = { status: 'ok', daily_rating_growth_recent: rate(middle, latest), accelerating: false };
  const earliest = before(middle);
  if (earliest) {
    out.daily_rating_growth_prior = rate(earliest, middle);
    out.accelerating = out.daily_rating_growth_recent >= out.daily_rating_growth_prior * 1.2 && out.daily_rating_growth_recent - out.daily_rating_growth_prior >= 0.5;
    out.note = `From ${series.length} snapshots between ${earliest.ts.slice(0, 10)} and ${latest.ts.slice(0, 10)}.`;
  } else {
    out.note = `From snapshots on ${middle.ts.slice(0, 10)} and ${latest.ts.slice(0, 10)}; a third sync tells whether growth is speeding up.`;
  }
  return out;
}

function quoted(text) {
  return `“${text}”`;
}

// Score, signals and sentences of one candidate from what this sync saw of it.
// `seen`: {keywords: [{keyword, position, entered}], chart: {position, climb,
// entered, chart}, similar, similarNew, row (lookup row)}; `own`: the own app's
// {category}; `trackedKeywords`: how many keywords the own app tracks there.
export function assessCandidate(seen, { own = {}, trackedKeywords = 0, now }) {
  const signals = [];
  const summary = [];
  const kw = [...(seen.keywords ?? [])].sort((a, b) => a.position - b.position);
  if (kw.some((k) => k.entered)) {
    signals.push('keyword_entry');
    const first = kw.find((k) => k.entered);
    summary.push(`entered the top ${KEYWORD_TOP} for ${quoted(first.keyword)} at #${first.position}`);
  } else if (kw.length > 0) {
    summary.push(`ranks #${kw[0].position} for ${quoted(kw[0].keyword)}`);
  }
  const chart = seen.chart;
  if (chart?.entered) {
    signals.push('chart_entry');
    summary.push(`entered the ${chart.chart} chart at #${chart.position}`);
  } else if (chart?.climb >= CHART_CLIMB) {
    signals.push('chart_climb');
    summary.push(`climbed ${chart.climb} places to #${chart.position} in the ${chart.chart} chart`);
  }
  const row = seen.row ?? {};
  const released = row.released ?? seen.released;
  const days = released ? Math.max(0, Math.floor((Date.parse(now) - Date.parse(released)) / DAY_MS)) : undefined;
  if (days !== undefined && days <= NEW_RELEASE_DAYS) {
    signals.push('new_release');
    summary.push(days === 0 ? 'released today' : `released ${days} day${days === 1 ? '' : 's'} ago`);
  }
  if (seen.similarNew) {
    signals.push('similar_app');
    summary.push('newly listed under “You Might Also Like” on your App Store page');
  }
  const sameCategory = Boolean(own.category && row.category && own.category === row.category);
  const ratingsPerDay = days !== undefined && days > 0 && Number.isFinite(row.rating_count) ? row.rating_count / days : 0;
  const score = threatScore({
    keywordsRanked: kw.length,
    keywordsTracked: trackedKeywords,
    bestKeywordPosition: kw[0]?.position,
    chartPosition: chart?.position,
    chartClimb: chart?.climb ?? 0,
    similar: seen.similar === true,
    ratingsPerDay,
    daysSinceRelease: days,
    sameCategory,
  });
  const out = { score, signals, summary };
  if (genericApp({ ratingCount: row.rating_count, sameCategory })) {
    out.generic = true;
    out.generic_reason = `${Math.round(row.rating_count).toLocaleString('en-US')} ratings${row.category ? ` in ${row.category}` : ''}: a large app that shows up for many searches.`;
  }
  return out;
}
