// Keyword ideas from competitors' listings: terms their names and descriptions
// share, checked against the store and scored (estimates.js).
import { toToolError } from '../errors.js';
import { competitorKeywordScore } from '../estimates.js';
import { analyze, placeOf } from './analysis.js';

// Each checked term costs one search, and the store takes about 20 a minute.
export const MAX_CHECKED = 12;

// Words that carry no search intent: function words, and the filler verbs and
// nouns of marketing copy ("helps you move more every day").
export const STOPWORDS = new Set(`
a an and are as at be by can for from get has have how in into is it its just more most my new no not now of on one or our out
over so than that the their them then there these this to up use with you your yours all any every also app apps best free
about across after again always among around back been before being both could did does doing done each easily easy even ever
everyone everything feel find first gets give gives go goes going good got great help helped helping helps here his her him
keep keeps know last let lets like lot lots love made make makes making many much need needs never only other others own per
ready really right same see should simple simply some something soon start starts stay stays still such take takes thing things
through time times today together too try very via want wants was way ways we well were what when where whether which while who
why will within without would yet day days move moves moving us me they she he did
und der die das mit für ein eine ist im in zu den von auf oder dein deine ihre
le la les des un une et pour avec du en
`.trim().split(/\s+/));

const WORD = /[\p{L}\p{N}]+/gu;

// Runs of words within one sentence or clause.
function segments(text) {
  return (typeof text === 'string' ? text.toLowerCase() : '').split(/[.!?;:,()\[\]\n\r\t–—|•·"“”]+/u)
    .map((part) => part.match(WORD) ?? []).filter((words) => words.length > 0);
}

function isTerm(word) {
  return word.length >= 3 && !STOPWORDS.has(word) && !/^\d+$/.test(word);
}

// Single words and pairs of neighbouring words that carry meaning.
export function termsOf(text) {
  const terms = new Set();
  for (const words of segments(text)) {
    words.forEach((word, i) => {
      if (!isTerm(word)) return;
      terms.add(word);
      if (i + 1 < words.length && isTerm(words[i + 1])) terms.add(`${word} ${words[i + 1]}`);
    });
  }
  return terms;
}

// Words of a company name that say what it is, not who.
const COMPANY_WORDS = new Set('inc llc ltd limited co corp corporation company gmbh ag sa sas srl bv oy ab pty plc labs lab studio studios software technologies technology tech games media group digital interactive mobile apps'.split(' '));

function wordsOf(text) {
  return (typeof text === 'string' ? text : '').match(WORD) ?? [];
}

// The words that name one app or its maker: its developer's own words
// ("stride" of Stride Co), a name word built on one ("striderun"), and a name
// word written as one word of several capitals ("FitDaily").
export function ownBrandWords(listing) {
  const maker = wordsOf(listing?.developer).map((word) => word.toLowerCase())
    .filter((word) => isTerm(word) && !COMPANY_WORDS.has(word));
  const brands = { always: new Set(), unlessShared: new Set(maker) };
  for (const word of wordsOf(listing?.name)) {
    const lower = word.toLowerCase();
    if (!isTerm(lower)) continue;
    if (/\p{Ll}\p{Lu}/u.test(word)) brands.always.add(lower);
    else if (maker.some((part) => part.length >= 4 && part !== lower && lower.includes(part))) brands.always.add(lower);
  }
  return brands;
}

// Brand words of each listing: a compound name word always, a maker's word
// unless a listing by someone else uses it too (a maker called "Fitness Co"
// does not own "fitness"), and for `uniqueNames` a name word that no other
// listing uses ("striderun").
export function brandWords(listings, { uniqueNames = true } = {}) {
  const brands = new Set();
  const used = listings.map((listing) => new Set([...termsOf(listing.name), ...termsOf(listing.subtitle), ...termsOf(listing.description)]));
  const sameMaker = (a, b) => typeof a.developer === 'string' && a.developer !== '' && a.developer === b.developer;
  const usedElsewhere = (word, i) => listings.some((other, j) => j !== i && !sameMaker(other, listings[i]) && used[j].has(word));
  listings.forEach((listing, i) => {
    const { always, unlessShared } = ownBrandWords(listing);
    for (const word of always) brands.add(word);
    for (const word of unlessShared) if (!usedElsewhere(word, i)) brands.add(word);
    if (!uniqueNames) return;
    for (const words of segments(listing.name)) {
      for (const word of words) {
        const elsewhere = listings.some((other, j) => j !== i && (termsOf(other.name).has(word) || termsOf(other.description).has(word)));
        if (!elsewhere) brands.add(word);
      }
    }
  });
  return brands;
}

// Candidate terms with the number of competitor listings mentioning each, most
// shared first, pairs before single words, then alphabetically.
export function candidateTerms(competitors, own) {
  const listings = [...competitors, ...(own ? [own] : [])];
  const brands = brandWords(listings);
  // A maker's or compound name is a brand however many listings mention it.
  const named = brandWords(listings, { uniqueNames: false });
  const ownName = (own?.name ?? '').toLowerCase();
  const mentions = new Map();
  for (const listing of competitors) {
    const terms = new Set([...termsOf(listing.name), ...termsOf(listing.description)]);
    for (const term of terms) {
      if (term !== ownName) mentions.set(term, (mentions.get(term) ?? 0) + 1);
    }
  }
  const holds = (set, term) => term.split(' ').some((word) => set.has(word));
  return [...mentions].filter(([term, count]) => !holds(named, term) && (count > 1 || !holds(brands, term))).map(([term, count]) => ({ term, mentions: count }))
    .sort((a, b) => b.mentions - a.mentions || b.term.split(' ').length - a.term.split(' ').length || (a.term < b.term ? -1 : a.term > b.term ? 1 : 0));
}

// How many of a term's search results an idea carries with "include_results".
export const TOP_RESULTS = 3;

// One search result as an idea shows it; screenshots come from `details` when the lookup had them.
function topResult(app, details) {
  const row = { app_id: app.app_id };
  for (const key of ['name', 'subtitle', 'developer', 'icon', 'rating', 'rating_count']) {
    if (app[key] !== undefined && app[key] !== null) row[key] = app[key];
  }
  row.screenshots = (details?.screenshots ?? app.screenshots ?? []).slice(0, 3);
  return row;
}

// The screenshots of the shown results, in one lookup; without it the results simply have none.
async function withScreenshots(ctx, rows, tops, country, signal) {
  const ids = [...new Set([...tops.values()].flat().map((app) => app.app_id))];
  let details = new Map();
  if (ids.length > 0) {
    try {
      details = await ctx.store.lookup(ids, country, { signal, pageData: true });
    } catch (err) {
      if (signal?.aborted) throw err;
    }
  }
  for (const row of rows) row.top_results = (tops.get(row.keyword) ?? []).map((app) => topResult(app, details.get(app.app_id)));
}

export async function discoverCompetitorKeywords(ctx, { appId, competitorIds, country, limit, confirmedOnly = false, includeResults = false, signal }) {
  const rows = await ctx.store.lookup([appId, ...competitorIds], country, { signal, pageData: true });
  const competitors = competitorIds.filter((id) => rows.has(id)).map((id) => rows.get(id));
  const result = { app_id: appId, country, results: [], competitors_used: competitors.length, candidates_checked: 0 };
  if (competitors.length === 0) return result;

  const candidates = candidateTerms(competitors, rows.get(appId)).slice(0, Math.min(MAX_CHECKED, limit));
  const checked = [];
  const tops = new Map();
  let firstFailure = null;
  for (const { term, mentions } of candidates) {
    let analysis;
    try {
      analysis = await analyze(ctx, { keyword: term, country, topN: 10, signal });
    } catch (err) {
      if (signal?.aborted) throw err;
      firstFailure = err;
      // A refusing store refuses the next term too.
      if (['RATE_LIMITED', 'CONNECTION_FAILED'].includes(toToolError(err).code)) break;
      continue;
    }
    const places = competitors.map((app) => placeOf(analysis, app.app_id)).filter((place) => place !== undefined);
    const own = placeOf(analysis, appId);
    const best = places.length > 0 ? Math.min(...places) : undefined;
    const row = {
      keyword: term,
      score: competitorKeywordScore({ competitorsMentioning: mentions, competitorsRanked: places.length, competitorCount: competitors.length, bestCompetitorPosition: best, ownPosition: own, demand: analysis.demand }),
      competitor_mentions: mentions,
      competitors_found: places.length,
      estimated_difficulty: analysis.difficulty,
      volume: analysis.volume,
    };
    if (best !== undefined) row.best_competitor_position = best;
    if (own !== undefined) row.own_position = own;
    // A gap: competitors show up for the term and your app does not.
    row.is_gap = own === undefined && places.length > 0;
    checked.push(row);
    if (includeResults) tops.set(term, analysis.top.slice(0, TOP_RESULTS).map(({ app }) => app));
  }
  if (checked.length === 0 && firstFailure) throw firstFailure;
  result.candidates_checked = checked.length;
  // Confirmed: the search shows at least one of the apps compared, yours or a competitor.
  const kept = confirmedOnly ? checked.filter((row) => row.competitors_found > 0 || row.own_position !== undefined) : checked;
  result.results = kept
    .sort((a, b) => b.score - a.score || (a.keyword < b.keyword ? -1 : 1))
    .slice(0, limit);
  if (includeResults) await withScreenshots(ctx, result.results, tops, country, signal);
  return result;
}
