// Keyword research tools: the store's search suggestions, and keyword
// analyses one at a time or as a batch.
import { appIdSchema, countrySchema, batchIdSchema, keywordSchema, READS_STORE } from '../protocol/registry.js';
import { parseAppId, parseCountry } from '../config.js';
import { ToolError, toToolError } from '../errors.js';
import { normalizeKeyword } from '../db/watchlist.js';
import { runBulkAnalysis, BULK_ORDERS } from '../tracking/bulk.js';
import { analyze, noteSuggestions } from '../tracking/analysis.js';
import { discoverCompetitorKeywords } from '../tracking/discover.js';
import { difficultyLabel, demandLabel } from '../estimates.js';

const MAX_COMPETITORS = 20;

function putDefined(target, entries) {
  for (const [key, value] of entries) if (value !== undefined) target[key] = value;
  return target;
}

// The whole analysis of one keyword, as the research screen shows it.
export function analysisView(keyword, analysis) {
  const demandEstimate = { score: analysis.demand, label: demandLabel(analysis.demand) };
  const signals = { demand_proxy_estimate: demandEstimate, results_count: analysis.resultCount };
  if (analysis.hintRank !== undefined) signals.suggestion_rank = analysis.hintRank;
  return {
    keyword,
    country: analysis.country,
    difficulty_estimate: { score: analysis.difficulty, label: difficultyLabel(analysis.difficulty) },
    demand_estimate: demandEstimate,
    demand_signals: signals,
    volume: analysis.volume,
    opportunity_heuristic: analysis.opportunity,
    analysis_summary: { confidence: analysis.confidence, results_analyzed: analysis.top.length },
    apps: analysis.top.map(({ position, app, title_match }) => putDefined({ position, app_id: app.app_id }, [
      ['name', app.name],
      ['developer', app.developer],
      ['icon', app.icon],
      ['title_match', title_match],
      ['rating', app.rating],
      ['rating_count', app.rating_count],
    ])),
  };
}

// A batch names at most this many keywords; the screens send 21 at most.
export const MAX_BATCH_KEYWORDS = 200;
const MAX_SEEDS = 10;

// Suggestions of several seeds taken in turn, best places first, so each seed
// is heard; seeds themselves and repeats are left out.
export function interleave(lists, seeds, limit) {
  const seen = new Set(seeds);
  const out = [];
  const longest = Math.max(0, ...lists.map((list) => list.terms.length));
  for (let i = 0; i < longest && out.length < limit; i += 1) {
    for (const list of lists) {
      const term = list.terms[i];
      if (term === undefined || seen.has(term)) continue;
      seen.add(term);
      out.push({ keyword: term, seed: list.seed, rank: i + 1 });
      if (out.length >= limit) break;
    }
  }
  return out;
}

export function register(registry) {
  registry.define({
    name: 'get_keyword_suggestions',
    title: 'Keyword suggestions',
    description: "Keyword ideas for seed terms: the searches the App Store's search field suggests while each seed is typed, lower-case, seeds taken in turn.",
    annotations: READS_STORE,
    inputSchema: {
      properties: {
        seeds: { type: 'array', items: keywordSchema, minItems: 1, maxItems: MAX_SEEDS, description: 'Seed terms, for example words of your app name.' },
        country: countrySchema,
        limit: { type: 'integer', minimum: 1, maximum: 100, description: 'Most suggestions to return (default 20).' },
      },
      required: ['seeds'],
    },
    async handler(args, { ctx, signal }) {
      const country = parseCountry(args.country);
      const seeds = [...new Set(args.seeds.map(normalizeKeyword).filter((seed) => seed !== ''))];
      if (seeds.length === 0) throw ToolError.validation('The seeds are empty. Give at least one word to find ideas for.');
      const lists = [];
      const failed = [];
      let firstFailure = null;
      let supported = true;
      for (const seed of seeds) {
        try {
          const answer = await ctx.store.hints(seed, country, { signal });
          supported &&= answer.supported;
          lists.push({ seed, terms: answer.terms });
        } catch (err) {
          if (signal?.aborted) throw err;
          firstFailure ??= err;
          failed.push({ seed, message: toToolError(err).message });
        }
      }
      if (lists.length === 0) throw firstFailure;

      // The best place each term had is kept for the volume estimates.
      const now = ctx.now().toISOString();
      await ctx.write(({ hints }) => noteSuggestions(hints, lists, country, now), { signal });

      const result = { country, seeds, suggestions: interleave(lists, seeds, args.limit ?? 20) };
      if (failed.length > 0) result.failed_seeds = failed;
      if (!supported) result.note = `The App Store's search suggestions aren't available for the storefront ${country}.`;
      return result;
    },
  });

  registry.define({
    name: 'analyze_keyword',
    title: 'Analyse a keyword',
    description: "One keyword in one storefront: difficulty, demand, volume and opportunity estimates with the top apps the search shows, how each matches the keyword, and their ratings.",
    annotations: READS_STORE,
    inputSchema: {
      properties: {
        keyword: keywordSchema,
        country: countrySchema,
        top_n: { type: 'integer', minimum: 1, maximum: 50, description: 'Top results to analyse and list (default 15).' },
      },
      required: ['keyword'],
    },
    nonBlank: { keyword: 'The keyword is empty. Type a keyword to analyse.' },
    async handler(args, { ctx, signal }) {
      const country = parseCountry(args.country);
      const keyword = normalizeKeyword(args.keyword);
      return analysisView(keyword, await analyze(ctx, { keyword, country, topN: args.top_n ?? 15, signal }));
    },
  });

  registry.define({
    name: 'discover_competitor_keywords',
    title: 'Competitor keywords',
    description: "Keyword ideas from competitors' listings: terms their names and descriptions share, checked against the store search and scored by how many competitors use and rank for them, their demand and the room left for your app.",
    annotations: READS_STORE,
    inputSchema: {
      properties: {
        app_id: appIdSchema,
        competitor_ids: { type: 'array', items: appIdSchema, minItems: 1, maxItems: MAX_COMPETITORS, description: 'Competitor app ids, as numbers or decimal text.' },
        country: countrySchema,
        limit: { type: 'integer', minimum: 1, maximum: 100, description: 'Most ideas to return (default 25).' },
        confirmed_only: { type: 'boolean', description: 'Keep only the ideas whose search results show your app or a competitor (default false).' },
        include_results: { type: 'boolean', description: "Add each idea's first search results (\"top_results\") with their ratings and screenshots (default false)." },
      },
      required: ['app_id', 'competitor_ids'],
    },
    async handler(args, { ctx, signal }) {
      const appId = parseAppId(args.app_id);
      const competitorIds = [...new Set(args.competitor_ids.map((value, i) => parseAppId(value, `competitor_ids[${i}]`)))].filter((id) => id !== appId);
      if (competitorIds.length === 0) throw ToolError.validation('"competitor_ids" must name at least one app other than your own.');
      return discoverCompetitorKeywords(ctx, {
        appId,
        competitorIds,
        country: parseCountry(args.country),
        limit: args.limit ?? 25,
        confirmedOnly: args.confirmed_only === true,
        includeResults: args.include_results === true,
        signal,
      });
    },
  });

  registry.define({
    name: 'analyze_keywords_bulk',
    title: 'Analyse many keywords',
    description: "Difficulty, demand, volume and opportunity estimates for many keywords in one storefront, from the public search results. Runs as a batch with progress; cancel_batch stops it early with the rows finished.",
    annotations: READS_STORE,
    inputSchema: {
      properties: {
        keywords: { type: 'array', items: keywordSchema, maxItems: MAX_BATCH_KEYWORDS, description: 'Keywords to analyse, in the order the rows come back.' },
        country: countrySchema,
        top_n: { type: 'integer', minimum: 1, maximum: 50, description: 'Top results each row is read from (default 10); the estimates are the same at any depth.' },
        sort_by: { type: 'string', enum: BULK_ORDERS, description: 'Row order: as asked ("input", the default), best "opportunity" or "volume" first, or easiest "difficulty" first.' },
        check_autocomplete: { type: 'boolean', description: "Add each keyword's place among the search field's suggestions (read again from the store)." },
        include_chart_presence: { type: 'boolean', description: "Add how many of each keyword's top results are in the storefront's top free or paid chart." },
        batch_id: batchIdSchema,
      },
      required: ['keywords'],
    },
    async handler(args, { ctx, signal, progress }) {
      const country = parseCountry(args.country);
      return ctx.batches.run(args.batch_id, signal, (combined, cancelSignal) => runBulkAnalysis(ctx, {
        keywords: args.keywords,
        country,
        topN: args.top_n ?? 10,
        sortBy: args.sort_by ?? 'input',
        checkAutocomplete: args.check_autocomplete === true,
        chartPresence: args.include_chart_presence === true,
        signal: combined,
        cancelSignal,
        report: progress,
      }));
    },
  });
}
