// The user's own figures: conversion analytics from App Store Connect's daily
// reports (read from the database, brought in by a sync) and paywall
// analytics from Superwall's query API.
import { appIdSchema, IMPORTS_TO_RECORDS, READS_RECORDS, READS_STORE } from '../protocol/registry.js';
import { parseAppId } from '../config.js';
import { ToolError } from '../errors.js';
import { isConfigured } from '../integrations/credentials.js';
import { parsePeriod } from '../analytics/days.js';
import { conversionAnswer, aggregateFacts, sampleFacts, todayOf, DIMENSIONS } from '../analytics/conversion.js';
import { syncConversion } from '../analytics/conversion-sync.js';
import { activeRequests, createOngoingRequest } from '../integrations/asc-analytics.js';
import { superwallMapping, runQuery } from '../integrations/superwall.js';
import { paywallAnswer, paywallQueries, SUPPORTED_DIMENSIONS } from '../analytics/paywall.js';
import { TtlCache } from '../store/limiter.js';

const dateSchema = (what) => ({ type: 'string', maxLength: 10, description: `${what}, a UTC date written YYYY-MM-DD (inclusive).` });
const MAX_BREAKDOWN = 500;

function notConnected(appId) {
  return new ToolError('AUTHENTICATION_REQUIRED', `App Store Connect isn't connected, so Orvane can't read the analytics reports of app ${appId}.`, { hint: 'Add your App Store Connect key in Integrations, or look at the sample data.' });
}

// "0" stands for no app, which only the sample accepts.
function conversionAppId(value, sample) {
  if (sample && (value === '0' || value === 0 || (typeof value === 'string' && value.trim() === '0'))) return 0;
  return parseAppId(value);
}

function optionalText(value) {
  return typeof value === 'string' ? value.trim() : '';
}

// Answers kept per process: a fresh read is served for a few minutes, and an
// older one stands in, marked stale, while Superwall can't be reached.
const FRESH_MS = 10 * 60_000;
const KEPT_MS = 24 * 60 * 60_000;
const FALLBACK_CODES = new Set(['CONNECTION_FAILED', 'REQUEST_TIMEOUT', 'SERVICE_UNAVAILABLE', 'RATE_LIMITED']);

function paywallCache(ctx) {
  ctx.paywallAnswers ??= new TtlCache({ maxEntries: 200, now: () => ctx.now().getTime() });
  return ctx.paywallAnswers;
}

async function paywall(ctx, args, { by = null, limit = 100, signal }) {
  const appId = parseAppId(args.app_id);
  const { start, end } = parsePeriod(args);
  const environment = args.environment ?? 'production';
  const { organization, application } = superwallMapping(ctx.config, appId);
  const key = JSON.stringify([organization, application, appId, environment, start, end, by, limit]);
  const cache = paywallCache(ctx);
  const kept = cache.get(key);
  const nowMs = ctx.now().getTime();
  if (kept && args.refresh !== true && nowMs - kept.at < FRESH_MS) return { ...kept.answer, freshness: 'cached' };
  const queries = paywallQueries({ application, environment, start, end, by, limit });
  let rows;
  try {
    const names = Object.keys(queries);
    // The first failure stops the other queries of the answer.
    const siblings = new AbortController();
    const both = signal ? AbortSignal.any([signal, siblings.signal]) : siblings.signal;
    const answers = await Promise.all(names.map((name) => runQuery(ctx.config, organization, appId, queries[name], { signal: both })
      .catch((err) => {
        siblings.abort();
        throw err;
      })));
    rows = Object.fromEntries(names.map((name, i) => [name, answers[i]]));
  } catch (err) {
    if (kept && !signal?.aborted && err instanceof ToolError && FALLBACK_CODES.has(err.code)) {
      return { ...kept.answer, status: 'stale', freshness: 'stale', limitations: [`Superwall couldn't be reached just now (${err.message}); these figures were collected at ${kept.answer.collected_at}.`, ...kept.answer.limitations] };
    }
    throw err;
  }
  const answer = paywallAnswer({ appId, organization, application, environment, start, end, by, limit, rows, today: todayOf(ctx.now()), collectedAt: ctx.now().toISOString() });
  cache.set(key, { at: nowMs, answer }, KEPT_MS);
  return answer;
}

const paywallProperties = {
  app_id: appIdSchema,
  start: dateSchema('First day'),
  end: dateSchema('Last day'),
  environment: { type: 'string', enum: ['production', 'sandbox'], description: 'Superwall event environment (default "production").' },
  refresh: { type: 'boolean', description: 'Read Superwall again instead of a recent answer (default false).' },
};

export function register(registry) {
  registry.define({
    name: 'get_conversion_analytics',
    title: 'Conversion analytics',
    description: "Your app's App Store impressions, product-page views, first-time downloads and redownloads for a UTC period, per day and grouped by traffic source, territory or device, from the daily App Store Connect analytics reports the last sync imported. A figure Apple's reports don't hold is null, never 0. With sample true it answers synthetic figures and needs no App Store Connect.",
    annotations: READS_RECORDS,
    inputSchema: {
      properties: {
        app_id: { ...appIdSchema, description: 'App Store app id as decimal text; "0" only with sample data.' },
        start: dateSchema('First day'),
        end: dateSchema('Last day'),
        by: { type: 'string', enum: DIMENSIONS, description: 'Dimension of the groups (default "source").' },
        territory: { type: 'string', maxLength: 40, description: "Only this report territory (Apple's code, e.g. US)." },
        source: { type: 'string', maxLength: 80, description: 'Only this traffic source, as available_sources names it.' },
        sample: { type: 'boolean', description: 'Synthetic sample figures instead of your reports (default false).' },
      },
      required: ['app_id', 'start', 'end'],
    },
    async handler(args, { ctx, signal }) {
      const sample = args.sample === true;
      const appId = conversionAppId(args.app_id, sample);
      const { start, end } = parsePeriod(args);
      const by = args.by ?? 'source';
      const common = { appId, start, end, by, territory: optionalText(args.territory), source: optionalText(args.source), today: todayOf(ctx.now()) };
      if (sample) {
        const { facts, reports } = sampleFacts(appId, start, end, common.today);
        return conversionAnswer({ ...common, dataMode: 'sample', reports, ...aggregateFacts(facts, common) });
      }
      const stored = await ctx.read(({ conversion }) => ({ ...conversion.period(appId, common), sync: conversion.lastSync(appId) }), { signal });
      return conversionAnswer({ ...common, dataMode: 'app_store_connect', ...stored });
    },
  });

  registry.define({
    name: 'enable_conversion_reports',
    title: 'Enable analytics reports',
    description: "Asks App Store Connect to start generating the ongoing analytics reports of your app, which conversion analytics reads. Needs a key with the Admin role and confirmed: true; Apple may take 1–2 days to prepare the first reports. Changes nothing in your listing. Only the user can run it, from the Orvane app.",
    annotations: { readOnlyHint: false, destructiveHint: false, idempotentHint: true, openWorldHint: true },
    inputSchema: {
      properties: {
        app_id: appIdSchema,
        confirmed: { type: 'boolean', description: 'Must be true: the user confirmed the request.' },
      },
      required: ['app_id', 'confirmed'],
    },
    async handler(args, { ctx, signal }) {
      const appId = parseAppId(args.app_id);
      if (args.confirmed !== true) throw ToolError.validation('Enabling analytics reports needs "confirmed": true, after the user agreed.');
      if (!isConfigured(ctx.config.env, 'asc')) throw notConnected(appId);
      const existing = (await activeRequests(ctx.config, appId, { signal })).find((request) => request.accessType === 'ONGOING');
      let requestId = existing?.id ?? null;
      if (!existing) {
        requestId = await createOngoingRequest(ctx.config, appId, { signal });
        // Apple refused a second request: the one that exists is the answer.
        if (requestId === null) requestId = (await activeRequests(ctx.config, appId, { signal })).find((request) => request.accessType === 'ONGOING')?.id ?? null;
      }
      await ctx.write(({ conversion }) => conversion.markSetUp(appId), { signal });
      return { app_id: String(appId), enabled: true, already_enabled: Boolean(existing), request_id: requestId };
    },
  });

  registry.define({
    name: 'sync_conversion_analytics',
    title: 'Sync analytics reports',
    description: "Imports your app's daily App Store Connect analytics reports (discovery and engagement, downloads) for a UTC period into Orvane, up to 20 report instances per call; remaining_instances tells how many are left for the next call. Changes nothing in App Store Connect.",
    // Each call imports the next instances, so a second one is not a no-op.
    annotations: { ...IMPORTS_TO_RECORDS, idempotentHint: false },
    inputSchema: {
      properties: { app_id: appIdSchema, start: dateSchema('First day'), end: dateSchema('Last day') },
      required: ['app_id', 'start', 'end'],
    },
    async handler(args, { ctx, signal, progress }) {
      const appId = parseAppId(args.app_id);
      const { start, end } = parsePeriod(args);
      if (!isConfigured(ctx.config.env, 'asc')) throw notConnected(appId);
      return syncConversion(ctx, { appId, start, end }, { signal, progress });
    },
  });

  registry.define({
    name: 'get_paywall_analytics',
    title: 'Paywall analytics',
    description: "Users who saw your app's paywalls and users who converted through the paywall SDK, from your Superwall account, for a UTC period: totals, the equal period before with the changes, and each day. Needs Superwall connected and the app mapped to its Superwall application. Figures Superwall can't give are null, never 0.",
    annotations: READS_STORE,
    inputSchema: { properties: paywallProperties, required: ['app_id', 'start', 'end'] },
    async handler(args, { ctx, signal }) {
      return paywall(ctx, args, { signal });
    },
  });

  registry.define({
    name: 'get_paywall_breakdown',
    title: 'Paywall breakdown',
    description: `The paywall analytics of get_paywall_analytics with groups by one dimension (${SUPPORTED_DIMENSIONS.map((d) => `"${d}"`).join(', ')}), the leading groups by users first; breakdown_truncated tells that more groups existed. Users can be in several groups.`,
    annotations: READS_STORE,
    inputSchema: {
      properties: {
        ...paywallProperties,
        by: { type: 'string', enum: SUPPORTED_DIMENSIONS, description: 'Dimension of the groups.' },
        limit: { type: 'integer', minimum: 1, maximum: MAX_BREAKDOWN, description: 'Most groups to return (default 100).' },
      },
      required: ['app_id', 'start', 'end', 'by'],
    },
    async handler(args, { ctx, signal }) {
      return paywall(ctx, args, { by: args.by, limit: args.limit ?? 100, signal });
    },
  });
}
