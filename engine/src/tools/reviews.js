// Store reviews: the public review feed of one app in one storefront, page by
// page, with a rough count of what the reviews talk about.
import { appIdSchema, countrySchema, READS_STORE } from '../protocol/registry.js';
import { parseAppId, parseCountry } from '../config.js';
import { MAX_REVIEW_PAGES } from '../store/parse.js';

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
    },
  });
}
