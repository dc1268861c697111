// The research a scheduled task's "engine" steps may run. Each works for the
// run's inputs, where an empty app id or list means the tracked items, and
// returns the step's output. Nothing here writes to App Store Connect.
import { runSync } from '../tracking/sync.js';
import { checkKeyword } from '../tracking/check.js';
import { discoverCompetitorKeywords } from '../tracking/discover.js';
import { normalizeKeyword } from '../db/watchlist.js';
import { ToolError, toToolError } from '../errors.js';
import { themeCounts } from '../tools/reviews.js';
import { overlapOf } from '../tools/competitors.js';
import { STEP_TOOLS } from './definitions.js';

const DAY_MS = 86_400_000;
export const RANK_DROP_PLACES = 5;
const plural = (n, word) => `${n} ${word}${n === 1 ? '' : 's'}`;

// The app the run is for: its own input, else the workspace's app.
export function runAppId(inputs, config) {
  const text = inputs.app_id || config.workspaceAppId || '';
  return text === '' ? null : Number(text);
}

// The tracked keywords of the run's app and storefront, or the ones it names.
async function keywordsOf(ctx, inputs, appId, signal) {
  const tracked = await ctx.read(({ watch }) => watch.keywords(), { signal });
  const mine = tracked.filter((k) => (appId === null || k.app_id === appId) && k.country === inputs.country);
  if (inputs.keywords.length === 0) return mine;
  const wanted = new Set(inputs.keywords.map(normalizeKeyword));
  const named = mine.filter((k) => wanted.has(k.keyword_norm));
  for (const keyword of inputs.keywords) {
    if (!named.some((k) => k.keyword_norm === normalizeKeyword(keyword))) named.push({ app_id: appId, country: inputs.country, keyword, keyword_norm: normalizeKeyword(keyword) });
  }
  return named;
}

async function competitorsOf(ctx, inputs, signal) {
  if (inputs.competitor_ids.length > 0) return inputs.competitor_ids.map(Number);
  const apps = await ctx.read(({ watch }) => watch.apps(), { signal });
  return apps.filter((a) => a.country === inputs.country).map((a) => a.app_id);
}

// The two latest checks of each keyword, and which fell by RANK_DROP_PLACES or more.
export function rankDrops(ranks, keywords, appId, country) {
  const drops = [];
  for (const k of keywords) {
    const points = ranks.history(appId, country, k.keyword_norm, 2);
    if (points.length < 2) continue;
    const [before, after] = points;
    if (before.position === undefined) continue;
    if (after.position === undefined || after.position - before.position >= RANK_DROP_PLACES) {
      drops.push({ keyword: k.keyword, from: before.position, to: after.position ?? null, at: after.ts });
    }
  }
  return drops;
}

async function watchSync(ctx, { inputs, appId, signal }) {
  const result = await runSync(ctx, { ownAppIds: appId === null ? null : [appId], country: inputs.country, signal });
  const keywords = result.keywords.checked;
  const apps = result.apps.checked;
  return {
    title: 'Refreshed tracked data',
    notice: `Checked ${plural(keywords, 'keyword')} and ${plural(apps, 'app')}.`,
    apps_checked: apps,
    keywords_checked: keywords,
    failed: result.keywords.failed.length + result.apps.not_found.length,
  };
}

async function competitorChanges(ctx, { inputs, now, signal }) {
  const since = new Date(now.getTime() - 7 * DAY_MS).toISOString();
  const wanted = inputs.competitor_ids.length > 0 ? new Set(inputs.competitor_ids.map(Number)) : null;
  const events = (await ctx.read(({ rivals }) => rivals.changes({ country: inputs.country, since, limit: 200 }), { signal }))
    .filter((e) => !wanted || wanted.has(e.app_id))
    .map(({ app_id, field, ts, before, after }) => ({ app_id: String(app_id), field, ts, before, after }));
  const apps = new Set(events.map((e) => e.app_id)).size;
  return {
    title: 'Competitor changes',
    notice: events.length === 0 ? 'No competitor changed its listing in the last 7 days.' : `${plural(events.length, 'listing change')} by ${plural(apps, 'competitor')} in the last 7 days.`,
    events,
  };
}

async function newCompetitors(ctx, { inputs, signal }) {
  const candidates = (await ctx.read(({ rivals }) => rivals.open(inputs.country, 20), { signal }))
    .map((c) => ({ app_id: String(c.app_id), name: c.data?.name ?? null, score: c.score, first_seen: c.first_seen }));
  return {
    title: 'New competitors',
    notice: candidates.length === 0 ? 'No new competitors showed up.' : `${plural(candidates.length, 'new competitor')} showed up around your keywords.`,
    candidates,
  };
}

async function keywordRefresh(ctx, { inputs, appId, signal }) {
  if (appId === null) throw ToolError.validation('Choose the app whose keywords to refresh.');
  const keywords = await keywordsOf(ctx, inputs, appId, signal);
  let checked = 0;
  const failed = [];
  for (const k of keywords) {
    try {
      await checkKeyword(ctx, { appId, country: inputs.country, keyword: k.keyword, signal });
      checked += 1;
    } catch (err) {
      signal?.throwIfAborted();
      failed.push({ keyword: k.keyword, error: err.message });
    }
  }
  if (keywords.length > 0 && checked === 0) throw new ToolError('SERVICE_UNAVAILABLE', `No keyword could be checked: ${failed[0].error}`);
  const drops = await ctx.read(({ ranks }) => rankDrops(ranks, keywords, appId, inputs.country), { signal });
  return {
    title: 'Keyword refresh',
    notice: drops.length === 0 ? `Checked ${plural(checked, 'keyword')}; no big drops.` : `Checked ${plural(checked, 'keyword')}; ${plural(drops.length, 'keyword')} dropped ${RANK_DROP_PLACES} or more places.`,
    checked,
    drops: drops.map(({ keyword, from, to }) => ({ keyword, from, to })),
    failed,
  };
}

async function weeklyReport(ctx, { inputs, appId, now, signal }) {
  const keywords = appId === null ? [] : await keywordsOf(ctx, inputs, appId, signal);
  const ranks = await ctx.read(({ ranks: store }) => keywords.map((k) => {
    const points = store.history(appId, inputs.country, k.keyword_norm, 2);
    const latest = points[points.length - 1];
    const earlier = points.length === 2 ? points[0] : null;
    return { keyword: k.keyword, position: latest?.position ?? null, previous: earlier?.position ?? null, checked_at: latest?.ts ?? null };
  }), { signal });
  const changes = await competitorChanges(ctx, { inputs, now, signal });
  const ranked = ranks.filter((r) => r.position !== null).length;
  const report = {
    title: 'Weekly ASO report',
    notice: `${ranked} of ${plural(ranks.length, 'tracked keyword')} ranked; ${changes.notice.charAt(0).toLowerCase()}${changes.notice.slice(1)}`,
    ranks,
    competitor_changes: changes.events,
    review_themes: {},
  };
  // What recent reviews talk about; the report stands without it.
  if (appId !== null) {
    try {
      const { reviews } = await ctx.store.reviewPages(appId, inputs.country, { maxPages: 1, sort: 'recent', limit: 50, keep: (row) => row.id !== undefined, signal });
      report.review_themes = themeCounts(reviews.map((row) => ({ title: row.title, text: row.body })));
      report.reviews_read = reviews.length;
    } catch (err) {
      signal?.throwIfAborted();
      report.review_themes_error = toToolError(err).message;
    }
  }
  if (inputs.include_superwall) report.superwall = { notice: 'Superwall observations need a connected Superwall account.' };
  return report;
}

async function gapKeywords(ctx, { inputs, appId, signal }) {
  if (appId === null) throw ToolError.validation('Choose the app to find keyword gaps for.');
  const competitorIds = (await competitorsOf(ctx, inputs, signal)).filter((id) => id !== appId).slice(0, 10);
  if (competitorIds.length === 0) {
    return { gaps: [], notice: 'Watch a few competitors first: gaps are the keywords they rank for and you do not.' };
  }
  const found = await discoverCompetitorKeywords(ctx, { appId, competitorIds, country: inputs.country, limit: 12, signal });
  const gaps = (found.results ?? []).filter((r) => r.competitors_found > 0 && !(r.own_position > 0))
    .map((r) => ({ keyword: r.keyword, competitors_found: r.competitors_found, best_competitor_position: r.best_competitor_position ?? null, score: r.score ?? 0 }));
  // The searches above only test a dozen terms of the rivals' names and descriptions; the words
  // their titles and subtitles use and yours lacks are the ones Keyword Overlap shows, so the
  // task names them too instead of saying there is nothing to improve.
  let missing = [];
  try {
    const overlap = await overlapOf(ctx, { target: appId, others: competitorIds, country: inputs.country, signal });
    missing = overlap.gap_terms_for_target.map(({ term, used_by_others }) => ({ word: term, used_by_others }));
  } catch (err) {
    signal?.throwIfAborted();
  }
  const words = missing.slice(0, 5).map((m) => m.word).join(', ');
  const inTitles = `${plural(missing.length, 'word')} your competitors use in their titles and subtitles ${missing.length === 1 ? 'is' : 'are'} missing from yours: ${words}${missing.length > 5 ? ', …' : ''}.`;
  let notice;
  if (gaps.length > 0) notice = `${plural(gaps.length, 'keyword')} your competitors rank for and you do not.${missing.length > 0 ? ` ${inTitles}` : ''}`;
  else if (missing.length > 0) notice = `No search gaps found against your competitors, but ${inTitles.charAt(0).toLowerCase()}${inTitles.slice(1)}`;
  else notice = 'No keyword gaps found against your competitors.';
  return { gaps, missing_words: missing, notice };
}

// Ranks now against the ranks when the change was applied.
async function measureRanks(ctx, { inputs, appId, step, run, signal }) {
  const appliedAt = run.record.applied_at;
  const keywords = appId === null ? [] : await keywordsOf(ctx, inputs, appId, signal);
  const rows = await ctx.read(({ ranks }) => keywords.map((k) => {
    const points = ranks.history(appId, inputs.country, k.keyword_norm, 500);
    const before = [...points].reverse().find((p) => p.ts <= appliedAt);
    const after = points[points.length - 1];
    return { keyword: k.keyword, before: before?.position ?? null, after: after && after.ts > appliedAt ? after.position ?? null : null };
  }), { signal });
  const days = step.after_approval_days ?? 7;
  const better = rows.filter((r) => r.before !== null && r.after !== null && r.after < r.before).length;
  const worse = rows.filter((r) => r.before !== null && r.after !== null && r.after > r.before).length;
  return {
    title: `Ranks ${days} days after you applied`,
    notice: rows.length === 0
      ? 'No tracked keywords to compare. Ranks are estimates from the checked results.'
      : `${better} improved, ${worse} fell, of ${plural(rows.length, 'tracked keyword')}. Ranks are estimates from the checked results.`,
    keywords: rows,
  };
}

const TOOLS = {
  watch_sync: watchSync,
  weekly_report: weeklyReport,
  gap_keywords: gapKeywords,
  competitor_changes: competitorChanges,
  new_competitors: newCompetitors,
  keyword_refresh: keywordRefresh,
  measure_ranks: measureRanks,
};

// Checked again at run time: a run's stored definition is read back from disk.
export async function runEngineStep(ctx, { step, run, now, signal }) {
  if (!STEP_TOOLS.has(step.tool) || !Object.hasOwn(TOOLS, step.tool)) {
    throw ToolError.validation(`This step runs "${String(step.tool ?? '').slice(0, 40)}", which isn't a tool a scheduled task may run.`);
  }
  const inputs = run.record.definition.inputs;
  return TOOLS[step.tool](ctx, { inputs, appId: runAppId(inputs, ctx.config), step, run, now, signal });
}
