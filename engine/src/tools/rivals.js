// Watched competitors over time: rating growth, the listing changes the syncs
// recorded, new-competitor candidates and the alert threshold.
import { appIdSchema, countrySchema, READS_RECORDS } from '../protocol/registry.js';
import { parseAppId, parseCountry } from '../config.js';
import { ToolError } from '../errors.js';
import { TIMELINE_FIELDS, ratingGrowth, valueAt, valueFrom, DEFAULT_ALERT_THRESHOLD, THRESHOLD_KEY } from '../tracking/rivals.js';
import { alertThreshold } from '../tracking/sync.js';

const DAY_MS = 86_400_000;
const CONTEXT_DAYS = 7;

function putDefined(target, entries) {
  for (const [key, value] of entries) if (value !== undefined && value !== null) target[key] = value;
  return target;
}

function isoOrNull(value) {
  if (typeof value !== 'string') return null;
  const ms = Date.parse(value);
  return Number.isNaN(ms) ? null : new Date(ms).toISOString();
}

// A full ISO-8601 time with its offset ("2025-06-03T09:30:00.120Z", "...+02:00"), each
// part in range; Date.parse alone takes texts such as "x 9999".
const ISO_TIME = /^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2}):(\d{2})(?:\.\d{1,9})?(?:Z|([+-])(\d{2}):(\d{2}))$/;
function strictIso(value) {
  const m = typeof value === 'string' ? ISO_TIME.exec(value) : null;
  if (!m) return null;
  const [year, month, day, hour, minute, second] = m.slice(1, 7).map(Number);
  const daysInMonth = new Date(Date.UTC(year, month, 0)).getUTCDate();
  if (month < 1 || month > 12 || day < 1 || day > daysInMonth || hour > 23 || minute > 59 || second > 59) return null;
  if (m[7] && (Number(m[8]) > 23 || Number(m[9]) > 59)) return null;
  return new Date(Date.parse(value)).toISOString();
}

// How far ahead of the engine's clock a choice may be dated: the app and the
// engine read one clock, so only a moment's difference is honest.
const CLOCK_ALLOWANCE_MS = 5_000;

// Rating, rating count, chart and keyword places just before a change and
// seven days after it, from the snapshots and chart readings.
function changeContext(rivals, change, series) {
  const afterTs = new Date(Date.parse(change.ts) + CONTEXT_DAYS * DAY_MS).toISOString();
  // "Before" is the reading the change was compared with: the one just before it.
  const justBefore = new Date(Date.parse(change.ts) - 1).toISOString();
  const measure = (field) => {
    const points = series(field);
    return { before: valueAt(points, justBefore), after: valueFrom(points, afterTs) };
  };
  const rating = measure('rating');
  const count = measure('rating_count');
  const context = {
    before: putDefined({}, [['rating', rating.before], ['rating_count', count.before]]),
    after: putDefined({}, [['rating', rating.after], ['rating_count', count.after]]),
    charts: [],
    keywords: [],
  };
  for (const field of rivals.fieldsWithPrefix(change.app_id, change.country, 'rank:')) {
    const place = measure(field);
    if (place.before == null && place.after == null) continue;
    context.keywords.push({ keyword: field.slice(5), before: putDefined({}, [['position', place.before]]), after: putDefined({}, [['position', place.after]]) });
  }
  const since = new Date(Date.parse(change.ts) - 30 * DAY_MS).toISOString();
  const charts = new Map();
  for (const point of rivals.chartAppearances(change.app_id, change.country, since)) {
    const key = `${point.chart}|${point.genre}`;
    if (!charts.has(key)) charts.set(key, { chart: point.chart, genre: point.genre ? String(point.genre) : '', points: [] });
    charts.get(key).points.push({ ts: point.seen_at, value: point.position });
  }
  for (const chart of charts.values()) {
    const before = valueAt(chart.points, justBefore);
    const after = valueFrom(chart.points, afterTs);
    if (before === undefined && after === undefined) continue;
    context.charts.push({ chart: chart.chart, genre: chart.genre, before: putDefined({}, [['position', before]]), after: putDefined({}, [['position', after]]) });
  }
  return context;
}

export function register(registry) {
  registry.define({
    name: 'watch_signals',
    title: 'Competitor signals',
    description: "An app's rating growth between syncs (ratings a day, recent and prior, and whether it speeds up) and its chart appearances of the last 30 days.",
    annotations: READS_RECORDS,
    inputSchema: { properties: { app_id: appIdSchema, country: countrySchema }, required: ['app_id'] },
    async handler(args, { ctx, signal }) {
      const id = parseAppId(args.app_id);
      const country = parseCountry(args.country);
      const since = new Date(ctx.now().getTime() - 30 * DAY_MS).toISOString();
      return ctx.read(({ rivals, apps }) => {
        const latest = rivals.latest(id, country);
        const out = { app_id: id, country };
        const name = latest.name ?? apps.knownName(id);
        if (name) out.name = name;
        out.rating_growth = ratingGrowth(rivals.series(id, country, 'rating_count'));
        out.chart_appearances_30d = rivals.chartAppearances(id, country, since)
          .map((p) => ({ chart: p.chart, genre: p.genre ? String(p.genre) : '', position: p.position, ts: p.seen_at }));
        return out;
      }, { signal });
    },
  });

  registry.define({
    name: 'list_competitor_changes',
    title: 'Competitor changes',
    description: "Listing changes of watched competitors recorded by the syncs, newest first, with the rating, chart and keyword places before and seven days after each change.",
    annotations: READS_RECORDS,
    inputSchema: {
      properties: {
        country: countrySchema,
        limit: { type: 'integer', minimum: 1, maximum: 1000, description: 'Most events to return (default 500).' },
        app: appIdSchema,
        fields: { type: 'array', maxItems: TIMELINE_FIELDS.length, items: { type: 'string', enum: TIMELINE_FIELDS }, description: 'Only changes of these listing fields; all when absent.' },
        since: { type: 'string', maxLength: 40, description: 'ISO-8601 time: only changes from then on.' },
      },
    },
    async handler(args, { ctx, signal }) {
      const country = parseCountry(args.country);
      const appId = args.app === undefined || args.app === 0 || args.app === '0' ? null : parseAppId(args.app, 'app');
      let since = null;
      if (args.since !== undefined) {
        since = isoOrNull(args.since);
        if (!since) throw ToolError.validation('"since" must be an ISO-8601 time such as 2025-06-03T09:30:00Z.');
      }
      return ctx.read(({ rivals, apps }) => {
        const changes = rivals.changes({ country, appId, fields: args.fields ?? null, since, limit: args.limit ?? 500 });
        const latest = new Map();
        const seriesCache = new Map();
        const events = changes.map((change) => {
          if (!latest.has(change.app_id)) latest.set(change.app_id, rivals.latest(change.app_id, country));
          const now = latest.get(change.app_id);
          const series = (field) => {
            const key = `${change.app_id}|${field}`;
            if (!seriesCache.has(key)) seriesCache.set(key, rivals.series(change.app_id, country, field));
            return seriesCache.get(key);
          };
          const event = { id: change.id, app_id: change.app_id };
          putDefined(event, [['name', now.name ?? apps.knownName(change.app_id)], ['icon', now.icon]]);
          Object.assign(event, { field: change.field, ts: change.ts, country, before: change.before, after: change.after });
          if (change.diff) event.diff = change.diff;
          // A price means nothing without its currency: each side's, as the listing stood then.
          if (change.field === 'price') {
            const currencies = series('currency');
            const justBefore = new Date(Date.parse(change.ts) - 1).toISOString();
            putDefined(event, [['before_currency', valueAt(currencies, justBefore)], ['after_currency', valueAt(currencies, change.ts)]]);
          }
          event.context = changeContext(rivals, change, series);
          return event;
        });
        return { events, country };
      }, { signal });
    },
  });

  registry.define({
    name: 'list_new_competitors',
    title: 'New competitors',
    description: 'Apps the syncs newly found around your keywords, charts and store page, with a threat score 0-100, what they were found by, and the alert threshold.',
    annotations: READS_RECORDS,
    inputSchema: {
      properties: { country: countrySchema, limit: { type: 'integer', minimum: 1, maximum: 100, description: 'Most candidates (default 10).' } },
    },
    async handler(args, { ctx, signal }) {
      const country = parseCountry(args.country);
      const threshold = await alertThreshold(ctx, signal);
      // One more than asked, so a dismissed row makes room for the next at once.
      const candidates = await ctx.read(({ rivals }) => rivals.open(country, (args.limit ?? 10) + 1), { signal });
      return {
        alert_threshold: threshold,
        candidates: candidates.map((c) => putDefined({ app_id: c.app_id, score: c.score }, [
          ['name', c.data.name],
          ['icon', c.data.icon],
          ['summary', c.data.summary],
          ['signals', c.data.signals],
          ['generic', c.data.generic === true],
          ['generic_reason', c.data.generic_reason],
          ['first_seen', c.first_seen],
          ['last_seen', c.last_seen],
          ['country', c.country],
        ])),
      };
    },
  });

  registry.define({
    name: 'new_competitor_action',
    title: 'Dismiss or watch a new competitor',
    description: 'Act on a new-competitor candidate: "dismiss" (never list it again) or "watch" (track it as a competitor in that storefront).',
    annotations: { readOnlyHint: false, destructiveHint: true, idempotentHint: true, openWorldHint: false },
    inputSchema: {
      properties: { app_id: appIdSchema, country: countrySchema, action: { type: 'string', enum: ['dismiss', 'watch'], description: '"dismiss" never lists the app again; "watch" adds it to the watched competitors.' } },
      required: ['app_id', 'action'],
    },
    async handler(args, { ctx, signal }) {
      const id = parseAppId(args.app_id);
      const country = parseCountry(args.country);
      const now = ctx.now().toISOString();
      return ctx.write(({ rivals, watch }) => {
        if (args.action === 'watch') watch.addApp(id, country, now);
        rivals.close(id, country, args.action === 'watch' ? 'watched' : 'dismissed', now);
        return { app_id: id, country, action: args.action, done: true };
      }, { signal });
    },
  });

  registry.define({
    name: 'new_competitor_settings',
    title: 'New-competitor alert threshold',
    description: 'Read the new-competitor alert threshold (no arguments), or set it. A set names when the user chose the value (chosen_at) or a sequence number (seq) so that writes arriving out of order keep the latest choice; without them, writes take effect in the order they arrive.',
    annotations: { readOnlyHint: false, destructiveHint: false, idempotentHint: true, openWorldHint: false },
    inputSchema: {
      properties: {
        alert_threshold: { type: 'integer', minimum: 0, maximum: 100, description: 'The threshold score (0-100) at which a new competitor raises an alert; absent to read it.' },
        chosen_at: { type: 'string', maxLength: 40, description: 'ISO-8601 time of the choice.' },
        seq: { type: 'integer', minimum: 0, maximum: Number.MAX_SAFE_INTEGER, description: 'Sequence number of the choice; a higher one wins at the same chosen_at.' },
      },
    },
    async handler(args, { ctx, signal }) {
      if (args.alert_threshold === undefined) {
        const stored = await ctx.readShared(({ settings }) => settings.read(THRESHOLD_KEY), { signal });
        return { alert_threshold: Number.isInteger(stored?.value) ? stored.value : DEFAULT_ALERT_THRESHOLD };
      }
      // The order is taken on arrival, before anything else can interleave.
      const arrival = nextArrival(ctx);
      let chosenAt = arrival.at;
      // A choice dated in the future would outrank every real choice after it.
      const latest = new Date(ctx.now().getTime() + CLOCK_ALLOWANCE_MS).toISOString();
      if (args.chosen_at !== undefined) {
        chosenAt = strictIso(args.chosen_at);
        if (!chosenAt) throw ToolError.validation('"chosen_at" must be an ISO-8601 time such as 2025-06-03T09:30:00.120Z.');
        if (chosenAt > latest) throw ToolError.validation('"chosen_at" is in the future: give the time the choice was made.');
      }
      // Without a client sequence the engine's own arrival count orders writes of the same millisecond.
      const seq = args.seq ?? (args.chosen_at === undefined ? arrival.seq : 0);
      return ctx.writeShared(({ settings }) => {
        const applied = settings.write(THRESHOLD_KEY, args.alert_threshold, { chosenAt, seq, latest });
        const stored = settings.read(THRESHOLD_KEY);
        return { alert_threshold: stored.value, applied };
      }, { signal });
    },
  });
}

// Arrival order of writes in this process: the time (never going back), and a
// count that tells apart writes within one millisecond.
const arrivals = new WeakMap();
function nextArrival(ctx) {
  const last = arrivals.get(ctx) ?? { ms: 0, seq: 0 };
  const ms = Math.max(ctx.now().getTime(), last.ms);
  const next = { ms, seq: ms === last.ms ? last.seq + 1 : 0 };
  arrivals.set(ctx, next);
  return { at: new Date(ms).toISOString(), seq: next.seq };
}
