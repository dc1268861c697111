// Store reviews: the public review feed of one app in one storefront, page by
// page, with a rough count of what the reviews talk about.
import path from 'node:path';
import { appIdSchema, countrySchema, READS_STORE } from '../protocol/registry.js';
import { parseAppId, parseCountry } from '../config.js';
import { MAX_REVIEW_PAGES } from '../store/parse.js';
import { ToolError } from '../errors.js';
import { isConfigured } from '../integrations/credentials.js';
import { readCustomerReviews } from '../integrations/asc-reviews.js';
import { territoryOf } from '../integrations/territories.js';
import { AgentError, runAgentCommand } from '../workflows/agent.js';

const REVIEWS_PER_PAGE = 50;
export const MAX_REVIEWS = MAX_REVIEW_PAGES * REVIEWS_PER_PAGE;
const DEFAULT_LIMIT = 100;

// Keyword patterns per theme key, matched against title and text. Each review
// counts once per theme. Rough on purpose: the AI analysis is the careful one.
const THEMES = [
  ['subscription', /subscri|renew|billing|billed|charged|refund|free trial|cancel my/i],
  ['pricing', /\bprice|pricing|expensive|overpriced|too much money|\bcosts?\b|not worth the money/i],
  ['ads', /\bads?\b|advert|commercials?\b|pop-?ups?\b/i],
  ['bugs_crashes', /crash|\bbugs?\b|buggy|freez|glitch|broken|not working|doesn'?t work|won'?t (open|load)|\berrors?\b/i],
  ['missing_features', /\bwish\b|please add|would be (nice|great)|\bmissing\b|feature request|should (have|add)|needs? an? option/i],
  ['data_loss_sync', /\bsync|lost (all )?(of )?my|data loss|disappeared|deleted (all )?my|backup|restore/i],
  ['support', /\bsupport\b|customer service|no response|never (replied|answered|responded|heard back)|contacted/i],
];

export function themeCounts(reviews) {
  const counts = {};
  for (const review of reviews) {
    const words = `${review.title ?? ''}\n${review.text ?? ''}`;
    for (const [key, pattern] of THEMES) {
      if (pattern.test(words)) counts[key] = (counts[key] ?? 0) + 1;
    }
  }
  return counts;
}

function review(row) {
  const out = { id: row.id, rating: row.rating, title: row.title ?? '', text: row.body ?? '' };
  if (row.version !== undefined) out.version = row.version;
  if (row.updated !== undefined) out.date = row.updated;
  if (row.author !== undefined) out.author = row.author;
  return out;
}

export function reviewSummary(reviews) {
  const ratingCounts = { 1: 0, 2: 0, 3: 0, 4: 0, 5: 0 };
  let sum = 0;
  for (const { rating } of reviews) {
    sum += rating;
    if (ratingCounts[rating] !== undefined) ratingCounts[rating] += 1;
  }
  return {
    count: reviews.length,
    average_rating: reviews.length > 0 ? Math.round((sum / reviews.length) * 100) / 100 : null,
    rating_counts: ratingCounts,
    theme_counts_heuristic: themeCounts(reviews),
  };
}

function limitations(country, ratings, { pages, maxPages, limit, found }) {
  const notes = [
    `The public review feed holds only the newest reviews: at most ${MAX_REVIEWS} per storefront (${MAX_REVIEW_PAGES} pages of ${REVIEWS_PER_PAGE}), so older reviews are not included.`,
    `These reviews come from the ${country} storefront only.`,
    'theme_counts_heuristic counts keyword matches in the review text; it is a rough guide, not an analysis.',
  ];
  if (ratings) notes.push(`Only reviews rated ${[...ratings].sort().join(', ')} stars are included.`);
  if (found >= limit) notes.push(`The list stops at the limit of ${limit} reviews.`);
  else if (pages >= maxPages && maxPages < MAX_REVIEW_PAGES) notes.push(`Only the first ${maxPages} review pages were read.`);
  return notes;
}

// The public feed's reviews of one app in one storefront, with their summary and notes.
async function publicReviews(ctx, { id, country, limit, maxPages, sort, ratings }, signal) {
  const { reviews: rows, pages } = await ctx.store.reviewPages(id, country, {
    maxPages,
    sort,
    limit,
    keep: (row) => row.id !== undefined && (ratings === null || ratings.has(row.rating)),
    signal,
  });
  const reviews = rows.map(review);
  return {
    app_id: id,
    country,
    sort,
    reviews,
    summary: reviewSummary(reviews),
    meta: {
      source: 'public_review_feed',
      pages_read: pages,
      limitations: limitations(country, ratings, { pages, maxPages, limit, found: reviews.length }),
    },
  };
}

const MY_DEFAULT_LIMIT = 100;
const MY_MAX_LIMIT = 500;

// The user's own app's reviews from App Store Connect, each with the user's reply.
async function connectReviews(ctx, { id, country, limit, unanswered }, signal) {
  const territory = country ? territoryOf(country) : null;
  if (country && !territory) throw ToolError.validation(`App Store Connect has no territory for the storefront ${country}.`);
  const { reviews: rows, pages, more } = await readCustomerReviews(ctx.config, id, { territory, limit, unanswered, signal });
  const reviews = rows.map((row) => {
    const out = { id: row.id, rating: row.rating, title: row.title, text: row.body };
    if (row.author) out.author = row.author;
    if (row.date) out.date = row.date;
    if (row.country) out.country = row.country;
    out.reply = row.response ? { id: row.response.id, text: row.response.text, state: row.response.state, date: row.response.date } : null;
    return out;
  });
  const notes = [
    country
      ? `These reviews come from App Store Connect, newest first, from the ${country} storefront only.`
      : 'These reviews come from App Store Connect, newest first, from every storefront.',
    'App Store Connect does not say which app version a review was written for.',
  ];
  if (unanswered) notes.push('Only reviews without a reply are included.');
  if (more) notes.push(`The list stops at the limit of ${limit} reviews; App Store Connect holds more.`);
  return {
    app_id: id,
    country,
    sort: 'recent',
    reviews,
    summary: { ...reviewSummary(reviews), replied: reviews.filter((r) => r.reply).length },
    meta: { source: 'app_store_connect', pages_read: pages, limitations: notes },
  };
}

// The screen's sample: the newest reviews as the Reviews screen loads them, so
// an analysis made here is the one the screen finds current.
const ANALYSIS_SAMPLE = { limit: 250, maxPages: 5, sort: 'recent' };

function agentInput(appId, country, reviews, appName) {
  const input = {
    app_id: appId,
    country,
    reviews: reviews.map(({ id, rating, title, text, version, date }) => {
      const out = { id, rating, title, text };
      if (version !== undefined) out.version = version;
      if (date !== undefined) out.date = date;
      return out;
    }),
  };
  if (appName) input.app_name = appName;
  return input;
}

// The helper's refusal in the engine's own codes.
function analysisFailure(err) {
  if (!(err instanceof AgentError)) return err;
  const message = String(err.message).slice(0, 500);
  if (err.notConnected) return new ToolError('AUTHENTICATION_REQUIRED', message, { hint: 'Connect an AI provider in Settings → AI.' });
  if (err.agentCode === 'NO_REVIEWS') return new ToolError('RESOURCE_NOT_FOUND', 'There were no reviews to analyse.');
  if (err.unavailable) return new ToolError('SERVICE_UNAVAILABLE', message);
  return new ToolError('SERVICE_UNAVAILABLE', `Your AI connection couldn't analyse the reviews: ${message}`);
}

export function register(registry) {
  registry.define({
    name: 'get_app_reviews',
    title: 'App reviews',
    description: 'Public App Store reviews of one app in one storefront, newest (or most helpful) first, with rating counts and a rough count of themes (subscription, pricing, ads, bugs_crashes, missing_features, data_loss_sync, support).',
    annotations: READS_STORE,
    inputSchema: {
      properties: {
        app_id: appIdSchema,
        country: countrySchema,
        limit: { type: 'integer', minimum: 1, maximum: MAX_REVIEWS, description: `Most reviews to return (default ${DEFAULT_LIMIT}).` },
        max_pages: { type: 'integer', minimum: 1, maximum: MAX_REVIEW_PAGES, description: `Most feed pages of ${REVIEWS_PER_PAGE} reviews to read (default ${MAX_REVIEW_PAGES}); reading stops at the limit.` },
        sort: { type: 'string', enum: ['recent', 'helpful'], description: 'Newest first (default) or most helpful first.' },
        rating_filter: { type: 'array', items: { type: 'integer', minimum: 1, maximum: 5 }, minItems: 1, maxItems: 5, description: 'Keep only reviews with these star ratings.' },
      },
      required: ['app_id'],
    },
    async handler(args, { ctx, signal }) {
      const id = parseAppId(args.app_id, 'app_id');
      const country = parseCountry(args.country);
      const limit = args.limit ?? DEFAULT_LIMIT;
      const sort = args.sort ?? 'recent';
      const ratings = args.rating_filter ? new Set(args.rating_filter) : null;
      // Reading stops at the limit, so by default every page may be read: the
      // feed can answer an empty page in the middle of its range.
      const maxPages = args.max_pages ?? MAX_REVIEW_PAGES;
      return publicReviews(ctx, { id, country, limit, maxPages, sort, ratings }, signal);
    },
  });

  registry.define({
    name: 'get_my_reviews',
    title: 'My reviews',
    description: "Reviews of your own app from App Store Connect, newest first, each with your reply (\"reply\", null when unanswered) and the id propose_review_reply takes; every storefront unless \"country\" names one. Without App Store Connect, the public reviews of the storefront (US unless named), without replies.",
    annotations: READS_STORE,
    inputSchema: {
      properties: {
        app_id: appIdSchema,
        country: countrySchema,
        limit: { type: 'integer', minimum: 1, maximum: MY_MAX_LIMIT, description: `Most reviews to return (default ${MY_DEFAULT_LIMIT}).` },
        unanswered_only: { type: 'boolean', description: 'Only reviews you have not replied to (App Store Connect only).' },
      },
      required: ['app_id'],
    },
    async handler(args, { ctx, signal }) {
      const id = parseAppId(args.app_id, 'app_id');
      const country = args.country === undefined ? null : parseCountry(args.country);
      const limit = args.limit ?? MY_DEFAULT_LIMIT;
      if (isConfigured(ctx.config.env, 'asc')) return connectReviews(ctx, { id, country, limit, unanswered: args.unanswered_only === true }, signal);
      const storefront = country ?? 'US';
      const answer = await publicReviews(ctx, { id, country: storefront, limit: Math.min(limit, MAX_REVIEWS), maxPages: MAX_REVIEW_PAGES, sort: 'recent', ratings: null }, signal);
      answer.meta.limitations.unshift(`App Store Connect is not connected, so these are the public reviews of the ${storefront} storefront, without your replies. Connect App Store Connect in Integrations to read every review and reply to them.`);
      if (args.unanswered_only === true) answer.meta.limitations.push('Whether you replied is not in the public feed, so every review is included.');
      return answer;
    },
  });

  registry.define({
    name: 'analyze_reviews_ai',
    title: 'Analyse reviews with AI',
    description: "Reads an app's newest public reviews in one storefront (up to 250) and has the AI connection chosen in Orvane's Settings → AI find what users complain about, ask for and praise: findings with the review ids behind them, topics, overall sentiment and changes between versions. The Reviews screen shows the same analysis. Takes a minute or more.",
    annotations: { readOnlyHint: true, destructiveHint: false, idempotentHint: false, openWorldHint: true },
    inputSchema: { properties: { app_id: appIdSchema, country: countrySchema }, required: ['app_id'] },
    async handler(args, { ctx, signal, progress }) {
      // The storefront names the helper's analysis file: checked before anything runs.
      const id = parseAppId(args.app_id, 'app_id');
      const country = parseCountry(args.country);
      const agent = ctx.config.env.ORVANE_AGENT;
      if (typeof agent !== 'string' || !path.isAbsolute(agent)) {
        throw new ToolError('SERVICE_UNAVAILABLE', "AI review analysis runs through Orvane's helper, which this engine wasn't given. Open the Reviews screen in Orvane to analyse the reviews there.");
      }
      progress(0, 2, 'Reading the reviews');
      const sample = await publicReviews(ctx, { id, country, ...ANALYSIS_SAMPLE, ratings: null }, signal);
      if (sample.reviews.length === 0) throw new ToolError('RESOURCE_NOT_FOUND', `App ${id} has no reviews in the ${country} storefront to analyse.`);
      let appName;
      try {
        appName = (await ctx.store.lookup([id], country, { signal })).get(id)?.name;
      } catch (err) {
        // The name only labels the analysis.
        if (signal.aborted) throw err;
      }
      progress(1, 2, `Analysing ${sample.reviews.length} reviews with your AI`);
      let analysis;
      try {
        analysis = await runAgentCommand(ctx.config, 'analyze-reviews', agentInput(id, country, sample.reviews, appName), { signal });
      } catch (err) {
        throw analysisFailure(err);
      }
      if (!Array.isArray(analysis.findings) || typeof analysis.sentiment !== 'object' || analysis.sentiment === null) {
        throw new ToolError('SERVICE_UNAVAILABLE', "Orvane's helper sent an analysis Orvane couldn't read. Try again.");
      }
      progress(2, 2, 'Analysis ready');
      return analysis;
    },
  });
}
