// The App Store's public search, lookup, chart and review feeds over fetch.
import { setTimeout as sleep } from 'node:timers/promises';
import { ToolError, isAbort } from '../errors.js';
import { RateLimiter, SharedLedger, TtlCache } from './limiter.js';
import { MAX_REVIEW_PAGES } from './parse.js';
import { storefrontId } from './storefronts.js';

const CHART_FEEDS = new Set(['topfreeapplications', 'toppaidapplications', 'topgrossingapplications', 'topfreeipadapplications', 'toppaidipadapplications', 'topgrossingipadapplications', 'newapplications', 'newfreeapplications', 'newpaidapplications']);
const TTL = { search: 30 * 60_000, lookup: 30 * 60_000, chart: 60 * 60_000, reviews: 30 * 60_000, hints: 60 * 60_000, page: 60 * 60_000 };
const ATTEMPTS = 3;
// The review feed's orders by the engine's names for them.
export const REVIEW_ORDERS = { recent: 'mostrecent', helpful: 'mosthelpful' };

function rateLimited() {
  return new ToolError('RATE_LIMITED', 'The App Store is limiting how often Orvane can ask for data right now (rate limit). Wait a minute and try again.');
}

// Codes people type for a storefront that has another one.
const MEANT = new Map([['UK', ['GB', 'the United Kingdom']]]);

function unknownStorefront(country) {
  const cc = country.toUpperCase();
  const meant = MEANT.get(cc);
  return ToolError.validation(
    meant ? `The App Store has no storefront "${cc}". Choose ${meant[0]} for ${meant[1]}.` : `The App Store has no storefront "${cc}". Check the storefront code and try again.`,
    'Storefronts are two-letter country codes such as US, GB or DE.',
  );
}

// The query keys a 400 answer names, as in
// {"errorMessage":"Invalid value(s) for key(s): [country]"}.
export function rejectedKeys(body) {
  let message = body;
  try {
    const json = JSON.parse(body);
    if (typeof json?.errorMessage === 'string') message = json.errorMessage;
  } catch {
    // Plain text is read as it stands.
  }
  const listed = /key\(s\):\s*\[([^\]]*)\]/i.exec(message);
  return listed ? listed[1].split(',').map((key) => key.trim().toLowerCase()) : [];
}

function emptyAnswer(json) {
  if (typeof json === 'string') return /<html/i.test(json) ? json.length < 200 : !/<key>\s*term\s*<\/key>/.test(json);
  if (Array.isArray(json?.hints)) return json.hints.length === 0;
  if (Array.isArray(json?.results)) return json.results.length === 0;
  if (json?.feed) return json.feed.entry === undefined || (Array.isArray(json.feed.entry) && json.feed.entry.length === 0);
  return true;
}

export class LiveSource {
  constructor(config, { fetchImpl = globalThis.fetch, limiter, cache } = {}) {
    this.base = config.storeBaseUrl.replace(/\/+$/, '');
    this.hintsBase = (config.storeHintsBaseUrl ?? config.storeBaseUrl).replace(/\/+$/, '');
    this.pageBase = (config.storePageBaseUrl ?? config.storeBaseUrl).replace(/\/+$/, '');
    this.timeoutMs = config.storeTimeoutMs;
    this.backoffMs = config.storeBackoffMs;
    this.fetch = fetchImpl;
    this.limiter = limiter ?? new RateLimiter({
      perMinute: config.storeRatePerMinute,
      windowMs: config.storeRateWindowMs,
      ledger: new SharedLedger(config.storeLimiterPath),
    });
    this.cache = cache ?? new TtlCache();
  }

  search(term, country, { signal, priority, limit = 200 } = {}) {
    const query = new URLSearchParams({ term, country: country.toLowerCase(), entity: 'software', limit: String(limit) });
    return this.#get(`${this.base}/search?${query}`, TTL.search, { signal, priority, country });
  }

  lookup(ids, country, { signal, priority } = {}) {
    const query = new URLSearchParams({ id: ids.map((id) => String(Math.trunc(id))).join(','), country: country.toLowerCase(), entity: 'software' });
    return this.#get(`${this.base}/lookup?${query}`, TTL.lookup, { signal, priority, country });
  }

  // A developer's apps: the lookup by artist id answers the artist first, then
  // its software, up to `limit` apps.
  developer(developerId, country, { signal, priority, limit = 200 } = {}) {
    const query = new URLSearchParams({ id: String(Math.trunc(developerId)), country: country.toLowerCase(), entity: 'software', limit: String(limit) });
    return this.#get(`${this.base}/lookup?${query}`, TTL.lookup, { signal, priority, country });
  }

  chart(country, { feed = 'topfreeapplications', genre, limit = 100, signal, priority } = {}) {
    if (!CHART_FEEDS.has(feed)) throw ToolError.validation(`There is no chart called "${feed}".`);
    const cc = encodeURIComponent(country.toLowerCase());
    const genrePart = Number.isSafeInteger(genre) ? `genre=${genre}/` : '';
    return this.#get(`${this.base}/${cc}/rss/${feed}/limit=${Math.trunc(limit)}/${genrePart}json`, TTL.chart, { signal, priority, country });
  }

  // null for a page past the last one: the feed has no more than
  // MAX_REVIEW_PAGES pages and answers 400 beyond its end. `sort` is "recent"
  // (the default) or "helpful".
  async reviews(appId, country, { page = 1, sort = 'recent', signal, priority } = {}) {
    const n = Math.max(1, Math.trunc(page));
    if (n > MAX_REVIEW_PAGES) return null;
    const cc = encodeURIComponent(country.toLowerCase());
    const order = REVIEW_ORDERS[sort] ?? REVIEW_ORDERS.recent;
    const url = `${this.base}/${cc}/rss/customerreviews/page=${n}/id=${Math.trunc(appId)}/sortby=${order}/json`;
    return this.#get(url, TTL.reviews, { signal, priority, country, pastEnd: n > 1 });
  }

  // The suggestions the store's search field shows while `term` is typed. The
  // storefront is told by a header, not the address, so the cache key names it.
  // The answer is a property list (XML) or, from some hosts, the same as JSON;
  // parse.js reads both.
  hints(term, country, { signal, priority } = {}) {
    const front = storefrontId(country);
    if (front === undefined) return Promise.resolve({ hints: [], unsupported: true });
    const query = new URLSearchParams({ clientApplication: 'Software', term });
    const url = `${this.hintsBase}/WebObjects/MZSearchHints.woa/wa/hints?${query}`;
    return this.#get(url, TTL.hints, { signal, priority, country, headers: { 'x-apple-store-front': `${front}-1,29` }, cacheKey: `${url}#${front}`, text: true });
  }

  // The app's web page as HTML text (store/page.js reads it).
  page(appId, country, { signal, priority } = {}) {
    const cc = encodeURIComponent(country.toLowerCase());
    const url = `${this.pageBase}/${cc}/app/id${Math.trunc(appId)}`;
    return this.#get(url, TTL.page, { signal, priority, country, text: true, accept: 'text/html' });
  }

  persist() {}

  // `priority`: the limiter's lane, interactive unless the caller's store says otherwise.
  async #get(url, ttl, { signal, priority, country, pastEnd = false, headers = {}, cacheKey = url, text = false, accept }) {
    const cached = this.cache.get(cacheKey);
    if (cached !== undefined) return cached;
    for (let attempt = 1; ; attempt += 1) {
      const ticket = await this.limiter.acquire(signal, priority);
      let response;
      try {
        response = await this.#fetchOnce(url, signal, accept ? { ...headers, accept } : headers);
      } finally {
        await ticket.finish();
      }
      if (response.status === 403 || response.status === 429) {
        const after = Number(response.headers.get('retry-after'));
        const wait = Number.isFinite(after) && after > 0 ? after * 1000 : this.backoffMs * 2 ** (attempt - 1);
        await this.limiter.backOff(wait);
        if (attempt >= ATTEMPTS) throw rateLimited();
        continue;
      }
      if (response.status >= 500) {
        if (attempt < ATTEMPTS) {
          await sleep(this.backoffMs * attempt, undefined, { signal });
          continue;
        }
        throw new ToolError('SERVICE_UNAVAILABLE', "The App Store isn't answering right now (server error). Try again later.");
      }
      // A 400 is an answer about the request, so asking again changes nothing.
      if (response.status === 400) {
        const body = await response.text().catch((err) => {
          if (isAbort(err)) throw err;
          return '';
        });
        if (rejectedKeys(body).includes('country')) throw unknownStorefront(country);
        if (pastEnd) return null;
        throw ToolError.validation("The App Store didn't accept this request (400 bad request). Check the storefront, the app ID and the search term, then try again.");
      }
      if (response.status === 404) {
        throw new ToolError('RESOURCE_NOT_FOUND', 'The App Store has no such page (404). Check the app ID and the storefront.');
      }
      if (!response.ok) {
        throw new ToolError('SERVICE_UNAVAILABLE', `The App Store refused the request (status ${response.status}). Try again later.`);
      }
      let json;
      try {
        const body = await response.text();
        json = text && !/^\s*[{[]/.test(body) ? body : JSON.parse(body);
      } catch (err) {
        if (isAbort(err)) throw err;
        throw new ToolError('SERVICE_UNAVAILABLE', "The App Store sent an answer Orvane couldn't read. Try again later.");
      }
      // An empty answer may be the store's way of refusing, so it is never kept.
      if (!emptyAnswer(json)) this.cache.set(cacheKey, json, ttl);
      return json;
    }
  }

  async #fetchOnce(url, signal, headers = {}) {
    const timeout = AbortSignal.timeout(this.timeoutMs);
    const combined = signal ? AbortSignal.any([signal, timeout]) : timeout;
    try {
      return await this.fetch(url, { signal: combined, headers: { accept: 'application/json', ...headers } });
    } catch (err) {
      if (signal?.aborted) throw signal.reason ?? err;
      if (timeout.aborted) {
        throw new ToolError('REQUEST_TIMEOUT', 'The App Store timed out: it took too long to answer. Try again.');
      }
      throw new ToolError('CONNECTION_FAILED', "Couldn't reach the App Store (network connection failed). Check that this computer is online and try again.");
    }
  }
}
