// Tracking tools: the watch list, rank checks and history, and the watch sync.
import { appIdSchema, countrySchema, batchIdSchema, keywordSchema, MAX_KEYWORD_SET, MAX_LIST_ITEMS, READS_RECORDS } from '../protocol/registry.js';
import { parseAppId, parseCountry } from '../config.js';
import { ToolError, isAbort, toToolError } from '../errors.js';
import { compileArguments } from '../protocol/schema.js';
import { normalizeKeyword } from '../db/watchlist.js';
import { checkKeyword } from '../tracking/check.js';
import { runSync } from '../tracking/sync.js';

// A keyword of a list is checked on its own, so that one bad keyword refuses only itself and
// not the keywords before it, in the words of its own call. The schema only bounds what a call
// may carry, far above anything typed into a field by hand.
const listedKeywordSchema = { type: 'string', maxLength: 1000 * keywordSchema.maxLength, description: keywordSchema.description };

const watchSchema = {
  properties: {
    kind: { type: 'string', enum: ['keyword', 'app'], description: '"keyword" (app_id is your app) or "app" (app_id is a competitor).' },
    keyword: keywordSchema,
    keywords: { type: 'array', items: listedKeywordSchema, maxItems: MAX_LIST_ITEMS, description: 'Several keywords of one app and storefront at once (kind "keyword"), added in this order as one call each would add them: the first keyword refused (empty, or over 100 characters) is answered with its "error" and ends the list, so the keywords after it are neither added nor answered.' },
    app_id: appIdSchema,
    country: countrySchema,
  },
  required: ['app_id'],
};

// The keywords of a call that gives "keywords" in place of "keyword", trimmed; none when it
// gives one keyword.
function keywordList(args) {
  if (args.keywords === undefined) return null;
  if (args.keyword !== undefined) throw ToolError.validation('Give "keyword" or "keywords", not both.');
  return args.keywords.map((k) => k.trim());
}

// Why a keyword of a list is refused, in the words the single form's checks use; null when it
// is fine. `raw` is the keyword as given, before trimming.
const checkOneKeyword = compileArguments({ type: 'object', properties: { keyword: keywordSchema } });

function keywordFault(raw, trimmed, emptyMessage) {
  const { fault } = checkOneKeyword({ keyword: raw });
  if (fault) return fault;
  if (trimmed === '') return emptyMessage;
  return null;
}

// A failure of one keyword of a list, as the single form's call would have answered it.
function itemError(err) {
  const failure = toToolError(err);
  const error = { code: failure.code, message: failure.message, hint: failure.hint ?? '' };
  if (failure.detail !== undefined) error.detail = failure.detail;
  return error;
}

// The histories of `keywords` that fit in an answer of `limit` characters, in order, and
// the keywords after them in "remaining" (absent when every one fits). Each history is read
// once and kept or left for the next call whole, so no answer comes back cut and read again;
// the first always goes in, as the single form's answer would.
function fittingHistories(keywords, country, read, limit) {
  const base = JSON.stringify({ country, histories: [], remaining: [] }).length;
  // left[i]: the characters of "remaining" holding keywords i and after, brackets aside.
  const left = new Array(keywords.length + 1).fill(0);
  for (let i = keywords.length - 1; i >= 0; i -= 1) {
    left[i] = left[i + 1] + JSON.stringify(keywords[i]).length + (i + 1 < keywords.length ? 1 : 0);
  }
  const histories = [];
  let size = base;
  for (const [i, keyword] of keywords.entries()) {
    const history = read(keyword);
    const grown = size + JSON.stringify(history).length + (histories.length > 0 ? 1 : 0);
    if (histories.length > 0 && grown + left[i + 1] > limit) return { country, histories, remaining: keywords.slice(i) };
    histories.push(history);
    size = grown;
  }
  return { country, histories };
}

const TRACKED_KEYWORD = { keyword: 'The keyword is empty. Type a keyword to track.' };
const CHECKED_KEYWORD = { keyword: 'The keyword is empty. Type a keyword to check.' };

function watchTarget(args) {
  const kind = args.kind ?? (args.keyword !== undefined || args.keywords !== undefined ? 'keyword' : 'app');
  if (kind === 'app' && args.keywords !== undefined) throw ToolError.validation('"keywords" goes with kind "keyword".');
  const target = { kind, app_id: parseAppId(args.app_id), country: parseCountry(args.country) };
  if (kind === 'keyword') {
    const many = keywordList(args);
    if (many) return { ...target, keywords: many, given: args.keywords };
    if (typeof args.keyword !== 'string') throw ToolError.validation('The argument "keyword" is missing.');
    target.keyword = args.keyword.trim();
  }
  return target;
}

export function register(registry) {
  registry.define({
    name: 'watch_add',
    title: 'Track a keyword or watch an app',
    description: 'Track a keyword for your app, or watch a competitor app, in one storefront. Adding again changes nothing; keywords match without regard to case.',
    annotations: { readOnlyHint: false, destructiveHint: false, idempotentHint: true, openWorldHint: false },
    inputSchema: watchSchema,
    nonBlank: TRACKED_KEYWORD,
    async handler(args, { ctx, signal }) {
      const target = watchTarget(args);
      // A competitor must be an app the store knows, or the watch list holds an app no sync can
      // ever read. Your own app may not be on sale yet, so keywords take any id.
      // An app the store has shown here before (details, a sync) is not asked about again.
      if (target.kind === 'app') {
        const known = await ctx.read(({ watch, apps }) => apps.isKnown(target.app_id, target.country)
          || watch.apps().some((a) => a.app_id === target.app_id && a.country === target.country), { signal });
        if (!known && !(await ctx.store.has(target.app_id, target.country, { signal }))) {
          throw ToolError.appNotFound(target.app_id, target.country);
        }
      }
      const now = ctx.now().toISOString();
      return ctx.write(({ watch }) => {
        if (target.keywords) {
          // Every keyword in one write: tracking a sheet of keywords is one round trip.
          const { keywords, given, ...where } = target;
          const entries = [];
          for (const [i, keyword] of keywords.entries()) {
            const fault = keywordFault(given[i], keyword, TRACKED_KEYWORD.keyword);
            if (fault) {
              entries.push({ keyword: given[i], added: false, error: itemError(ToolError.validation(fault)) });
              break;
            }
            const added = watch.addKeyword(target.app_id, target.country, keyword, now);
            const stored = watch.storedKeyword(target.app_id, target.country, keyword);
            entries.push(added ? { keyword: stored, added: true } : { keyword: stored, added: false, reason: 'already watched' });
          }
          return { ...where, keywords: entries };
        }
        if (target.kind === 'keyword') {
          const added = watch.addKeyword(target.app_id, target.country, target.keyword, now);
          const stored = watch.storedKeyword(target.app_id, target.country, target.keyword);
          return added ? { added: true, ...target, keyword: stored } : { added: false, reason: 'already watched', ...target, keyword: stored };
        }
        const added = watch.addApp(target.app_id, target.country, now);
        return added ? { added: true, ...target } : { added: false, reason: 'already watched', ...target };
      }, { signal });
    },
  });

  registry.define({
    name: 'watch_remove',
    title: 'Stop tracking or watching',
    description: 'Stop tracking a keyword or watching a competitor app. Removing something not watched succeeds.',
    annotations: { readOnlyHint: false, destructiveHint: true, idempotentHint: true, openWorldHint: false },
    inputSchema: watchSchema,
    nonBlank: TRACKED_KEYWORD,
    async handler(args, { ctx, signal }) {
      const target = watchTarget(args);
      const removed = await ctx.write(({ watch }) => (target.kind === 'keyword'
        ? watch.removeKeyword(target.app_id, target.country, target.keyword)
        : watch.removeApp(target.app_id, target.country)), { signal });
      return { removed, ...target };
    },
  });

  registry.define({
    name: 'watch_list',
    title: 'Watch list',
    description: 'Tracked keywords and watched competitor apps, in the order they were added.',
    annotations: READS_RECORDS,
    inputSchema: { properties: {} },
    async handler(_args, { ctx, signal }) {
      return ctx.read(({ watch }) => ({
        keywords: watch.keywords().map((k) => ({ kind: 'keyword', app_id: k.app_id, country: k.country, keyword: k.keyword, added_at: k.added_at })),
        apps: watch.apps().map((a) => {
          const entry = { kind: 'app', app_id: a.app_id, country: a.country, added_at: a.added_at };
          if (a.label) entry.label = a.label;
          return entry;
        }),
      }), { signal });
    },
  });

  registry.define({
    name: 'track_keyword',
    title: "Check a keyword's rank",
    description: "Check your app's search rank for a keyword now and record it in the keyword's history. Give \"keywords\" instead of \"keyword\" to check many in one call, with progress.",
    annotations: { readOnlyHint: false, destructiveHint: false, idempotentHint: false, openWorldHint: true },
    inputSchema: {
      properties: {
        keyword: keywordSchema,
        keywords: { type: 'array', items: listedKeywordSchema, maxItems: MAX_LIST_ITEMS, description: 'Several keywords at once, checked in this order as one call each would check them; the answer has one entry per keyword in "checks", and a keyword whose check failed has its "error" there while the others go on.' },
        watch: { type: 'boolean', description: 'Add the keyword to the watch list just before its check, as watch_add would; the answer\'s "added" says whether it was new there. With "keywords", each keyword is added just before its check, and the call stops at the first keyword that can\'t be added or checked: the keywords after it are neither added nor checked nor answered.' },
        app_id: appIdSchema,
        country: countrySchema,
      },
      required: ['app_id'],
    },
    nonBlank: CHECKED_KEYWORD,
    async handler(args, { ctx, signal, progress }) {
      const appId = parseAppId(args.app_id);
      const country = parseCountry(args.country);
      const checked = async (keyword) => {
        const check = await checkKeyword(ctx, { appId, country, keyword, signal });
        const result = { keyword, app_id: appId, country, ts: check.ts, results_checked: check.results_checked, top3: check.top3, volume: check.volume };
        if (check.position !== null) result.position = check.position;
        if (check.previous !== undefined && check.previous !== null) result.previous_position = check.previous;
        return result;
      };
      const many = keywordList(args);
      if (many) {
        const watching = args.watch === true;
        // One after the other, as separate calls would: the store source is asked at its own pace.
        const checks = [];
        for (const [i, keyword] of many.entries()) {
          const entry = { keyword: args.keywords[i] };
          try {
            const fault = keywordFault(args.keywords[i], keyword, watching ? TRACKED_KEYWORD.keyword : CHECKED_KEYWORD.keyword);
            if (fault) throw ToolError.validation(fault);
            if (watching) {
              const now = ctx.now().toISOString();
              entry.keyword = keyword;
              entry.added = await ctx.write(({ watch }) => watch.addKeyword(appId, country, keyword, now), { signal });
            }
            checks.push({ ...entry, ...(await checked(keyword)) });
          } catch (err) {
            if (signal?.aborted || isAbort(err)) throw err;
            checks.push({ ...entry, error: itemError(err) });
          }
          progress(i + 1, many.length, keyword);
          if (watching && checks[checks.length - 1].error) break;
        }
        return { app_id: appId, country, checks };
      }
      if (typeof args.keyword !== 'string') throw ToolError.validation('The argument "keyword" is missing.');
      const keyword = args.keyword.trim();
      if (args.watch !== true) return checked(keyword);
      // Watched first, as in the list form: a check that fails leaves the keyword watched.
      const now = ctx.now().toISOString();
      const added = await ctx.write(({ watch }) => watch.addKeyword(appId, country, keyword, now), { signal });
      return { ...(await checked(keyword)), added };
    },
  });

  registry.define({
    name: 'get_keyword_history',
    title: 'Keyword rank history',
    description: "Your app's recorded search ranks for a keyword, oldest first, with the keyword's volume estimate per storefront. Give \"keywords\" instead of \"keyword\" to read many histories in one call.",
    annotations: READS_RECORDS,
    inputSchema: {
      properties: {
        keyword: keywordSchema,
        keywords: { type: 'array', items: keywordSchema, maxItems: MAX_KEYWORD_SET, description: 'Several keywords at once; the answer has one entry per keyword in "histories", in this order. When they don\'t all fit in one answer, "histories" holds the first ones and "remaining" the keywords still to ask for, in order.' },
        app_id: appIdSchema,
        country: countrySchema,
        limit: { type: 'integer', minimum: 1, maximum: 1000, description: 'Most recent points to return per keyword (default 60).' },
      },
      required: ['app_id'],
    },
    nonBlank: CHECKED_KEYWORD,
    async handler(args, { ctx, signal }) {
      const appId = parseAppId(args.app_id);
      const country = parseCountry(args.country);
      const limit = args.limit ?? 60;
      const one = (ranks, keyword) => {
        const norm = normalizeKeyword(keyword);
        return {
          keyword,
          country,
          series: [{ app_id: appId, points: ranks.history(appId, country, norm, limit) }],
          volume_by_country: ranks.volumes(norm),
        };
      };
      if (args.keywords !== undefined) {
        if (args.keyword !== undefined) throw ToolError.validation('Give "keyword" or "keywords", not both.');
        const keywords = args.keywords.map((k) => k.trim());
        if (keywords.some((k) => k === '')) throw ToolError.validation(CHECKED_KEYWORD.keyword);
        // One read for every history that fits the answer: the dashboard loads its keywords in
        // as few round trips as the answer limit allows, and asks again for the ones named left.
        return ctx.read(({ ranks }) => fittingHistories(keywords, country, (k) => one(ranks, k), ctx.config.maxResponseChars), { signal });
      }
      if (typeof args.keyword !== 'string') throw ToolError.validation('The argument "keyword" is missing.');
      const keyword = args.keyword.trim();
      return ctx.read(({ ranks }) => one(ranks, keyword), { signal });
    },
  });

  registry.define({
    name: 'watch_sync',
    title: 'Sync the watch list',
    description: 'Check every tracked keyword and watched competitor of your apps now and report what changed. Runs as a batch with progress; cancel_batch stops it early with the results so far.',
    annotations: { readOnlyHint: false, destructiveHint: false, idempotentHint: false, openWorldHint: true },
    inputSchema: {
      properties: {
        own_app_ids: { type: 'array', items: appIdSchema, maxItems: MAX_LIST_ITEMS, description: 'Your apps to sync; empty or absent for all.' },
        own_country: countrySchema,
        batch_id: batchIdSchema,
      },
    },
    async handler(args, { ctx, signal, progress }) {
      const ids = (args.own_app_ids ?? []).map((value, i) => parseAppId(value, `own_app_ids[${i}]`));
      const country = args.own_country === undefined || args.own_country === null ? null : parseCountry(args.own_country, 'own_country');
      return ctx.batches.run(args.batch_id, signal, (combined, cancelSignal) => runSync(ctx, {
        ownAppIds: ids.length > 0 ? ids : null,
        country,
        signal: combined,
        cancelSignal,
        report: progress,
      }));
    },
  });

  registry.define({
    name: 'cancel_batch',
    title: 'Cancel a batch',
    description: 'Stop a running batch by its batch_id. The batch still answers its own call, with what it finished.',
    annotations: { readOnlyHint: false, destructiveHint: false, idempotentHint: true, openWorldHint: false },
    inputSchema: { properties: { batch_id: batchIdSchema }, required: ['batch_id'] },
    async handler(args, { ctx }) {
      const cancelled = ctx.batches.cancel(args.batch_id);
      return cancelled ? { cancelled: true, batch_id: args.batch_id } : { cancelled: false, batch_id: args.batch_id, reason: 'No batch with this id is running.' };
    },
  });
}
