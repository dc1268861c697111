// Market research from seed words: niches around a topic, and ideas scored
// term by term. Ordinary calls without progress; every store request carries
// the call's signal, so a cancelled call stops at its next request.
import { countrySchema, keywordSchema, READS_STORE } from '../protocol/registry.js';
import { parseCountry } from '../config.js';
import { ToolError, toToolError } from '../errors.js';
import { normalizeKeyword } from '../db/watchlist.js';
import { analyze } from '../tracking/analysis.js';
import { difficultyLabel, demandLabel, titleMatch } from '../estimates.js';
import { themeCounts } from './reviews.js';
import { suggestSearchTerms } from '../agent.js';

const DAY_MS = 86_400_000;
const MAX_SEEDS = 10;
const TOP = 10;
// Evidence thresholds over a keyword's top results.
const WEAK_RATINGS = 1000;
const WEAK_RATING = 3.5;
const ESTABLISHED_RATINGS = 10_000;
const OUTDATED_DAYS = 365;
const RECENT_DAYS = 365;
const RECENT_MIN_RATINGS = 50;
const LOW_STARS = 2;
// Idea terms as people type them: 1 to 8 distinct terms of 2 to 60 UTF-16 units.
export const MIN_TERM = 2;
export const MAX_TERM = 60;
export const MAX_TERMS = 8;
const MAX_DESCRIPTION = 2000;
const CLARIFY = 'Describe the main task the app helps people complete.';
// Once the store refuses or can't be reached, the terms left fail at once.
const STOPPING_CODES = new Set(['RATE_LIMITED', 'CONNECTION_FAILED']);

function putDefined(target, entries) {
  for (const [key, value] of entries) if (value !== undefined) target[key] = value;
  return target;
}

function clamp01(x) {
  return Number.isFinite(x) ? Math.min(1, Math.max(0, x)) : 0;
}

function brief(app) {
  return putDefined({ app_id: app.app_id }, [['name', app.name], ['rating', app.rating], ['rating_count', app.rating_count]]);
}

function ageDays(iso, now) {
  const at = typeof iso === 'string' ? Date.parse(iso) : NaN;
  return Number.isNaN(at) ? undefined : Math.max(0, Math.floor((now - at) / DAY_MS));
}

// What a keyword's top results say about the room left in it.
export function marketEvidence(keyword, apps, now) {
  const top = apps.slice(0, TOP);
  const count = (app) => (Number.isFinite(app.rating_count) ? app.rating_count : 0);
  const weak = top.filter((app) => count(app) < WEAK_RATINGS || (Number.isFinite(app.rating) && app.rating < WEAK_RATING));
  const outdated = top.filter((app) => count(app) >= ESTABLISHED_RATINGS && (app.days_since_update ?? 0) >= OUTDATED_DAYS);
  const recent = top.filter((app) => {
    const age = ageDays(app.release_date, now);
    return age !== undefined && age <= RECENT_DAYS && count(app) >= RECENT_MIN_RATINGS;
  });
  const exact = top.filter((app) => titleMatch(keyword, app.name) === 'exact').length;
  const free = top.filter((app) => app.free === true).length;
  const paid = top.filter((app) => app.free === false).length;
  return { top, weak, outdated, recent, exact, free, paid };
}

// Niche score: the estimates' opportunity (demand within reach), raised by
// leaders that are weak or left unattended.
//   opportunity                                  weight 0.75
//   gap   (weak + outdated leaders) / 4, at most 1  weight 0.25
export function nicheScore(opportunity, evidence) {
  const gap = clamp01((evidence.weak.length + evidence.outdated.length) / 4);
  return Math.round(0.75 * clamp01(opportunity / 100) * 100 + 25 * gap);
}

// Reviews of a keyword's leading apps: page one of each app's recent reviews,
// low-star ones (1-2 stars) counted by theme. One read per app per call.
async function reviewSample(ctx, apps, country, { cache, signal }) {
  const out = [];
  for (const app of apps) {
    if (!cache.has(app.app_id)) {
      let sample = null;
      try {
        const reviews = await ctx.store.reviews(app.app_id, country, { signal });
        const low = reviews.filter((r) => r.rating <= LOW_STARS).map((r) => ({ title: r.title, text: r.body }));
        sample = { app_id: app.app_id, reviews_sampled: reviews.length, low_star_reviews: low.length, theme_counts_heuristic: themeCounts(low) };
      } catch (err) {
        if (signal?.aborted) throw err;
        ctx.log(`could not sample the reviews of app ${app.app_id}: ${err?.message ?? err}`);
      }
      cache.set(app.app_id, sample);
    }
    const sample = cache.get(app.app_id);
    if (sample) out.push(putDefined({ ...sample }, [['name', app.name]]));
  }
  return out;
}

function sumThemes(samples) {
  const totals = {};
  for (const sample of samples) {
    for (const [theme, n] of Object.entries(sample.theme_counts_heuristic)) totals[theme] = (totals[theme] ?? 0) + n;
  }
  return Object.entries(totals).sort((a, b) => b[1] - a[1]).map(([theme, n]) => ({ theme, low_star_mentions: n }));
}

// The terms to research from seeds: each seed, then the store's suggestions
// for the seeds taken in turn, up to `max` terms.
async function expandSeeds(ctx, seeds, country, max, signal) {
  const terms = [...seeds].slice(0, max);
  const seen = new Set(terms);
  const lists = [];
  for (const seed of seeds) {
    try {
      lists.push({ seed, terms: (await ctx.store.hints(seed, country, { signal })).terms });
    } catch (err) {
      if (signal?.aborted) throw err;
      ctx.log(`no suggestions for "${seed}": ${err?.message ?? err}`);
    }
  }
  const now = ctx.now().toISOString();
  await ctx.write(({ hints }) => {
    for (const { seed, terms: list } of lists) list.forEach((term, i) => hints.note(term, country, i + 1, seed, now));
  }, { signal });
  const longest = Math.max(0, ...lists.map((list) => list.terms.length));
  for (let i = 0; i < longest && terms.length < max; i += 1) {
    for (const list of lists) {
      const term = list.terms[i];
      if (term === undefined || seen.has(term)) continue;
      seen.add(term);
      terms.push(term);
      if (terms.length >= max) break;
    }
  }
  return terms;
}

// Idea score parts, each 0-100 or null without data, and their weights.
// Parts without data drop out and the others share their weight.
//   demand           the keyword's demand estimate                      0.35
//   ease             100 - difficulty                                   0.25
//   complaints       low-star share of sampled reviews, doubled, max 100 0.15
//   market_activity  leaders released in the last year, share doubled    0.15
//   differentiation  leaders not named for the term                      0.10
export const IDEA_WEIGHTS = { demand: 0.35, ease: 0.25, complaints: 0.15, market_activity: 0.15, differentiation: 0.10 };

export function ideaFactors({ demand, difficulty, reviewsSampled, lowStar, evidence }) {
  const topCount = evidence.top.length;
  const scores = {
    demand: Number.isFinite(demand) ? demand : null,
    ease: Number.isFinite(difficulty) ? 100 - difficulty : null,
    complaints: reviewsSampled > 0 ? Math.round(100 * clamp01((2 * lowStar) / reviewsSampled)) : null,
    market_activity: topCount > 0 ? Math.round(100 * clamp01((2 * evidence.recent.length) / topCount)) : null,
    differentiation: topCount > 0 ? Math.round(100 * (1 - evidence.exact / topCount)) : null,
  };
  const factors = Object.entries(IDEA_WEIGHTS).map(([component, weight]) => (
    { component, weight, score: scores[component], status: scores[component] === null ? 'no_data' : 'measured' }));
  const measured = factors.filter((f) => f.score !== null);
  const weights = measured.reduce((sum, f) => sum + f.weight, 0);
  const score = weights > 0 ? Math.round(measured.reduce((sum, f) => sum + f.weight * f.score, 0) / weights * 10) / 10 : null;
  return { factors, score };
}

// The search terms of an idea, checked: trimmed, repeats (by letter case
// and spacing) kept once, then 1 to 8 terms of 2 to 60 UTF-16 units each.
// {terms} when they pass, else {problem}.
export function checkTerms(given) {
  if (!Array.isArray(given) || given.some((term) => typeof term !== 'string')) return { problem: 'search terms that are not text' };
  const seen = new Set();
  const terms = [];
  for (const raw of given) {
    const term = raw.trim();
    const key = normalizeKeyword(term);
    if (seen.has(key)) continue;
    seen.add(key);
    terms.push(term);
  }
  if (terms.length === 0) return { problem: 'no search terms' };
  const short = terms.find((term) => term.length < MIN_TERM);
  if (short !== undefined) return { problem: short === '' ? 'an empty search term' : `the search term “${short}” is shorter than ${MIN_TERM} characters` };
  const long = terms.find((term) => term.length > MAX_TERM);
  if (long !== undefined) return { problem: `the search term “${long.slice(0, 20)}…” is longer than ${MAX_TERM} characters` };
  if (terms.length > MAX_TERMS) return { problem: `${terms.length} different search terms, more than ${MAX_TERMS}` };
  return { terms: terms.map(normalizeKeyword) };
}

async function scoreIdeaTerm(ctx, term, country, { cache, signal }) {
  const analysis = await analyze(ctx, { keyword: term, country, topN: TOP, signal });
  const apps = analysis.top.map(({ app }) => app);
  const evidence = marketEvidence(term, apps, ctx.now().getTime());
  const samples = await reviewSample(ctx, apps.slice(0, 3), country, { cache, signal });
  const reviewsSampled = samples.reduce((sum, s) => sum + s.reviews_sampled, 0);
  const lowStar = samples.reduce((sum, s) => sum + s.low_star_reviews, 0);
  const { factors, score } = ideaFactors({ demand: analysis.demand, difficulty: analysis.difficulty, reviewsSampled, lowStar, evidence });
  return {
    ...putDefined({ seed: term }, [['score', score ?? undefined]]),
    confidence: reviewsSampled > 0 ? analysis.confidence : 'low',
    factors,
    evidence: {
      top_apps: apps.slice(0, 5).map((app) => putDefined({ id: app.app_id }, [['name', app.name], ['rating_count', app.rating_count], ['rating', app.rating]])),
      difficulty_label: difficultyLabel(analysis.difficulty),
      reviews_sampled: reviewsSampled,
      low_star_reviews: lowStar,
      complaint_summary: sumThemes(samples),
      pricing: { free: evidence.free, paid: evidence.paid },
      volume: analysis.volume,
    },
  };
}

export function register(registry) {
  registry.define({
    name: 'discover_niches',
    title: 'Discover niches',
    description: "Niches around seed words: the seeds and the store's search suggestions for them, each checked against its top apps for demand, difficulty, weak or outdated leaders, new entrants and complaints in sampled reviews, best opportunity first. Estimates from public store data, not search counts.",
    annotations: READS_STORE,
    inputSchema: {
      properties: {
        seeds: { type: 'array', items: keywordSchema, minItems: 1, maxItems: MAX_SEEDS, description: 'Broad seed words, such as "habit tracker" or "sleep".' },
        country: countrySchema,
        max_keywords: { type: 'integer', minimum: 1, maximum: 50, description: 'Most search terms to check (default 12).' },
        limit: { type: 'integer', minimum: 1, maximum: 50, description: 'Most niches to return (default 15).' },
        sample_reviews_for_top: { type: 'integer', minimum: 0, maximum: 5, description: "How many of each niche's top apps to sample reviews from (default 3)." },
      },
      required: ['seeds'],
    },
    async handler(args, { ctx, signal }) {
      const country = parseCountry(args.country);
      const seeds = [...new Set(args.seeds.map(normalizeKeyword).filter((seed) => seed !== ''))];
      if (seeds.length === 0) throw ToolError.validation('The seeds are empty. Give at least one word to explore.');
      const terms = await expandSeeds(ctx, seeds, country, args.max_keywords ?? 12, signal);
      const sampleTop = args.sample_reviews_for_top ?? 3;
      const cache = new Map();
      const niches = [];
      const failed = [];
      let firstFailure = null;
      const now = ctx.now().getTime();
      let stopped = null;
      for (const keyword of terms) {
        if (stopped) {
          failed.push({ keyword, message: stopped.message });
          continue;
        }
        try {
          const analysis = await analyze(ctx, { keyword, country, topN: TOP, signal });
          const apps = analysis.top.map(({ app }) => app);
          const evidence = marketEvidence(keyword, apps, now);
          niches.push({
            keyword,
            opportunity_score: nicheScore(analysis.opportunity, evidence),
            difficulty_estimate: analysis.difficulty,
            difficulty_label: difficultyLabel(analysis.difficulty),
            demand: { proxy_estimate: analysis.demand, verdict: demandLabel(analysis.demand) },
            volume: analysis.volume,
            confidence: analysis.confidence,
            evidence: {
              weak_incumbents: evidence.weak.map(brief),
              outdated_established_apps: evidence.outdated.map(brief),
              recent_entrants_gaining_ratings: evidence.recent.map(brief),
              exact_title_matches: evidence.exact,
              top_apps: apps,
            },
          });
        } catch (err) {
          if (signal?.aborted) throw err;
          const failure = toToolError(err);
          firstFailure ??= failure;
          if (STOPPING_CODES.has(failure.code)) stopped = failure;
          failed.push({ keyword, message: failure.message });
        }
      }
      if (niches.length === 0 && firstFailure) throw firstFailure;
      niches.sort((a, b) => b.opportunity_score - a.opportunity_score);
      const shown = niches.slice(0, args.limit ?? 15);
      // Reviews are read only for the niches returned: they are the slow part.
      for (const niche of shown) {
        niche.evidence.review_sample = await reviewSample(ctx, niche.evidence.top_apps.slice(0, sampleTop), country, { cache, signal });
      }
      const result = { country, seeds, keywords_checked: terms.length, niches: shown };
      if (failed.length > 0) result.failed = failed;
      result.note = 'Opportunity ranks weak competition from public store data; it is not search volume or a revenue forecast.';
      return result;
    },
  });

  registry.define({
    name: 'find_opportunities',
    title: 'Validate an idea',
    description: "Scores an app idea out of 100 per search term, from the store's top apps for each: demand, ease of ranking, complaints in their reviews, new apps and differentiation. Give up to 8 search terms, or a description from which your AI connection suggests the terms.",
    annotations: READS_STORE,
    inputSchema: {
      properties: {
        input_kind: { type: 'string', enum: ['keywords', 'description'], description: 'keywords: seeds are search terms; description: seeds holds one description of the idea.' },
        seeds: { type: 'array', items: { type: 'string', maxLength: MAX_DESCRIPTION }, minItems: 1, maxItems: 20, description: 'Search terms (1-8, 2-60 characters each), or one idea description of 2-2000 characters.' },
        country: countrySchema,
      },
      required: ['seeds'],
    },
    async handler(args, { ctx, signal }) {
      const country = parseCountry(args.country);
      const kind = args.input_kind ?? 'keywords';
      let terms;
      if (kind === 'description') {
        if (args.seeds.length !== 1) throw ToolError.validation('Give the idea as one description.');
        const description = args.seeds[0].trim();
        if (description.length < MIN_TERM) throw ToolError.validation('The description is empty. Describe the problem, audience and main features.');
        // Counted in UTF-16 units, as the app counts them; the schema counts characters.
        if (description.length > MAX_DESCRIPTION) throw ToolError.validation(`The description is longer than ${MAX_DESCRIPTION} characters. Shorten it to the problem, audience and main features.`);
        const suggested = await suggestSearchTerms(ctx, description, country, signal);
        if (suggested.clarification) return { status: 'needs_clarification', clarification: suggested.clarification };
        const checked = checkTerms(suggested.terms);
        if (checked.problem) return { status: 'needs_clarification', clarification: `${CLARIFY} (The suggested search terms could not be used: ${checked.problem}.)` };
        terms = checked.terms;
      } else {
        const checked = checkTerms(args.seeds);
        if (checked.problem) throw ToolError.validation(`Enter 1 to ${MAX_TERMS} different search terms of ${MIN_TERM} to ${MAX_TERM} characters (found ${checked.problem}).`);
        terms = checked.terms;
      }
      const cache = new Map();
      const ranked = [];
      const failed = [];
      let firstFailure = null;
      let stopped = null;
      for (const term of terms) {
        if (stopped) {
          failed.push({ seed: term, message: stopped.message });
          continue;
        }
        try {
          ranked.push(await scoreIdeaTerm(ctx, term, country, { cache, signal }));
        } catch (err) {
          if (signal?.aborted) throw err;
          const failure = toToolError(err);
          firstFailure ??= failure;
          if (STOPPING_CODES.has(failure.code)) stopped = failure;
          failed.push({ seed: term, message: failure.message });
        }
      }
      if (ranked.length === 0 && firstFailure) throw firstFailure;
      ranked.sort((a, b) => (b.score ?? -1) - (a.score ?? -1));
      return { status: 'scored', input_kind: kind, country, search_terms: terms, ranked, failed };
    },
  });
}
